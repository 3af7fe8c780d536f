"""The door's FTP engine under test: engine-driver.exe under Wine.

    engine = EngineDriver(folder)                   # transfer folder and download log
    run = engine.run("connect=127.0.0.1:2121", "wait=CS_LIST_DONE,CS_FAILED", "get=README",
                     "wait=CS_DOWNLOAD_DONE,CS_FAILED")
    run.status()            # the 1200202 lines shown, in order
    run.log()               # the 10019 lines logged
    run.states()            # every ControlState the session passed through, by name
    run.session()           # the session as the driver left it
    run.sent_files()        # each file sent to the terminal, with its bytes then
    run.lost_sockets()      # sockets still open that no session holds
    run.receives()          # the most bytes a recv was asked for and got, per socket kind
    run.nested_dispatches() # with seam=dispatch-in-commands: dispatches inside socket events

Each run writes ZENKO.INI into the Windows folder of the project's prefix
(the harness's settings, Folder = the transfer folder, Listing = the download
log, plus any settings given; one given as None is left out), runs the driver with the environment of cmake/wine-env and a time-out,
and puts back whatever ZENKO.INI held before as soon as the driver has read
it. Runs of several test processes take turns at that through a lock file;
a driver that read another test's ZENKO.INI all the same stops before its
first step and is run again. The driver prints one JSON line per host
command, state change and step (see its header comment); DriverRun answers
questions about them.

A FakeResolver answers (or never answers) the host-name lookups of a run:
with run(..., resolver=r) the driver runs in a private mount namespace whose
/etc/resolv.conf names the resolver, so a lookup is real WinSock work that
the test controls. The machine's own resolver settings are not touched.

run_scripted(engine, server, steps) runs the steps against a ScriptedFtpServer
("connect" dials it, "wait-server" waits until it has played its script).

The fixture `engine` gives an EngineDriver over a fresh folder; import it into
a test module.
"""

import fcntl
import json
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

import host_harness

REPO = Path(__file__).resolve().parents[2]
DRIVER = REPO / "build" / "win32" / "bin" / "engine-driver.exe"
RUN_TIMEOUT = 120.0

# What the recording host's placeholders expand to. Its "|NAME|" keeps within
# the 12 bytes that are the smallest buffer it can assume, so the caller's
# whole name is short.
FIRST_NAME, LAST_NAME = "Ann", "Lee"
CALLER_NAME = f"{FIRST_NAME} {LAST_NAME}"

# The waits for the end of an operation, whether it went well or the
# connection failed.
LISTED = "wait=CS_LIST_DONE,CS_FAILED"
SHOWN = "wait=CS_SHOW_DONE,CS_FAILED"
DOWNLOADED = "wait=CS_DOWNLOAD_DONE,CS_FAILED"

# The driver's status when ZENKO.INI did not give the settings it was told.
CONFIG_CHANGED = 3

SEND_FRAME, LOG_LINE, SEND_CLIENT_FILE = 10080, 10019, 10081


def check_ready():
    """None when the driver can run here, else what is missing."""
    if not DRIVER.exists():
        return f"{DRIVER} is missing: build with `cmake --build --preset win32`"
    if not (host_harness.wine_prefix() / ".zenko-ready").exists():
        return f"the Wine prefix {host_harness.wine_prefix()} is not set up: run `./zenko setup`"
    return None


class DriverRun:
    """The JSON lines of one driver run, and questions about them."""

    def __init__(self, events, returncode, output, outbox):
        self.events = events
        self.returncode = returncode
        self.output = output  # everything the driver printed, for failure messages
        self.outbox = outbox

    def __repr__(self):
        return f"<DriverRun status {self.returncode}>\n{self.output}"

    @property
    def ok(self):
        return self.returncode == 0 and not self.errors()

    def errors(self):
        return [e["error"] for e in self.events if "error" in e]

    def after(self, step):
        """The events after the first step with this text (a part of the run)."""
        for index, event in enumerate(self.events):
            if event.get("step") == step:
                return DriverRun(self.events[index + 1:], self.returncode, self.output,
                                 self.outbox)
        raise AssertionError(f"no step {step!r} in the run:\n{self.output}")

    def before(self, step):
        """The events before the first step with this text."""
        for index, event in enumerate(self.events):
            if event.get("step") == step:
                return DriverRun(self.events[:index], self.returncode, self.output,
                                 self.outbox)
        raise AssertionError(f"no step {step!r} in the run:\n{self.output}")

    def commands(self, code=None, node=1):
        """The host commands of a node, as (code, text), in order."""
        return [(e["cmd"], e["text"]) for e in self.events
                if "cmd" in e and e["node"] == node and (code is None or e["cmd"] == code)]

    def frames(self, node=1):
        """The frames sent, as (type, payload)."""
        found = []
        for _, text in self.commands(SEND_FRAME, node):
            kind, _, payload = text.partition(";")
            found.append((kind, payload))
        return found

    def payloads(self, kind, node=1):
        return [payload for k, payload in self.frames(node) if k == kind]

    def status(self, node=1):
        """The status lines shown (frames 1200202)."""
        return self.payloads("1200202", node)

    def log(self, node=1):
        return [text for _, text in self.commands(LOG_LINE, node)]

    def transitions(self, node=1):
        return [tuple(e["state"]) for e in self.events if "state" in e and e["node"] == node]

    def states(self, node=1):
        """The states entered, in order."""
        return [to for _, to in self.transitions(node)]

    def session(self, node=1):
        """The final session dump."""
        for e in reversed(self.events):
            if "session" in e and e["node"] == node:
                return e["session"]
        raise AssertionError(f"no session dump for node {node}:\n{self.output}")

    def open_sockets(self):
        """The sockets the door made and had not closed when the driver ended."""
        for e in reversed(self.events):
            if "openSockets" in e:
                return e["openSockets"]
        raise AssertionError(f"the driver printed no open sockets:\n{self.output}")

    def lost_sockets(self):
        """Open sockets that no session holds any more: lost for the life of
        the host."""
        held = set()
        for e in self.events:
            if "session" in e:
                held |= {e["session"]["controlSocket"], e["session"]["dataSocket"]}
        return [s for s in self.open_sockets() if s not in held]

    def config(self):
        """The settings the driver read from ZENKO.INI (its first line)."""
        for e in self.events:
            if "config" in e:
                return e["config"]
        raise AssertionError(f"the driver printed no settings:\n{self.output}")

    def receives(self):
        """{"control": {"largestAsked": n, "largestGot": n}, "data": {...}}: the
        sizes of the recv calls on the sessions' control and data sockets."""
        for e in reversed(self.events):
            if "receives" in e:
                return e["receives"]
        raise AssertionError(f"the driver printed no receive sizes:\n{self.output}")

    def nested_dispatches(self):
        """With seam=dispatch-in-commands: how many host commands dispatched
        messages while a socket event of some session was being handled."""
        for e in reversed(self.events):
            if "nestedDispatches" in e:
                return e["nestedDispatches"]
        raise AssertionError(f"the driver printed no nested dispatches:\n{self.output}")

    def calls(self, name):
        return [e for e in self.events if e.get("call") == name]

    def sent_files(self, node=1):
        """Each file sent to the terminal (10081): (path, bytes as sent)."""
        files = []
        for e in self.events:
            if e.get("cmd") == SEND_CLIENT_FILE and e["node"] == node:
                assert e.get("copy"), f"no copy of {e['text']} was kept"
                files.append((e["text"], (self.outbox / e["copy"]).read_bytes()))
        return files

    def texts(self):
        """Every text that reached the host, of every node."""
        return [e["text"] for e in self.events if "text" in e]


class EngineDriver:
    """Runs engine-driver.exe over one transfer folder and download log."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.transfer = self.folder / "xfer"
        self.transfer.mkdir(parents=True, exist_ok=True)
        self.download_log = self.folder / "DOWNLOAD.LOG"
        self.outbox = self.folder / "outbox"
        self.settings = {
            "Folder": host_harness.windows_path(self.transfer) + "\\",
            "Listing": host_harness.windows_path(self.download_log),
        }
        self.runs = 0

    def windows_path(self, name):
        """The path of a file of the transfer folder as the door names it."""
        return self.settings["Folder"] + name

    def files(self):
        """{name: bytes} of the transfer folder."""
        return {p.name: p.read_bytes() for p in sorted(self.transfer.iterdir()) if p.is_file()}

    def log_lines(self):
        """The download log's lines, each with its CR LF; [] when there is none."""
        if not self.download_log.exists():
            return []
        return self.download_log.read_bytes().decode("latin-1").splitlines(keepends=True)

    def _run_with_ini(self, ini, command, timeout):
        # The prefix is shared with other tests, and with other test runs, whose
        # door may read ZENKO.INI at any time: ours is there only from the start
        # of the driver until it has read it (its first line names what it
        # read), and drivers of every run take turns for that through a lock.
        path = host_harness.windows_folder() / "ZENKO.INI"
        lock = open(host_harness.windows_folder() / "ZENKO.INI.lock", "a")
        fcntl.flock(lock, fcntl.LOCK_EX)
        before = path.read_bytes() if path.exists() else None
        path.write_bytes(host_harness.door_ini(ini))
        restored = False

        def restore():
            nonlocal restored
            if restored:
                return
            restored = True
            if before is None:
                path.unlink(missing_ok=True)
            else:
                path.write_bytes(before)
            fcntl.flock(lock, fcntl.LOCK_UN)
            lock.close()

        try:
            return _run(command, timeout, on_config=restore)
        finally:
            restore()

    def run(self, *steps, settings=None, resolver=None, first=FIRST_NAME, last=LAST_NAME,
            timeout=RUN_TIMEOUT, check=True):
        missing = check_ready()
        if missing:
            pytest.fail(missing)
        self.runs += 1
        outbox = self.outbox / str(self.runs)
        outbox.mkdir(parents=True)
        ini = dict(self.settings, **(settings or {}))
        command = ["wine", str(DRIVER), "--first", first, "--last", last,
                   "--outbox", host_harness.windows_path(outbox),
                   "--expect-folder", ini.get("Folder", ""),
                   "--expect-listing", ini.get("Listing", ""), *steps]
        if resolver is not None:
            command = resolver.wrap(command)
        # A driver that read another test's ZENKO.INI ends before its first
        # step (status 3), so it can simply be run again.
        for _ in range(5):
            returncode, output = self._run_with_ini(ini, command, timeout)
            if returncode != CONFIG_CHANGED:
                break
        else:
            pytest.fail(f"other tests kept changing ZENKO.INI under the driver:\n{output}")
        events = _events(output)
        run = DriverRun(events, returncode, output, outbox)
        if check:
            assert run.ok, f"the driver failed: {run.errors()}\n{output}"
        return run


def _events(output):
    events = []
    for line in output.splitlines():
        if line.startswith("{"):
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError:
                pass
    return events


def _run(command, timeout, on_config):
    # The output goes to a file, not a pipe: Wine's background programs, which
    # the first Wine program of a session starts, would inherit a pipe and keep
    # it open after the driver has ended.
    with tempfile.NamedTemporaryFile() as out:
        process = subprocess.Popen(command, env=host_harness.wine_environment(),
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + timeout
        config_seen = False
        while process.poll() is None:
            if not config_seen and b'{"config":' in Path(out.name).read_bytes():
                config_seen = True
                on_config()
            if time.monotonic() > deadline:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                raise AssertionError(f"the driver took more than {timeout} s:\n"
                                     + Path(out.name).read_bytes().decode("latin-1"))
            time.sleep(0.005 if not config_seen else 0.02)
        return process.returncode, Path(out.name).read_bytes().decode("latin-1")


def run_scripted(engine, server, steps, **options):
    """Runs the driver's steps against a started ScriptedFtpServer. Besides the
    driver's own steps, "connect" connects to the server and "wait-server"
    waits until the server has played its scripts and the door has read all
    that it sent. Returns the run once the
    server has seen the client go, so that its record is whole."""
    # The sign is made outside the folders the tests look at.
    signs = Path(tempfile.mkdtemp(prefix="zk-sign-"))
    played = signs / "played"
    driver_steps = []
    for step in steps:
        if step == "connect":
            step = f"connect={server.host}:{server.port}"
        elif step == "wait-server":
            server.sign_when_played(played)
            driver_steps.append(f"wait-file={host_harness.windows_path(played)}")
            step = "wait-read"
        driver_steps.append(step)
    try:
        run = engine.run(*driver_steps, **options)
    finally:
        shutil.rmtree(signs, ignore_errors=True)
    assert server.wait(), f"the server's script did not end:\n{server.describe()}\n{run.output}"
    return run


@pytest.fixture
def engine():
    # Wine's programs see the folder through drive Z:, and the door's paths
    # are narrow (100 bytes for a local path): a short folder under /tmp.
    folder = Path(tempfile.mkdtemp(prefix="zk-"))
    yield EngineDriver(folder)
    shutil.rmtree(folder, ignore_errors=True)


# -- a resolver of the test's own -------------------------------------------------

class FakeResolver:
    """A DNS server on a loopback address of its own (127.x.y.z, port 53).

    answers: {name: "127.0.0.1" (an A record) | "nxdomain" | "hang"}; a
    name not listed gets "nxdomain". queries lists (name, type) as they come,
    and the file `asked` exists from the first query on (for a driver's
    wait-file step).
    """

    def __init__(self, answers, folder):
        self.answers = {name.lower(): answer for name, answer in answers.items()}
        self.queries = []
        self.folder = Path(folder)
        self.asked = self.folder / "resolver-asked"
        self.sock = None
        self.address = None
        self._thread = None
        self._stopping = threading.Event()
        self._lock = threading.Lock()

    def start(self):
        for _ in range(50):
            address = f"127.{random.randint(64, 250)}.{random.randint(1, 250)}.{random.randint(2, 250)}"
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                sock.bind((address, 53))
            except OSError:
                sock.close()
                continue
            self.sock, self.address = sock, address
            break
        else:
            raise RuntimeError("no loopback address with port 53 free")
        self.sock.settimeout(0.2)
        self.resolv_conf = self.folder / "resolv.conf"
        # One try, and a long wait for it: a "hang" name stays pending.
        self.resolv_conf.write_text(f"nameserver {self.address}\noptions timeout:30 attempts:1\n")
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        return self

    def wrap(self, command):
        """The command, run where /etc/resolv.conf names this resolver."""
        quoted = " ".join("'" + part.replace("'", "'\\''") + "'" for part in command)
        script = (f"mount --make-rprivate / && mount --bind '{self.resolv_conf}' /etc/resolv.conf"
                  f" && exec {quoted}")
        return ["unshare", "-m", "sh", "-c", script]

    def queried(self, name):
        with self._lock:
            return [q for q in self.queries if q[0] == name.lower()]

    def _serve(self):
        while not self._stopping.is_set():
            try:
                query, peer = self.sock.recvfrom(2048)
            except socket.timeout:
                continue
            except OSError:
                return
            reply = self._reply(query)
            if reply:
                self.sock.sendto(reply, peer)

    def _reply(self, query):
        labels, at = [], 12
        while at < len(query) and query[at]:
            length = query[at]
            labels.append(query[at + 1:at + 1 + length].decode("latin-1"))
            at += 1 + length
        qtype = struct.unpack(">H", query[at + 1:at + 3])[0]
        question = query[12:at + 5]
        name = ".".join(labels).lower()
        with self._lock:
            self.queries.append((name, qtype))
        self.asked.touch()
        answer = self.answers.get(name, "nxdomain")
        if answer == "hang":
            return None
        if answer == "nxdomain":
            return query[:2] + struct.pack(">HHHHH", 0x8183, 1, 0, 0, 0) + question
        record = b""
        if qtype == 1:
            record = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton(answer)
        return (query[:2] + struct.pack(">HHHHH", 0x8180, 1, 1 if record else 0, 0, 0)
                + question + record)

    def stop(self):
        self._stopping.set()
        if self._thread:
            self._thread.join(2)
        if self.sock:
            self.sock.close()
