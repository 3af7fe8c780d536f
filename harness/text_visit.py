"""A text caller inside the real door, zenko32.dll, through zenko-host.exe:
the screens a person meets, as the host sends them, and a fixture that gives
each test a transfer folder, a download log and a host of its own.

    door = text_door()                      # ZENKO.INI written, host started
    visit = door.visit("John Smith")        # at the server menu
    visit.connect(f"127.0.0.1:{server.port}")
    greeting = visit.pass_login()           # the greeting and login lines
    screen = visit.directory_screen()       # header and listing, up to the menu
    visit.choose("D"); visit.answer("Name: ", "demo-data.bin")

Every wait is an expect() on what the caller received; a test fails with the
whole screen text since the last match.
"""

import itertools
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_harness import TEXT_FOLDER, windows_path  # noqa: E402
from scripted_ftp import (Accept, CloseData, Delay, Expect, Pasv, Send, SendData,  # noqa: E402
                          login_and_list)

CLEAR_SCREEN = "\x1b[2J\x1b[H"
BANNER = "ZENKO 1.5"
PAUSE_PROMPT = "Press any key to continue"
PAUSE_GONE = "\r\x1b[K"
GOODBYE = "Goodbye, thank you for calling."
BUSY = "Too many ZENKO users currently online, try again later"
PLEASE_WAIT = "please wait"
CANCEL_HINT = " - <ctrl-c> = cancel"
CTRL_C = b"\x03"
DONE = "\r\ndone\r\n"

# How long a caller waits for a whole download of the sample binary, or for
# a server's answer, before the test fails; a loaded machine is slow.
TRANSFER_TIMEOUT = 120.0
SERVER_TIMEOUT = 20.0

COUNTER_DRAW = re.compile(r"\x1b\[(\d+)D(\d+)")


def host_text(data):
    """A text as the host puts it on the caller's screen: every line end (CR,
    LF, CR LF, or the CR CR LF of a server that turned a file's CR LF into
    that) becomes CR LF."""
    if isinstance(data, bytes):
        data = data.decode("latin-1")
    return re.sub(r"\r\r\n|\r\n|\r|\n", "\r\n", data)


def menu_file(name):
    """A menu file of the door as the caller sees it."""
    return host_text((TEXT_FOLDER / name).read_bytes())


SERVER_MENU = menu_file("ZENKOM1.TXT")
BROWSE_MENU = menu_file("ZENKOM2.TXT")
SEND_OFFER = menu_file("ZENKOM3.TXT")
HELP = menu_file("ZENKOHLP.TXT")
SERVER_LIST = menu_file("ZENKOSVR.TXT")


def parse_counter(text):
    """The byte counter as drawn between the " - <ctrl-c> = cancel" line and
    what follows it: [(columns moved back, digits written), ...]. Fails when
    anything else is in between."""
    draws = [(int(m[1]), m[2]) for m in COUNTER_DRAW.finditer(text)]
    assert "".join(f"\x1b[{back}D{digits}" for back, digits in draws) == text, (
        f"the counter line holds more than redraws of the count: {text!r}")
    return draws


def counter_draws(text):
    """The counts drawn on the counter line, after checking that each redraw
    moves back by the length of the new count before writing it and that the
    counts only grow."""
    draws = parse_counter(text)
    for back, digits in draws:
        assert back == len(digits), f"moved back {back} columns to draw {digits}"
    counts = [int(digits) for _, digits in draws]
    assert counts == sorted(set(counts)), f"the count did not grow steadily: {counts}"
    return counts


PROGRESS_DRAW = re.compile(r"(?:\x1b\[(\d+)D)?([^\x1b]+)")


def progress_draws(text):
    """The lines of the Progress counter as drawn in place: each redraw moves
    back over the whole line drawn before it (blanks that cover a longer one
    included) and writes the new line; returns the lines without their blanks."""
    draws = [(int(m[1] or 0), m[2]) for m in PROGRESS_DRAW.finditer(text)]
    assert "".join((f"\x1b[{back}D" if back else "") + line for back, line in draws) == text, (
        f"the counter line holds more than redraws: {text!r}")
    width = 0
    for back, line in draws:
        assert back == width, f"moved back {back} columns over a line of {width}: {text!r}"
        assert width <= len(line) <= 79, f"{line!r} does not cover the line before it"
        width = len(line)
    return [line.rstrip(" ") for _, line in draws]


@dataclass
class DirectoryScreen:
    server: str
    directory: str
    listing: str  # the listing file as shown, up to the browse menu
    # What the server said to the change of folder (a refusal, a folder
    # message), line by line, under the header.
    said: tuple = ()


class Visit:
    """One caller inside the door; wraps host_harness.Caller."""

    def __init__(self, caller, door):
        self.caller = caller
        self.door = door

    # What arrives

    def expect(self, text, timeout=None):
        return self.caller.expect(text, timeout=timeout)

    def expect_exactly(self, text, timeout=None):
        """The next thing the caller receives is text, nothing before it."""
        seen = self.caller.expect(text, timeout=timeout)
        assert seen == text, f"expected {text!r} next, got {seen!r}"
        return seen

    def server_menu(self, timeout=None):
        return self.expect(SERVER_MENU, timeout=timeout)

    def browse_menu(self, timeout=SERVER_TIMEOUT):
        return self.expect(BROWSE_MENU, timeout=timeout)

    def pause(self, timeout=SERVER_TIMEOUT):
        """Waits for the Pause prompt, goes on, and returns what came before it."""
        seen = self.expect(PAUSE_PROMPT, timeout=timeout)
        self.caller.send(" ")
        self.expect_exactly(PAUSE_GONE)
        return seen[:-len(PAUSE_PROMPT)]

    def directory_screen(self, timeout=SERVER_TIMEOUT):
        """The directory screen up to and including the browse menu: the banner,
        the two aligned lines, what the server said to a change of folder,
        PleaseWait blanked in place, the listing."""
        wait = self.door.please_wait
        before = self.expect(CLEAR_SCREEN, timeout=timeout)
        screen = self.expect(BROWSE_MENU, timeout=timeout)
        match = re.fullmatch(
            r"\x1b\[[0-9;]*m" + re.escape(BANNER) + r"[^\r\n]*\r\n\r\n"
            r"Server:    ([^\r\n]*)\r\nDirectory: ([^\r\n]*)\r\n((?:[^\r\n]*\r\n)*?)"
            + re.escape(wait) + rf"\x1b\[{len(wait)}D {{{len(wait)}}}\x1b\[{len(wait)}D"
            r"(.*)" + re.escape(BROWSE_MENU), screen, re.S)
        assert match, f"not a directory screen: {screen!r} (after {before!r})"
        said = tuple(match[3].split("\r\n")[:-1])
        return DirectoryScreen(match[1], match[2], match[4], said)

    # What the caller does

    def choose(self, key):
        """Presses a menu key; the host echoes an accepted key."""
        self.caller.send(key)
        self.expect_exactly(f"{key}\r\n")

    def answer(self, prompt, text):
        """Answers a prompt that is on the screen now; the host echoes the line."""
        self.expect_exactly(prompt)
        self.caller.send_line(text)
        self.expect_exactly(f"{text}\r\n")

    def connect(self, server):
        """Server menu key E and the server; the door starts the connection."""
        self.choose("E")
        self.answer("Server: ", server)

    def pass_login(self, timeout=SERVER_TIMEOUT):
        """From the connection's banner to the Pause after login; returns the
        status, greeting and login lines shown before the Pause."""
        self.expect(CLEAR_SCREEN, timeout=timeout)
        return self.pause(timeout=timeout)

    def enter_server(self, server, timeout=SERVER_TIMEOUT):
        """Connects, goes past the Pause and returns the first directory screen."""
        self.connect(server)
        self.pass_login(timeout=timeout)
        return self.directory_screen(timeout=timeout)

    def change_dir(self, directory, timeout=SERVER_TIMEOUT):
        self.choose("C")
        self.answer("Directory: ", directory)
        return self.directory_screen(timeout=timeout)

    def back_to_server_menu(self):
        """Browse menu Back: QUIT, the banner, the server menu."""
        self.choose("B")
        self.expect_exactly("QUIT\r\n")
        self.expect(CLEAR_SCREEN)
        self.server_menu()

    def leave(self):
        """Server menu Back: the door ends and the host says goodbye."""
        self.choose("B")
        closing = self.caller.wait_closed(timeout=SERVER_TIMEOUT)
        assert GOODBYE in closing
        return closing

    def download(self, name, timeout=TRANSFER_TIMEOUT):
        """Download key and name, up to the send offer; returns the 8.3 local name
        and the counter's text."""
        self.choose("D")
        self.answer("Name: ", name)
        line = self.expect(CANCEL_HINT + "\r\n", timeout=SERVER_TIMEOUT)
        match = re.fullmatch(r"Local Name: (\S+)" + re.escape(CANCEL_HINT) + "\r\n", line)
        assert match, f"not the local name line: {line!r}"
        # The counter's line ends with the empty line before "done"; the loop's
        # own empty line joins the line feed that begins the offer's file.
        counter = self.expect(DONE, timeout=timeout)[:-len(DONE)]
        self.expect_exactly(SEND_OFFER)
        return match[1], counter

    def receive_by_zmodem(self, name, folder, **rz):
        """The send offer taken: the host's ZMODEM send of name goes to rz in
        folder; returns rz's exit status and what it said."""
        self.expect_exactly(f"Yes\r\n\r\nSending {name} to you by ZMODEM.\r\n")
        self.caller.expect("Ctrl-X five times skips it.\r\n")
        received = self.caller.receive_zmodem(folder, **rz)
        self.expect_exactly("rz\r")  # sz's word to terminals that start ZMODEM by themselves
        return received

    def hang_up(self):
        self.caller.hang_up()

    def through_to_server_menu(self, get=None, timeout=SERVER_TIMEOUT):
        """Goes through whatever the door shows (pauses, browse menus, send
        offers) until the caller is back at the server menu, downloading get
        once from the first browse menu; returns the screen text on the way."""
        seen = []
        asked = False
        for _ in range(20):
            which, text = self.caller.expect_any(
                [PAUSE_PROMPT, BROWSE_MENU, SEND_OFFER, SERVER_MENU], timeout=timeout)
            seen.append(text)
            if which == SERVER_MENU:
                return "".join(seen)
            if which == PAUSE_PROMPT:
                self.caller.send(" ")
            elif which == SEND_OFFER:
                self.caller.send("n")
            elif which == BROWSE_MENU and get and not asked:
                asked = True
                self.caller.send("D")
                self.caller.expect("Name: ")
                self.caller.send_line(get)
            else:
                self.caller.send("B")
        raise AssertionError("the caller never came back to the server menu")


class TextDoor:
    """The real door in a host of the test's own, with ZENKO.INI pointing the
    transfer folder and the download log into the test's folder."""

    def __init__(self, host, transfer, download_log, please_wait=PLEASE_WAIT):
        self.host = host
        self.transfer = transfer
        self.download_log = download_log
        self.please_wait = please_wait

    def visit(self, name="John Smith", binary=False):
        """A caller who has entered the door and sees the server menu; with
        binary, one whose telnet takes binary mode (for ZMODEM)."""
        caller = self.host.call(name, binary=binary)
        caller.expect(CLEAR_SCREEN)
        visit = Visit(caller, self)
        visit.server_menu()
        return visit

    def transfer_files(self):
        return {path.name: path.read_bytes() for path in self.transfer.iterdir()}

    def outbox_file(self, caller_folder, name):
        return self.host.outbox / caller_folder / name

    def download_records(self):
        """The download log as groups of three lines."""
        if not self.download_log.exists():
            return []
        lines = self.download_log.read_bytes().decode("latin-1").split("\r\n")
        assert lines[-1] == "", "the download log does not end in a line end"
        lines = lines[:-1]
        assert len(lines) % 3 == 0, f"the download log is not in records of three: {lines}"
        return [lines[i:i + 3] for i in range(0, len(lines), 3)]


@pytest.fixture
def text_door(start_host, door_build, zenko_ini, tmp_path):
    """Factory: text_door(args=(), **settings) writes ZENKO.INI (Folder and
    Listing in the test's folder, plus settings) and starts the host with the
    real door."""
    def start(args=(), **settings):
        transfer = tmp_path / "transfer"
        transfer.mkdir(exist_ok=True)
        download_log = tmp_path / "downloads.log"
        zenko_ini({"Folder": windows_path(transfer), "Listing": windows_path(download_log),
                   **settings})
        host = start_host(door=door_build.real_door, args=args)
        return TextDoor(host, transfer, download_log,
                        settings.get("PleaseWait", PLEASE_WAIT))
    return start



class TmuxPane:
    """A command in a pane of a tmux server of its own (a socket name no one
    else uses), read as a person sees it: capture-pane gives the screen's
    rows. The pane stays after its command ends, so the last screen can be
    read; close() ends the tmux server by its process id."""

    _numbers = itertools.count(1)

    def __init__(self, command, folder, cwd=None, width=100, height=40, env=None):
        self.name = f"zenko-test-{os.getpid()}-{next(self._numbers)}"
        config = Path(folder) / f"{self.name}.conf"
        config.write_text("set -g remain-on-exit on\nset -g history-limit 2000\n")
        self._tmux("-f", str(config), "new-session", "-d", "-s", "main", "-x", str(width),
                   "-y", str(height), *(["-c", str(cwd)] if cwd else []), command, env=env)
        self.server_pid = int(self._tmux("display-message", "-p", "-t", "main", "#{pid}"))

    def _tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-L", self.name, *args], check=True, capture_output=True,
                              text=True, env=env).stdout.strip()

    def screen(self):
        """The visible rows, trailing blanks taken off."""
        text = self._tmux("capture-pane", "-p", "-t", "main")
        return [row.rstrip() for row in text.split("\n")]

    def wait_for(self, wanted, timeout=SERVER_TIMEOUT):
        """Waits until the screen shows wanted (a text, or a test of the rows);
        returns the rows."""
        deadline = time.monotonic() + timeout
        test = wanted if callable(wanted) else (lambda rows: wanted in "\n".join(rows))
        while True:
            rows = self.screen()
            if test(rows):
                return rows
            if time.monotonic() > deadline:
                shown = "\n".join(rows)
                raise AssertionError(f"the screen never showed {wanted!r}:\n{shown}")
            time.sleep(0.05)

    def type(self, text):
        """Types text as it is."""
        self._tmux("send-keys", "-t", "main", "-l", text)

    def press(self, *keys):
        """Presses keys by tmux's names: Enter, Space, C-c."""
        self._tmux("send-keys", "-t", "main", *keys)

    def pane_pid(self):
        return int(self._tmux("display-message", "-p", "-t", "main", "#{pane_pid}"))

    def finished(self):
        return self._tmux("display-message", "-p", "-t", "main", "#{pane_dead}") == "1"

    def wait_finished(self, timeout=SERVER_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.finished():
            if time.monotonic() > deadline:
                shown = "\n".join(self.screen())
                raise AssertionError(f"the pane's command did not end:\n{shown}")
            time.sleep(0.05)
        return self.screen()

    def close(self):
        try:
            os.kill(self.server_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


@pytest.fixture
def tmux(tmp_path):
    """Factory: tmux(command, cwd=None, env=None) runs command in a pane of a
    tmux server of its own; every server is ended after the test."""
    panes = []

    def start(command, cwd=None, env=None, width=100, height=40):
        pane = TmuxPane(command, tmp_path, cwd=cwd, width=width, height=height, env=env)
        panes.append(pane)
        return pane

    yield start
    for pane in panes:
        pane.close()


# A scripted server's login and first LIST, up to the accepted data connection.
SCRIPTED_LOGIN = login_and_list()


def trickling_download(name, first_block, drips, size=99999):
    """A scripted server that lists name (of size bytes) and, for its download,
    sends first_block, then 100 bytes every 0.2 s: a cancel or a hang-up after
    the first block comes while data still flows."""
    steps = SCRIPTED_LOGIN + [
        Send(b"150 Here comes the listing.\r\n"),
        SendData(f"-rw-r--r--   1 ftp  ftp  {size} Oct 02  1996 {name}\r\n".encode()),
        CloseData(), Send(b"226 Listing done.\r\n"),
        Expect("TYPE I"), Send(b"200 Binary it is.\r\n"),
        Expect("PASV"), Pasv(), Expect(f"RETR {name}"), Accept(),
        Send(b"150 Opening BINARY mode data connection.\r\n"),
        SendData(first_block),
    ]
    for _ in range(drips):
        steps += [Delay(0.2), SendData(b"x" * 100)]
    return steps + [CloseData(), Send(b"226 Transfer complete.\r\n")]
