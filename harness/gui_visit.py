"""A graphical terminal's session with the real door, zenko32.dll, through
zenko-host.exe: the frames and files a client library meets, and a fixture
that gives each test a transfer folder, a download log and a host of its own.

    door = gui_door()                          # ZENKO.INI written, host started
    session = door.session("Ada Lovelace")     # hello sent, door started
    session.ask_server_list()                  # ZENKO2.INI, then 1200208
    listing = session.connect(f"127.0.0.1:{server.port}")
    listing = session.change_dir("pub")
    local_name = session.download("README")    # "Local Name", "0" ... " "
    session.close()                            # 1200201, QUIT, 1200203, the end
"""

import sys
import time
from dataclasses import dataclass
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gui_terminal import (ASK_SERVER_LIST, CHANGE_DIRECTORY, CLOSE_BROWSER, CLOSED,  # noqa: E402
                          CONNECT, DIRECTORY, DOWNLOAD, LISTING, PROGRESS, SERVER_LIST,
                          STATUS, UP_DIRECTORY)
from host_harness import TEXT_FOLDER, windows_path  # noqa: E402
from text_visit import TextDoor  # noqa: E402

SERVER_TIMEOUT = 20.0
TRANSFER_TIMEOUT = 120.0
MASTER_SERVER_LIST = (TEXT_FOLDER / "ZENKO2.INI").read_bytes()


@dataclass
class Listing:
    directory: str
    path: str     # the listing file as the door named it, and as frame 1200205 gave it
    data: bytes   # the file as the terminal received it


class GuiSession:
    def __init__(self, terminal, door):
        self.terminal = terminal
        self.door = door

    def ask_server_list(self):
        self.terminal.send_frame(ASK_SERVER_LIST)
        name, data = self.terminal.expect_file()
        self.terminal.expect_frame(SERVER_LIST, " ")
        return name, data

    def listing(self, timeout=SERVER_TIMEOUT):
        """The next directory, its listing file and the frame that names it."""
        directory = self.terminal.expect_frame(DIRECTORY, timeout=timeout)
        name, data = self.terminal.expect_file(timeout=timeout)
        path = self.terminal.expect_frame(LISTING, timeout=timeout)
        assert path == name, f"the listing frame names {path!r}, the file was {name!r}"
        return Listing(directory, path, data)

    def connect(self, server):
        self.terminal.send_frame(CONNECT, server)
        return self.listing()

    def change_dir(self, directory):
        self.terminal.send_frame(CHANGE_DIRECTORY, directory)
        return self.listing()

    def up(self):
        self.terminal.send_frame(UP_DIRECTORY)
        return self.listing()

    def start_download(self, name):
        """Up to the transfer box's "0"; returns the local name."""
        self.terminal.send_frame(DOWNLOAD, name)
        line = self.terminal.expect(
            lambda m: m.kind == "F" and m.type == STATUS and m.payload.startswith("Local Name: "),
            "the local name", SERVER_TIMEOUT).payload
        self.terminal.expect_frame(PROGRESS, "0", timeout=SERVER_TIMEOUT)
        return line[len("Local Name: "):]

    def download(self, name, timeout=TRANSFER_TIMEOUT):
        local_name = self.start_download(name)
        self.terminal.expect_frame(PROGRESS, " ", timeout=timeout)
        return local_name

    def close(self, connected=True):
        """The caller closes the browser: the connection closes (QUIT and
        1200203 when there is one), the host ends the session and the link."""
        mark = self.terminal.mark()
        self.terminal.send_frame(CLOSE_BROWSER)
        if connected:
            self.terminal.expect_frame(CLOSED, " ")
            assert "QUIT\r\n" in self.terminal.payloads(STATUS, since=mark)
        reason = self.terminal.expect_end()
        self.terminal.wait_closed()
        if not connected:  # nothing to close: the session just ends
            assert self.terminal.frames(since=mark) == []
        return reason


class GuiDoor(TextDoor):
    def session(self, name="Ada Lovelace", receive_buffer=None):
        terminal = self.host.terminal(name, receive_buffer=receive_buffer)
        return GuiSession(terminal, self)

    def records_after_download(self, count=1):
        """The download log once it holds count records: the door ends the
        transfer for the client before it logs and records the download."""
        wait_until(lambda: len(self.download_records()) >= count, f"{count} download records")
        return self.download_records()

    def wait_for_node_free(self, node, count=1, timeout=SERVER_TIMEOUT):
        self.host.wait_for_log("link closed, node free", node=node, timeout=timeout, count=count)


@pytest.fixture
def gui_door(start_host, door_build, zenko_ini, tmp_path):
    """Factory: gui_door(args=(), **settings) writes ZENKO.INI (Folder and
    Listing in the test's folder, plus settings) and starts the host with the
    real door. A setting given as None is left out."""
    def start(args=(), **settings):
        transfer = tmp_path / "transfer"
        transfer.mkdir(exist_ok=True)
        download_log = tmp_path / "downloads.log"
        values = {"Folder": windows_path(transfer), "Listing": windows_path(download_log),
                  **settings}
        zenko_ini(values)
        host = start_host(door=door_build.real_door, args=args)
        return GuiDoor(host, transfer, download_log)
    return start


def wait_until(test, what, timeout=SERVER_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not test():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {timeout} s")
        time.sleep(0.05)
