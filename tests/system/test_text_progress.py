"""Progress=1 through the real door and host: the counter line of a download
shows the bytes of the size, the percent, the rate and the time left, redrawn
in place within 79 columns; the size comes from the 150 reply or from SIZE
before RETR; the end shows the total and the mean rate before "done", and a
Ctrl-C says where it cancelled; the same in both door builds. In GUI mode the
status line says "done" when a download ends."""

import re

import pytest

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from make_sample import BINARY_PATH
from scripted_ftp import Expect, ScriptedFtpServer, Send
from text_visit import (BROWSE_MENU, CANCEL_HINT, CTRL_C, DONE, SEND_OFFER, SERVER_TIMEOUT,
                        progress_draws, text_door, trickling_download)  # noqa: F401

RATE = r"\d+(\.\d)? (B|KiB|MiB|GiB)/s"


def running_line(size):
    return re.compile(rf"\d+ of {size} bytes \(\d+%\)( {RATE}(, \d+:\d\d left)?)?")


# vsftpd names the size in its 150; pyftpdlib does not, and answers SIZE.
@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
def test_the_progress_line_of_a_download(text_door, start_ftp_server, ftp_tree_files, kind):
    server = start_ftp_server(kind)
    door = text_door(Progress="1")
    visit = door.visit()
    visit.enter_server(f"127.0.0.1:{server.port}")
    visit.change_dir("pub/software")
    size = len(ftp_tree_files[BINARY_PATH])
    _, counter = visit.download("demo-data.bin")
    lines = progress_draws(counter)
    assert len(lines) >= 2, lines
    running = running_line(size)
    assert all(running.fullmatch(line) for line in lines[:-1]), lines
    counts = [int(line.split()[0]) for line in lines[:-1]]
    assert counts == sorted(counts) and counts[-1] <= size, counts
    # The percent is the count's share of the size, rounded down.
    percents = [int(re.search(r"\((\d+)%\)", line)[1]) for line in lines[:-1]]
    assert percents == [count * 100 // size for count in counts], lines
    assert re.fullmatch(rf"{size} bytes in \d+:\d\d(, {RATE})?", lines[-1]), lines
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    assert door.transfer_files() == {"demo-dat.bin": ftp_tree_files[BINARY_PATH]}
    visit.back_to_server_menu()
    visit.leave()


def test_a_refused_size_and_a_cancel(text_door):
    # No size in the 150 and SIZE refused: the line has no percent and no time
    # left; Ctrl-C leaves where it cancelled on the line.
    steps = trickling_download("slow.bin", b"a" * 1000, drips=100)
    at = steps.index(Expect("TYPE I")) + 2  # after its 200
    steps[at:at] = [Expect("SIZE slow.bin"), Send(b"550 Could not get file size.\r\n")]
    server = ScriptedFtpServer(steps).start()
    try:
        door = text_door(Progress="1")
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.choose("D")
        visit.answer("Name: ", "slow.bin")
        visit.expect_exactly("Local Name: slow.bin" + CANCEL_HINT + "\r\n")
        first = visit.expect(" bytes", timeout=SERVER_TIMEOUT)
        visit.caller.send(CTRL_C)
        counter = first + visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)[:-len(BROWSE_MENU)]
        assert DONE not in counter and SEND_OFFER not in counter
        lines = progress_draws(counter.split("\r\n")[0])
        assert all(re.fullmatch(rf"\d+ bytes( {RATE})?", line) for line in lines[:-1]), lines
        cancelled = re.fullmatch(r"cancelled at (\d+) bytes", lines[-1])
        assert cancelled and int(cancelled[1]) >= 1000, lines
        assert door.transfer_files() == {}
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()


def test_the_gui_status_line_says_done(gui_door, start_ftp_server, ftp_tree_files):
    server = start_ftp_server("pyftpdlib")
    door = gui_door(Progress="1")
    session = door.session()
    session.connect(f"127.0.0.1:{server.port}")
    session.change_dir("pub/software")
    mark = session.terminal.mark()
    assert session.download("demo-data.bin") == "demo-dat.bin"
    door.records_after_download()
    statuses = session.terminal.payloads(STATUS, since=mark)
    assert "done" in statuses, statuses
    assert door.transfer_files()["demo-dat.bin"] == ftp_tree_files[BINARY_PATH]
