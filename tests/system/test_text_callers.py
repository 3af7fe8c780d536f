"""Callers of the real door as they really behave: seven downloading at once
(and an eighth turned away), one who types ahead of the menus, and a server
whose login and directory messages are multi-line replies."""

from ftp_servers import (ftp_tree, ftp_tree_files, make_tree, served_folder,  # noqa: F401
                         start_ftp_server)
from make_sample import BINARY_PATH
from scripted_ftp import (Accept, CloseData, Delay, Expect, Pasv, Quiet, ScriptedFtpServer, Send,
                          SendData)
from text_visit import (BROWSE_MENU, BUSY, CLEAR_SCREEN, DONE, PAUSE_GONE, PAUSE_PROMPT,
                        SEND_OFFER,
                        TRANSFER_TIMEOUT, text_door)  # noqa: F401

DOOR_SESSIONS = 7


def test_seven_callers_download_at_once_and_an_eighth_is_turned_away(
        text_door, start_ftp_server, ftp_tree_files):
    server = start_ftp_server("vsftpd")
    door = text_door(args=["--nodes", "8"])
    visits = []
    for n in range(1, DOOR_SESSIONS + 1):
        visit = door.visit(f"Caller {n}")
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.change_dir("pub/software")
        visits.append(visit)

    # All seven start their downloads before any has ended.
    for visit in visits:
        visit.choose("D")
        visit.answer("Name: ", "demo-data.bin")
    local_names = []
    for visit in visits:
        line = visit.expect(" - <ctrl-c> = cancel\r\n")
        local_names.append(line.removeprefix("Local Name: ").split(" ")[0])
    assert not any(DONE in visit.caller.text() for visit in visits)

    eighth = door.host.call("Caller 8")
    turned_away = eighth.wait_closed(timeout=TRANSFER_TIMEOUT)
    assert BUSY + "\r\n" in turned_away and "ZENKO 1.5" not in turned_away

    for visit in visits:
        visit.expect(DONE, timeout=TRANSFER_TIMEOUT)
        visit.expect_exactly(SEND_OFFER)
        visit.caller.send("N")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)

    binary = ftp_tree_files[BINARY_PATH]
    assert len(set(local_names)) == DOOR_SESSIONS
    files = door.transfer_files()
    assert sorted(files) == sorted(local_names)
    assert all(data == binary for data in files.values())
    records = door.download_records()
    assert sorted(record[0].split()[0] for record in records) == sorted(local_names)
    assert sorted(record[2].strip() for record in records) == sorted(
        f"Caller {n}" for n in range(1, DOOR_SESSIONS + 1))

    for visit in visits:
        visit.back_to_server_menu()
        visit.leave()
    texts = door.host.log_texts()
    assert texts.count("transferred: demo-data.bin") == DOOR_SESSIONS
    assert BUSY in door.host.log_texts(node=8)


def test_a_caller_who_types_ahead_of_every_menu(text_door, start_ftp_server, ftp_tree_files):
    # vsftpd sends its 226 only after it has closed the data connection, so a
    # command typed ahead goes out before the 226 of the listing or download.
    server = start_ftp_server("vsftpd")
    door = text_door()
    visit = door.visit()
    visit.connect(f"127.0.0.1:{server.port}")
    # Everything up to the download is typed at once, before the Pause that
    # follows the login has even been shown.
    visit.caller.send(b" " + b"Cpub\r\0" + b"Csoftware\r\0" + b"U" + b"Csoftware\r\0"
                      + b"Ddemo-data.bin\r\0")
    visit.expect(PAUSE_PROMPT + PAUSE_GONE)
    for directory in ("/", "/pub", "/pub/software", "/pub", "/pub/software"):
        assert visit.directory_screen().directory == directory
    visit.expect("Local Name: demo-dat.bin")
    visit.expect(DONE, timeout=TRANSFER_TIMEOUT)
    visit.expect_exactly(SEND_OFFER)
    # The answer, and the next moves, typed at once again.
    visit.caller.send(b"N" + b"U" + b"Cdocs\r\0" + b"B")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    for directory in ("/pub", "/pub/docs"):
        assert visit.directory_screen().directory == directory
    visit.expect_exactly("B\r\nQUIT\r\n")
    visit.expect(CLEAR_SCREEN)
    visit.server_menu()
    visit.leave()

    # One Pause (after the login) and no error on the way.
    assert visit.caller.text().count(PAUSE_PROMPT) == 1
    assert "Error" not in visit.caller.text() and "connection closed" not in visit.caller.text()
    assert door.transfer_files() == {"demo-dat.bin": ftp_tree_files[BINARY_PATH]}


# A 226 that comes a while after the data connection's close; the server checks
# that the door sent nothing before it.
LATE = [Delay(0.5), Quiet()]


def listing(lines, late_226=False):
    """The steps of one listing: TYPE A N, PASV, LIST, the data and the 226,
    which follows the data's close at once unless it comes late."""
    steps = [Expect("TYPE A N"), Send(b"200 Type set to A.\r\n"), Expect("PASV"), Pasv(),
             Expect("LIST"), Accept(), Send(b"150 Here comes the listing.\r\n"),
             SendData(b"".join(line + b"\r\n" for line in lines)), CloseData()]
    return steps + (LATE if late_226 else []) + [Send(b"226 Listing done.\r\n")]


BIN_LINE = b"-rw-r--r--   1 ftp      ftp          5000 Oct 02  1996 f.bin"
PUB_LINE = b"drwxr-xr-x   2 ftp      ftp          4096 Oct 02  1996 pub"
LATE_226 = b"226 Transfer complete.\r\n"


def test_completion_replies_that_come_after_the_data_close(text_door):
    # Each 226 comes a while after its data connection has closed, as from a
    # server that sends it after closing the data connection, to a caller who
    # typed ahead: the next command waits for it, and the listings and the
    # download are complete.
    data = bytes(range(250)) * 20
    server = ScriptedFtpServer([
        Send(b"220 Ready.\r\n"), Expect("USER anonymous"), Send(b"230 Logged in.\r\n"),
        Expect("PWD"), Send(b'257 "/" is the current directory\r\n'),
        *listing([PUB_LINE], late_226=True),
        Expect("CWD pub"), Send(b"250 Directory changed.\r\n"),
        Expect("PWD"), Send(b'257 "/pub" is the current directory\r\n'),
        *listing([BIN_LINE], late_226=True),
        Expect("TYPE I"), Send(b"200 Binary.\r\n"),
        Expect("PASV"), Pasv(), Expect("RETR f.bin"), Accept(),
        Send(b"150 Opening BINARY mode data connection.\r\n"), SendData(data), CloseData(),
        *LATE, Send(LATE_226),
        Expect("CDUP"), Send(b"250 Up.\r\n"),
        Expect("PWD"), Send(b'257 "/" is the current directory\r\n'),
        *listing([PUB_LINE]),
        Expect("QUIT"), Send(b"221 Goodbye.\r\n"),
    ]).start()
    try:
        door = text_door()
        visit = door.visit()
        visit.connect(f"127.0.0.1:{server.port}")
        visit.caller.send(b" " + b"Cpub\r\0" + b"Df.bin\r\0")
        visit.expect(PAUSE_PROMPT + PAUSE_GONE)
        for directory in ("/", "/pub"):
            assert visit.directory_screen().directory == directory
        visit.expect(DONE)
        visit.expect_exactly(SEND_OFFER)
        visit.caller.send(b"N" + b"U" + b"B")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)
        assert visit.directory_screen().directory == "/"
        visit.expect_exactly("B\r\nQUIT\r\n")
        visit.server_menu()
        visit.leave()
        assert door.transfer_files() == {"f.bin": data}
        assert visit.caller.text().count(PAUSE_PROMPT) == 1
        assert server.wait()
    finally:
        server.stop()
    server.check()


WELCOME = "Welcome to the ZENKO test archive.\nAnonymous access only.\n"
FOLDER_MESSAGE = "This is pub.\nIt holds one file.\n"


def test_proftpd_login_and_directory_messages(text_door, start_ftp_server, served_folder):
    root = make_tree(served_folder / "root", {
        "welcome.txt": WELCOME, ".message": "The top folder.\n",
        "pub/.message": FOLDER_MESSAGE, "pub/in-pub.txt": "in pub\n"})
    server = start_ftp_server("proftpd", root=root, display_login="welcome.txt",
                              display_chdir=".message")
    door = text_door()
    visit = door.visit()
    visit.connect(f"127.0.0.1:{server.port}")
    login = visit.pass_login()
    # ProFTPD's continuation lines start with a space, not with the code.
    assert ("230-Welcome to the ZENKO test archive.\r\n Anonymous access only.\r\n230 "
            in login), login
    assert visit.directory_screen().directory == "/"

    pub = visit.change_dir("pub")
    assert pub.directory == "/pub" and "in-pub.txt" in pub.listing
    visit.choose("U")
    assert visit.directory_screen().directory == "/"
    assert visit.change_dir("/pub").directory == "/pub"
    visit.back_to_server_menu()
    visit.leave()
    # No failure on the way: the Pause after the login was the only one.
    assert visit.caller.text().count(PAUSE_PROMPT) == 1
