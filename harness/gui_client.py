"""The real graphical terminal, zenko-term.exe with zenko2.dll, on the caller's
own machine (a Wine prefix of its own), driven through its control channel.

    door = gui_door_on_c()                   # the door's Folder on C:, host started
    caller = caller_terminal(door.host)      # zenko-term.exe, connected, client started
    browser = caller.wait_for_browser()
    caller.type(browser, SERVER_BOX, "127.0.0.1:2121")
    caller.press(browser, CONNECT_BUTTON)
    caller.wait_until(lambda: caller.items(FOLDER_LIST)[1:], "folders listed")

The caller's prefix is wineprefix-caller (null graphics driver: dialogs and
controls work with no display) or wineprefix-caller-x11 (drawn on $DISPLAY, for
Xvfb), in build/ or in a test runner's own folder (wine_prefixes.FOLDER). Each
terminal gets a home folder of its own on the caller's C: drive: the client
runs in HOME\\client, the server list from the door and POWRACC.INI lie in
HOME. The control channel answers one JSON line per request line
(terminal/README.md lists them).
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gui_terminal import HostileBbs  # noqa: E402
from host_harness import BIN, LOCALHOST, WIN32_BUILD, pick_port, windows_path, wine_environment  # noqa: E402
import wine_prefixes  # noqa: E402

REPO = Path(__file__).resolve().parents[1]
TERMINAL_EXE = BIN / "zenko-term.exe"
CALLER_PREFIX = wine_prefixes.FOLDER / "wineprefix-caller"
CALLER_PREFIX_X11 = wine_prefixes.FOLDER / "wineprefix-caller-x11"
WAIT = 20.0

# Control ids of the browser (templates 101 and 102) and the transfer box (105
# and 106).
CONNECT_BUTTON, SERVER_BOX, STATUS_LIST, DIRECTORY_BOX = 1001, 1003, 1004, 1005
CHANGE_BUTTON, FILE_LIST, FOLDER_LIST = 1006, 1007, 1008
CANCEL_BUTTON, COUNT_LABEL = 2, 0xFFFF
# The transfer box's caption in English and in German.
TRANSFER_CAPTIONS = ("ZENKO 1.5 - Transfer", "ZENKO 1.5 - Empfang")
VK_RETURN, VK_ESCAPE = 0x0D, 0x1B


def caller_environment(prefix):
    env = wine_environment()
    env["WINEPREFIX"] = str(prefix)
    # Wine has a ctl3d of its own (a 16-bit one, which its 16-bit loader tries
    # first as ctl3d.dll16): the caller's machine takes the ctl3d.dll that a test
    # puts beside the client instead.
    env["WINEDLLOVERRIDES"] += ";ctl3d=n;ctl3d.dll16=d"
    return env


_prepared = set()


def prepare_prefix(prefix):
    """The caller's wineserver kept alive, Wine's background programs started
    with their output away from any pipe, and no Ctl3d on the machine (once
    per prefix)."""
    if prefix in _prepared:
        return
    if not (prefix / ".zenko-ready").exists():
        pytest.fail(f"the caller's Wine prefix {prefix} is not set up: run `./zenko setup`")
    # Wine's placeholder file of its own 16-bit Ctl3d, which a 16-bit client
    # would load as a real library, goes: the only Ctl3d is the one a test puts
    # beside the client.
    (prefix / "drive_c" / "windows" / "system32" / "ctl3d.dll").unlink(missing_ok=True)
    env = caller_environment(prefix)
    subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    subprocess.run(["wine", "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    _prepared.add(prefix)


def forget_prefix(prefix):
    """Ends the prefix's wineserver and its programs; the next use prepares it anew."""
    subprocess.run(["wineserver", "-k"], env=caller_environment(prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    _prepared.discard(prefix)


def stop_prefixes():
    for prefix in list(_prepared):
        forget_prefix(prefix)


def desktop_launcher(desktop):
    """wine inside a Wine desktop ("NAME,800x600") of its own: there the windows
    get frames and a stable place without a window manager (for pictures under
    Xvfb)."""
    return ["wine", "explorer", f"/desktop={desktop}"]


class ControlledTerminal:
    """A running zenko-term.exe (process, its output in log) driven through its
    control channel on control_port."""

    def __init__(self, process, log, control_port):
        self.process = process
        self.log_path = log
        self.control_port = control_port
        self.sock = None
        self._buffer = b""
        self._connect()

    def _connect(self):
        deadline = time.monotonic() + 60
        while True:
            if self.process.poll() is not None:
                raise AssertionError(f"zenko-term ended ({self.process.returncode}):\n{self.output()}")
            try:
                self.sock = socket.create_connection((LOCALHOST, self.control_port), timeout=WAIT)
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise AssertionError(f"no control channel:\n{self.output()}")
                time.sleep(0.1)

    def output(self):
        return self.log_path.read_text(errors="replace") if self.log_path.exists() else ""

    # The control channel

    def request(self, line):
        self.sock.sendall(line.encode("latin-1") + b"\n")
        while b"\n" not in self._buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise AssertionError(f"the control channel closed:\n{self.output()}")
            self._buffer += chunk
        answer, _, self._buffer = self._buffer.partition(b"\n")
        return json.loads(answer.decode("latin-1"))

    def act(self, line):
        answer = self.request(line)
        assert answer["ok"], (line, answer)
        return answer

    def windows(self):
        return self.act("windows")["windows"]

    def client_running(self):
        return self.act("windows")["client_running"]

    def find(self, test):
        return next((w for w in self.windows() if test(w)), None)

    def browser(self):
        return self.find(lambda w: w["class"] == "ZENKOPA")

    def transfer_box(self):
        return self.find(lambda w: w["text"] in TRANSFER_CAPTIONS)

    def control(self, window_test, control_id):
        window = self.find(window_test) if callable(window_test) else window_test
        assert window is not None, "the window is not there"
        return next(c for c in window["controls"] if c["id"] == control_id)

    def browser_control(self, control_id):
        return self.control(lambda w: w["class"] == "ZENKOPA", control_id)

    def items(self, control_id):
        return self.browser_control(control_id)["items"]

    def wait_until(self, test, what, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            result = test()
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError(f"{what} did not happen within {timeout} s;\n"
                                     f"windows: {json.dumps(self.windows(), indent=1)[:6000]}\n"
                                     f"terminal: {self.output()}")
            time.sleep(0.1)

    def wait_for_browser(self, timeout=WAIT):
        return self.wait_until(lambda: (b := self.browser()) and b["visible"] and b,
                               "the browser showing", timeout)

    def type(self, window, control_id, text):
        self.act(f"type {window['handle']} {control_id} {text}")

    def press(self, window, control_id):
        return self.request(f"press {window['handle']} {control_id}")

    def double_click(self, window, control_id, index):
        return self.request(f"dblclick {window['handle']} {control_id} {index}")

    def double_click_entry(self, control_id, name):
        """A double click on the entry whose name (its text up to the first
        space) is name."""
        items = self.items(control_id)
        index = next(i for i, item in enumerate(items) if item.split(" ")[0] == name)
        return self.double_click(self.browser(), control_id, index)

    def key(self, window, control_id, virtual_key):
        self.act(f"key {window['handle']} {control_id} {virtual_key}")

    def close(self, window):
        self.act(f"close {window['handle']}")

    def door_frame(self, frame_type, payload=" "):
        """A frame handed to the client as if the door had sent it."""
        escaped = "".join(c if 32 < ord(c) < 127 and c != "%" else f"%{ord(c):02X}"
                          for c in payload)
        self.act(f"frame {frame_type};{escaped}")


class CallerTerminal(ControlledTerminal):
    """zenko-term.exe started on a host's link in a home folder of its own, with
    the client library of the given build."""

    def __init__(self, host, home, name, prefix, log, extra_args, display, desktop,
                 build=WIN32_BUILD):
        self.home = home              # Linux path of the terminal's home folder
        self.client_folder = home / "client"
        self.prefix = prefix
        control_port = pick_port()
        windows_home = "C:\\" + home.relative_to(prefix / "drive_c").as_posix().replace("/", "\\")
        launcher = desktop_launcher(desktop) if desktop else ["wine"]
        args = [*launcher, str(TERMINAL_EXE), "--name", name,
                "--link", f"{LOCALHOST}:{host.gui_port}",
                "--folder", windows_home + "\\client",
                "--control", str(control_port), "--client", windows_path(build.client),
                *extra_args]
        env = caller_environment(prefix)
        if display:
            env["DISPLAY"] = display
        self._log = open(log, "wb")
        process = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                   stdout=self._log, stderr=subprocess.STDOUT,
                                   cwd=home, start_new_session=True)
        super().__init__(process, log, control_port)

    def stop(self):
        if self.sock:
            self.sock.close()
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        self._log.close()


@pytest.fixture(scope="session")
def caller_prefixes():
    yield
    stop_prefixes()


@pytest.fixture
def caller_terminal(caller_prefixes, tmp_path, door_build):
    """Factory: caller_terminal(host, name="Ada Lovelace", prefix=CALLER_PREFIX,
    home=None, args=(), display=None, desktop=None, files={}) starts
    zenko-term.exe on the host's link, with the client library of door_build
    (the build of the door the test drives); desktop ("NAME,800x600") runs it inside
    a Wine desktop of that size on display. home is a folder under the prefix's C: drive (made anew unless
    given, so a second visit can use the first one's); files maps names
    relative to home to bytes written before the start."""
    started, homes = [], []

    def start(host, name="Ada Lovelace", prefix=CALLER_PREFIX, home=None, args=(),
              display=None, desktop=None, files=None):
        prepare_prefix(prefix)
        if home is None:
            home = prefix / "drive_c" / f"zenko-caller-{os.getpid()}-{tmp_path.name}-{len(homes)}"
            shutil.rmtree(home, ignore_errors=True)
            (home / "client").mkdir(parents=True)
            homes.append(home)
        for relative, data in (files or {}).items():
            (home / relative).parent.mkdir(parents=True, exist_ok=True)
            (home / relative).write_bytes(data)
        terminal = CallerTerminal(host, home, name, prefix,
                                  tmp_path / f"terminal{len(started) + 1}.log", args, display,
                                  desktop, door_build)
        started.append(terminal)
        return terminal

    yield start
    for terminal in started:
        terminal.stop()
    for home in homes:
        shutil.rmtree(home, ignore_errors=True)


@pytest.fixture
def connected(caller_terminal):
    """A HostileBbs with the real terminal connected to it: (bbs, caller)."""
    bbs = HostileBbs()
    try:
        caller = caller_terminal(bbs)
        bbs.accept()
        yield bbs, caller
    finally:
        bbs.close()
