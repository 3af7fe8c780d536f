"""A scripted FTP server on 127.0.0.1, for the replies no real server gives on
demand: replies split across sends or run together, over-long lines, broken or
foreign 227 replies, data connections that stay open or close at odd moments.

A script is a list of steps played in order on one control connection; the
server records every byte the client sends (the transcript) so that a test
can check the commands byte for byte.

    server = ScriptedFtpServer([
        Send(b"220 hello\\r\\n"),
        Expect("USER anonymous"),
        Send(b"230 in\\r\\n"),
        Expect("TYPE", prefix=True),
        ...
    ]).start()
    ... the client talks to server.host, server.port ...
    server.played()        # every step has run (or one failed)
    server.wait()          # ... and the client has gone
    server.check()         # raises with the transcript if a step failed
    server.commands        # ["USER anonymous", "TYPE A N", ...]

Scripts can also come from scenario files (tests/system/scenarios/*.txt,
format in scenarios/README.md); load_scenario(name) reads one. A server given
several scripts plays the first on its first control connection, the second
on the second, and so on.

After its last step a script keeps reading and recording what the client
sends, answering nothing, until the client closes, a Close step closed the
connection, or stop() is called.
"""

import functools
import re
import socket
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

HOST = "127.0.0.1"
# The scenario files are test cases, kept with the tests that play them.
SCENARIO_DIR = Path(__file__).resolve().parents[1] / "tests" / "system" / "scenarios"
STATES_HEADER = Path(__file__).resolve().parents[1] / "door" / "core" / "control_states.h"
DEFAULT_TIMEOUT = 10.0
# How long a test waits for what a whole run of the client makes the server do:
# generous, for a busy machine.
RUN_BOUND = 60.0
DEFAULT_227 = b"227 Entering Passive Mode ({h1},{h2},{h3},{h4},{p1},{p2}).\r\n"


# -- steps ------------------------------------------------------------------------

@dataclass
class Send:
    """Sends these bytes on the control connection in one send call."""
    data: bytes


@dataclass
class Expect:
    """Waits for the next command line; it must equal text (without its line
    end) or, with prefix, start with it."""
    text: str
    prefix: bool = False
    timeout: float = DEFAULT_TIMEOUT


@dataclass
class Pasv:
    """Opens a data listener on 127.0.0.1 and sends a 227 naming it.

    template: the reply's bytes with {h1} to {h4}, {p1}, {p2} (and {port})
        filled in from the listener; a template may be broken on purpose.
    address: the address the 227 names, which need not be the listener's
        ("127.0.0.2" checks that the client ignores it).
    """
    template: bytes = DEFAULT_227
    address: str = HOST


@dataclass
class Accept:
    """Waits for the client's data connection to the last Pasv listener."""
    timeout: float = DEFAULT_TIMEOUT


@dataclass
class SendData:
    """Sends these bytes on the data connection."""
    data: bytes


@dataclass
class CloseData:
    """Closes the data connection; with reset, by an RST instead of a FIN."""
    reset: bool = False


@dataclass
class WaitDataClose:
    """Ends the server's side of the data connection (a FIN, reading on) and
    waits until the client closes its end: ProFTPD sends its 226 only then."""
    timeout: float = DEFAULT_TIMEOUT


@dataclass
class Delay:
    seconds: float


@dataclass
class Close:
    """Closes the control connection (and a data connection left open)."""


@dataclass
class Quiet:
    """Fails when the client has sent a command that no step has read yet:
    after a delay, it shows that the client waits for this server's reply
    before it goes on."""


def login_and_list(greeting=b"220 Scripted server ready.", directory="/", type_a="TYPE A N"):
    """An anonymous login, PWD (answered with directory), the ASCII type
    command the client sends and the first LIST, up to the accepted data
    connection."""
    return [
        Send(greeting + b"\r\n"),
        Expect("USER anonymous"), Send(b"331 Password please.\r\n"),
        Expect("PASS", prefix=True), Send(b"230 Logged in.\r\n"),
        Expect("PWD"), Send(f'257 "{directory}" is the current directory\r\n'.encode()),
        Expect(type_a), Send(b"200 Type set to A.\r\n"),
        Expect("PASV"), Pasv(), Expect("LIST"), Accept(),
    ]


# -- scenario files ---------------------------------------------------------------

@dataclass
class Scenario:
    """A scenario file: the server's scripts and the case around them (the
    format is in scenarios/README.md)."""
    name: str
    description: str = ""
    scripts: list = field(default_factory=list)
    # [driver]: the engine driver's steps, as text ("connect", "wait=CS_LIST_DONE").
    driver: list = None
    # [settings]: the door's settings for those steps (KEY=VALUE lines).
    settings: dict = field(default_factory=dict)
    # [commands]: the whole transcript expected, each line with its CR LF.
    commands: list = None
    # [shown]: status lines the caller must see in this order, as text.
    shown: list = None
    # [states]: every state the session enters, by name, in order.
    states: list = None
    # [frames]: (kind, payload) of every frame of the kinds named, in order; a
    # kind named by "no KIND" has no frame at all.
    frames: list = None
    # [final]: (key, value) of what holds once the run has ended, in order.
    final: list = None
    # Every other [section] of the file, as its lines ([hostile], [file], ...).
    sections: dict = field(default_factory=dict)

    def expected_commands(self):
        """The expected transcript: the [commands] section when there is one,
        otherwise the exact Expect steps of every script, in order."""
        if self.commands is not None:
            return list(self.commands)
        return [step.text.encode("latin-1") + b"\r\n"
                for script in self.scripts for step in script
                if isinstance(step, Expect) and not step.prefix]


class ScenarioError(ValueError):
    pass


_ESCAPE = re.compile(rb"\\(x[0-9a-fA-F]{2}|[rnt\\s])")
_REPEAT = re.compile(rb"%repeat\[(\d+) x (.*?)\]%")


def unescape(text):
    """Scenario text to bytes: \\r \\n \\t \\\\ \\s (a space) \\xNN, and
    %repeat[N x TEXT]% for TEXT N times."""
    raw = text.encode("latin-1")
    raw = _REPEAT.sub(lambda m: m.group(2) * int(m.group(1)), raw)

    def one(match):
        code = match.group(1)
        if code.startswith(b"x"):
            return bytes([int(code[1:], 16)])
        return {b"r": b"\r", b"n": b"\n", b"t": b"\t", b"\\": b"\\", b"s": b" "}[code]
    return _ESCAPE.sub(one, raw)


def _number(word, argument, line_no):
    try:
        return float(argument)
    except ValueError:
        raise ScenarioError(f"line {line_no}: {word} needs a number of seconds, not {argument!r}")


def parse_step(line, line_no=0):
    """One [server] line to a step."""
    word, _, argument = line.partition(" ")
    has_argument = bool(argument)
    if word == "reply":
        return Send(unescape(argument) + b"\r\n")
    if word == "raw":
        return Send(unescape(argument))
    if word in ("expect", "expect-prefix"):
        if not has_argument:
            raise ScenarioError(f"line {line_no}: {word} needs a command")
        return Expect(unescape(argument).decode("latin-1"), prefix=word == "expect-prefix")
    if word == "pasv":
        return Pasv(unescape(argument) + b"\r\n") if has_argument else Pasv()
    if word == "pasv-naming":
        if not has_argument:
            raise ScenarioError(f"line {line_no}: pasv-naming needs an address")
        return Pasv(address=argument.strip())
    if word == "data":
        return SendData(unescape(argument))
    if word == "data-line":
        return SendData(unescape(argument) + b"\r\n")
    if word == "delay":
        return Delay(_number(word, argument, line_no))
    simple = {"accept": Accept, "close-data": CloseData,
              "wait-data-close": WaitDataClose, "close": Close, "quiet": Quiet}
    if word == "reset-data" and not has_argument:
        return CloseData(reset=True)
    if word in simple and not has_argument:
        return simple[word]()
    if word in ("accept", "wait-data-close") and has_argument:
        return simple[word](timeout=_number(word, argument, line_no))
    raise ScenarioError(f"line {line_no}: unknown step {line!r}")


# Sections that hold one item a line (escapes as in [server]), and what each
# becomes in a Scenario.
_LIST_SECTIONS = ("driver", "commands", "shown", "states", "frames", "final")


@functools.lru_cache(maxsize=None)
def state_names():
    """The control states' names, from the door's one list of them."""
    return re.findall(r"X\((CS_[A-Z_]+), -?\d+\)", STATES_HEADER.read_text())


def parse_scenario(text, name="scenario"):
    """Reads a scenario from its text (the format in scenarios/README.md)."""
    scenario = Scenario(name)
    description = []
    section = None
    for line_no, line in enumerate(text.splitlines(), 1):
        header = re.fullmatch(r"\[([a-z-]+)\]\s*", line)
        if header:
            section = header.group(1)
            if section == "server":
                scenario.scripts.append([])
            elif section == "settings":
                pass
            elif section in _LIST_SECTIONS:
                if getattr(scenario, section) is not None:
                    raise ScenarioError(f"line {line_no}: a second [{section}] section")
                setattr(scenario, section, [])
            else:
                scenario.sections.setdefault(section, [])
            continue
        if section is None:
            if line.startswith("#"):
                description.append(line[1:].strip())
            elif line.strip():
                raise ScenarioError(f"line {line_no}: text before the first section")
            continue
        if section in ("server", "settings") + _LIST_SECTIONS and (
                not line.strip() or line.startswith("#")):
            continue
        if section == "server":
            scenario.scripts[-1].append(parse_step(line, line_no))
        elif section == "commands":
            scenario.commands.append(unescape(line) + b"\r\n")
        elif section in ("driver", "shown"):
            getattr(scenario, section).append(unescape(line).decode("latin-1"))
        elif section == "settings":
            key, equals, value = line.partition("=")
            if not equals or not key.strip():
                raise ScenarioError(f"line {line_no}: a setting is KEY=VALUE, not {line!r}")
            scenario.settings[key.strip()] = value.strip()
        elif section == "frames":
            kind, _, payload = line.partition(" ")
            if not (kind.isdigit() or kind == "no" and payload.isdigit()):
                raise ScenarioError(
                    f"line {line_no}: a frame is KIND PAYLOAD or no KIND, not {line!r}")
            scenario.frames.append((kind, unescape(payload).decode("latin-1")))
        elif section == "final":
            key, equals, value = line.partition("=")
            if not equals or not key.strip():
                raise ScenarioError(f"line {line_no}: a final fact is KEY=VALUE, not {line!r}")
            scenario.final.append((key.strip(), unescape(value.strip()).decode("latin-1")))
        elif section == "states":
            for state in line.split():
                if state not in state_names():
                    raise ScenarioError(f"line {line_no}: no state is named {state}")
                scenario.states.append(state)
        else:
            scenario.sections[section].append(line)
    if not scenario.scripts:
        raise ScenarioError(f"{name}: no [server] section")
    for number, script in enumerate(scenario.scripts, 1):
        _validate(script, f"{name}, [server] section {number}")
    scenario.description = "\n".join(description).strip()
    return scenario


def _validate(script, where):
    """Refuses a script whose data steps could never run: a data connection
    is only there after a pasv and an accept."""
    listening = connected = False
    for number, step in enumerate(script, 1):
        if isinstance(step, Pasv):
            listening, connected = True, False
        elif isinstance(step, Accept):
            if not listening:
                raise ScenarioError(f"{where}: step {number} accepts with no pasv before it")
            connected = True
        elif isinstance(step, (SendData, CloseData, WaitDataClose)):
            if not connected:
                raise ScenarioError(f"{where}: step {number} needs an accept before it")
            if isinstance(step, (CloseData, WaitDataClose)):
                connected = False
        elif isinstance(step, Close):
            listening = connected = False


def load_scenario(name_or_path):
    """A scenario by file name in scenarios/ ("pasv-broken" or
    "pasv-broken.txt") or by path."""
    path = Path(name_or_path)
    if not path.is_absolute() and not path.exists():
        path = SCENARIO_DIR / path
    if path.suffix != ".txt" and not path.exists():
        path = path.with_name(path.name + ".txt")
    return parse_scenario(path.read_text("latin-1"), name=path.stem)


def scenario_names():
    return sorted(p.stem for p in SCENARIO_DIR.glob("*.txt"))


# -- the server -------------------------------------------------------------------

class _Connection:
    """One control connection playing one script, on its own thread."""

    def __init__(self, server, index, control, script):
        self.server = server
        self.index = index
        self.control = control
        self.script = script
        self.received = bytearray()
        self.transcript = []
        self.pending = bytearray()
        self.client_closed = False
        self.arrived = threading.Condition()
        self.listener = None
        self.data = None
        self.data_connections = 0
        self.played = threading.Event()  # every step has run, or one failed
        self.done = threading.Event()    # ... and the client has gone
        self.control.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def fail(self, message):
        self.server._error(f"connection {self.index}: {message}")

    # Reading commands: a thread of its own reads the control connection as
    # bytes arrive, so that everything the client sent is recorded even when
    # the script stops early (a send to a client that has gone, a failed
    # step). Bytes wait in `pending` until a line feed ends a command; every
    # command is recorded with its line end exactly as sent.
    def read_control(self, control):
        while True:
            try:
                chunk = control.recv(65536)
            except OSError:  # a reset, or close_all closed it
                chunk = b""
            with self.arrived:
                if chunk:
                    self.received += chunk
                    self.pending += chunk
                else:
                    self.client_closed = True
                self.arrived.notify_all()
            if not chunk:
                return

    def next_command(self, timeout):
        deadline = time.monotonic() + timeout
        with self.arrived:
            while True:
                end = self.pending.find(b"\n")
                if end >= 0:
                    line = bytes(self.pending[:end + 1])
                    del self.pending[:end + 1]
                    self.transcript.append(line)
                    return line
                if self.client_closed:
                    self.record_pending()
                    raise ConnectionError("the client closed the control connection")
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.server._stopping.is_set():
                    raise TimeoutError
                self.arrived.wait(min(remaining, 0.2))

    def record_pending(self):
        """Records what has arrived and no step read: whole commands, then a
        part of one."""
        with self.arrived:
            while self.pending:
                end = self.pending.find(b"\n")
                end = len(self.pending) if end < 0 else end + 1
                self.transcript.append(bytes(self.pending[:end]))
                del self.pending[:end]

    def run(self):
        reader = threading.Thread(target=self.read_control, args=(self.control,), daemon=True,
                                  name=f"{threading.current_thread().name}-read")
        reader.start()
        try:
            for number, step in enumerate(self.script, 1):
                if self.server._stopping.is_set():
                    return
                if not self.play(step, number):
                    return
            self.played.set()
            self.record_until_closed()
        except Exception as error:  # a fault in the script or the server itself
            self.fail(f"{type(error).__name__}: {error}")
        finally:
            self.played.set()
            self.close_all()
            reader.join(5)
            self.record_pending()
            self.done.set()

    def play(self, step, number):
        where = f"step {number} {step}"
        if isinstance(step, Send):
            return self.send_control(step.data, where)
        if isinstance(step, Expect):
            try:
                line = self.next_command(step.timeout)
            except TimeoutError:
                self.fail(f"{where}: no command within {step.timeout} s")
                return False
            except ConnectionError as error:
                self.fail(f"{where}: {error}")
                return False
            # FTP commands end in CR LF; a bare LF is a fault worth seeing.
            text = line[:-2].decode("latin-1") if line.endswith(b"\r\n") else None
            matched = text is not None and (
                text.startswith(step.text) if step.prefix else text == step.text)
            if not matched:
                self.fail(f"{where}: got {line!r}")
                return False
            return True
        if isinstance(step, Pasv):
            return self.open_passive(step, where)
        if isinstance(step, Accept):
            return self.accept_data(step, where)
        if isinstance(step, SendData):
            if self.data is None:
                self.fail(f"{where}: no data connection")
                return False
            try:
                self.data.sendall(step.data)
            except OSError as error:
                # The client may close its end first; that is its business,
                # and the test looks at what the client did with it.
                self.server._note(f"connection {self.index}: {where}: {error}")
            return True
        if isinstance(step, CloseData):
            self.close_data(reset=step.reset)
            return True
        if isinstance(step, WaitDataClose):
            return self.wait_data_close(step, where)
        if isinstance(step, Delay):
            return not self.server._stopping.wait(step.seconds)
        if isinstance(step, Close):
            self.close_all()
            return False
        if isinstance(step, Quiet):
            with self.arrived:
                early = bytes(self.pending)
            if early:
                self.fail(f"{where}: the client did not wait, it sent {early!r}")
                return False
            return True
        self.fail(f"{where}: unknown step")
        return False

    def send_control(self, data, where):
        try:
            self.control.sendall(data)
            return True
        except OSError as error:
            self.fail(f"{where}: {error}")
            return False

    def open_passive(self, step, where):
        self.close_data()
        if self.listener is not None:
            self.listener.close()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind((HOST, 0))
        self.listener.listen(4)
        port = self.listener.getsockname()[1]
        h = step.address.split(".")
        values = {"h1": h[0], "h2": h[1], "h3": h[2], "h4": h[3],
                  "p1": port // 256, "p2": port % 256, "port": port}
        reply = step.template
        for key, value in values.items():
            reply = reply.replace(b"{" + key.encode() + b"}", str(value).encode())
        return self.send_control(reply, where)

    def accept_data(self, step, where):
        if self.listener is None:
            self.fail(f"{where}: no passive listener")
            return False
        self.listener.settimeout(step.timeout)
        try:
            self.data, _ = self.listener.accept()
        except socket.timeout:
            self.fail(f"{where}: no data connection within {step.timeout} s")
            return False
        self.data.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.data_connections += 1
        return True

    def wait_data_close(self, step, where):
        if self.data is None:
            self.fail(f"{where}: no data connection")
            return False
        self.data.settimeout(step.timeout)
        try:
            self.data.shutdown(socket.SHUT_WR)
            while self.data.recv(65536):
                pass
        except socket.timeout:
            self.fail(f"{where}: the client kept the data connection open")
            return False
        except OSError:
            pass
        self.close_data()
        return True

    def close_data(self, reset=False):
        data, self.data = self.data, None
        if data is None:
            return
        if reset:
            # Linger on with a zero timeout: close() sends an RST.
            data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        data.close()

    def record_until_closed(self):
        while not self.server._stopping.is_set():
            try:
                self.next_command(0.2)
            except TimeoutError:
                continue
            except ConnectionError:
                return

    def close_all(self):
        self.close_data()
        if self.listener is not None:
            self.listener.close()
            self.listener = None
        control, self.control = self.control, None
        if control is not None:
            try:
                control.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            control.close()


class ScriptedFtpServer:
    """Plays one script per control connection; see the module's text.

    A script is a list of steps, a Scenario (all its scripts), or a scenario
    name; ScriptedFtpServer(a, b) plays a on the first connection, b on the
    second.
    """

    def __init__(self, *scripts):
        self.scripts = []
        for script in scripts:
            if isinstance(script, (str, Path)):
                script = load_scenario(script)
            if isinstance(script, Scenario):
                self.scripts.extend(script.scripts)
            else:
                self.scripts.append(list(script))
        if not self.scripts:
            raise ValueError("a scripted server needs a script")
        self.host = HOST
        self.port = None
        self.errors = []
        self.notes = []
        self.connections = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        self._listener = None
        self._thread = None

    def start(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((HOST, 0))
        self._listener.listen(8)
        self._listener.settimeout(0.2)
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._accept_loop, daemon=True,
                                        name=f"scripted-ftp-{self.port}")
        self._thread.start()
        return self

    def _accept_loop(self):
        while not self._stopping.is_set() and len(self.connections) < len(self.scripts):
            try:
                control, _ = self._listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            index = len(self.connections)
            connection = _Connection(self, index, control, self.scripts[index])
            with self._lock:
                self.connections.append(connection)
            threading.Thread(target=connection.run, daemon=True,
                             name=f"scripted-ftp-{self.port}-{index}").start()
        # Every script has its connection: later connections are refused.
        self._listener.close()

    def _error(self, message):
        with self._lock:
            self.errors.append(message)

    def _note(self, message):
        with self._lock:
            self.notes.append(message)

    # -- what the test reads --------------------------------------------------

    def transcript_of(self, index=0):
        """The commands of one connection, each as the exact bytes received
        up to and including its line feed."""
        with self._lock:
            if index >= len(self.connections):
                return []
            return list(self.connections[index].transcript)

    @property
    def transcript(self):
        return self.transcript_of(0)

    @property
    def commands(self):
        """The first connection's commands as text, without line ends."""
        return [line.decode("latin-1").rstrip("\r\n") for line in self.transcript]

    def received(self, index=0):
        """Every byte received on one control connection."""
        with self._lock:
            if index >= len(self.connections):
                return b""
            return bytes(self.connections[index].received)

    def data_connections(self, index=0):
        with self._lock:
            return self.connections[index].data_connections if index < len(self.connections) else 0

    def wait(self, timeout=RUN_BOUND):
        """Waits until every script has had its connection and ended (the
        client closed, or a step closed or failed). Returns False on timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                finished = (len(self.connections) == len(self.scripts)
                            and all(c.done.is_set() for c in self.connections))
            if finished:
                return True
            time.sleep(0.02)
        return False

    def played(self):
        """Whether every script has had its connection and played its last
        step (or failed one): all the server will do has been done."""
        with self._lock:
            return (len(self.connections) == len(self.scripts)
                    and all(c.played.is_set() for c in self.connections))

    def sign_when_played(self, path, timeout=RUN_BOUND):
        """Creates the file `path` once the server has played its scripts, so
        that a program that cannot ask (the engine driver) can wait for it."""
        def sign():
            deadline = time.monotonic() + timeout
            while not self.played() and not self._stopping.is_set():
                if time.monotonic() > deadline:
                    return
                time.sleep(0.02)
            if self.played():
                try:
                    Path(path).touch()
                except FileNotFoundError:
                    pass  # the run that waited for it has ended and taken its folder
        threading.Thread(target=sign, daemon=True, name=f"scripted-ftp-{self.port}-sign").start()

    def check(self):
        """Raises AssertionError when a step failed, with every transcript."""
        with self._lock:
            errors = list(self.errors)
        if errors:
            raise AssertionError("scripted FTP server: " + "; ".join(errors)
                                 + "\n" + self.describe())

    def describe(self):
        parts = []
        with self._lock:
            for c in self.connections:
                parts.append(f"connection {c.index} received: {bytes(c.received)!r}")
        return "\n".join(parts) or "no connection"

    def stop(self):
        self._stopping.set()
        if self._thread is not None:
            self._thread.join(5)
        with self._lock:
            connections = list(self.connections)
        for c in connections:
            c.done.wait(5)
        if self._listener is not None:
            self._listener.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
