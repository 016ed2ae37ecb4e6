"""What stations measure reaches the broker and the database once, whatever is killed on the way."""

import os
import pathlib
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import hall
from hall import wait_for

CQ = pathlib.Path(os.environ["CQ_PROGRAM"])
PROGRAMS = CQ.parent


@unittest.skipIf(hall.missing(), f"not installed: {', '.join(hall.missing())}")
class HallTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="cq-hall-")
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)
        self.broker = hall.Broker(self.folder, ["hall-1", "database"])
        self.addCleanup(lambda: self.broker.kill())

    def station(self, places=({"name": "toy", "virtual": "--calibrated"},), **keywords):
        station = hall.Station(PROGRAMS, self.folder, self.broker, list(places), **keywords)
        self.addCleanup(station.kill)
        return station

    def watch(self, *topics):
        seen, stop = self.broker.watch(*topics)
        self.addCleanup(stop)
        return seen

    def cq(self, *arguments, status=0):
        done = subprocess.run([CQ, *map(str, arguments)], capture_output=True, encoding="utf-8",
                              timeout=hall.PATIENCE, cwd=self.folder)
        self.assertEqual(done.returncode, status, done.stderr)
        return done.stderr

    def test_every_measurement_is_in_the_database_once(self):
        database = hall.Database()
        self.addCleanup(database.end)
        subscriber = hall.start_subscriber(self.broker, database)
        self.addCleanup(hall.end, subscriber)
        fleet = hall.Fleet(PROGRAMS, self.folder, 20)
        self.addCleanup(fleet.end)
        station = self.station(fleet.places)
        states = self.watch("cq/hall-1/state", "cq/hall-1/+/state")
        topics = lambda wanted: {topic for topic, state, _ in states if state["state"] == wanted}
        wait_for(lambda: len(topics("online")) == 21, "the birth of 20 instruments and their station")

        fleet.say(1, "press standard")
        wait_for(lambda: len(station.events()) == 2, "the standard")
        isDone = threading.Event()

        def press():
            number = 0
            while not isDone.wait(0.02):
                fleet.say(number % 20 + 1, "press trial")
                number += 1
        presser = threading.Thread(target=press)
        presser.start()
        self.addCleanup(presser.join)
        self.addCleanup(isDone.set)
        wait_for(lambda: station.mark() > 30, "the mark")
        self.broker.process.send_signal(signal.SIGSTOP)  # what is sent now is never acknowledged
        before = len(station.measurements())
        wait_for(lambda: len(station.measurements()) > before + 20, "measurements sent in vain")
        self.broker.kill()
        wait_for(lambda: len(station.measurements()) > before + 40, "measurements without the broker")
        self.broker.start()
        backlog = "SELECT count(*) FROM event WHERE number <= %s"
        wait_for(lambda: database.ask(backlog, before + 40)[0][0] == before + 40, "the backlog")
        wait_for(lambda: len([name for name in self.broker.clients() if "hall-1" in name]) == 21,
                 "all of them to connect again")
        states.clear()
        station.kill()
        wait_for(lambda: len(topics("offline")) == 21, "the last wills of all")
        station.start()
        before = len(station.measurements())
        wait_for(lambda: len(station.measurements()) > before + 20, "measurements of the second start")
        isDone.set()
        presser.join()

        time.sleep(0.5)  # until what was pressed last is written
        measured = station.measurements()
        count = "SELECT count(*) FROM event WHERE event = 'measurement'"
        wait_for(lambda: database.ask(count)[0][0] >= len(measured), "all measurements")
        self.assertGreater(len(measured), 100)
        rows = database.ask("SELECT number, payload FROM event WHERE station = 'hall-1'")
        self.assertEqual(sorted(number for number, _ in rows),
                         [event["number"] for event in station.events()])
        for event, (_, payload) in zip(station.events(), sorted(rows, key=lambda row: row[0])):
            self.assertEqual(event, {name: payload[name] for name in event})
        self.assertEqual(database.run_file("gaps.sql"), [])

        database.ask("INSERT INTO instrument VALUES ('VI-002', 'dye house')")
        failed = database.ask("SELECT number, serial FROM event WHERE grade = 'fail'")
        listed = database.run_file("out-of-tolerance.sql", "-v",
                                   f"standard={station.events()[1]['name']}")
        self.assertGreater(len(failed), 5)
        self.assertEqual({(int(row[4]), row[6]) for row in listed}, set(failed))
        self.assertEqual({row[0] for row in listed if row[6] == "VI-002"}, {"dye house"})

        states.clear()
        fleet.say(3, "unplug")
        wait_for(lambda: states, "the instrument's farewell")
        self.assertEqual([(topic, state["state"]) for topic, state, _ in states],
                         [("cq/hall-1/VI-003/state", "offline")])

    def test_the_mark_spares_what_the_broker_has(self):
        told = self.watch("cq/hall-1/+/created", "cq/hall-1/+/remark")
        first = self.station(job="first", settle=0)
        self.cq("job", "remark", first.job, "one")
        wait_for(lambda: first.mark() == 2, "the mark")
        first.kill()
        second = self.station(job="second", settle=0)
        wait_for(lambda: second.mark() == 1, "the mark")
        second.kill()
        self.assertEqual([event["number"] for _, event, _ in told], [1, 2, 1])

        # What has come to either in the meantime, and a job of the same name from its beginning.
        self.cq("job", "remark", first.job, "two")
        time.sleep(1)  # which a job's time of creation tells apart
        second.job.unlink()
        self.cq("job", "new", "second.cqjob")
        second.start()
        wait_for(lambda: len(told) == 5, "two more")
        self.assertEqual({(topic, event["job"], event["number"]) for topic, event, _ in told[3:]},
                         {("cq/hall-1/-/remark", "first", 3), ("cq/hall-1/-/created", "second", 1)})
        self.assertNotEqual(told[2][1]["jobCreated"], told[4][1]["jobCreated"])

    def test_a_broker_that_is_away_or_refuses_is_told_and_holds_up_nothing(self):
        self.broker.kill()
        (self.folder / "wrong").write_text("hall-1\nwrong\n")
        # Each with what is told, and the advice with it.
        for members, says in (
            ({}, ["cannot reach the broker", "refused"]),
            ({"login": str(self.folder / "wrong")}, ["refuses", "--mqtt-login"]),
            ({"ca": str(self.folder / "other-ca.pem")}, ["certificate verify failed", "--mqtt-ca"]),
            ({"url": self.broker.url.replace("mqtts", "mqtt")}, ["broker"]),
        ):
            with self.subTest(says):
                station = self.station(**members)
                wait_for(lambda: all(text in station.errors.read_text() for text in says), says)
                self.cq("job", "remark", station.job, "written all the same")
                start = time.monotonic()
                station.kill(signal.SIGINT)
                self.assertLess(time.monotonic() - start, 3)
                self.assertEqual(station.process.returncode, 0)
                self.assertEqual(station.mark(), 0)
                station.errors.unlink()
            if not members:
                self.broker.start()

        # A user that may not write there: nothing counts as sent.
        station = self.station(name="hall-2", login=str(self.folder / "login-hall-1"), settle=0)
        wait_for(lambda: "refuses: Not authorized" in station.errors.read_text(), "the refusal")
        self.assertEqual(station.mark(), 0)
        station.kill()
        (self.folder / "hall.acl").write_text("user hall-1\ntopic write cq/hall-2/#\n")
        self.broker.process.send_signal(signal.SIGHUP)
        station.start()
        wait_for(lambda: station.mark() == len(station.events()), "what had been refused")

    def test_what_cannot_be_a_broker_is_refused_at_once(self):
        for url, says in (("http://broker", "mqtt://"), ("mqtt://user:secret@broker", "--mqtt-login"),
                          ("mqtt://broker:99999", "65535"), ("mqtts://", "no host")):
            self.assertIn(says, self.cq("serve", "--virtual", "--mqtt", url, status=2))
        self.assertIn("--station", self.cq("serve", "--mqtt", "mqtt://broker", "--station", "a/b", status=2))
        self.assertIn("none.pem", self.cq("serve", "--virtual", "--mqtt", "mqtts://broker", "--mqtt-ca",
                                          "none.pem", status=1))
        (self.folder / "empty").touch()
        self.assertIn("no login", self.cq("serve", "--virtual", "--mqtt", "mqtt://broker", "--mqtt-login",
                                          "empty", status=1))


if __name__ == "__main__":
    unittest.main()
