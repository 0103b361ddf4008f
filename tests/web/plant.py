"""A plant on this machine for the console's tests, benchmark and pictures:
a mosquitto broker on a free loopback port, simulated controllers (cncsim)
with a service each (tessaly-dncd), and the console (tessaly-dnc-web) with
its users. Everything it starts ends with it; its files live in a scratch
directory removed at the end."""

import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

PREFIX = "plant1/dnc"


def listens(port):
    """Whether something listens on TCP port `port` (IPv4 or IPv6)."""
    wanted = ":%04X" % port
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as lines:
                for line in lines:
                    fields = line.split()
                    if len(fields) > 3 and fields[1].endswith(wanted) and fields[3] == "0A":
                        return True
        except OSError:
            pass
    return False


def free_ports(count):
    """`count` consecutive loopback ports nobody listens on, below the range
    of outgoing connections' local ports."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as text:
            first_ephemeral = int(text.read().split()[0])
    except OSError:
        first_ephemeral = 32768
    for _ in range(50):
        base = 10000 + random.randrange(max(first_ephemeral - 10000 - count, 1000))
        if not any(listens(port) for port in range(base, base + count)):
            return list(range(base, base + count))
    raise RuntimeError("no free loopback ports")


def wait_until(what, seconds, describe):
    """Waits for `what()` to be true, looking every 50 ms, for at most `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + describe)


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body)


class Client:
    """An HTTP client of the console that keeps its session cookie."""

    def __init__(self, base):
        self.base = base
        self.cookie = None

    def request(self, method, path, body=None, headers=None, raw=None):
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        request = urllib.request.Request(self.base + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        for name, value in (headers or {}).items():
            request.add_header(name, value)
        if self.cookie:
            request.add_header("Cookie", self.cookie)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                response = Response(answer.status, answer.headers, answer.read())
        except urllib.error.HTTPError as error:
            response = Response(error.code, error.headers, error.read())
        cookie = response.headers.get("Set-Cookie")
        if cookie:
            self.cookie = cookie.split(";")[0]
        return response

    def get(self, path, **options):
        return self.request("GET", path, **options)

    def post(self, path, body=None, **options):
        return self.request("POST", path, body if body is not None or "raw" in options else {}, **options)

    def login(self, user, password):
        answer = self.post("/api/login", {"user": user, "password": password})
        assert answer.status == 200, (user, answer.status, answer.body)
        return answer


class Plant:
    """Start with `with Plant(build, machines=[...]) as plant:`."""

    def __init__(self, build, machines=("press07", "press08"), cncsim_options=None, console=True,
                 users=(("paula", "programmer"), ("otto", "operator"), ("vera", "viewer")),
                 archive_url="", https=False, service_options=None):
        self.build = build
        self.machines = list(machines)
        self.cncsim_options = cncsim_options or {}
        self.service_options = service_options or {}
        self.want_console = console
        self.users = users
        self.archive_url = archive_url
        self.https = https
        self.work = tempfile.mkdtemp(prefix="tessaly-web-")
        self.processes = []
        self.stores = {}
        self.program_dirs = {}
        self.simulators = {}
        self.services = {}

    # --- starting -----------------------------------------------------------
    def __enter__(self):
        try:
            self.broker_port, self.http_port = free_ports(2)
            self.start_broker()
            for machine in self.machines:
                self.start_machine(machine)
            if self.want_console:
                self.start_console()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if os.environ.get("TESSALY_KEEP_PLANT"):
            print("plant kept in", self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def spawn(self, arguments, log, **options):
        with open(self.path(log + ".out"), "wb") as out, open(self.path(log + ".err"), "wb") as err:
            process = subprocess.Popen(arguments, stdout=out, stderr=err, stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def log(self, name):
        try:
            with open(self.path(name), errors="replace") as text:
                return text.read()
        except OSError:
            return ""

    def start_broker(self):
        with open(self.path("mosquitto.conf"), "w") as conf:
            conf.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence true\n"
                       "persistence_location %s/\nuser %s\n"
                       % (self.broker_port, self.work, os.environ.get("USER") or "root"))
        self.broker = self.spawn(["/usr/sbin/mosquitto", "-c", self.path("mosquitto.conf")], "broker")
        wait_until(lambda: listens(self.broker_port), 10, "mosquitto to listen")

    def stop_broker(self):
        self.broker.send_signal(signal.SIGTERM)
        self.broker.wait(timeout=20)

    def restart_broker(self):
        self.broker = self.spawn(["/usr/sbin/mosquitto", "-c", self.path("mosquitto.conf")], "broker")
        wait_until(lambda: listens(self.broker_port), 10, "mosquitto to listen again")

    def start_machine(self, machine):
        store = self.path(machine, "store")
        programs = self.path(machine, "programs")
        os.makedirs(os.path.join(store, "programs"))
        os.makedirs(programs)
        self.stores[machine] = os.path.join(store, "programs")
        self.program_dirs[machine] = programs
        sim = self.spawn([os.path.join(self.build, "cncsim"), "--store", store, "--log",
                          self.path(machine, "sim.log")] + list(self.cncsim_options.get(machine, [])),
                         machine + "/sim")
        port = wait_until(lambda: re.search(r"cncsim: listening on (\S+)", self.log(machine + "/sim.out")),
                          10, "cncsim to start").group(1)
        with open(self.path(machine, "machine.toml"), "w") as toml:
            toml.write('machine = "%s"\nport = "%s"\nwork_dir = "%s/"\nprogram_dir = "%s/"\n'
                       'job_dir = "%s/"\ncreate_dirs = true\n[mqtt]\nurl = "mqtt://127.0.0.1:%d"\n'
                       'prefix = "%s"\n'
                       % (machine, port, self.path(machine, "work"), programs, self.path(machine, "jobs"),
                          self.broker_port, PREFIX))
        self.simulators[machine] = sim
        self.services[machine] = self.spawn(
            [os.path.join(self.build, "tessaly-dncd"), "--config", self.path(machine, "machine.toml"),
             "--time-scale", "0.05"] + list(self.service_options.get(machine, [])), machine + "/service")

    def console_config(self):
        lines = ['[http]\nlisten = "127.0.0.1:%d"\n' % self.http_port]
        if self.https:
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", self.path("key.pem"),
                            "-out", self.path("cert.pem")], check=True, capture_output=True)
            lines.append('certificate = "%s"\nkey = "%s"\n' % (self.path("cert.pem"), self.path("key.pem")))
        lines.append('[mqtt]\nurl = "mqtt://127.0.0.1:%d"\nprefix = "%s"\n' % (self.broker_port, PREFIX))
        lines.append('[archive]\npath = "%s"\n' % self.path("archive.sqlite"))
        if self.archive_url:
            lines.append('url = "%s"\n' % self.archive_url)
        lines.append('[users]\nfile = "%s"\n' % self.path("users.toml"))
        return "".join(lines)

    def add_user(self, name, role, password=None):
        subprocess.run([os.path.join(self.build, "tessaly-dnc-web"), "--config", self.path("console.toml"),
                        "user", "add", name, "--role", role],
                       input=(password or self.password(name)) + "\n", text=True, check=True)

    @staticmethod
    def password(name):
        return "pw-" + name + "-42"

    def start_console(self, add_users=True):
        with open(self.path("console.toml"), "w") as toml:
            toml.write(self.console_config())
        if add_users:
            for name, role in self.users:
                self.add_user(name, role)
        self.console = self.spawn([os.path.join(self.build, "tessaly-dnc-web"), "--config",
                                   self.path("console.toml"), "--static",
                                   os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")],
                                  "console")
        wait_until(lambda: listens(self.http_port) or self.console.poll() is not None, 15, "the console to listen")
        assert self.console.poll() is None, self.log("console.err")
        if self.machines:
            self.wait_machines("idle")

    def stop_console(self):
        self.console.send_signal(signal.SIGTERM)
        return self.console.wait(timeout=30)

    # --- using --------------------------------------------------------------
    @property
    def url(self):
        return "%s://127.0.0.1:%d" % ("https" if self.https else "http", self.http_port)

    def client(self, user=None):
        client = Client(self.url)
        if user:
            client.login(user, self.password(user))
        return client

    def wait_machines(self, link, machines=None):
        """Waits until the console shows each machine with that link state."""
        client = self.client(self.users[0][0])
        names = set(machines or self.machines)

        def shown():
            rows = client.get("/api/machines").json()
            return {row["machine"] for row in rows if row["link"] == link} >= names
        wait_until(shown, 30, "machines %s to be %s" % (sorted(names), link))

    def wait_result(self, client, command_id, seconds=60):
        def came():
            answer = client.get("/api/commands/" + command_id)
            return answer.json() if answer.status == 200 and "outcome" in answer.json() else None
        return wait_until(came, seconds, "the result of " + command_id)

    def mosquitto_sub(self, topics, log):
        """Everything published on `topics` from now on, with its topic, into `log`."""
        arguments = ["mosquitto_sub", "-p", str(self.broker_port), "-v"]
        for topic in topics:
            arguments += ["-t", topic]
        process = self.spawn(arguments, log)
        time.sleep(0.3)
        return process
