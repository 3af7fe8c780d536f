"""Resume=1: a download that breaks keeps its part in the transfer folder with
a note of it, and the node's next download of the same file sends REST and
appends, ending byte-exact with the server's file; the part is never recorded
or offered. Each real server breaks the sample binary at several bytes, by a
lost connection (a proxy that cuts the data at that byte and then the control
connection), to a text caller and to a GUI caller. Without the key the break
keeps nothing and the next download starts from the first byte."""

import re

import pytest

from breaking_proxy import BreakingProxy
from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import DOWNLOAD, PROGRESS, STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from make_sample import BINARY_PATH
from text_visit import (BROWSE_MENU, CANCEL_HINT, SEND_OFFER, SERVER_TIMEOUT, counter_draws,
                        text_door)  # noqa: F401 (fixture)

SERVERS = ["vsftpd", "pyftpdlib", "proftpd", "pure-ftpd"]
BREAKS = [0, 1, 4095, 1048577]
REMOTE = "demo-data.bin"
LOCAL = "demo-dat.bin"
NOTE = "PART1.TXT"
# Both builds take it, and it keeps a 3 MiB download short.
SETTINGS = {"Resume": "1", "ReadBlock": "4096"}


def note_fields(data):
    return dict(line.split(": ", 1) for line in data.decode("latin-1").split("\r\n") if line)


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
        check_kept(door.transfer_files(), cut, binary, proxy.port)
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
        check_kept(door.transfer_files(), cut, binary, proxy.port)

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
        assert door.transfer_files() == {LOCAL: binary}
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
