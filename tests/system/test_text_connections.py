"""Connections of a text visit through the real door: Back and a second server,
servers that cannot be reached, a caller who hangs up while a listing is on
its way, and a control connection lost while the browse menu waits."""

import re
import socket
import time

import pytest

from ftp_servers import ftp_tree, make_tree, served_folder, start_ftp_server  # noqa: F401
from host_harness import LOCALHOST
from scripted_ftp import Accept, CloseData, Expect, Pasv, ScriptedFtpServer, Send, SendData
from text_visit import (SCRIPTED_LOGIN as LOGIN, BANNER, CLEAR_SCREEN, HELP, PAUSE_GONE, PAUSE_PROMPT, PLEASE_WAIT,
                        SERVER_TIMEOUT, text_door)  # noqa: F401

DOOR_SESSIONS = 7


def test_back_and_a_second_server_in_one_visit(text_door, start_ftp_server, served_folder):
    first = start_ftp_server("vsftpd")
    # The second server serves a tree of its own, so its listing shows it is
    # the one the caller reached.
    second = start_ftp_server("pyftpdlib", root=make_tree(served_folder / "second", {
        "only-on-the-second.txt": "second\n"}))
    door = text_door()
    visit = door.visit()

    screen = visit.enter_server(f"127.0.0.1:{first.port}")
    assert "README.TXT" in screen.listing
    assert visit.change_dir("pub").directory == "/pub"
    visit.back_to_server_menu()

    screen = visit.enter_server(f"localhost:{second.port}")
    assert (screen.server, screen.directory) == ("localhost", "/")
    assert "only-on-the-second.txt" in screen.listing and "README.TXT" not in screen.listing
    visit.back_to_server_menu()
    visit.leave()
    texts = door.host.log_texts(node=1)
    assert [t for t in texts if t.startswith("connected to")] == [
        "connected to 127.0.0.1", "connected to localhost"]


def closed_port():
    """A port on 127.0.0.1 that nothing listens on."""
    with socket.socket() as probe:
        probe.bind((LOCALHOST, 0))
        return probe.getsockname()[1]


# (id, the server typed, the lines shown, the line in plain words that follows
# them with PlainErrors=1; {port} is the port typed).
UNREACHABLE = [
    ("refused", lambda: f"127.0.0.1:{closed_port()}",
     ["connecting", "Error CONNREFUSED occurred while connecting socket"],
     "Nothing is listening at 127.0.0.1 port {port}."),
    ("unknown-name", lambda: "no-such-host.invalid",
     ["looking up host name", "Error HOST_NOT_FOUND while resolving address"],
     "No host of that name was found."),
]


@pytest.mark.parametrize("plain", [False, True], ids=["described", "plain-errors"])
@pytest.mark.parametrize("name, server, lines, words", UNREACHABLE,
                         ids=[u[0] for u in UNREACHABLE])
def test_a_server_that_cannot_be_reached(text_door, start_ftp_server, door_build, name, server,
                                         lines, words, plain):
    door = text_door(**({"PlainErrors": "1"} if plain else {}))
    visit = door.visit()
    typed = server()
    visit.connect(typed)
    # The 16-bit door has no room for the plain words: the key changes nothing.
    port = typed.partition(":")[2]
    shown = lines[:]
    if plain and door_build.name == "win32":
        shown.append(words.format(port=port))
    # The connection's banner, the status line and the error, then a Pause.
    seen = visit.expect(PAUSE_PROMPT, timeout=SERVER_TIMEOUT)
    assert re.fullmatch(re.escape(CLEAR_SCREEN) + r"\x1b\[[0-9;]*m" + BANNER
                        + r"[^\r\n]*\r\n\r\n" + "".join(re.escape(line) + r"\r\n" for line in shown)
                        + PAUSE_PROMPT, seen), seen
    visit.caller.send(" ")
    visit.expect(CLEAR_SCREEN)
    visit.server_menu()
    texts = door.host.log_texts(node=1)
    assert lines[-1] in texts and words.format(port=port) not in texts  # shown, not logged
    if name == "refused":
        assert f"dialling 127.0.0.1 port {port}" in texts

    # The visit goes on: a real server is reached next.
    good = start_ftp_server("vsftpd")
    assert visit.enter_server(f"127.0.0.1:{good.port}").directory == "/"
    visit.back_to_server_menu()
    visit.leave()


LISTING_LINE = b"-rw-r--r--   1 ftp      ftp          1234 Oct 02  1996 file.txt\r\n"


def wait_for_command(server, command, timeout=SERVER_TIMEOUT):
    """Waits until the scripted server has read command from the door."""
    deadline = time.monotonic() + timeout
    while command not in server.commands:
        assert time.monotonic() < deadline, f"no {command} in {server.commands}"
        time.sleep(0.02)


def test_hanging_up_during_a_listing_frees_the_slot(text_door):
    # The listing never comes: after its 150 the server waits for QUIT.
    server = ScriptedFtpServer(LOGIN + [Send(b"150 Here it comes, slowly.\r\n"),
                                        Expect("QUIT", timeout=SERVER_TIMEOUT)]).start()
    try:
        door = text_door()
        leaving = door.visit("Leaving Caller")
        # With six more callers inside, the door's table is full.
        others = [door.visit(f"Caller {n}") for n in range(2, DOOR_SESSIONS + 1)]
        leaving.connect(f"127.0.0.1:{server.port}")
        leaving.pass_login()
        leaving.expect("Directory: /\r\n" + PLEASE_WAIT)
        wait_for_command(server, "LIST")
        leaving.hang_up()

        # The door sends QUIT, ends the visit and frees its slot.
        assert server.wait(SERVER_TIMEOUT)
        door.host.wait_for_log("* ZENKO - stop", node=1, timeout=SERVER_TIMEOUT)
        door.host.wait_for_log("connection closed, node free", node=1)
        assert server.commands[-2:] == ["LIST", "QUIT"]

        # The next caller gets the freed slot: the server menu, not the busy line.
        door.visit("Next Caller").leave()
        for caller in others:
            caller.leave()
    finally:
        server.stop()
    server.check()


# What the caller does at the browse menu after the server has gone, and what
# comes on the screen before the Pause that ends the visit to that server.
AFTER_THE_LOSS = [
    ("updir", ["U"], ""),
    ("changedir", ["C", ("Directory: ", "pub")], ""),
    ("empty-directory", ["C", ("Directory: ", "")], ""),
    ("show", ["S", ("Name: ", "file.txt")], ""),
    ("download", ["D", ("Name: ", "file.txt")], ""),
    ("help", ["H"], HELP + PAUSE_PROMPT),
]


@pytest.mark.parametrize("name, moves, before", AFTER_THE_LOSS, ids=[a[0] for a in AFTER_THE_LOSS])
def test_control_connection_lost_at_the_browse_menu(text_door, name, moves, before):
    server = ScriptedFtpServer(LOGIN + [Send(b"150 Listing.\r\n"), SendData(LISTING_LINE),
                                        CloseData(), Send(b"226 Done.\r\n")]).start()
    try:
        door = text_door()
        visit = door.visit()
        assert "file.txt" in visit.enter_server(f"127.0.0.1:{server.port}").listing
        server.stop()  # closes the control connection while the menu waits
        visit.expect_exactly("connection closed\r\n")

        for move in moves:
            if isinstance(move, str):
                visit.choose(move)
            else:
                visit.answer(*move)
        if before:
            visit.expect_exactly(before)
            visit.caller.send(" ")
            visit.expect_exactly(PAUSE_GONE)
        # The operation cannot start, and nothing waits for the server: at once
        # a Pause, then the banner and the server menu.
        visit.expect_exactly(PAUSE_PROMPT)
        visit.caller.send(" ")
        visit.expect_exactly(PAUSE_GONE + CLEAR_SCREEN)
        visit.server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()
    # Nothing was sent after the listing: the connection was gone.
    assert server.commands[-1] == "LIST"


def test_back_after_the_control_connection_is_lost(text_door):
    server = ScriptedFtpServer(LOGIN + [Send(b"150 Listing.\r\n"), SendData(LISTING_LINE),
                                        CloseData(), Send(b"226 Done.\r\n")]).start()
    try:
        door = text_door()
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        server.stop()
        visit.expect_exactly("connection closed\r\n")
        # Back needs no server: no QUIT to show, no Pause, the server menu.
        visit.choose("B")
        seen = visit.server_menu()
        assert PAUSE_PROMPT not in seen and "QUIT" not in seen
        visit.leave()
    finally:
        server.stop()
