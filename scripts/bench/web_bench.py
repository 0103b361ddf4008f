"""The web console's benchmark (scripts/bench-web.sh runs it):

1. events: GENERATOR_MACHINES machines publish state and progress 4 times a
   second each (a generator speaking MQTT on its own socket), STREAMS event
   streams are open; the console's CPU (share of one core), the time from
   the generator's publication to the event on each stream (p50, p99) and
   its memory (peak resident set);
2. page: the fleet page with those machines loaded and drawn in headless
   Chromium, from the navigation to the last card on screen;
3. archive: RESULTS results of the machines over DAYS days, then one
   machine's day from the history API (p50, p99 of QUERIES asks), on SQLite
   and on a throwaway PostgreSQL cluster.

    web_bench.py BUILD_DIR"""

import json
import os
import random
import socket
import sqlite3
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
from plant import PREFIX, Plant, wait_until  # noqa: E402

MACHINES = int(os.environ.get("BENCH_WEB_MACHINES", 200))
STREAMS = int(os.environ.get("BENCH_WEB_STREAMS", 20))
SECONDS = int(os.environ.get("BENCH_WEB_SECONDS", 30))
RESULTS = int(os.environ.get("BENCH_WEB_RESULTS", 1_000_000))
DAYS = 30
QUERIES = 50
FIRST_DAY = 1798243200  # 2026-12-26T00:00:00Z


def iso(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


class MqttPublisher:
    """A client of MQTT 3.1.1 that only publishes (QoS 0), on one socket."""

    def __init__(self, port, client_id):
        self.socket = socket.create_connection(("127.0.0.1", port))
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        body = self.text("MQTT") + bytes([4, 2]) + struct.pack("!H", 60) + self.text(client_id)
        self.socket.sendall(self.packet(0x10, body))
        assert self.socket.recv(4)[:1] == b"\x20", "the broker did not take the connection"

    @staticmethod
    def text(value):
        data = value.encode()
        return struct.pack("!H", len(data)) + data

    @staticmethod
    def packet(kind, body):
        length, encoded = len(body), b""
        while True:
            byte, length = length % 128, length // 128
            encoded += bytes([byte | (0x80 if length else 0)])
            if not length:
                return bytes([kind]) + encoded + body

    def publish(self, topic, payload, retain=False):
        return self.packet(0x30 | (1 if retain else 0), self.text(topic) + payload.encode())

    def send(self, packets):
        self.socket.sendall(b"".join(packets))


def machine_names(count):
    return ["press%03d" % i for i in range(1, count + 1)]


def fill_fleet(plant, names):
    """Each machine's retained state, directory and a last result."""
    publisher = MqttPublisher(plant.broker_port, "bench-fill")
    packets = []
    for index, name in enumerate(names):
        busy = index % 4 == 0
        packets.append(publisher.publish("%s/%s/state" % (PREFIX, name), json.dumps(
            {"machine": name, "link": "busy" if busy else ("down" if index % 17 == 3 else "idle"),
             "command": "b-%d" % index if busy else None, "op": "SendProgramAndSetup" if busy else None,
             "reason": "/dev/ttyUSB0: No such file or directory" if index % 17 == 3 else None,
             "since": iso(FIRST_DAY)}), retain=True))
        packets.append(publisher.publish("%s/%s/directory" % (PREFIX, name), json.dumps(
            {"programs": [{"name": "O%04d" % n, "number": "O%04d" % n, "comment": "BRACKET %d" % n, "size": 1200}
                          for n in range(1, 21)],
             "count": 20, "remaining": 80, "memory": 8000, "memory_feet": 66, "received": iso(FIRST_DAY)}), retain=True))
        packets.append(publisher.publish("%s/%s/result" % (PREFIX, name), json.dumps(
            {"id": "r-%d" % index, "op": "ReceiveDirectory", "outcome": "completed", "reason": "", "messages": [],
             "programs": [], "started": iso(FIRST_DAY), "ended": iso(FIRST_DAY + 5)})))
    publisher.send(packets)
    return publisher


class Generator(threading.Thread):
    """Every machine's state and progress, 4 times a second each, for `seconds`."""

    def __init__(self, port, names, seconds):
        super().__init__(daemon=True)
        self.publisher = MqttPublisher(port, "bench-generator")
        self.names = names
        self.seconds = seconds
        self.sent = 0

    def run(self):
        start = time.monotonic()
        tick = 0
        while time.monotonic() - start < self.seconds:
            packets = []
            for index, name in enumerate(self.names):
                now = time.time()
                packets.append(self.publisher.publish("%s/%s/state" % (PREFIX, name), json.dumps(
                    {"machine": name, "link": "busy", "command": "g-%d" % index, "op": "SendProgramAndSetup",
                     "reason": None, "since": iso(int(now))}), retain=True))
                packets.append(self.publisher.publish("%s/%s/progress" % (PREFIX, name), json.dumps(
                    {"id": "g-%d" % index, "op": "SendProgramAndSetup", "step": "SENDING PART PROGRAM",
                     "program": "O0042", "bytes": tick * 256 % 65536, "size": 65536, "block": tick, "rate": 960,
                     "eta_s": 30, "sent": now})))
            self.publisher.send(packets)
            self.sent += len(packets)
            tick += 1
            time.sleep(max(0.0, start + tick * 0.25 - time.monotonic()))


class Stream(threading.Thread):
    """One browser's event stream: the delay of each progress event."""

    def __init__(self, port, cookie):
        super().__init__(daemon=True)
        self.socket = socket.create_connection(("127.0.0.1", port))
        self.socket.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % cookie).encode())
        self.delays = []
        self.measuring = False

    def run(self):
        pending = b""
        while True:
            try:
                data = self.socket.recv(1 << 16)
            except OSError:
                return
            if not data:
                return
            arrived = time.time()
            pending += data
            *lines, pending = pending.split(b"\n")
            for line in lines:
                if self.measuring and line.startswith(b"data: ") and b'"sent":' in line:
                    self.delays.append(arrived - json.loads(line[6:])["sent"])


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid, key):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def events_and_page(build):
    names = machine_names(MACHINES)
    with Plant(build, machines=[]) as plant:
        fill_fleet(plant, names)
        client = plant.client("paula")
        wait_until(lambda: len(client.get("/api/machines").json()) == MACHINES, 60, "every machine")
        pid = plant.console.pid
        streams = [Stream(plant.http_port, plant.client("vera").cookie) for _ in range(STREAMS)]
        for stream in streams:
            stream.start()
        generator = Generator(plant.broker_port, names, SECONDS + 5)
        generator.start()
        time.sleep(5)  # the first streams' and the console's warm-up
        for stream in streams:
            stream.measuring = True
        cpu_before, wall_before, sent_before = cpu_seconds(pid), time.monotonic(), generator.sent
        time.sleep(SECONDS)
        cpu = (cpu_seconds(pid) - cpu_before) / (time.monotonic() - wall_before)
        rate = (generator.sent - sent_before) / (time.monotonic() - wall_before)
        for stream in streams:
            stream.measuring = False
        delays = [delay for stream in streams for delay in stream.delays]
        figures = {
            "machines": MACHINES, "streams": STREAMS, "messages_per_s": round(rate),
            "cpu_percent_of_a_core": round(100 * cpu, 1),
            "events_measured": len(delays),
            "delay_p50_ms": round(1000 * percentile(delays, 0.50), 1),
            "delay_p99_ms": round(1000 * percentile(delays, 0.99), 1),
            "memory_peak_mb": round(memory_kb(pid, "VmHWM") / 1024, 1),
            "memory_now_mb": round(memory_kb(pid, "VmRSS") / 1024, 1),
        }
        generator.join()
        figures.update(page(plant))
        return figures


def page(plant):
    from browser import Browser, chromium_paths
    if not chromium_paths():
        return {"page_ms": None}
    browser = Browser(1920, 1080)
    try:
        driver = browser.driver
        driver.get(plant.url + "/")
        wait_until(lambda: driver.find_elements("id", "login-user"), 20, "the login")
        driver.find_element("id", "login-user").send_keys("paula")
        driver.find_element("id", "login-password").send_keys(plant.password("paula"))
        driver.find_element("css selector", "#login button").click()
        wait_until(lambda: len(driver.find_elements("css selector", ".card")) == MACHINES, 30, "the cards")
        drawn = []
        for _ in range(5):
            driver.get("about:blank")
            driver.get(plant.url + "/#/")
            drawn.append(driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const look = () => document.querySelectorAll('.card').length >= %d
                    ? requestAnimationFrame(() => done(performance.now())) : requestAnimationFrame(look);
                look();""" % MACHINES))
        return {"page_ms": round(statistics.median(drawn)), "page_ms_worst": round(max(drawn))}
    finally:
        browser.close()


def result_rows(names):
    """RESULTS results spread over the machines and DAYS days, with a program each."""
    random.seed(7)
    span = DAYS * 86400
    for seq in range(1, RESULTS + 1):
        machine = names[seq % len(names)]
        ended = FIRST_DAY + (seq * span) // RESULTS
        outcome = "completed" if seq % 20 else "failed"
        yield (seq, machine, "a-%d" % seq, "SendProgramAndSetup", outcome, "" if seq % 20 else "Link Fail",
               "paula" if seq % 3 else "mes", iso(ended - 9), iso(ended), iso(ended), "[]",
               "O%04d" % (seq % 9999), "/srv/nc/%s/O%04d.NC" % (machine, seq % 9999), 1185, "%064x" % seq)


def time_queries(plant, machine):
    client = plant.client("paula")
    day = FIRST_DAY + 10 * 86400
    query = "/api/history?machine=%s&since=%s&until=%s&limit=1000" % (machine, iso(day), iso(day + 86400))
    answer = client.get(query).json()
    times = []
    for _ in range(QUERIES):
        start = time.monotonic()
        client.get(query)
        times.append(1000 * (time.monotonic() - start))
    return {"results_in_the_day": answer["total"], "p50_ms": round(percentile(times, 0.5), 1),
            "p99_ms": round(percentile(times, 0.99), 1)}


def load_sqlite(path, names):
    db = sqlite3.connect(path)
    with db:
        for row in result_rows(names):
            db.execute("INSERT INTO results(seq, machine, id, op, outcome, reason, username, started, ended, at, "
                       "messages) VALUES(?,?,?,?,?,?,?,?,?,?,?)", row[:11])
            db.execute("INSERT INTO programs(result_seq, position, name, outcome, path, bytes, sha256) "
                       "VALUES(?,0,?,?,?,?,?)", (row[0], row[11], row[4], row[12], row[13], row[14]))
    db.execute("ANALYZE")
    db.close()


def load_postgres(uri, names):
    directory = tempfile.mkdtemp(prefix="tessaly-bench-")
    results, programs = os.path.join(directory, "results.tsv"), os.path.join(directory, "programs.tsv")
    with open(results, "w") as r, open(programs, "w") as p:
        for row in result_rows(names):
            r.write("\t".join(map(str, row[:11])) + "\n")
            p.write("\t".join(map(str, (row[0], 0, row[11], row[4], row[12], row[13], row[14]))) + "\n")
    subprocess.run(["psql", "-q", uri, "-c", "\\copy results(seq, machine, id, op, outcome, reason, username, "
                    "started, ended, at, messages) from '%s'" % results,
                    "-c", "\\copy programs from '%s'" % programs,
                    "-c", "SELECT setval('results_seq_seq', (SELECT MAX(seq) FROM results))", "-c", "ANALYZE"],
                   check=True, capture_output=True)
    subprocess.run(["rm", "-rf", directory])


def archive(build):
    names = machine_names(MACHINES)
    figures = {}
    with Plant(build, machines=[]) as plant:
        plant.stop_console()  # its schema is made; the rows go in directly
        start = time.monotonic()
        load_sqlite(plant.path("archive.sqlite"), names)
        figures["sqlite_load_s"] = round(time.monotonic() - start, 1)
        plant.start_console(add_users=False)
        figures["sqlite"] = time_queries(plant, names[7])
    directory = tempfile.mkdtemp(prefix="tessaly-pg-")
    started = subprocess.run([os.path.join(HERE, "..", "..", "tests", "web", "pg_cluster.sh"), "start", directory],
                             capture_output=True, text=True)
    if started.returncode != 0:
        figures["postgres"] = None
        return figures
    try:
        uri = started.stdout.strip()
        with Plant(build, machines=[], archive_url=uri) as plant:
            plant.stop_console()
            start = time.monotonic()
            load_postgres(uri, names)
            figures["postgres_load_s"] = round(time.monotonic() - start, 1)
            plant.start_console(add_users=False)
            figures["postgres"] = time_queries(plant, names[7])
    finally:
        subprocess.run([os.path.join(HERE, "..", "..", "tests", "web", "pg_cluster.sh"), "stop", directory])
        subprocess.run(["rm", "-rf", directory])
    return figures


if __name__ == "__main__":
    build = sys.argv[1]
    parts = sys.argv[2:] or ["events", "archive"]
    if "events" in parts:
        print(json.dumps({"events_and_page": events_and_page(build)}), flush=True)
    if "archive" in parts:
        print(json.dumps({"archive": archive(build)}), flush=True)
