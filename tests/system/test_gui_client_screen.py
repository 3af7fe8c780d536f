"""The graphical terminal drawn on a real X display (Xvfb), inside a Wine
desktop, through the real host, door and an FTP server: pictures of the
browser and the transfer box, read where the control channel says each window
lies, and a caller's real mouse clicks and keystrokes (xdotool)."""

import time

import pytest

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_client import (CALLER_PREFIX_X11, CANCEL_BUTTON, CONNECT_BUTTON, FILE_LIST,  # noqa: F401
                        FOLDER_LIST, SERVER_BOX, STATUS_LIST, caller_prefixes, caller_terminal)
from make_sample import BINARY_PATH
from test_gui_client import (COUNT_LABEL, browsing_enabled, gui_door_on_c,  # noqa: F401
                             start_sample_download, wait_for_listing)
from x_screen import DESKTOP, HEIGHT, WIDTH, dark, x_screen  # noqa: F401 (fixture)


def start_drawn_terminal(door, caller_terminal, screen, files=None):
    caller = caller_terminal(door.host, prefix=CALLER_PREFIX_X11, display=screen.display,
                             desktop=DESKTOP, files=files)
    return caller, caller.wait_for_browser()


def middle(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def inside(rect, border=3, scroll_bar=0):
    """A list's drawing area: within its border and left of its scroll bar."""
    left, top, right, bottom = rect
    return [left + border, top + border, right - border - scroll_bar, bottom - border]


def text_lines(picture, rect):
    """The rows of rect where text is drawn, as (top, bottom) runs of rows
    with dark pixels: one run per line of a list."""
    left, top, right, bottom = rect
    runs, start = [], None
    for y in range(top, bottom):
        drawn = any(dark(picture.pixel(x, y)) for x in range(left, right))
        if drawn and start is None:
            start = y
        elif not drawn and start is not None:
            runs.append((start, y))
            start = None
    if start is not None:
        runs.append((start, bottom))
    return runs


def desktop_colour(picture, windows):
    """The colour of the Wine desktop, at a spot no window covers."""
    def covered(x, y):
        return any(w["visible"] and w["rect"][0] <= x < w["rect"][2] and w["rect"][1] <= y < w["rect"][3]
                   for w in windows)
    spot = next((x, y) for y in range(5, HEIGHT, 20) for x in range(WIDTH - 5, 0, -20)
                if not covered(x, y))
    return picture.pixel(*spot)


def assert_drawn(picture, window, windows):
    """The window is on the screen where it says, drawn: not the desktop
    showing through, not one colour, with dark text in it."""
    left, top, right, bottom = window["rect"]
    assert 0 <= left and right <= WIDTH and 0 <= top and bottom <= HEIGHT, window["rect"]
    background = desktop_colour(picture, windows)
    assert picture.share(window["rect"], lambda rgb: rgb == background) < 0.02
    assert len(picture.colours(window["rect"])) >= 4
    assert picture.share(window["rect"], dark) > 0.001


def list_rect(window, control_id, scroll_bar=18):
    control = next(c for c in window["controls"] if c["id"] == control_id)
    return inside(control["rect"], scroll_bar=scroll_bar)


def click_line(screen, picture, window, control_id, line, double=False):
    """Clicks the middle of the line'th text line drawn in a list."""
    rect = list_rect(window, control_id)
    runs = text_lines(picture, rect)
    assert len(runs) > line, (control_id, runs)
    top, bottom = runs[line]
    screen.click(rect[0] + 20, (top + bottom) // 2, double=double)


def shot_of_listing(screen, caller, name):
    """The screen's picture once both lists show a line per entry: the
    listing has been drawn, not only filled in."""
    def drawn():
        picture = screen.shot(name)
        browser = caller.browser()
        return all(len(text_lines(picture, list_rect(browser, list_id))) == len(caller.items(list_id))
                   for list_id in (FOLDER_LIST, FILE_LIST)) and picture
    return caller.wait_until(drawn, f"the listing drawn ({name})")


def test_the_browser_drawn_and_used_with_mouse_and_keys(gui_door_on_c, caller_terminal,
                                                       start_ftp_server, ftp_tree_files,
                                                       x_screen):
    server = start_ftp_server("vsftpd", extra=("anon_max_rate=250000",))
    door = gui_door_on_c()
    screen = x_screen()
    caller, browser = start_drawn_terminal(door, caller_terminal, screen)

    # Before a connect: the dialog drawn at a dialog's size, its lists empty.
    picture = screen.shot("1-browser-at-start")
    windows = caller.windows()
    browser = caller.browser()
    assert_drawn(picture, browser, windows)
    left, top, right, bottom = browser["rect"]
    assert 300 <= right - left <= 700 and 200 <= bottom - top <= 500, browser["rect"]
    assert text_lines(picture, list_rect(browser, FOLDER_LIST)) == []
    assert text_lines(picture, list_rect(browser, FILE_LIST)) == []

    # The server typed into its box and connect clicked, as a person does.
    server_box = next(c for c in browser["controls"] if c["id"] == SERVER_BOX)
    screen.click(server_box["rect"][0] + 20, middle(server_box["rect"])[1])
    screen.key("End")
    for _ in caller.browser_control(SERVER_BOX)["text"]:
        screen.key("BackSpace")
    address = f"LocalHost:{server.port}"
    screen.type(address)
    caller.wait_until(lambda: caller.browser_control(SERVER_BOX)["text"] == address, "the typed server")
    connect = next(c for c in browser["controls"] if c["id"] == CONNECT_BUTTON)
    screen.click(*middle(connect["rect"]))
    wait_for_listing(caller, door, "/")
    assert caller.browser_control(SERVER_BOX)["text"] == address.lower()

    # The listing drawn: a line per entry in each list, in the lists' order.
    picture = shot_of_listing(screen, caller, "2-browser-with-listing")
    browser = caller.browser()
    assert_drawn(picture, browser, caller.windows())
    folders = caller.items(FOLDER_LIST)
    assert len(text_lines(picture, list_rect(browser, FOLDER_LIST))) == len(folders), folders
    assert len(text_lines(picture, list_rect(browser, FILE_LIST))) == len(caller.items(FILE_LIST))
    assert text_lines(picture, list_rect(browser, STATUS_LIST, scroll_bar=20))

    # A double click on "pub", then on "software", with the mouse.
    for directory, name in (("/pub", "pub"), ("/pub/software", "software")):
        folders = caller.items(FOLDER_LIST)
        line = next(i for i, item in enumerate(folders) if item.split(" ")[0] == name)
        click_line(screen, picture, browser, FOLDER_LIST, line, double=True)
        wait_for_listing(caller, door, directory)
        picture = shot_of_listing(screen, caller, f"3-browser-in-{name}")

    # A double click on the file: the transfer box opens and counts.
    files = caller.items(FILE_LIST)
    line = next(i for i, item in enumerate(files) if item.startswith("demo-data.bin"))
    click_line(screen, picture, browser, FILE_LIST, line, double=True)
    box = caller.wait_until(caller.transfer_box, "the transfer box")
    counts = []
    while (box := caller.transfer_box()) is not None:
        count = caller.control(box, COUNT_LABEL)["text"]
        if not counts or count != counts[-1]:
            counts.append(count)
            screen.shot(f"4-transfer-box-{len(counts)}")
        time.sleep(0.3)
    assert len(counts) >= 2, counts
    caller.wait_until(lambda: browsing_enabled(caller), "browsing enabled after the download")
    assert (door.transfer / "demo-dat.bin").read_bytes() == ftp_tree_files[BINARY_PATH]
    screen.shot("5-browser-after-download")
    caller.close(caller.browser())
    caller.wait_until(lambda: not caller.client_running(), "the client ended")



@pytest.mark.parametrize("language, caption, cancel", [
    ("2", "ZENKO 1.5 - Transfer", "Cancel"),
    ("3", "ZENKO 1.5 - Empfang", "Abbrechen"),
], ids=["english", "german"])
def test_the_transfer_box_is_drawn(gui_door_on_c, caller_terminal, start_ftp_server, x_screen,
                                   language, caption, cancel):
    server = start_ftp_server("vsftpd", extra=("anon_max_rate=250000",))
    door = gui_door_on_c()
    screen = x_screen()
    preferences = f"[Preferences]\r\nLanguage={language}\r\n".encode()
    caller, browser = start_drawn_terminal(door, caller_terminal, screen,
                                           files={"POWRACC.INI": preferences})
    start_sample_download(caller, browser, door, server)
    # The picture shows the download under way: the box counts bytes by then.
    box = caller.wait_until(
        lambda: (b := caller.transfer_box()) and caller.control(b, COUNT_LABEL)["text"] not in ("", "0")
        and b, "the transfer box counting")
    picture = screen.shot("transfer-box")
    try:
        assert (box["text"], caller.control(box, CANCEL_BUTTON)["text"]) == (caption, cancel)
        assert_drawn(picture, box, caller.windows())
        assert text_lines(picture, inside(caller.control(box, CANCEL_BUTTON)["rect"]))
    finally:
        caller.press(box, CANCEL_BUTTON)
