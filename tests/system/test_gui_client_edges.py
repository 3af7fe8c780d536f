"""Edge cases of the client library in the real terminal, through the real
host and door: templates by language, the server list files, the status list
and directory history limits, the listing reader's kinds, keys and frames that
must change nothing, the transfer box without a download, and Ctl3d present,
partly present and absent. Frames the door would send are handed to the client
through the control channel's "frame" request where no server sends them on
demand."""

import shutil

import pytest

from gui_client import (CHANGE_BUTTON, CONNECT_BUTTON, DIRECTORY_BOX, FILE_LIST,  # noqa: F401
                        FOLDER_LIST, SERVER_BOX, STATUS_LIST, VK_ESCAPE, VK_RETURN,
                        caller_prefixes, caller_terminal)
from host_harness import BIN
from test_gui_client import COUNT_LABEL, browsing_enabled, gui_door_on_c  # noqa: F401

OWN_LIST = "client/ZENKO2.INI"
DOOR_LIST = "ZENKO2.INI"


def server_list(*pairs):
    return ("[ZENKO]\r\n" + "".join(f"server{n}={s}\r\n" for n, s in pairs)).encode()


def labels(window):
    return [c["text"] for c in window["controls"] if c["class"] in ("Button", "Static")]


ENGLISH = (["Server:", "connect", "Directory:", "change"], "ZENKO 1.5 - Transfer", ["Cancel", "7"])
GERMAN = (["Server:", "verbinden", "Verzeichnis:", "wechseln"], "ZENKO 1.5 - Empfang",
          ["Abbrechen", "7"])


@pytest.mark.parametrize("preferences, expected", [
    (b"[Preferences]\r\nLanguage=3\r\n", GERMAN),
    (b"[Preferences]\r\nLanguage=2\r\n", ENGLISH),
    (b"[Preferences]\r\nColours=1\r\n", ENGLISH),
    (None, ENGLISH),
])
def test_the_language_chooses_the_templates(gui_door_on_c, caller_terminal, preferences, expected):
    door = gui_door_on_c()
    files = {"POWRACC.INI": preferences} if preferences else {}
    caller = caller_terminal(door.host, files=files)
    browser = caller.wait_for_browser()
    assert browser["text"] == "ZENKO 1.5"
    browser_labels, box_caption, box_labels = expected
    assert labels(browser) == browser_labels
    caller.door_frame(1200207, "7")
    box = caller.transfer_box()
    assert (box["text"], labels(box)) == (box_caption, box_labels)


@pytest.mark.parametrize("files, items, text, door_asked, door_copy_left", [
    # Only the client's own list: read at once, the door is not asked.
    ({OWN_LIST: server_list((0, "own.example"), (1, "two.example"))},
     ["own.example", "two.example"], "own.example", False, False),
    # Both: the door's copy wins and is deleted.
    ({OWN_LIST: server_list((0, "own.example")), DOOR_LIST: server_list((0, "door.example"))},
     ["door.example"], "door.example", False, False),
    # No server0: two entries, an empty box, connect stays disabled.
    ({OWN_LIST: server_list((1, "one.example"), (2, "two.example"))},
     ["one.example", "two.example"], "", False, False),
    # Neither: the door's master list.
    ({}, ["127.0.0.1:2121"], "127.0.0.1:2121", True, False),
])
def test_the_server_list_files(gui_door_on_c, caller_terminal, files, items, text, door_asked,
                               door_copy_left):
    door = gui_door_on_c()
    caller = caller_terminal(door.host, files=files)
    caller.wait_for_browser()
    assert caller.items(SERVER_BOX) == items
    assert caller.browser_control(SERVER_BOX)["text"] == text
    assert caller.browser_control(CONNECT_BUTTON)["enabled"] == (text != "")
    assert ("stored ..\\ZENKO2.INI" in caller.output()) == door_asked
    assert (caller.home / DOOR_LIST).exists() == door_copy_left


def test_four_servers_leave_the_other_keys(gui_door_on_c, caller_terminal):
    door = gui_door_on_c()
    own = server_list(*[(n, f"s{n}.example") for n in range(4)])
    stale = "".join(f"server{n}=stale{n}.example\r\n" for n in range(4, 10)).encode()
    caller = caller_terminal(door.host, files={OWN_LIST: own + stale,
                                               DOOR_LIST: server_list(*[(n, f"new{n}.example")
                                                                        for n in range(4)])})
    browser = caller.wait_for_browser()
    assert caller.items(SERVER_BOX) == [f"new{n}.example" for n in range(4)]
    caller.close(browser)
    caller.wait_until(lambda: not caller.client_running(), "the session ended")
    written = (caller.client_folder / "ZENKO2.INI").read_text()
    for n in range(4):
        assert f"server{n}=new{n}.example" in written
    for n in range(4, 10):
        assert f"server{n}=stale{n}.example" in written


@pytest.fixture
def browser_session(gui_door_on_c, caller_terminal):
    door = gui_door_on_c()
    caller = caller_terminal(door.host, files={OWN_LIST: server_list((0, "127.0.0.1:1"))})
    return caller, caller.wait_for_browser()


def test_the_status_list_keeps_500_lines(browser_session):
    caller, _ = browser_session
    caller.door_frame(1200202, "line 0\r\n")
    for n in range(1, 501):
        caller.door_frame(1200202, f"line {n}")
    status = caller.items(STATUS_LIST)
    assert len(status) == 500
    assert status[0] == "line 1" and status[-1] == "line 500"


def test_the_directory_history(browser_session):
    caller, _ = browser_session
    for n in range(11):
        caller.door_frame(1200204, f"/dir{n}")
    assert caller.items(DIRECTORY_BOX) == [f"/dir{n}" for n in range(10, 0, -1)]
    caller.door_frame(1200204, "/DIR5")
    history = caller.items(DIRECTORY_BOX)
    assert history[0] == "/DIR5" and "/dir5" not in history and len(history) == 10
    assert caller.browser_control(DIRECTORY_BOX)["text"] == "/DIR5"
    assert caller.items(FOLDER_LIST) == [".."] and caller.items(FILE_LIST) == []
    assert browsing_enabled(caller)


LISTING = (
    b"total 12\r\n"
    b"drwxr-xr-x   2 ftp  ftp   512 Jan 10 12:34 pub\r\n"
    b"drwxr-xr-x   2 ftp  ftp   512 Jan 10 12:34 .\r\n"
    b"drwxr-xr-x   2 ftp  ftp   512 Jan 10 12:34 ..\r\n"
    b"drwxr-xr-x   2 ftp  ftp   512 Jan 10 12:34 ..hidden\r\n"
    b"lrwxrwxrwx   1 ftp  ftp     7 Jan 10 12:34 link -> pub\r\n"
    b"-rw-r--r--   1 ftp  ftp  1234567 Mar  5  1999 abcdefgh\r\n"
    b"-rw-r--r--   1 ftp  ftp    20 Mar  5  1999 name with spaces.txt\r\n"
    b"-rw-r--r--   1 ftp  ftp    20 Mar  5  1999 unended"
)


def test_the_listing_reader(browser_session):
    caller, _ = browser_session
    listing = caller.prefix / "drive_c" / f"{caller.home.name}-listing" / "LIST1.CMD"
    listing.parent.mkdir()
    try:
        listing.write_bytes(LISTING)
        caller.door_frame(1200204, "/")
        caller.door_frame(1200205, f"C:\\{listing.parent.name}\\LIST1.CMD")
        # Sorted by the platform's list, ".." among the others.
        assert caller.items(FOLDER_LIST) == [".            Jan 10 12:34", "..",
                                             "pub          Jan 10 12:34"]
        assert caller.items(FILE_LIST) == ["abcdefgh             1234567 Mar 5 1999",
                                           "name" + " " * 22 + "20 Mar 5 1999"]
        assert not listing.exists()
        # A listing that is not there: said in the folder list.
        caller.door_frame(1200204, "/")
        caller.door_frame(1200205, f"C:\\{listing.parent.name}\\LIST1.CMD")
        assert caller.items(FOLDER_LIST) == ["..", "failed to retrieve directory listing"]
    finally:
        shutil.rmtree(listing.parent, ignore_errors=True)


def test_keys_and_door_frames_that_change_nothing(browser_session):
    caller, browser = browser_session

    def state():
        return [{k: v for k, v in c.items() if k != "handle"} for c in caller.browser()["controls"]]

    before = state()
    for key in (VK_RETURN, VK_ESCAPE):
        caller.key(browser, SERVER_BOX, key)
        caller.key(browser, CONNECT_BUTTON, key)
    for frame_type in (1200201, 1200206, 1200200, 1200209):
        caller.door_frame(frame_type, "pub")
    caller.windows()  # the keys posted above have been dispatched by now
    assert caller.browser()["visible"] and caller.client_running()
    assert state() == before


def test_the_transfer_box_follows_the_frames(browser_session):
    caller, browser = browser_session
    caller.door_frame(1200204, "/")
    caller.door_frame(1200207, "1234")  # no box yet: opened with that count
    box = caller.transfer_box()
    assert caller.control(box, COUNT_LABEL)["text"] == "1234" and not browsing_enabled(caller)
    caller.door_frame(1200207, " ")
    assert caller.transfer_box() is None and browsing_enabled(caller)
    caller.door_frame(1200207, " ")  # no box: only enables
    assert browsing_enabled(caller)
    caller.door_frame(1200207, "0")
    caller.door_frame(1200203)  # the connection is gone: box closed, browsing off
    assert caller.transfer_box() is None and not browsing_enabled(caller)


@pytest.mark.parametrize("variant, calls", [
    ("full", ["Ctl3dRegister zenko2.dll", "Ctl3dAutoSubclass zenko2.dll",
              "Ctl3dSubclassDlg ZENKOPA 0xFFFF", "Ctl3dColorChange -",
              "Ctl3dUnregister zenko2.dll"]),
    # Without Ctl3dRegister, Ctl3dAutoSubclass is not called either.
    ("no-register", ["Ctl3dSubclassDlg ZENKOPA 0xFFFF", "Ctl3dColorChange -",
                     "Ctl3dUnregister zenko2.dll"]),
    ("no-dialog-calls", ["Ctl3dRegister zenko2.dll", "Ctl3dAutoSubclass zenko2.dll",
                         "Ctl3dUnregister zenko2.dll"]),
    (None, []),
])
def test_ctl3d_present_partly_present_and_absent(gui_door_on_c, caller_terminal, door_build,
                                                 variant, calls):
    door = gui_door_on_c()
    files = {OWN_LIST: server_list((0, "127.0.0.1:1"))}
    if variant:
        # The stand-in of the client's build, beside which it is built.
        files["client/ctl3d.dll"] = (door_build.client.parent / f"ctl3d-{variant}.dll").read_bytes()
    caller = caller_terminal(door.host, files=files)
    browser = caller.wait_for_browser()
    caller.act(f"syscolor {browser['handle']}")
    caller.close(browser)
    caller.wait_until(lambda: not caller.client_running(), "the session ended")
    record = caller.client_folder / "ctl3d-calls.txt"
    assert (record.read_text().splitlines() if record.exists() else []) == calls
