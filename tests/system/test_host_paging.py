"""ShowFile pages a long file by the caller's window: the caller's NAWS rows,
24 without, the last row for the prompt; Y (or Enter) goes on, N stops the
file, C shows the rest. Through the test door, whose F command shows a file,
and through the real door with a folder of 100 files on a real server."""

import socket

import pytest

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from host_harness import IAC, NAWS, SB, SE, windows_path
from text_visit import BROWSE_MENU, text_door  # noqa: F401 (fixture)

PROMPT = "testdoor> "
MORE = "More? (Y)es, (N)o, (C)ontinuous: "
ERASE = "\r\x1b[K"


def lines(first, last):
    return "".join(f"-rw-r--r--  1 ftp ftp  {i:5} Jan  1  2020 file{i:03}.txt\r\n"
                   for i in range(first, last + 1))


@pytest.fixture
def files(tmp_path):
    folder = tmp_path / "files"
    folder.mkdir()
    (folder / "LIST1.CMD").write_bytes(lines(1, 100).encode())
    (folder / "SHORT.TXT").write_bytes(lines(1, 20).encode())
    # As a server that turns LF into CR LF in ASCII mode delivers a CR LF file.
    (folder / "DOUBLED.TXT").write_bytes(lines(1, 100).replace("\r\n", "\r\r\n").encode())
    return folder


def show(caller, files, name):
    caller.send("F")
    caller.expect("file? ")
    caller.send_line(windows_path(files / name))


@pytest.mark.parametrize("window, page", [((80, 30), 29), (None, 23)],
                         ids=["naws-30-rows", "no-naws-24-rows"])
def test_a_long_listing_pages_by_the_callers_window(start_host, files, window, page):
    host = start_host()
    caller = host.call("John Smith", window=window)
    caller.expect(PROMPT)
    show(caller, files, "LIST1.CMD")
    # The prompt comes after a page of rows, and nothing more until the caller answers.
    first = caller.expect(MORE)
    assert first.endswith(lines(1, page) + MORE), first
    assert caller.read_for(0.5) == ""
    caller.send("y")
    second = caller.expect(MORE)
    assert second == ERASE + lines(page + 1, 2 * page) + MORE
    caller.send("\r")  # Enter goes on too
    caller.expect(ERASE + lines(2 * page + 1, 3 * page) + MORE)
    caller.send("c")  # non-stop: the rest at once, no more prompts
    rest = caller.expect("<<shown:")
    assert rest == ERASE + lines(3 * page + 1, 100) + "<<shown:"
    caller.expect(PROMPT)


def naws(body):
    return bytes([IAC, SB, 31]) + body.replace(b"\xff", b"\xff\xff") + bytes([IAC, SE])


@pytest.mark.parametrize("report, first_page", [
    (naws(b"\0\0\0\0"), lines(1, 23)),            # 0 x 0 says nothing: 24 rows
    (naws(b"\0\1\0\1"), "-"),                     # 1 x 1: a character a page
    (naws(b"\xff\xff\xff\xff"), None),            # 65535 x 65535: the whole file fits
    (naws(b"\0\x50\0\x0a\0"), lines(1, 29)),     # a body too long is malformed: 30 rows stay
    (naws(b"\0\x50\0\x28"), lines(1, 39)),        # 40 rows, sent one byte per segment
], ids=["0x0", "1x1", "65535x65535", "five-bytes", "split"])
def test_a_later_window_report_pages_as_it_says_or_not_at_all(start_host, files, report,
                                                             first_page):
    host = start_host()
    caller = host.call("John Smith", window=(80, 30))
    caller.expect(PROMPT)
    caller.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for byte in report:
        caller.sock.sendall(bytes([byte]))
    show(caller, files, "LIST1.CMD")
    if first_page is None:
        assert caller.expect("<<shown:").endswith("\r\n" + lines(1, 100) + "<<shown:")
    else:
        assert caller.expect(MORE).endswith("\r\n" + first_page + MORE)


def test_stop_ends_the_file_and_the_door_goes_on(start_host, files):
    host = start_host()
    caller = host.call("John Smith", window=(80, 30))
    caller.expect(PROMPT)
    show(caller, files, "LIST1.CMD")
    caller.expect(MORE)
    caller.send("n")
    seen = caller.expect(PROMPT)
    assert seen.startswith(ERASE + "<<shown:") and "file030" not in seen, seen
    host.wait_for_log("stopped by the caller", node=1)
    # The next file pages afresh.
    show(caller, files, "LIST1.CMD")
    assert caller.expect(MORE).endswith(lines(1, 29) + MORE)


def test_what_fits_a_screen_or_paging_off_shows_no_prompt(start_host, files):
    host = start_host()
    caller = host.call("John Smith")
    caller.expect(PROMPT)
    show(caller, files, "SHORT.TXT")
    assert MORE not in caller.expect(PROMPT)

    host = start_host(args=["--paging", "off"])
    caller = host.call("John Smith", window=(80, 30))
    caller.expect(PROMPT)
    show(caller, files, "LIST1.CMD")
    seen = caller.expect(PROMPT)
    assert MORE not in seen and lines(1, 100) in seen


def test_cr_cr_lf_is_one_line_end_and_pages_as_such(start_host, files):
    host = start_host()
    caller = host.call("John Smith", window=(80, 30))
    caller.expect(PROMPT)
    show(caller, files, "DOUBLED.TXT")
    first = caller.expect(MORE)
    assert first.endswith(lines(1, 29) + MORE), first
    caller.send("c")
    assert caller.expect("<<shown:") == ERASE + lines(30, 100) + "<<shown:"


def test_a_resized_window_pages_by_its_new_size_from_the_next_page(start_host, files):
    host = start_host()
    caller = host.call("John Smith", window=(80, 30))
    caller.expect(PROMPT)
    show(caller, files, "LIST1.CMD")
    assert caller.expect(MORE).endswith(lines(1, 29) + MORE)
    # The new size comes before the answer, as a telnet sends it when its
    # window changes.
    caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, 10, IAC, SE]) + b"y")
    assert caller.expect(MORE) == ERASE + lines(30, 38) + MORE
    caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, 40, IAC, SE]) + b"y")
    assert caller.expect(MORE) == ERASE + lines(39, 77) + MORE


def test_the_real_doors_long_listing_stops_and_the_door_goes_on(text_door, start_ftp_server,
                                                               tmp_path):
    root = tmp_path / "ftp"
    (root / "many").mkdir(parents=True)
    for i in range(100):
        (root / "many" / f"file{i:03}.txt").write_bytes(b"x")
    server = start_ftp_server("pyftpdlib", root=root)
    door = text_door()
    visit = door.visit()  # no NAWS: 24 rows
    visit.connect(f"127.0.0.1:{server.port}")
    visit.pause()
    visit.browse_menu()
    visit.choose("C")
    visit.answer("Directory: ", "many")
    page = visit.expect(MORE)
    # The first page leaves the header above it: the banner, its empty line,
    # "Server:" and "Directory:" take four of the 23 rows.
    header = "\r\nServer:    127.0.0.1\r\nDirectory: /many\r\n"
    assert header in page and "file018.txt" in page and "file019.txt" not in page, page
    visit.caller.send("n")
    # The rest of the listing is not shown; the door goes on to its menu.
    rest = visit.expect(BROWSE_MENU)
    assert "file099.txt" not in rest and rest.startswith(ERASE), rest
    visit.choose("C")
    visit.answer("Directory: ", "/")
    assert MORE not in visit.expect(BROWSE_MENU)


def test_three_hundred_hang_ups_at_the_prompt_free_every_node_each_time(start_host, files):
    host = start_host(args=["--nodes", "4"])
    for turn in range(1, 76):  # four callers at once, 300 in all
        callers = [host.call(f"Caller {turn}-{n}", window=(80, 30)) for n in range(4)]
        for caller in callers:
            caller.expect(PROMPT)
            show(caller, files, "LIST1.CMD")
        for caller in callers:
            caller.expect(MORE)
            caller.hang_up()
        host.wait_for_log("connection closed, node free", count=4 * turn)
    last = host.call("Last Caller", window=(80, 30))
    last.expect(PROMPT)
    show(last, files, "LIST1.CMD")
    last.expect(MORE)
    last.send("c")
    last.expect(PROMPT)
