"""The graphical terminal and the client library through the real host, the
real door and real FTP servers: the browser dialog driven through the
terminal's control channel as a caller drives it (null graphics driver: no
display needed), from the terminal's start to the browser's close."""

import os
import time
import shutil

import pytest

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_client import (CHANGE_BUTTON, CONNECT_BUTTON, DIRECTORY_BOX, FILE_LIST,  # noqa: F401
                        FOLDER_LIST, SERVER_BOX, STATUS_LIST, caller_prefixes,
                        caller_terminal)
from gui_visit import MASTER_SERVER_LIST, GuiDoor
from host_harness import wine_prefix
from make_sample import BINARY_PATH

CANCEL_BUTTON, COUNT_LABEL = 2, 0xFFFF


@pytest.fixture
def gui_door_on_c(start_host, door_build, zenko_ini, tmp_path):
    """Factory like gui_door, with the transfer folder on the BBS prefix's C:
    drive: the caller's prefix has a C: of its own, so the listing the terminal
    stores at the door's path is the client's copy, not the door's file."""
    folders = []

    def start(args=(), **settings):
        transfer = wine_prefix() / "drive_c" / f"zenko-transfer-{os.getpid()}-{tmp_path.name}"
        shutil.rmtree(transfer, ignore_errors=True)
        transfer.mkdir()
        folders.append(transfer)
        download_log = tmp_path / "downloads.log"
        values = {"Folder": f"C:\\{transfer.name}\\",
                  "Listing": "Z:" + str(download_log).replace("/", "\\"), **settings}
        zenko_ini(values)
        return GuiDoor(start_host(door=door_build.real_door, args=args), transfer, download_log)

    yield start
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


def expected_entries(listing):
    """The folder and file entry texts of a listing file, as the browser's
    lists must show them (sorted as Wine's sorted lists sort them is left to
    the list: compared as sets here)."""
    folders, files = {".."}, set()
    lines = listing.split(b"\r")
    for line in lines[:-1] if not listing.endswith(b"\r") else lines[:-2]:
        text = line.decode("latin-1").lstrip("\n") if line.startswith(b"\n") else line.decode("latin-1")
        fields = text.split()
        if not text or text[0] not in "d-":
            continue
        field = lambda n: fields[n - 1] if len(fields) >= n else ""  # noqa: E731
        name, size = field(9)[:29], field(5)[:11]
        date = f"{field(6)} {field(7)} {field(8)}"[:19]
        if text[0] == "d":
            if not name.startswith(".."):
                folders.add(f"{name:<12} {date}")
        else:
            files.add(f"{name} {' ' * max(0, 27 - len(size) - len(name))}{size} {date}")
    return folders, files


def listed(caller):
    return set(caller.items(FOLDER_LIST)), set(caller.items(FILE_LIST))


def browsing_enabled(caller):
    return all(caller.browser_control(i)["enabled"] for i in (CHANGE_BUTTON, FOLDER_LIST, FILE_LIST))


def wait_for_listing(caller, door, directory):
    """The browser shows the directory and the listing the door fetched for it
    (every directory used here holds something)."""
    def shown():
        if caller.browser_control(DIRECTORY_BOX)["text"] != directory or not browsing_enabled(caller):
            return None
        listing = (door.transfer / "LIST1.CMD").read_bytes()
        expected = expected_entries(listing)
        return listing if expected != ({".."}, set()) and listed(caller) == expected else None
    return caller.wait_until(shown, f"the listing of {directory}")


def start_sample_download(caller, browser, door, server):
    """Connects to server, types /pub/software and double-clicks the sample
    binary there, each step waited for in the browser."""
    caller.type(browser, SERVER_BOX, f"127.0.0.1:{server.port}")
    caller.press(browser, CONNECT_BUTTON)
    wait_for_listing(caller, door, "/")
    caller.type(browser, DIRECTORY_BOX, "/pub/software")
    caller.press(browser, CHANGE_BUTTON)
    wait_for_listing(caller, door, "/pub/software")
    caller.double_click_entry(FILE_LIST, "demo-data.bin")


def test_a_whole_visit_and_the_next(gui_door_on_c, caller_terminal, start_ftp_server,
                                    ftp_tree_files):
    # Slow enough that a download lives through polls every 5 seconds.
    server = start_ftp_server("vsftpd", extra=("anon_max_rate=250000",))
    door = gui_door_on_c()
    caller = caller_terminal(door.host)
    browser = caller.wait_for_browser()

    # No list of its own: the door's master list, read once and deleted.
    master = [line.split("=", 1)[1] for line in MASTER_SERVER_LIST.decode().split()
              if line.startswith("server")]
    assert caller.items(SERVER_BOX) == master
    assert caller.browser_control(SERVER_BOX)["text"] == master[0]
    assert "stored ..\\ZENKO2.INI" in caller.output()
    assert not (caller.home / "ZENKO2.INI").exists()
    assert not browsing_enabled(caller)

    address = f"LocalHost:{server.port}"
    caller.type(browser, SERVER_BOX, address)
    caller.press(browser, CONNECT_BUTTON)
    listing = wait_for_listing(caller, door, "/")
    assert b"pub" in listing
    assert caller.items(SERVER_BOX)[:len(master) + 1] == [address.lower(), *master]
    assert caller.browser_control(SERVER_BOX)["text"] == address.lower()
    status = caller.items(STATUS_LIST)
    assert status[:2] == ["looking up host name", "connecting"], status
    assert "USER anonymous" in status and "PASS *****" in status
    # The client deletes its copy of the listing; the door keeps its own.
    client_copy = caller.prefix / "drive_c" / door.transfer.name / "LIST1.CMD"
    caller.wait_until(lambda: not client_copy.exists(), "the client's copy deleted")
    assert (door.transfer / "LIST1.CMD").exists()

    # A double click on a folder, on "..", a typed directory and change.
    caller.double_click_entry(FOLDER_LIST, "pub")
    wait_for_listing(caller, door, "/pub")
    caller.double_click_entry(FOLDER_LIST, "..")
    wait_for_listing(caller, door, "/")
    caller.type(browser, DIRECTORY_BOX, "/pub/software")
    caller.press(browser, CHANGE_BUTTON)
    wait_for_listing(caller, door, "/pub/software")
    assert caller.items(DIRECTORY_BOX) == ["/pub/software", "/", "/pub"]

    # A download: the box opens at 0, polls bring the count, the end closes it.
    caller.double_click_entry(FILE_LIST, "demo-data.bin")
    box = caller.wait_until(caller.transfer_box, "the transfer box")
    assert box["owner"] == browser["handle"] and not browsing_enabled(caller)
    assert caller.control(box, COUNT_LABEL)["text"] == "0"
    counts = set()
    while (box := caller.transfer_box()) is not None:
        counts.add(int(caller.control(box, COUNT_LABEL)["text"]))
        time.sleep(0.2)
    assert any(0 < count < len(ftp_tree_files[BINARY_PATH]) for count in counts), counts
    caller.wait_until(lambda: browsing_enabled(caller), "browsing enabled after the download")
    assert (door.transfer / "demo-dat.bin").read_bytes() == ftp_tree_files[BINARY_PATH]
    assert len(door.records_after_download()) == 1
    # SendDownloads is off: the file stays on the BBS's side.
    assert not (caller.home / "downloads").exists()
    assert not any("SendFile" in text for text in door.host.log_texts(node=1))

    # A new connect during a download: the box goes, the new listing comes.
    caller.double_click_entry(FILE_LIST, "demo-data.bin")
    caller.wait_until(caller.transfer_box, "the transfer box")
    caller.press(browser, CONNECT_BUTTON)
    assert caller.transfer_box() is None
    # The old directories are gone; the new connection's first may be there
    # already.
    assert caller.browser_control(DIRECTORY_BOX)["items"] in ([], ["/"])
    wait_for_listing(caller, door, "/")
    caller.double_click_entry(FOLDER_LIST, "pub")
    wait_for_listing(caller, door, "/pub")
    caller.double_click_entry(FOLDER_LIST, "software")
    wait_for_listing(caller, door, "/pub/software")

    # Cancel: the box stays open until the door ends the transfer.
    caller.double_click_entry(FILE_LIST, "demo-data.bin")
    box = caller.wait_until(caller.transfer_box, "the transfer box")
    assert caller.press(box, CANCEL_BUTTON)["ok"]
    assert caller.transfer_box() is not None
    caller.wait_until(lambda: caller.transfer_box() is None, "the box closed by the door")
    assert browsing_enabled(caller)
    assert sorted(door.transfer_files()) == ["LIST1.CMD", "demo-dat.bin"]
    assert len(door.records_after_download()) == 1

    # Closing the browser writes the history and ends the session.
    caller.close(browser)
    caller.wait_until(lambda: not caller.client_running(), "the client ended")
    terminal_window = caller.find(lambda w: w["class"] == "ZenkoTerminal")
    assert terminal_window["controls"][0]["text"] == "Session over: The BBS has ended the session."
    assert caller.browser() is None
    own_list = (caller.client_folder / "ZENKO2.INI").read_text()
    assert f"server0={address.lower()}" in own_list
    assert all(f"server{n + 1}={server}" in own_list for n, server in enumerate(master))
    door.wait_for_node_free(1)
    caller.stop()

    # The next visit reads the caller's own list and asks the door for none.
    again = caller_terminal(door.host, home=caller.home)
    again.wait_for_browser()
    assert again.items(SERVER_BOX) == [address.lower(), *master]
    assert "ZENKO2.INI" not in again.output()


def test_with_send_downloads_the_file_reaches_the_callers_downloads(
        gui_door_on_c, caller_terminal, start_ftp_server, ftp_tree_files):
    server = start_ftp_server("pyftpdlib")
    door = gui_door_on_c(SendDownloads="1")
    caller = caller_terminal(door.host)
    browser = caller.wait_for_browser()
    start_sample_download(caller, browser, door, server)
    caller.wait_until(lambda: "Downloaded demo-dat.bin" in caller.output(), "the download stored",
                      timeout=120)
    payload = ftp_tree_files[BINARY_PATH]
    downloads = caller.home / "downloads"
    assert sorted(p.name for p in downloads.iterdir()) == ["demo-dat.bin"]
    assert (downloads / "demo-dat.bin").read_bytes() == payload
    # The caller is told where it went, in the terminal's window and on its console.
    windows = "C:\\" + str(downloads.relative_to(caller.prefix / "drive_c")).replace("/", "\\")
    told = f"Downloaded demo-dat.bin ({len(payload)} bytes) to {windows}\\demo-dat.bin"
    terminal_window = caller.find(lambda w: w["class"] == "ZenkoTerminal")
    assert terminal_window["controls"][0]["text"] == told
    assert told in caller.output()
    # The BBS keeps its copy and its record.
    assert (door.transfer / "demo-dat.bin").read_bytes() == payload
    assert len(door.records_after_download()) == 1
    line = door.host.wait_for_log("SendFile ", node=1)
    assert line.text.endswith(f"demo-dat.bin ({len(payload)} bytes)"), line.text
