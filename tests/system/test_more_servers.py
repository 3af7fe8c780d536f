"""The door's whole visit with five more real servers, each with its oddities:
Twisted (501 to TYPE A N, every RETR in TYPE A refused), aioftp (502 to TYPE A
N, a 227 of two lines), GridFTP (listings in CR CR LF, the real path as the
directory, refusals whose reason stands on their continuation lines), GNU
inetutils' and netkit's ftpd (LF turned into CR LF, a 230- welcome, netkit a
250- folder message). Text mode for all five, GUI mode for two. A server that
cannot start on this machine skips with the reason."""

import shutil

import pytest

from ftp_servers import (MORE_SERVER_KINDS, ServerStartError, make_tree, start_server,
                         walkable_folder)
from gui_client import (CHANGE_BUTTON, CONNECT_BUTTON, DIRECTORY_BOX, FILE_LIST,  # noqa: F401
                        FOLDER_LIST, SERVER_BOX, STATUS_LIST, caller_prefixes,
                        caller_terminal)
from gui_visit import GuiDoor
from host_harness import wine_prefix
from text_visit import BROWSE_MENU, CANCEL_HINT, host_text, text_door  # noqa: F401

ALL_BYTES = bytes(range(256)) * 4
FILES = {
    "crlf.txt": b"first line\r\nsecond line\r\n",
    "lf.txt": b"first line\nsecond line\n",
    "all-bytes.bin": ALL_BYTES,
    "empty.txt": b"",
    "pub/inside.txt": b"inside pub\r\n",
    "pub/.message": b"This is pub.\n",
    "etc/motd": b"Welcome to the archive.\n",
}
# The servers that send a text file in TYPE A with every LF made CR LF.
LF_TO_CRLF = {"gridftp", "inetutils-ftpd", "netkit-ftpd"}


@pytest.fixture(scope="module")
def more_tree():
    base = walkable_folder("zenko-more-servers-")
    root = make_tree(base / "root", FILES)
    yield root
    shutil.rmtree(base, ignore_errors=True)


@pytest.fixture
def more_server(more_tree, tmp_path):
    started = []

    def start(kind):
        try:
            server = start_server(kind, more_tree, workdir=tmp_path / f"server-{kind}")
        except ServerStartError as error:
            pytest.skip(f"{kind} cannot start here: {error}")
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()


def as_sent_in_type_a(kind, data):
    if kind in LF_TO_CRLF:
        return data.replace(b"\n", b"\r\n")
    return data


def listed_names(listing):
    """The names at the ends of the listing lines as the caller sees them."""
    return {line.split()[-1] for line in listing.split("\r\n") if line[:1] in ("d", "-")}


def show(visit, name):
    """Show key and a name; what came after the cancel hint, up to the menu."""
    visit.choose("S")
    visit.answer("Name: ", name)
    visit.expect_exactly(CANCEL_HINT + "\r\n")
    return visit.expect(BROWSE_MENU)[:-len(BROWSE_MENU)]


@pytest.mark.parametrize("kind", MORE_SERVER_KINDS)
def test_the_whole_visit_in_text_mode(text_door, more_server, kind):
    server = more_server(kind)
    door = text_door()
    # A window that the header, a refusal of several lines, the listing and the
    # menu fit: the first page leaves the header above it, and GridFTP's
    # five-line refusal brings a 24-row screen to its last row.
    visit = door.visit(window=(80, 40))
    visit.connect(f"127.0.0.1:{server.port}")
    login = visit.pass_login()
    if kind in ("inetutils-ftpd", "netkit-ftpd"):
        assert "230- Welcome to the archive.\r\n" in login, login
    top = visit.directory_screen()
    start = top.directory
    assert start == ("/" if kind != "gridftp" else str(server.root)), top
    assert {"pub", "crlf.txt", "lf.txt", "all-bytes.bin", "empty.txt"} <= listed_names(top.listing)

    # Into a folder and back.
    pub = visit.change_dir("pub")
    assert pub.directory == start.rstrip("/") + "/pub"
    assert "inside.txt" in listed_names(pub.listing)
    if kind == "netkit-ftpd":
        assert pub.said == ("250- This is pub.", "250 CWD command successful."), pub
    visit.choose("U")
    assert visit.directory_screen().directory == start

    # A refused change of folder says so, and the folder stays.
    refused = visit.change_dir("no-such-folder")
    assert refused.directory == start
    assert refused.said and refused.said[-1][:3] == "550", refused

    # Show of a CR LF file and of an LF file.
    for name in ("crlf.txt", "lf.txt"):
        shown = show(visit, name)
        if kind == "twisted":
            # Its own fault: every RETR in TYPE A is refused.
            assert "550 Requested action not taken: internal server error\r\n" in shown
        else:
            expected = host_text(as_sent_in_type_a(kind, FILES[name]))
            assert shown.endswith("\r\n\r\n" + expected), (name, shown)

    # A download of every byte value, an empty file, a missing file.
    local, _ = visit.download("all-bytes.bin")
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    local_empty, _ = visit.download("empty.txt")
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    files = door.transfer_files()
    assert files[local] == ALL_BYTES and files[local_empty] == b""
    visit.choose("D")
    visit.answer("Name: ", "no-such-file.bin")
    after = visit.expect(BROWSE_MENU)
    refusal = [line for line in after.split("\r\n") if line[:1] in ("4", "5")]
    assert refusal, after
    if kind == "gridftp":
        # The reason stands on the continuation lines.
        assert any(line.startswith("500-") and "No such file" in line for line in refusal), after
    assert sorted(door.transfer_files()) == sorted([local, local_empty])
    assert len(door.download_records()) == 2

    visit.back_to_server_menu()
    visit.leave()


@pytest.fixture
def gui_door_on_c(start_host, door_build, zenko_ini, tmp_path):
    transfer = wine_prefix() / "drive_c" / f"zenko-more-{tmp_path.name}"
    shutil.rmtree(transfer, ignore_errors=True)
    transfer.mkdir()
    download_log = tmp_path / "downloads.log"
    zenko_ini({"Folder": f"C:\\{transfer.name}\\",
               "Listing": "Z:" + str(download_log).replace("/", "\\")})
    yield GuiDoor(start_host(door=door_build.real_door), transfer, download_log)
    shutil.rmtree(transfer, ignore_errors=True)


def entry_names(caller, control):
    return {entry.split(" ")[0] for entry in caller.items(control)}


@pytest.mark.parametrize("kind", ["gridftp", "aioftp"])
def test_the_whole_visit_in_gui_mode(gui_door_on_c, caller_terminal, more_server, kind):
    server = more_server(kind)
    door = gui_door_on_c
    caller = caller_terminal(door.host)
    browser = caller.wait_for_browser()
    start = "/" if kind != "gridftp" else str(server.root)

    def listing_of(directory, folders, files):
        def shown():
            return (caller.browser_control(DIRECTORY_BOX)["text"] == directory
                    and folders <= entry_names(caller, FOLDER_LIST)
                    and files <= entry_names(caller, FILE_LIST))
        caller.wait_until(shown, f"the listing of {directory}")

    def status_line(test, what, since):
        """The first status line from index since on that passes test."""
        return caller.wait_until(
            lambda: next((line for line in caller.items(STATUS_LIST)[since:] if test(line)),
                         None), what)

    caller.type(browser, SERVER_BOX, f"127.0.0.1:{server.port}")
    caller.press(browser, CONNECT_BUTTON)
    # Every entry, though GridFTP ends each listing line with CR CR LF.
    listing_of(start, {"..", "pub", "etc"}, {"crlf.txt", "lf.txt", "all-bytes.bin", "empty.txt"})

    caller.double_click_entry(FOLDER_LIST, "pub")
    pub = start.rstrip("/") + "/pub"
    listing_of(pub, {".."}, {"inside.txt"})
    caller.double_click_entry(FOLDER_LIST, "..")
    listing_of(start, {"pub"}, {"crlf.txt"})

    # A refused change of folder: its line is a status line; the folder stays.
    mark = len(caller.items(STATUS_LIST))
    caller.type(browser, DIRECTORY_BOX, "no-such-folder")
    caller.press(browser, CHANGE_BUTTON)
    status_line(lambda line: line.startswith("550"), "the refusal of the change of folder", mark)
    listing_of(start, {"pub"}, {"crlf.txt"})

    # Downloads of every byte value and of an empty file.
    for count, (name, local, data) in enumerate((("all-bytes.bin", "all-byte.bin", ALL_BYTES),
                                                 ("empty.txt", "empty.txt", b"")), 1):
        caller.double_click_entry(FILE_LIST, name)
        door.records_after_download(count)
        caller.wait_until(lambda: caller.transfer_box() is None, f"{name} downloaded")
        assert (door.transfer / local).read_bytes() == data

    # A file that went after the listing: the refusal of RETR is shown.
    gone = server.root / "pub" / "gone.txt"
    gone.write_bytes(b"soon gone\n")
    caller.double_click_entry(FOLDER_LIST, "pub")
    listing_of(pub, {".."}, {"gone.txt"})
    gone.unlink()
    mark = len(caller.items(STATUS_LIST))
    caller.double_click_entry(FILE_LIST, "gone.txt")
    status_line(lambda line: line[:3] in ("500", "550"), "the refusal of RETR", mark)
    if kind == "gridftp":
        status_line(lambda line: line.startswith("500-") and "No such file" in line,
                    "the reason of the refusal", mark)
    caller.wait_until(lambda: caller.transfer_box() is None, "the transfer box closed")
    assert not (door.transfer / "gone.txt").exists()
    assert len(door.download_records()) == 2
    caller.close(browser)
    caller.wait_until(lambda: not caller.client_running(), "the client ended")
