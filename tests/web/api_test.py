"""The console's API without a browser, against mosquitto, two simulated
machines with their services and the console: each route's errors (400
with the service's own reason, 401 without a session, 403 for a role that
may not and for a foreign Origin, 404 for a machine never heard of, 429
after five wrong passwords), nothing published for a refused command, the
user named in the result, event streams, /healthz and /metrics, HTTPS."""

import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plant import PREFIX, Plant, wait_until  # noqa: E402

BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"
HERE = os.path.dirname(os.path.abspath(__file__))


class ConsoleApi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plant = Plant(BUILD).__enter__()
        cls.commands = cls.plant.mosquitto_sub([PREFIX + "/+/cmd", PREFIX + "/+/cancel"], "published")

    @classmethod
    def tearDownClass(cls):
        cls.plant.__exit__(None, None, None)

    def published(self):
        return self.plant.log("published.out")

    def assert_error(self, answer, status, error=None):
        self.assertEqual(answer.status, status, answer.body)
        if error is not None:
            self.assertEqual(answer.json(), {"error": error})

    def test_every_route_but_health_and_metrics_needs_a_session(self):
        nobody = self.plant.client()
        routes = [("GET", "/api/session"), ("GET", "/api/machines"), ("GET", "/api/machines/press07"),
                  ("POST", "/api/machines/press07/commands"), ("POST", "/api/machines/press07/commands/x/cancel"),
                  ("GET", "/api/commands/x"), ("GET", "/api/events"), ("POST", "/api/logout")]
        for method, path in routes:
            with self.subTest(route=path):
                self.assert_error(nobody.request(method, path, body={"op": "ReceiveDirectory"}), 401, "log in first")
        nobody.cookie = "tessaly_session=" + "0" * 64
        self.assert_error(nobody.get("/api/machines"), 401)
        for path in ("/healthz", "/metrics"):
            self.assertEqual(nobody.get(path).status, 200, path)

    def test_login_session_and_logout(self):
        client = self.plant.client()
        for body in ({"user": "paula"}, {"user": 7, "password": "x"}):
            self.assert_error(client.post("/api/login", body), 400)
        self.assert_error(client.post("/api/login", raw=b"{"), 400)
        self.assert_error(client.post("/api/login", {"user": "paula", "password": "wrong"}), 401,
                          "wrong user or password")
        self.assert_error(client.post("/api/login", {"user": "nobody", "password": "x"}), 401,
                          "wrong user or password")
        answer = client.login("otto", self.plant.password("otto"))
        self.assertEqual(answer.json(), {"user": "otto", "role": "operator"})
        cookie = answer.headers["Set-Cookie"]
        for part in ("HttpOnly", "SameSite=Strict", "Path=/"):
            self.assertIn(part, cookie)
        self.assertNotIn("Secure", cookie)
        self.assertEqual(client.get("/api/session").json(), {"user": "otto", "role": "operator"})
        session = client.cookie
        self.assertEqual(client.post("/api/logout").status, 200)
        client.cookie = session
        self.assert_error(client.get("/api/session"), 401)

    def test_a_user_removed_or_given_another_role_counts_at_the_next_request(self):
        self.plant.add_user("tom", "programmer")
        client = self.plant.client("tom")
        self.plant.add_user("tom", "viewer")
        self.assertEqual(client.get("/api/session").json(), {"user": "tom", "role": "viewer"})
        self.assert_error(client.post("/api/machines/press07/commands", {"op": "ReceiveDirectory"}), 403)
        subprocess.run([os.path.join(BUILD, "tessaly-dnc-web"), "--config", self.plant.path("console.toml"),
                        "user", "remove", "tom"], check=True)
        self.assert_error(client.get("/api/session"), 401, "log in first")

    def test_five_wrong_passwords_lock_the_user_out_for_a_minute_the_right_one_too(self):
        self.plant.add_user("lena", "viewer")
        client = self.plant.client()
        for _ in range(5):
            self.assert_error(client.post("/api/login", {"user": "lena", "password": "wrong"}), 401)
        answer = client.post("/api/login", {"user": "lena", "password": self.plant.password("lena")})
        self.assertEqual(answer.status, 429, answer.body)
        self.assertIsNone(client.cookie)
        # Another user is not locked out by lena's wrong passwords.
        self.plant.client("vera")

    def test_a_post_from_another_site_is_refused_and_does_nothing(self):
        client = self.plant.client("paula")
        before = self.published()
        for origin in ("http://evil.example", "null", self.plant.url + ".evil.example"):
            with self.subTest(origin=origin):
                self.assert_error(client.post("/api/machines/press07/commands", {"op": "ReceiveDirectory"},
                                              headers={"Origin": origin}), 403)
        self.assert_error(self.plant.client().post("/api/login", {"user": "paula", "password": self.plant.password("paula")},
                                                   headers={"Origin": "http://evil.example"}), 403)
        answer = client.post("/api/machines/press07/commands", {"op": "ReceiveDirectory"},
                             headers={"Origin": self.plant.url})
        self.assertEqual(answer.status, 202, answer.body)
        self.plant.wait_result(client, answer.json()["id"])
        self.assertEqual(self.published()[len(before):].count("/cmd "), 1)

    def test_every_response_carries_the_security_headers(self):
        client = self.plant.client("vera")
        for path in ("/", "/api/machines", "/healthz", "/api/machines/nowhere"):
            headers = client.get(path).headers
            with self.subTest(path=path):
                self.assertIn("default-src 'self'", headers["Content-Security-Policy"])
                self.assertIn("frame-ancestors 'none'", headers["Content-Security-Policy"])
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")

    def test_machines_by_name_and_one_machine_with_its_directory_whole(self):
        client = self.plant.client("paula")
        rows = client.get("/api/machines").json()
        self.assertEqual([row["machine"] for row in rows], ["press07", "press08"])
        self.assertEqual(set(rows[0]), {"machine", "link", "command", "op", "reason", "since", "progress",
                                        "last_result", "directory"})
        with open(os.path.join(self.plant.stores["press08"], "O0077"), "wb") as program:
            program.write(b"O0077 (BRACKET 7)\r\nG01 X1\r\nM30\r\n")
        sent = client.post("/api/machines/press08/commands", {"op": "ReceiveDirectory"}).json()["id"]
        self.assertEqual(self.plant.wait_result(client, sent)["outcome"], "completed")
        machine = client.get("/api/machines/press08").json()
        self.assertEqual([(p["name"], p["comment"]) for p in machine["directory"]["programs"]],
                         [("O0077", "BRACKET 7")])
        listed = {row["machine"]: row for row in client.get("/api/machines").json()}
        self.assertNotIn("programs", listed["press08"]["directory"])
        self.assertEqual(listed["press08"]["directory"]["count"], 1)
        self.assert_error(client.get("/api/machines/press99"), 404, "no machine press99 has been heard of")

    def test_a_command_the_service_would_refuse_is_refused_with_its_reason_and_never_published(self):
        client = self.plant.client("paula")
        before = self.published()
        cases = [
            ({"op": "FormatDisk"}, 'unknown op "FormatDisk"'),
            ({"op": "ReceiveDirectory", "force": True}, 'unknown field "force"'),
            ({"op": "SendProgramAndSetup"}, '"program" is missing'),
            ({"op": "SendProgramAndSetup", "program": "../etc/passwd"},
             '"program": the program name "../etc/passwd" would leave the program directory'),
            ({"op": "DeleteSingleProgramAndSetup", "number": 10000}, '"number" must be from 0 to 9999, not 10000'),
            ({"op": "ReceiveDirectory", "id": "mine"}, '"id" is the console\'s to give'),
            ({"op": "ReceiveDirectory", "user": "somebody"}, '"user" is the console\'s to give'),
        ]
        for command, reason in cases:
            with self.subTest(command=command):
                self.assert_error(client.post("/api/machines/press07/commands", command), 400, reason)
        self.assert_error(client.post("/api/machines/press07/commands", raw=b'{"op":'), 400,
                          "the command is not JSON (at byte 7)")
        self.assert_error(client.post("/api/machines/press07/commands", raw=b'["ReceiveDirectory"]'), 400,
                          "the command is not a JSON object")
        self.assert_error(client.post("/api/machines/press99/commands", {"op": "ReceiveDirectory"}), 404)
        time.sleep(0.5)
        self.assertEqual(self.published()[len(before):], "")

    def test_each_role_may_run_only_its_ops_and_is_checked_after_the_command(self):
        send = {"op": "SendProgramAndSetup", "program": "O0042", "text": "O0042\r\nM30\r\n"}
        read = {"op": "ReceiveDirectory"}
        mail = {"op": "Mail", "from": "OFFICE", "to": "PRESS", "subject": "HELLO", "message": "HI"}
        delete = {"op": "DeleteSingleProgramAndSetup", "number": 4242}
        table = [("vera", read, 403), ("vera", send, 403), ("vera", delete, 403), ("vera", mail, 403),
                 ("otto", read, 202), ("otto", mail, 202), ("otto", send, 403), ("otto", delete, 403),
                 ("paula", send, 202), ("paula", delete, 202)]
        clients = {name: self.plant.client(name) for name in ("vera", "otto", "paula")}
        before = self.published()
        accepted = []
        for user, command, status in table:
            with self.subTest(user=user, op=command["op"]):
                answer = clients[user].post("/api/machines/press07/commands", command)
                self.assertEqual(answer.status, status, answer.body)
                if status == 202:
                    accepted.append((user, answer.json()["id"]))
        # A command the service would refuse is a 400 for the viewer too.
        self.assert_error(clients["vera"].post("/api/machines/press07/commands", {"op": "Nothing"}), 400)
        for user, command_id in accepted:
            result = self.plant.wait_result(clients[user], command_id)
            self.assertEqual(result["user"], user)
        published = self.published()[len(before):].splitlines()
        self.assertEqual(sorted(json.loads(line.split(" ", 1)[1])["id"] for line in published),
                         sorted(command_id for _, command_id in accepted))
        for line in published:
            self.assertIn(json.loads(line.split(" ", 1)[1])["user"], ("otto", "paula"))

    def test_a_command_is_sent_then_running_then_its_result(self):
        client = self.plant.client("paula")
        text = "O0100 (LONG)\r\n" + "G01 X123.456 Y78.901 F2000\r\n" * 300
        sent = client.post("/api/machines/press07/commands",
                           {"op": "SendProgramAndSetup", "program": "O0100", "text": text}).json()["id"]
        states = set()
        wait_until(lambda: states.add(client.get("/api/commands/" + sent).json().get("state")) or
                   "running" in states, 30, "the command to run")
        result = self.plant.wait_result(client, sent)
        self.assertEqual((result["id"], result["outcome"], result["user"]), (sent, "completed", "paula"))
        self.assert_error(client.get("/api/commands/w-unknown"), 404, "no command w-unknown")

    def test_cancel_is_the_operators_and_names_a_sound_id(self):
        clients = {name: self.plant.client(name) for name in ("vera", "otto")}
        before = self.published()
        self.assert_error(clients["vera"].post("/api/machines/press07/commands/w-1/cancel"), 403)
        self.assert_error(clients["otto"].post("/api/machines/press07/commands/" +
                                               urllib.parse.quote("w-\n1", safe="") + "/cancel"), 400,
                          '"id" must be a string of 1 to 256 characters without control characters')
        self.assert_error(clients["otto"].post("/api/machines/press99/commands/w-1/cancel"), 404)
        answer = clients["otto"].post("/api/machines/press07/commands/w-nothing/cancel")
        self.assertEqual((answer.status, answer.json()), (202, {"id": "w-nothing"}))
        wait_until(lambda: self.published()[len(before):], 10, "the cancel to be published")
        self.assertEqual(self.published()[len(before):], PREFIX + '/press07/cancel {"id":"w-nothing"}\n')

    def test_the_event_stream_carries_each_event_with_its_machine(self):
        client = self.plant.client("otto")
        stream = socket.create_connection(("127.0.0.1", self.plant.http_port), timeout=30)
        stream.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n" % client.cookie).encode())
        sent = client.post("/api/machines/press08/commands", {"op": "ReceiveDirectory"}).json()["id"]
        got = b""
        wait_until(lambda: (got := stream.recv(65536)) and self.__dict__.setdefault("events", []).append(got)
                   or b'"id":"%s"' % sent.encode() in b"".join(self.events) and b"event: directory" in b"".join(self.events),
                   30, "the result and the directory on the stream")
        stream.close()
        text = b"".join(self.events).decode()
        self.assertIn("text/event-stream", text.split("\r\n\r\n")[0])
        for line in text.splitlines():
            if line.startswith("data: "):
                self.assertEqual(json.loads(line[6:])["machine"], "press08")
        del got

    def test_metrics_count_results_per_machine_op_and_outcome(self):
        client = self.plant.client("otto")
        sent = client.post("/api/machines/press08/commands", {"op": "ReceiveDirectory"}).json()["id"]
        self.plant.wait_result(client, sent)
        # The service says it is idle again just after the result.
        self.plant.wait_machines("idle", ["press08"])
        metrics = self.plant.client().get("/metrics")
        text = metrics.body.decode()
        self.assertTrue(metrics.headers["Content-Type"].startswith("text/plain"))
        for line in ('tessaly_dnc_up{machine="press07"} 1', 'tessaly_dnc_busy{machine="press08"} 0',
                     'tessaly_dnc_bytes_total{machine="press08",direction="sent"} 0'):
            self.assertIn(line + "\n", text)
        self.assertRegex(text, r'tessaly_dnc_commands_total\{machine="press08",op="ReceiveDirectory",'
                               r'outcome="completed"\} [1-9]')
        self.assertRegex(text, r'tessaly_dnc_seconds_since_last_result\{machine="press08"\} \d+')

    def test_zz_health_follows_the_broker(self):
        nobody = self.plant.client()
        self.assertEqual(nobody.get("/healthz").status, 200)
        self.plant.stop_broker()
        wait_until(lambda: nobody.get("/healthz").status == 503, 30, "/healthz to say 503")
        self.plant.restart_broker()
        wait_until(lambda: nobody.get("/healthz").status == 200, 60, "/healthz to say 200 again")


def publish(plant, topic, payload):
    subprocess.run(["mosquitto_pub", "-p", str(plant.broker_port), "-q", "1", "-t", topic, "-m", payload], check=True)


def start_postgres():
    """A throwaway cluster's directory and URI; nothing without Debian's postgresql."""
    directory = tempfile.mkdtemp(prefix="tessaly-pg-")
    started = subprocess.run([os.path.join(HERE, "pg_cluster.sh"), "start", directory], capture_output=True, text=True)
    if started.returncode == 77:
        shutil.rmtree(directory, ignore_errors=True)
        return None, None
    assert started.returncode == 0, started.stderr
    return directory, started.stdout.strip()


class ConsoleArchive(unittest.TestCase):
    """The archive behind the console, on SQLite and on PostgreSQL."""

    def check_archive(self, plant):
        client = plant.client("paula")
        # A result delivered twice (the service publishes it again after a
        # restart) is stored once.
        twice = json.dumps({"id": "m-1", "op": "ReceiveDirectory", "outcome": "completed", "reason": "",
                            "messages": [], "programs": [], "started": "2026-12-26T10:00:00Z",
                            "ended": "2026-12-26T10:00:01Z", "user": "mes"})
        publish(plant, PREFIX + "/press07/result", twice)
        publish(plant, PREFIX + "/press07/result", twice)
        text = "O0042 (BRACKET)\r\nG01 X10\r\nM30\r\n"
        sent = client.post("/api/machines/press07/commands",
                           {"op": "SendProgramAndSetup", "program": "O0042", "text": text}).json()["id"]
        plant.wait_result(client, sent)
        wait_until(lambda: client.get("/api/history?machine=press07").json()["total"] == 2, 30, "two results")
        history = client.get("/api/history?machine=press07").json()
        self.assertEqual([row["id"] for row in history["results"]], [sent, "m-1"])
        program = history["results"][0]["programs"][0]
        self.assertEqual((program["name"], program["archived"]), ("O0042", True))
        self.assertEqual(client.get("/api/programs/" + program["sha256"]).body, text.encode())
        self.assertEqual(client.get("/api/history?user=mes").json()["total"], 1)
        self.assertEqual(client.get("/api/history?program=O0042&op=SendProgramAndSetup").json()["total"], 1)
        self.assertEqual(client.get("/api/history?since=2026-12-27&machine=press07").json()["total"], 1)
        csv = client.get("/api/history?machine=press07&format=csv")
        self.assertTrue(csv.headers["Content-Type"].startswith("text/csv"))
        lines = csv.body.decode().splitlines()
        self.assertEqual(lines[0], "machine,id,op,outcome,reason,user,started,ended,programs,messages")
        self.assertEqual(len(lines), 3)
        self.assertIn("press07,m-1,ReceiveDirectory,completed,,mes,", lines[2])
        # Results that come while the console is stopped wait in the broker.
        self.assertEqual(plant.stop_console(), 0)
        while_away = json.loads(twice)
        while_away["id"] = "m-2"
        publish(plant, PREFIX + "/press07/result", json.dumps(while_away))
        plant.start_console(add_users=False)
        client = plant.client("paula")
        wait_until(lambda: client.get("/api/history?machine=press07").json()["total"] == 3, 30,
                   "the result published while the console was away")
        # A command's result after a restart comes from the archive.
        self.assertEqual(client.get("/api/commands/" + sent).json()["outcome"], "completed")

    def test_on_sqlite(self):
        with Plant(BUILD, machines=["press07"]) as plant:
            self.check_archive(plant)

    def test_on_postgres(self):
        directory, uri = start_postgres()
        if not uri:
            self.skipTest("Debian's postgresql is not installed")
        try:
            with Plant(BUILD, machines=["press07"], archive_url=uri) as plant:
                self.check_archive(plant)
        finally:
            subprocess.run([os.path.join(HERE, "pg_cluster.sh"), "stop", directory])
            shutil.rmtree(directory, ignore_errors=True)

    def test_history_and_programs_refuse_what_they_cannot_answer(self):
        with Plant(BUILD, machines=[]) as plant:
            client = plant.client("vera")
            for query, error in [("since=yesterday", '"since" must be a UTC time, 2026-12-26T10:00:00Z, or a day, 2026-12-26'),
                                 ("until=2026-02-30", '"until" must be a UTC time, 2026-12-26T10:00:00Z, or a day, 2026-12-26'),
                                 ("limit=-1", '"limit" must be a whole number from 0'),
                                 ("offset=x", '"offset" must be a whole number from 0'),
                                 ("format=xml", '"format" must be csv or json')]:
                with self.subTest(query=query):
                    answer = client.get("/api/history?" + query)
                    self.assertEqual((answer.status, answer.json()), (400, {"error": error}))
            self.assertEqual(client.get("/api/history").json(), {"results": [], "total": 0})
            self.assertEqual(client.get("/api/programs/" + "0" * 64).status, 404)
            self.assertEqual(client.get("/api/programs/not-a-digest").status, 404)
            nobody = plant.client()
            for path in ("/api/history", "/api/programs/" + "0" * 64):
                self.assertEqual(nobody.get(path).status, 401, path)


class ConsoleConfiguration(unittest.TestCase):
    def run_console(self, plant, toml):
        with open(plant.path("bad.toml"), "w") as text:
            text.write(toml)
        return subprocess.run([os.path.join(BUILD, "tessaly-dnc-web"), "--config", plant.path("bad.toml")],
                              capture_output=True, text=True, timeout=30)

    def test_a_refused_file_ends_the_start_with_its_place_and_status_2(self):
        with Plant(BUILD, machines=[], console=False) as plant:
            done = self.run_console(plant, '[http]\nlisten = "nowhere"\n[mqtt]\nurl = "mqtt://127.0.0.1:1"\nprefix = "p"\n')
            self.assertEqual(done.returncode, 2)
            self.assertEqual(done.stderr, plant.path("bad.toml") +
                             ':2:10: "http.listen": give HOST:PORT, e.g. "127.0.0.1:8080" or "[::]:8443"\n')

    def test_https_only_with_a_secure_cookie(self):
        with Plant(BUILD, machines=[], https=True) as plant:
            context = ssl.create_default_context(cafile=plant.path("cert.pem"))
            request = urllib.request.Request(plant.url + "/api/login", method="POST",
                                             data=json.dumps({"user": "vera", "password": plant.password("vera")}).encode())
            with urllib.request.urlopen(request, context=context, timeout=30) as answer:
                self.assertIn("; Secure", answer.headers["Set-Cookie"])
            plain = socket.create_connection(("127.0.0.1", plant.http_port), timeout=10)
            plain.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertNotIn(b"HTTP/1.1 200", plain.recv(100))
            plain.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
