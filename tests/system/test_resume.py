"""Resume=1: a download that breaks keeps its part in the transfer folder with
a note of it, and the node's next download of the same file sends REST and
appends, ending byte-exact with the server's file; the part is never recorded
or offered. Each real server breaks the sample binary at several bytes, by a
lost connection (a proxy that cuts the data at that byte and then the control
connection), to a text caller and to a GUI caller. Without the key the break
keeps nothing and the next download starts from the first byte."""

import re
import time

import pytest

from breaking_proxy import BreakingProxy
from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import DOWNLOAD, PROGRESS, STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from make_sample import BINARY_PATH
from scripted_ftp import (Accept, CloseData, Expect, Pasv, ScriptedFtpServer, Send, SendData,
                          login_and_list)
from text_visit import (BROWSE_MENU, CANCEL_HINT, CTRL_C, DONE, SEND_OFFER, SERVER_TIMEOUT,
                        counter_draws, text_door, trickling_download)  # noqa: F401 (fixture)

SERVERS = ["vsftpd", "pyftpdlib", "proftpd", "pure-ftpd"]
BREAKS = [0, 1, 4095, 1048577]
REMOTE = "demo-data.bin"
LOCAL = "demo-dat.bin"
NOTE = "PART1.TXT"
# Both builds take it, and it keeps a 3 MiB download short.
SETTINGS = {"Resume": "1", "ReadBlock": "4096"}


def note_fields(data):
    return dict(line.split(": ", 1) for line in data.decode("latin-1").split("\r\n") if line)


def kept_files(door):
    """The transfer folder's files but the listing (which GUI mode leaves)."""
    return {name: data for name, data in door.transfer_files().items()
            if not name.startswith("LIST")}


def files_once(door, expected, timeout=SERVER_TIMEOUT):
    """The kept files once they are expected, or as they are at the timeout: in
    GUI mode the door may still rename the part and delete its note when the
    transfer box's end frame has come."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            files = kept_files(door)
        except FileNotFoundError:  # a file went between the listing and the read
            files = None
        if files == expected or time.monotonic() > deadline:
            return files if files is not None else kept_files(door)
        time.sleep(0.05)


def check_kept(files, cut, binary, port):
    """After the break: the part and its note, or nothing for a break at 0."""
    if cut == 0:
        assert files == {}
        return
    assert set(files) == {LOCAL, NOTE}
    assert files[LOCAL] == binary[:cut]
    note = note_fields(files[NOTE])
    assert note["Server"] == f"127.0.0.1:{port}" and note["Directory"] == "/pub/software"
    assert note["Remote name"] == REMOTE and note["Local name"] == LOCAL
    assert note["Bytes kept"] == str(cut)
    assert re.fullmatch(r"\d{4}-\d\d-\d\d", note["Date"])


def check_resumed(proxy, cut):
    rests = [c for c in proxy.commands if c.startswith("REST")]
    assert rests == ([f"REST {cut}"] if cut else []), proxy.commands
    assert proxy.commands.count(f"RETR {REMOTE}") == 2


def text_break(visit, port):
    visit.enter_server(f"127.0.0.1:{port}")
    visit.change_dir("pub/software")
    visit.choose("D")
    visit.answer("Name: ", REMOTE)
    visit.expect(f"Local Name: {LOCAL}{CANCEL_HINT}\r\n")
    said = visit.pause()
    assert "connection closed" in said and SEND_OFFER not in said
    visit.server_menu()


@pytest.mark.parametrize("cut", BREAKS)
@pytest.mark.parametrize("kind", SERVERS)
def test_text_download_resumes_after_a_break(text_door, start_ftp_server, ftp_tree_files,
                                             kind, cut):
    binary = ftp_tree_files[BINARY_PATH]
    server = start_ftp_server(kind)
    door = text_door(**SETTINGS)
    with BreakingProxy(server.port, cut) as proxy:
        visit = door.visit()
        text_break(visit, proxy.port)
        proxy.wait_broken()
        check_kept(kept_files(door), cut, binary, proxy.port)
        assert door.download_records() == []

        visit.enter_server(f"127.0.0.1:{proxy.port}")
        visit.change_dir("pub/software")
        local_name, counter = visit.download(REMOTE)
        assert local_name == LOCAL
        counts = counter_draws(counter)
        # The counter goes on from the part.
        assert counts[0] >= cut and counts[-1] == len(binary)
        visit.caller.send("n")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)
        check_resumed(proxy, cut)
        # The part became the download: one file, the note gone, one record.
        assert door.transfer_files() == {LOCAL: binary}
        assert len(door.download_records()) == 1
        visit.back_to_server_menu()
        visit.leave()


@pytest.mark.parametrize("cut", BREAKS)
@pytest.mark.parametrize("kind", SERVERS)
def test_gui_download_resumes_after_a_break(gui_door, start_ftp_server, ftp_tree_files,
                                            kind, cut):
    binary = ftp_tree_files[BINARY_PATH]
    server = start_ftp_server(kind)
    door = gui_door(**SETTINGS)
    with BreakingProxy(server.port, cut) as proxy:
        session = door.session()
        session.connect(f"127.0.0.1:{proxy.port}")
        session.change_dir("pub/software")
        assert session.start_download(REMOTE) == LOCAL
        session.terminal.expect_frame(PROGRESS, " ", timeout=SERVER_TIMEOUT)
        proxy.wait_broken()
        check_kept(kept_files(door), cut, binary, proxy.port)

        session.connect(f"127.0.0.1:{proxy.port}")
        session.change_dir("pub/software")
        mark = session.terminal.mark()
        session.terminal.send_frame(DOWNLOAD, REMOTE)
        # The transfer box opens at the part's length.
        session.terminal.expect_frame(PROGRESS, str(cut), timeout=SERVER_TIMEOUT)
        session.terminal.expect_frame(PROGRESS, " ", timeout=120)
        assert "Local Name: " + LOCAL in session.terminal.payloads(STATUS, since=mark)
        door.records_after_download()
        check_resumed(proxy, cut)
        assert files_once(door, {LOCAL: binary}) == {LOCAL: binary}
        session.close()


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
def test_without_resume_a_break_keeps_nothing(text_door, start_ftp_server, ftp_tree_files, kind):
    binary = ftp_tree_files[BINARY_PATH]
    server = start_ftp_server(kind)
    door = text_door(ReadBlock="4096")
    with BreakingProxy(server.port, 4095) as proxy:
        visit = door.visit()
        text_break(visit, proxy.port)
        proxy.wait_broken()
        assert door.transfer_files() == {}
        visit.enter_server(f"127.0.0.1:{proxy.port}")
        visit.change_dir("pub/software")
        local_name, counter = visit.download(REMOTE)
        assert local_name == LOCAL and counter_draws(counter)[-1] == len(binary)
        assert not [c for c in proxy.commands if c.startswith(("REST", "SIZE"))]
        visit.caller.send("n")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)
        assert door.transfer_files() == {LOCAL: binary}
        visit.back_to_server_menu()
        visit.leave()


# -- what no real server does on demand: the scripted server ---------------------

WHOLE = bytes(range(250)) * 4  # the remote file.bin, 1000 bytes
PART = 400


def write_note(folder, port, part, size=len(WHOLE), date=None, name="file.bin"):
    """A kept part of file.bin from the scripted server, and its note, as a
    break on node 1 leaves them."""
    (folder / name).write_bytes(part)
    date = date or time.strftime("%Y-%m-%d")
    (folder / NOTE).write_bytes(
        f"Server: 127.0.0.1:{port}\r\nDirectory: /\r\nRemote name: file.bin\r\n"
        f"Local name: {name}\r\nBytes kept: {len(part)}\r\nRemote size: {size}\r\n"
        f"Date: {date}\r\n".encode())


def resumed_download(size_reply, rest_steps, data):
    """Login and a listing of file.bin, then a download that goes from SIZE
    (answered size_reply) through rest_steps to a RETR answered with data."""
    return login_and_list() + [
        Send(b"150 Here comes the listing.\r\n"),
        SendData(b"-rw-r--r--   1 ftp  ftp  1000 Oct 02  1996 file.bin\r\n"),
        CloseData(), Send(b"226 Listing done.\r\n"),
        Expect("TYPE I"), Send(b"200 Binary it is.\r\n"),
        Expect("PASV"), Pasv(), Expect("SIZE file.bin"), Send(size_reply + b"\r\n"),
        *rest_steps,
        Expect("RETR file.bin"), Accept(), Send(b"150 Opening BINARY mode data connection.\r\n"),
        SendData(data), CloseData(), Send(b"226 Transfer complete.\r\n"),
    ]


def rest(reply):
    return [Expect(f"REST {PART}"), Send(reply + b"\r\n")]


FROM_START = "the server cannot resume: downloading from the start"
# (case, the SIZE reply, the REST steps, what the server sends, the line shown)
REST_CASES = [
    ("accepted", b"213 1000", rest(b"350 Restarting at 400. Send RETR."), WHOLE[PART:], None),
    ("size-refused", b"550 Could not get file size.", rest(b"350 Restart position accepted."),
     WHOLE[PART:], None),
    *[(f"refused-{code}", b"213 1000", rest(b"%d REST not understood." % code), WHOLE, FROM_START)
      for code in (500, 501, 502, 504)],
    ("other-offset", b"213 1000",
     rest(b"350 Restarting at 100.") + [Expect("REST 0"), Send(b"350 Restarting at 0.\r\n")],
     WHOLE, "the server restarts at 100: downloading from the start"),
    ("size-changed", b"213 1200", [], WHOLE + b"+" * 200,
     "the remote file has changed: downloading from the start"),
    ("bare-size-reply", b"213", [], WHOLE,
     "the remote file has changed: downloading from the start"),
]


@pytest.mark.parametrize("name,size_reply,rest_steps,data,told", REST_CASES,
                         ids=[case[0] for case in REST_CASES])
def test_what_the_server_says_to_a_resume(text_door, name, size_reply, rest_steps, data, told):
    door = text_door(Resume="1")
    server = ScriptedFtpServer(resumed_download(size_reply, rest_steps, data)).start()
    try:
        write_note(door.transfer, server.port, WHOLE[:PART])
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.choose("D")
        visit.answer("Name: ", "file.bin")
        line = visit.expect(CANCEL_HINT + "\r\n")
        assert line.endswith(f"Local Name: file.bin{CANCEL_HINT}\r\n"), line
        screen = visit.expect(DONE, timeout=SERVER_TIMEOUT)
        visit.expect_exactly(SEND_OFFER)
        if told:
            assert told in screen, screen
        visit.caller.send("n")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()
    expected = WHOLE + data[len(WHOLE):] if told else WHOLE
    assert door.transfer_files() == {"file.bin": expected}
    assert len(door.download_records()) == 1


def test_ctrl_c_keeps_the_part_unoffered(text_door):
    steps = trickling_download("slow.bin", b"a" * 1000, drips=100)
    at = steps.index(Expect("TYPE I")) + 2  # Progress=1 asks the size after its 200
    steps[at:at] = [Expect("SIZE slow.bin"), Send(b"213 99999\r\n")]
    server = ScriptedFtpServer(steps).start()
    try:
        door = text_door(Resume="1", Progress="1")
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.choose("D")
        visit.answer("Name: ", "slow.bin")
        visit.expect("1000", timeout=SERVER_TIMEOUT)
        visit.caller.send(CTRL_C)
        counter = visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)
        assert DONE not in counter and SEND_OFFER not in counter
        files = door.transfer_files()
        assert set(files) == {"slow.bin", NOTE}
        assert note_fields(files[NOTE])["Bytes kept"] == str(len(files["slow.bin"]))
        assert files["slow.bin"].startswith(b"a" * 1000)
        # The part kept is what the caller was last shown: no block is read
        # after the Ctrl-C.
        cancelled = re.findall(r"cancelled at (\d+) bytes", counter)
        assert [int(n) for n in cancelled] == [len(files["slow.bin"])], counter
        assert door.download_records() == []
        assert not any(text.startswith("transferred:") for text in door.host.log_texts())
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()


def days_ago(days):
    return time.strftime("%Y-%m-%d", time.localtime(time.time() - days * 86400))


# (case, settings, the note's date, what the visit's start leaves: all, the part
# alone (a note that cannot be read names no part for sure), or nothing)
KEPT_CASES = [
    ("fresh", {}, days_ago(0), "all"),
    ("seven-days-old", {}, days_ago(7), "all"),
    ("eight-days-old", {}, days_ago(8), "nothing"),
    ("two-days-old-kept-one-day", {"KeepPartialDays": "1"}, days_ago(2), "nothing"),
    ("unreadable-date", {}, "yesterday", "part"),
]


@pytest.mark.parametrize("name,settings,date,left", KEPT_CASES,
                         ids=[case[0] for case in KEPT_CASES])
def test_the_visit_removes_a_stale_part(text_door, name, settings, date, left):
    door = text_door(Resume="1", **settings)
    write_note(door.transfer, 2121, WHOLE[:PART], date=date)
    before = door.transfer_files()
    visit = door.visit()
    visit.leave()
    expected = {"all": before, "part": {"file.bin": WHOLE[:PART]}, "nothing": {}}[left]
    assert door.transfer_files() == expected
