"""What the door benchmarks share: a served file, the real door in a host of
the benchmark's own with its ZENKO.INI, and a text caller or a graphical
terminal who downloads.

    with served_file(size) as served:          # vsftpd over one file of random bytes
        with DoorHost(folder, nodes=1, ReadBlock="65536") as door:
            caller = door.caller("Bench Caller1", served)
            seconds = caller.download()         # byte-exact, or it raises
            terminal = door.terminal("Bench Terminal", served)
            seconds = terminal.download()       # the same in GUI mode

The host and the server run as the system tests run them (harness/):
the project's Wine prefix, 127.0.0.1, processes ended by their ids.
"""

import contextlib
import hashlib
import os
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import ftp_servers  # noqa: E402
import host_harness  # noqa: E402
from gui_terminal import PROGRESS  # noqa: E402
from gui_visit import GuiSession  # noqa: E402
from text_visit import CANCEL_HINT, DONE, SEND_OFFER, TextDoor, Visit  # noqa: E402

MIB = 1024 * 1024
REMOTE_NAME = "bench.bin"
LOCAL_NAME = "bench.bin"
TRANSFER_TIMEOUT = 600.0


def check_ready():
    missing = host_harness.check_ready()
    if missing:
        sys.exit(missing)


class Served:
    def __init__(self, server, path):
        self.server = server
        self.path = path
        self.size = path.stat().st_size
        self.digest = hashlib.sha256(path.read_bytes()).hexdigest()

    def matches(self, path):
        return (path.stat().st_size == self.size
                and hashlib.sha256(path.read_bytes()).hexdigest() == self.digest)


@contextlib.contextmanager
def served_file(size):
    """vsftpd on 127.0.0.1 serving one file of `size` random bytes."""
    base = ftp_servers.walkable_folder("zenko-bench-ftp-")
    root = base / "root"
    root.mkdir()
    os.chmod(root, 0o755)
    path = root / REMOTE_NAME
    with open(path, "wb") as out:
        left = size
        while left:
            chunk = min(left, 4 * MIB)
            out.write(os.urandom(chunk))
            left -= chunk
    os.chmod(path, 0o644)
    server = ftp_servers.start_server("vsftpd", root, workdir=base / "server")
    try:
        yield Served(server, path)
    finally:
        server.stop()
        shutil.rmtree(base, ignore_errors=True)


class DoorHost:
    """zenko-host.exe with the real door and a ZENKO.INI of the benchmark's own
    (put back as it was afterwards). Every caller downloads into the one
    transfer folder, under the unique name the door gives."""

    def __init__(self, folder, nodes=1, door=host_harness.REAL_DOOR, **settings):
        self.folder = Path(folder)
        self.door = door
        self.transfer = self.folder / "transfer"
        self.transfer.mkdir(parents=True, exist_ok=True)
        self.download_log = self.folder / "downloads.log"
        self.settings = {"Folder": host_harness.windows_path(self.transfer),
                         "Listing": host_harness.windows_path(self.download_log), **settings}
        self.nodes = nodes
        self.ini = host_harness.windows_folder() / "ZENKO.INI"
        self.ini_before = None
        self.host = None

    def __enter__(self):
        self.ini_before = self.ini.read_bytes() if self.ini.exists() else None
        self.ini.write_bytes(host_harness.door_ini(self.settings))
        self.host = host_harness.start_host(self.folder / "host", door=self.door,
                                            args=["--nodes", str(self.nodes)])
        return self

    def __exit__(self, *exc):
        if self.host:
            self.host.stop()
        if self.ini_before is None:
            self.ini.unlink(missing_ok=True)
        else:
            self.ini.write_bytes(self.ini_before)

    def terminal(self, name, served):
        """A graphical terminal's session, connected to the served file's server."""
        return BenchTerminal(self, name, served)

    def caller(self, name, served=None):
        """A caller at the server menu; with served, inside its directory."""
        door = TextDoor(self.host, self.transfer, self.download_log)
        caller = BenchCaller(door.visit(name), self, served)
        if served:
            caller.visit.enter_server(f"{served.server.host}:{served.server.port}")
        return caller


class BenchTerminal:
    """A scripted graphical terminal connected to the served file's server."""

    def __init__(self, door_host, name, served):
        self.door_host = door_host
        self.served = served
        self.session = GuiSession(door_host.host.terminal(name), None)
        self.session.connect(f"{served.server.host}:{served.server.port}")

    def download(self):
        """Seconds from the transfer box's "0" to its end (" "), as the client
        sees them; the copy is checked and removed."""
        local_name = self.session.start_download(REMOTE_NAME)
        started = time.monotonic()
        self.session.terminal.expect_frame(PROGRESS, " ", timeout=TRANSFER_TIMEOUT)
        seconds = time.monotonic() - started
        path = self.door_host.transfer / local_name
        if not self.served.matches(path):
            raise AssertionError(f"{path} is not the file served")
        path.unlink()
        return seconds


class BenchCaller:
    def __init__(self, visit: Visit, door_host, served):
        self.visit = visit
        self.door_host = door_host
        self.served = served
        self.local_name = None
        self.started = None
        self.ended = None

    def start_download(self):
        """Download key and name, up to the local name line; the clock starts
        there (the data connection is being made)."""
        visit = self.visit
        visit.choose("D")
        visit.answer("Name: ", REMOTE_NAME)
        line = visit.expect(CANCEL_HINT + "\r\n", timeout=60)
        self.started = time.monotonic()
        self.local_name = line.split("Local Name: ", 1)[1][:-len(CANCEL_HINT + "\r\n")]
        self.ended = None

    def poll(self, timeout):
        """Reads what came within timeout; True once the download is done. Only
        the new bytes are searched, so a long counter costs nothing here."""
        caller = self.visit.caller
        if self.ended is None:
            start = max(caller.position, len(caller.data) - len(DONE))
            caller._receive(timeout)
            tail = caller.data[start:].decode("latin-1")
            if DONE in tail:
                self.ended = time.monotonic()
                caller.position = start + tail.index(DONE) + len(DONE)
            elif caller.closed:
                raise AssertionError(f"the host closed the line of {self.local_name}")
        return self.ended is not None

    def finish_download(self):
        """After done: declines the send offer, checks and removes the file;
        returns the seconds from the local name line to done."""
        self.visit.expect_exactly(SEND_OFFER)
        self.visit.caller.send("N")
        self.visit.expect("No\r\n")
        self.visit.browse_menu()
        path = self.door_host.transfer / self.local_name
        if not self.served.matches(path):
            raise AssertionError(f"{path} is not the file served")
        path.unlink()
        return self.ended - self.started

    def download(self):
        self.start_download()
        deadline = time.monotonic() + TRANSFER_TIMEOUT
        while not self.poll(0.5):
            if time.monotonic() > deadline:
                raise AssertionError("the download did not end")
        return self.finish_download()


def mib_per_second(size, seconds):
    return size / MIB / seconds if seconds > 0 else float("inf")
