"""zenko-host.exe under Wine, and telnet callers that call in to it.

    host = start_host(folder, door=TEST_DOOR)     # listening when it returns
    caller = host.call("John Smith")               # past the name prompt
    caller.expect("testdoor> ")
    caller.send("L")
    host.wait_for_log("testdoor - stop", node=1)
    host.stop()

The host runs in the project's Wine prefix with the environment that
cmake/wine-env sets (the one source of it), its log, outbox and output files
in a folder of the test's own, and a telnet port picked free on 127.0.0.1.
stop() ends the host by its process id.

A Caller is a raw socket that answers the host's telnet negotiation, keeps
every byte it received (the telnet commands taken out) and reads with
timeouts: expect(text) waits for text after what the last expect consumed and
fails with everything seen so far. A caller made with window=(COLUMNS, ROWS)
reports that window size (NAWS) when the host asks; others refuse. strip_ansi() takes the ANSI sequences out
of a text. A caller made with binary=True agrees to telnet binary mode, and
receive_zmodem(folder) hands the ZMODEM part of the stream to Debian's rz.

The pytest fixtures around these live in conftest.py.
"""

import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# The project's caller reads telnet the same way; its folder holds the reader.
sys.path.insert(0, str(REPO / "caller"))
from telnet_stream import (BINARY, DO, DONT, ECHO, IAC, NAWS, SB, SE, SGA,  # noqa: E402,F401
                           WILL, WONT, TelnetReader)
from runner_ports import runner_share  # noqa: E402
BIN = REPO / "build" / "win32" / "bin"
WIN16_BIN = REPO / "build" / "win16"
HOST_EXE = BIN / "zenko-host.exe"
REAL_DOOR = BIN / "zenko32.dll"
TEST_DOOR = BIN / "testdoor.dll"
TEST_DIALER = BIN / "testdialer.exe"  # testdialer.exe SECONDS STATUS: a dial-up that takes a while
TEXT_FOLDER = REPO / "text"

LOCALHOST = "127.0.0.1"
START_TIMEOUT = 60.0  # a cold Wine prefix takes a few seconds, a loaded machine more
READ_TIMEOUT = 10.0
STOP_TIMEOUT = 10.0
# Telnet ports come from below the ephemeral range and apart from the FTP
# servers' range, so nothing else on the machine takes one between check and bind.
PORT_LOW, PORT_HIGH = 12000, 19999

TELOPT_BINARY, TELOPT_ECHO, TELOPT_SGA, TELOPT_NAWS = BINARY, ECHO, SGA, NAWS
ZRQINIT = b"**\x18B00"  # how a ZMODEM sender's first header begins
RZ = "/usr/bin/rz"
ZMODEM_TIMEOUT = 120.0

ANSI_SEQUENCE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")
LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d) (\d\d:\d\d:\d\d) (?:node (\d+)|host) (.*)$")


def strip_ansi(text):
    return ANSI_SEQUENCE.sub("", text)


_wine_environment = None


def wine_environment():
    """The environment of cmake/wine-env, read by sourcing it in bash."""
    global _wine_environment
    if _wine_environment is None:
        output = subprocess.run(
            ["bash", "-c", 'source "$1" && env -0', "bash", str(REPO / "cmake" / "wine-env")],
            check=True, capture_output=True, env=dict(os.environ, ZENKO_ROOT=str(REPO))).stdout
        _wine_environment = dict(
            entry.split("=", 1) for entry in output.decode().split("\0") if "=" in entry)
    return dict(_wine_environment)


def wine_prefix():
    return Path(wine_environment()["WINEPREFIX"])


def windows_folder():
    """drive_c/windows of the prefix: where the door reads ZENKO.INI."""
    return wine_prefix() / "drive_c" / "windows"


# What the door's ZENKO.INI holds for the tests, the demo and the benchmarks
# unless they say otherwise. The door refuses the BBS machine's own addresses
# by default, and every server here listens on 127.0.0.1.
DOOR_SETTINGS = {"ReachNetworks": "127.0.0.0/8"}


def door_ini(settings=None):
    """ZENKO.INI's bytes: a [ZENKO] section with DOOR_SETTINGS and then the
    settings given; a setting given as None is left out."""
    values = {**DOOR_SETTINGS, **(settings or {})}
    lines = ["[ZENKO]"] + [f"{key}={value}" for key, value in values.items()
                           if value is not None]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def windows_path(path):
    """A Linux path as Wine's programs see it, through drive Z:."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def dialer(seconds, status):
    """The DialUp command line of a dialer that runs seconds and ends with status."""
    return f"{windows_path(TEST_DIALER)} {seconds} {status}"


@dataclass(frozen=True)
class DoorBuild:
    """One build of the door, of the tests' own door and of the client library,
    with what differs between the builds by design."""
    name: str              # win32 or win16, the tests' id
    real_door: Path
    test_door: Path
    client: Path           # zenko2.dll, which the graphical terminal loads
    # The host names a door by POWERBBS_INFO; a 16-bit door has none, and goes
    # by its module's name.
    has_info: bool
    # A GUI session's host argument is this plus the node number: 16 bits in
    # the 16-bit build.
    host_argument_base: int
    # ReadBlock's range is 246 to this: the 16-bit door's reads land in its
    # 64 KiB data segment.
    read_block_largest: int

    def title(self, door):
        """The door's name in the host's log ("NAME enters TITLE")."""
        if door == self.test_door:
            return "TESTDOOR 1.0" if self.has_info else "TESTDOOR"
        return "ZENKO 1.5" if self.has_info else "ZENKO"

    def host_argument(self, node):
        return self.host_argument_base + node


WIN32_BUILD = DoorBuild("win32", REAL_DOOR, TEST_DOOR, BIN / "zenko2.dll", has_info=True,
                        host_argument_base=0x10000, read_block_largest=4194304)
WIN16_BUILD = DoorBuild("win16", WIN16_BIN / "zenko.dll", WIN16_BIN / "testdoor.dll",
                        WIN16_BIN / "zenko2.dll", has_info=False, host_argument_base=0x1000,
                        read_block_largest=4096)
DOOR_BUILDS = (WIN32_BUILD, WIN16_BUILD)


def check_build(build):
    """None when both doors and the client of the build are there, else what
    is missing."""
    for path in (build.real_door, build.test_door, build.client):
        if not path.exists():
            return f"{path} is missing: build with `./zenko build`"
    return None


def check_ready():
    """None when the host can run here, else what is missing."""
    for path in (HOST_EXE, TEST_DOOR, TEST_DIALER):
        if not path.exists():
            return f"{path} is missing: build with `cmake --build --preset win32`"
    if not (wine_prefix() / ".zenko-ready").exists():
        return f"the Wine prefix {wine_prefix()} is not set up: run `./zenko setup`"
    return None


def port_is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind((LOCALHOST, port))
        except OSError:
            return False
    return True


def pick_port():
    low, high = runner_share(PORT_LOW, PORT_HIGH + 1)
    for _ in range(200):
        port = random.randint(low, high - 1)
        if port_is_free(port):
            return port
    raise RuntimeError("no free telnet port found")


@dataclass
class LogLine:
    date: str
    time: str
    node: int  # 0 for the host's own lines
    text: str


def parse_log(text):
    lines = []
    for raw in text.splitlines():
        match = LOG_LINE.match(raw)
        if match:
            lines.append(LogLine(match[1], match[2], int(match[3] or 0), match[4]))
    return lines


class HostStartError(RuntimeError):
    pass


class Host:
    """A running zenko-host.exe. Make one with start_host()."""

    def __init__(self, folder, door, args, port, gui_port):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.door = Path(door)
        self.port = port
        self.gui_port = gui_port
        self.log_path = self.folder / "host.log"
        self.outbox = self.folder / "outbox"
        self.output_path = self.folder / "host-output.txt"
        self.callers = []
        command = ["wine", str(HOST_EXE), "--door", windows_path(door),
                   "--telnet", f"{LOCALHOST}:{port}", "--gui", f"{LOCALHOST}:{gui_port}",
                   "--log", windows_path(self.log_path),
                   "--outbox", windows_path(self.outbox), *args]
        self.command = command
        self._output = open(self.output_path, "ab")
        self.process = subprocess.Popen(command, cwd=self.folder, env=wine_environment(),
                                        stdin=subprocess.DEVNULL, stdout=self._output,
                                        stderr=subprocess.STDOUT)

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        """What the host printed on its console."""
        return self.output_path.read_bytes().decode("latin-1")

    def log_text(self):
        try:
            return self.log_path.read_bytes().decode("latin-1")
        except FileNotFoundError:
            return ""

    def log(self, node=None):
        """The host log's lines, all of them or one node's."""
        lines = parse_log(self.log_text())
        return [line for line in lines if node is None or line.node == node]

    def log_texts(self, node=None):
        return [line.text for line in self.log(node)]

    def wait_for_log(self, text, node=None, timeout=READ_TIMEOUT, count=1):
        """Waits until `count` log lines contain text (of the node, if given);
        returns the last of them."""
        deadline = time.monotonic() + timeout
        while True:
            found = [line for line in self.log(node) if text in line.text]
            if len(found) >= count:
                return found[count - 1]
            if self.process.poll() is not None:
                raise AssertionError(f"host ended (status {self.process.returncode}) before "
                                     f"logging {text!r}:\n{self.log_text()}{self.output()}")
            if time.monotonic() > deadline:
                where = f" for node {node}" if node is not None else ""
                raise AssertionError(f"no log line with {text!r}{where} within {timeout} s:\n"
                                     f"{self.log_text()}")
            time.sleep(0.05)

    def wait_until_listening(self, timeout=START_TIMEOUT):
        # The whole line: "cannot listen for graphical terminals on ..." holds
        # the same words.
        listening = f"graphical terminals on {LOCALHOST}:{self.gui_port}"
        deadline = time.monotonic() + timeout
        while listening not in self.log_texts(node=0):
            status = self.process.poll()
            if status is not None:
                raise HostStartError(f"zenko-host.exe ended with status {status}:\n"
                                     f"{self.output()}")
            if time.monotonic() > deadline:
                self.stop()
                raise HostStartError(f"zenko-host.exe not listening after {timeout} s:\n"
                                     f"{self.output()}")
            time.sleep(0.05)

    def call(self, name=None, timeout=READ_TIMEOUT, receive_buffer=None, binary=False,
             window=None):
        """A new caller; with a name, it answers the name prompt too."""
        caller = Caller(self.port, timeout=timeout, receive_buffer=receive_buffer, binary=binary,
                        window=window)
        self.callers.append(caller)
        if name is not None:
            caller.expect("Name: ")
            caller.send_line(name)
        return caller

    def terminal(self, name=None, timeout=None, receive_buffer=None):
        """A new scripted graphical terminal on the host's link; with a name,
        its hello goes out at once."""
        from gui_terminal import Terminal
        terminal = Terminal(self.gui_port, name, receive_buffer=receive_buffer,
                            **({"timeout": timeout} if timeout else {}))
        self.callers.append(terminal)
        return terminal

    def stop(self):
        for caller in self.callers:
            caller.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(STOP_TIMEOUT)
        self._output.close()


def start_host(folder, door=REAL_DOOR, args=(), port=None):
    """Starts zenko-host.exe and returns once it listens for telnet callers and
    graphical terminals. Without a port the two are picked; if another program
    takes one first, others are tried."""
    attempts = 1 if port else 3
    for attempt in range(attempts):
        telnet_port = port or pick_port()
        gui_port = pick_port()
        while gui_port == telnet_port:
            gui_port = pick_port()
        host = Host(folder, door, list(args), telnet_port, gui_port)
        try:
            host.wait_until_listening()
            return host
        except HostStartError as error:
            if attempt + 1 == attempts or "cannot listen" not in str(error):
                raise
    raise AssertionError("unreachable")


class Caller:
    """A telnet caller: a raw socket that answers the negotiation and reads
    with timeouts."""

    def __init__(self, port, host=LOCALHOST, timeout=READ_TIMEOUT, receive_buffer=None,
                 binary=False, window=None):
        """receive_buffer sets SO_RCVBUF, so that a caller who stops reading
        soon leaves the host's output waiting; binary agrees to binary mode;
        window (columns, rows) is the size reported by NAWS."""
        self.timeout = timeout
        self.binary = binary
        self.window = window
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(timeout)
        self.sock.connect((host, port))
        self.raw = bytearray()       # every byte received, telnet commands included
        self.data = bytearray()      # what the caller's screen got: telnet commands taken out
        self.negotiation = []        # (verb, option) the host sent, in order
        self.position = 0            # how far expect() has consumed self.data
        self.closed = False          # the host closed the connection
        self._reader = TelnetReader()  # keeps a telnet command cut between two reads
        self._zmodem = None          # while receiving by ZMODEM: the bytes for rz
        self._zmodem_over = False    # the host has left binary mode: the rest is text

    # Receiving

    def _answer(self, verb, option):
        # Agree to what the host offers for a character-at-a-time session, refuse
        # the rest, as a telnet client does.
        agreed = (TELOPT_BINARY,) if self.binary else ()
        agreed += (TELOPT_NAWS,) if self.window else ()
        if verb == WILL:
            reply = DO if option in (TELOPT_ECHO, TELOPT_SGA, *agreed) else DONT
        elif verb == DO:
            reply = WILL if option in (TELOPT_SGA, *agreed) else WONT
        else:
            return
        self.sock.sendall(bytes([IAC, reply, option]))
        if verb == DO and option == TELOPT_NAWS and self.window:
            size = b"".join(n.to_bytes(2, "big") for n in self.window)
            self.sock.sendall(bytes([IAC, SB, TELOPT_NAWS]) + size.replace(b"\xff", b"\xff\xff")
                              + bytes([IAC, SE]))

    def _take(self, chunk):
        self.raw += chunk
        for item in self._reader.feed(chunk):
            if not isinstance(item, tuple):
                receiving = self._zmodem is not None and not self._zmodem_over
                (self._zmodem if receiving else self.data).extend(item)
                continue
            self.negotiation.append(item)
            self._answer(*item)
            # The host ends binary mode once the transfer's last byte is out:
            # what follows is for the screen again.
            if item == (WONT, TELOPT_BINARY) and self._zmodem is not None:
                self._zmodem_over = True

    def _receive(self, timeout):
        """Reads what arrives within timeout; False once the connection is closed."""
        if self.closed:
            return False
        self.sock.settimeout(max(timeout, 0.001))
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            return True
        except (ConnectionResetError, BrokenPipeError):
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self._take(chunk)
        return True

    def text(self, strip=False):
        """Everything received so far, as text."""
        text = self.data.decode("latin-1")
        return strip_ansi(text) if strip else text

    def expect(self, wanted, timeout=None, strip=False):
        """Waits for `wanted` after what earlier expects consumed; returns the text
        from there up to and including it. With strip, ANSI sequences are taken
        out before matching (and from the result)."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            rest = self.data[self.position:].decode("latin-1")
            seen = strip_ansi(rest) if strip else rest
            at = seen.find(wanted)
            if at >= 0:
                if strip:
                    self._consume_stripped(rest, at + len(wanted))
                else:
                    self.position += at + len(wanted)
                return seen[:at + len(wanted)]
            self._receive_more(deadline, f"{wanted!r} not received", rest)

    def expect_any(self, wanted, timeout=None):
        """Waits for whichever of the texts in wanted comes first after what
        earlier expects consumed; returns (that text, the text up to and
        including it)."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            rest = self.data[self.position:].decode("latin-1")
            found = [(rest.find(w), w) for w in wanted if rest.find(w) >= 0]
            if found:
                at, which = min(found)
                self.position += at + len(which)
                return which, rest[:at + len(which)]
            self._receive_more(deadline, f"none of {wanted!r} received", rest)

    def _receive_more(self, deadline, missing, rest):
        """Reads on while there is time and the connection is open; else fails
        with what is missing and the text after the last match."""
        left = deadline - time.monotonic()
        if left <= 0 or self.closed:
            why = "the host closed the connection" if self.closed else "timed out"
            raise AssertionError(f"{missing} ({why}); after the last match:\n{rest!r}")
        self._receive(min(left, 0.5))

    def _consume_stripped(self, rest, stripped_length):
        # Moves position past the raw text whose stripped form has stripped_length.
        seen = 0
        i = 0
        while seen < stripped_length and i < len(rest):
            match = ANSI_SEQUENCE.match(rest, i)
            if match:
                i = match.end()
                continue
            i += 1
            seen += 1
        self.position += i

    def read_for(self, seconds):
        """Everything that arrives within seconds, after the last expect."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self._receive(deadline - time.monotonic()):
            pass
        rest = self.data[self.position:].decode("latin-1")
        self.position = len(self.data)
        return rest

    def wait_closed(self, timeout=None):
        """Waits until the host closes the connection; returns the text since the
        last expect."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while not self.closed:
            if time.monotonic() > deadline:
                raise AssertionError("the host did not close the connection; received:\n"
                                     f"{self.data[self.position:].decode('latin-1')!r}")
            self._receive(deadline - time.monotonic())
        rest = self.data[self.position:].decode("latin-1")
        self.position = len(self.data)
        return rest

    def receive_zmodem(self, folder, rz_args=(), timeout=ZMODEM_TIMEOUT, cancel_after=None):
        """Waits for the host's ZMODEM send and hands the stream to Debian's rz,
        run in folder, until the host leaves binary mode. With cancel_after,
        rz is stopped once that many bytes came and the caller sends ZMODEM's
        abort (CAN bytes) itself. Returns (rz's exit status, what rz said);
        the text before the transfer stays in self.data for expect()."""
        deadline = time.monotonic() + timeout
        while ZRQINIT not in self.data[self.position:]:
            if time.monotonic() > deadline or self.closed:
                raise AssertionError("no ZMODEM send began; after the last match:\n"
                                     f"{self.data[self.position:]!r}")
            self._receive(min(deadline - time.monotonic(), 0.5))
        start = self.data.index(ZRQINIT, self.position)
        first = bytes(self.data[start:])
        del self.data[start:]
        self._zmodem = bytearray(first)
        self._zmodem_over = False
        said = tempfile.TemporaryFile()  # rz's progress lines could fill a pipe
        rz = subprocess.Popen([RZ, *rz_args], cwd=folder, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=said)
        answers = threading.Thread(target=self._relay_rz_output, args=(rz,), daemon=True)
        answers.start()
        fed = 0
        try:
            while True:
                if self._zmodem:
                    if rz.poll() is None:
                        try:
                            rz.stdin.write(bytes(self._zmodem))
                            rz.stdin.flush()
                        except BrokenPipeError:
                            pass
                    fed += len(self._zmodem)
                    self._zmodem.clear()
                if self._zmodem_over:
                    break
                if cancel_after is not None and fed >= cancel_after and rz.poll() is None:
                    rz.kill()
                    rz.wait()
                    self.sock.sendall(b"\x18" * 8 + b"\x08" * 8)
                if time.monotonic() > deadline or self.closed:
                    raise AssertionError(f"the ZMODEM send did not end within {timeout} s "
                                         f"({fed} bytes came; the host closed: {self.closed})")
                self._receive(min(deadline - time.monotonic(), 0.5))
        finally:
            self._zmodem = None
            rz.stdin.close()
            try:
                rz.wait(timeout=READ_TIMEOUT)
            except subprocess.TimeoutExpired:
                rz.kill()
                rz.wait()
            answers.join(READ_TIMEOUT)
        said.seek(0)
        return rz.returncode, said.read().decode("latin-1")

    def _relay_rz_output(self, rz):
        # rz's answers go to the host as binary-mode telnet: IAC doubled.
        while True:
            chunk = rz.stdout.read1(65536)
            if not chunk:
                return
            try:
                self.sock.sendall(chunk.replace(bytes([IAC]), bytes([IAC, IAC])))
            except OSError:
                return

    # Sending

    def send(self, text):
        """Keys as typed: a str (latin-1) or bytes, sent as they are."""
        self.sock.sendall(text.encode("latin-1") if isinstance(text, str) else text)

    def send_line(self, text):
        """The text and Enter, as a telnet client in character mode sends it (CR NUL)."""
        self.send(text.encode("latin-1") + b"\r\0")

    def hang_up(self):
        self.close()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
