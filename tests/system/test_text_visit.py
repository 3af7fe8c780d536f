"""A text caller's whole visit of the real door, through zenko-host.exe, with
real FTP servers: what the caller sees from the banner to the browse menu and
back out, the moves of the browse menu, and the answers at every prompt."""

import re

import pytest

from ftp_servers import ftp_tree, server_listing_bytes, start_ftp_server  # noqa: F401 (fixtures)
from host_harness import TEXT_FOLDER, dialer
from text_visit import (BANNER, CLEAR_SCREEN, GOODBYE, HELP, PAUSE_PROMPT, SEND_OFFER,
                        SERVER_LIST, SERVER_MENU, Visit, host_text, text_door)  # noqa: F401

DISPLAY_CODE_7 = "\x1b[0;37m"


def server_listing(server, directory="/"):
    """The listing the server gives for directory, as the door's text shows it."""
    return host_text(server_listing_bytes(server, directory))


def loosely(line):
    """A pattern for a server line whose numbers change between connections
    (Pure-FTPd's user count and clock)."""
    return re.sub(r"\\?\d+", r"\\d+", re.escape(line))


# (server, how the caller names it, the status lines before the greeting)
VISITS = [
    ("vsftpd", "127.0.0.1", ["connecting", "connected to 127.0.0.1"]),
    ("pyftpdlib", "localhost", ["looking up host name", "connecting", "connected to localhost"]),
    ("proftpd", "127.0.0.1", ["connecting", "connected to 127.0.0.1"]),
    ("pure-ftpd", "127.0.0.1", ["connecting", "connected to 127.0.0.1"]),
]


@pytest.mark.parametrize("kind, address, status", VISITS, ids=[v[0] for v in VISITS])
def test_the_whole_visit(text_door, start_ftp_server, kind, address, status):
    server = start_ftp_server(kind)
    door = text_door()
    caller = door.host.call("John Smith")
    # The banner after a cleared screen, then the server menu.
    caller.expect("John Smith\r\n")  # the name prompt's echo
    first = caller.expect(SERVER_MENU)
    # (The banner's empty line ends in a CR, which the host joins with the line
    # feed that begins the menu file into one line end.)
    assert first == (CLEAR_SCREEN + DISPLAY_CODE_7 + BANNER
                     + " - anonymous FTP for callers of the BBS\r\n" + SERVER_MENU)
    visit = Visit(caller, door)
    visit.connect(f"{address}:{server.port}")

    # The connection's own banner, the status lines, the greeting and the login.
    seen = visit.expect(PAUSE_PROMPT)
    login = re.fullmatch(
        re.escape(CLEAR_SCREEN + DISPLAY_CODE_7) + BANNER + r"[^\r\n]*\r\n\r\n"
        + "".join(re.escape(line) + r"\r\n" for line in status)
        + "".join(loosely(line) + r"\r\n" for line in server.greeting)
        + r"USER anonymous\r\n"
        + r"(?:331[ -][^\r\n]*\r\nPASS \*+\r\n)?"   # Pure-FTPd logs in at USER
        + r"(230-[^\r\n]*\r\n(?:[^\r\n]*\r\n)*)?230 [^\r\n]*\r\n"
        + re.escape(PAUSE_PROMPT), seen)
    assert login, f"{kind}: the login screen is not as expected: {seen!r}"
    caller.send(" ")

    screen = visit.directory_screen()
    assert (screen.server, screen.directory) == (address, "/")
    assert screen.listing == server_listing(server)
    assert "README.TXT" in screen.listing and " pub\r\n" in screen.listing
    # The door's listing file is gone once shown.
    assert door.transfer_files() == {}

    visit.back_to_server_menu()
    visit.leave()
    door.host.wait_for_log("connection closed, node free", node=1)
    texts = door.host.log_texts(node=1)
    start, stop = texts.index("* ZENKO - start"), texts.index("* ZENKO - stop")
    assert start < texts.index("activity: Internet: FTP") < texts.index(status[-1]) < stop


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
def test_browse_menu_moves_and_empty_answers(text_door, start_ftp_server, kind):
    server = start_ftp_server(kind)
    door = text_door()
    visit = door.visit()
    assert visit.enter_server(f"127.0.0.1:{server.port}").directory == "/"

    # ChangeDir into a folder, a path of two folders, and a full path.
    pub = visit.change_dir("pub")
    assert pub.directory == "/pub"
    assert pub.listing == server_listing(server, "/pub")
    assert visit.change_dir("docs").directory == "/pub/docs"
    assert visit.change_dir("/pub/software").directory == "/pub/software"

    # A folder that is not there: the server refuses, the directory stays.
    refused = visit.change_dir("no-such-folder")
    assert refused.directory == "/pub/software"
    assert refused.listing == server_listing(server, "/pub/software")

    # UpDir, twice, and at the top once more.
    for expected in ("/pub", "/", "/"):
        visit.choose("U")
        assert visit.directory_screen().directory == expected

    # Help: the help file, a Pause, and the listing again.
    visit.choose("H")
    assert visit.expect(PAUSE_PROMPT) == HELP + PAUSE_PROMPT
    visit.caller.send(" ")
    assert visit.directory_screen().directory == "/"

    # An empty answer at each prompt lists the current directory again.
    for key, prompt in (("S", "Name: "), ("D", "Name: "), ("C", "Directory: ")):
        visit.choose(key)
        visit.answer(prompt, "")
        assert visit.directory_screen().directory == "/"

    # A key that is in no menu is not taken: the next real key is what counts.
    visit.caller.send("X7?")
    visit.choose("C")
    visit.answer("Directory: ", "pub")
    assert visit.directory_screen().directory == "/pub"
    visit.back_to_server_menu()
    visit.leave()


def test_the_banner_menus_and_help_fit_79_columns(text_door):
    # A line of 80 wraps on an 80-column terminal, and pushes the rest of a
    # full page off the screen.
    door = text_door()
    visit = door.visit()
    for key in ("L", "H"):
        visit.choose(key)
        visit.expect(SEND_OFFER)
        visit.caller.send("n")
        visit.expect_exactly("No\r\n" + SERVER_MENU)
    shown = visit.caller.text(strip=True)
    assert BANNER in shown and HELP in shown and SERVER_LIST in shown
    assert [line for line in shown.split("\r\n") if len(line) > 79] == []


def test_server_menu_list_help_and_empty_answer(text_door, tmp_path):
    door = text_door()
    visit = door.visit(binary=True)
    received = tmp_path / "received"
    received.mkdir()

    # The server list and the send offer, declined.
    visit.choose("L")
    assert visit.expect(SEND_OFFER) == SERVER_LIST + SEND_OFFER
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + SERVER_MENU)

    # Both files of the server menu's send offer, accepted: each reaches the
    # caller by ZMODEM.
    for key, shown, name in (("L", SERVER_LIST, "ZENKOSVR.TXT"), ("H", HELP, "ZENKOHLP.TXT")):
        visit.choose(key)
        assert visit.expect(SEND_OFFER) == shown + SEND_OFFER
        visit.caller.send("y")
        status, said = visit.receive_by_zmodem(name, received)
        assert status == 0, said
        visit.expect_exactly(f"\r\nFile sent to you: {name}\r\n" + SERVER_MENU)
        assert (received / name).read_bytes() == (TEXT_FOLDER / name).read_bytes()
        door.host.wait_for_log(f"{name} by ZMODEM: sent", node=1)

    # An empty server name: the menu again, and no connection is tried.
    visit.choose("E")
    visit.answer("Server: ", "")
    visit.expect_exactly(SERVER_MENU)

    # Keys of no menu entry are not taken; the next listed key is.
    visit.caller.send("Zq1")
    visit.choose("L")
    visit.expect(SEND_OFFER)
    visit.caller.send("N")
    visit.expect_exactly("No\r\n" + SERVER_MENU)
    visit.leave()
    texts = door.host.log_texts(node=1)
    assert not any(text.startswith(("connecting", "connected to")) for text in texts)


def test_a_sysops_settings_dial_up_wait_text_and_keys(text_door, start_ftp_server):
    # Keys given in lower case or as several characters, a dial-up command and
    # a longer PleaseWait text, which the directory screen wipes by its length.
    server = start_ftp_server("vsftpd")
    door = text_door(DialUp=dialer(0, 0), PleaseWait="one moment, fetching the listing",
                     ServerName="n", ChangeDir="go", UpDir="p", Back="q")
    visit = door.visit()
    visit.choose("N")
    visit.answer("Server: ", f"127.0.0.1:{server.port}")
    status = visit.pass_login()
    assert "\r\n\r\none moment, fetching the listing\r\nconnecting\r\n" in status
    assert visit.directory_screen().directory == "/"
    assert any(text.startswith("DialUp ") and text.endswith("ended with exit status 0")
               for text in door.host.log_texts(node=1))

    visit.choose("G")
    visit.answer("Directory: ", "pub")
    assert visit.directory_screen().directory == "/pub"
    visit.caller.send("C")  # the default ChangeDir key is no key any more
    visit.choose("P")
    assert visit.directory_screen().directory == "/"
    visit.choose("Q")
    visit.expect_exactly("QUIT\r\n")
    visit.server_menu()
    visit.choose("Q")
    assert GOODBYE in visit.caller.wait_closed()


@pytest.mark.parametrize("how, told, logged", [
    ({"rz_args": ["-p"]}, "ZENKOHLP.TXT was not sent: your terminal refused it.",
     "by ZMODEM: refused by the caller"),
    ({"cancel_after": 0}, "ZENKOHLP.TXT was not sent: the transfer was cancelled.",
     "by ZMODEM: cancelled by the caller"),
], ids=["refused", "cancelled"])
def test_a_send_offer_refused_or_cancelled_goes_on_to_the_menu(text_door, tmp_path, how, told,
                                                              logged):
    door = text_door()
    visit = door.visit(binary=True)
    received = tmp_path / "received"
    received.mkdir()
    (received / "ZENKOHLP.TXT").write_bytes(b"the caller's own file\n")
    visit.choose("H")
    visit.expect(SEND_OFFER)
    visit.caller.send("y")
    visit.receive_by_zmodem("ZENKOHLP.TXT", received, **how)
    visit.expect(f"\r\n{told}\r\n" + SERVER_MENU)
    assert (received / "ZENKOHLP.TXT").read_bytes() == b"the caller's own file\n"
    door.host.wait_for_log(logged, node=1)
    # The door goes on: the server list is shown again.
    visit.choose("L")
    visit.expect(SERVER_LIST + SEND_OFFER)
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + SERVER_MENU)
    visit.leave()
