"""What the caller is told when things go wrong, through the real host and door,
in text mode and in GUI mode (a 1200202 status line): every way to a failed
connection shows one line and logs it, a port that cannot exist is refused
before anything is dialled, and the reply that a LIST owes, coming late, ends
the listing: the next command waits for it, and a refusal is shown in place of
the listing. Scripted servers give the replies on demand."""

import pytest

from gui_terminal import LISTING, STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from scripted_ftp import (Accept, Close, CloseData, Delay, Expect, Pasv, Quiet, ScriptedFtpServer,
                          Send, SendData)
from text_visit import PAUSE_PROMPT, text_door  # noqa: F401 (fixture)

LOGIN = [Send(b"220 Ready.\r\n"), Expect("USER anonymous"), Send(b"230 Logged in.\r\n")]
LIST_LINES = b"-rw-r--r-- 1 ftp ftp 4 Dec 24 10:00 late.bin\r\n" * 2


def listing(after_data):
    """PWD to the end of LIST's data; after_data follows the data's close."""
    return [Expect("PWD"), Send(b'257 "/"\r\n'), Expect("TYPE A N"), Send(b"200 A.\r\n"),
            Expect("PASV"), Pasv(), Accept(), Expect("LIST"), Send(b"150 Here.\r\n"),
            SendData(LIST_LINES), CloseData(), *after_data]


# Each way into the failed state: (id, settings, script after the greeting's
# login or in its place, the line the caller is told).
FAILURES = [
    ("a refusal", {}, LOGIN + [Expect("PWD"), Send(b"421 Service closing.\r\n")],
     "421 Service closing."),
    ("a refused login", {}, [Send(b"220 Ready.\r\n"), Expect("USER anonymous"),
                             Send(b"530 No anonymous users.\r\n")],
     "530 No anonymous users."),
    ("a lost connection", {}, LOGIN + [Expect("PWD"), Close()], "connection closed"),
    ("a timeout", {"ReplyTimeout": "1"}, LOGIN + [Expect("PWD")],
     "no answer from the server in 1 seconds"),
]


def ids(cases):
    return [case[0] for case in cases]


@pytest.mark.parametrize("what, settings, script, told", FAILURES, ids=ids(FAILURES))
def test_a_failure_in_text_mode_is_told_and_logged(text_door, what, settings, script, told):
    server = ScriptedFtpServer(script).start()
    try:
        door = text_door(**settings)
        visit = door.visit()
        visit.connect(f"127.0.0.1:{server.port}")
        if script[:len(LOGIN)] == LOGIN:
            visit.pause()  # the login's own Pause
        seen = visit.expect(PAUSE_PROMPT)
        assert told + "\r\n" in seen, seen
        door.host.wait_for_log(told, node=1)
    finally:
        server.stop()


@pytest.mark.parametrize("what, settings, script, told", FAILURES, ids=ids(FAILURES))
def test_a_failure_in_gui_mode_is_a_status_line_and_logged(gui_door, what, settings, script,
                                                           told):
    server = ScriptedFtpServer(script).start()
    try:
        door = gui_door(**settings)
        session = door.session()
        session.terminal.send_frame(1200202, f"127.0.0.1:{server.port}")
        session.terminal.expect_frame(STATUS, told)
        door.host.wait_for_log(told, node=1)
    finally:
        server.stop()


# A port that cannot be dialled is refused before anything is: above 65535, or
# anything but digits after the colon (never dialled as port 0).
REFUSED_PORTS = [("127.0.0.1:99999", "Error: port 99999 is above 65535"),
                 ("127.0.0.1:abc", "Error: port abc is not a number"),
                 ("ftp://127.0.0.1:21x/pub", "Error: port 21x is not a number")]


@pytest.mark.parametrize("typed, told", REFUSED_PORTS, ids=[case[0] for case in REFUSED_PORTS])
def test_a_port_that_cannot_be_dialled_is_refused(text_door, gui_door, typed, told):
    door = text_door()
    visit = door.visit()
    visit.connect(typed)
    seen = visit.expect(PAUSE_PROMPT)
    assert told + "\r\n" in seen and "connecting" not in seen, seen
    door.host.wait_for_log(told, node=1)
    visit.caller.send(" ")
    visit.server_menu()
    assert not any(text.startswith("dialling") for text in door.host.log_texts())

    door = gui_door()
    session = door.session()
    session.terminal.send_frame(1200202, typed)
    session.terminal.expect_frame(STATUS, told)
    door.host.wait_for_log(told, node=1)
    assert "connecting" not in session.terminal.payloads(STATUS)


# The reply that ends a LIST, sent a while after its data connection closed; the
# server checks that the caller's next command (TYPE I of a download) waited for
# it. 226 or 250 completes the listing; a refusal fails it (its line shown, no
# listing), and the control connection stays for the download.
LATE_REPLIES = [b"226 Done.", b"250 Done.", b"425 No data connection.",
                b"426 Connection closed.", b"450 Not now.", b"451 Aborted.",
                b"550 Listing failed.", b"552 Exceeded."]
FILE = bytes(range(256))


def late_reply_script(late):
    return LOGIN + listing([Delay(0.5), Quiet(), Send(late + b"\r\n")]) + [
        Expect("TYPE I"), Send(b"200 Binary.\r\n"), Expect("PASV"),
        Pasv(), Accept(), Expect("RETR late.bin"), Send(b"150 Here.\r\n"), SendData(FILE),
        CloseData(), Send(b"226 Done.\r\n")]


@pytest.fixture(params=LATE_REPLIES, ids=[r[:3].decode() for r in LATE_REPLIES])
def late_server(request):
    """(the late reply, a scripted server that sends it); stopped after the test."""
    server = ScriptedFtpServer(late_reply_script(request.param)).start()
    try:
        yield request.param, server
    finally:
        server.stop()


def test_a_late_reply_of_list_in_text_mode(text_door, late_server):  # noqa: F811
    late, server = late_server
    refused = late[:1] in b"45"
    door = text_door()
    visit = door.visit()
    visit.connect(f"127.0.0.1:{server.port}")
    visit.pass_login()
    screen = visit.browse_menu()
    assert (late.decode() + "\r\n" in screen) == refused, screen
    assert ("late.bin" in screen) != refused, screen
    visit.choose("D")
    visit.answer("Name: ", "late.bin")
    visit.expect("\r\ndone\r\n")
    assert door.transfer_files() == {"late.bin": FILE}
    server.check()


def test_a_late_reply_of_list_in_gui_mode(gui_door, late_server):  # noqa: F811
    late, server = late_server
    refused = late[:1] in b"45"
    door = gui_door()
    session = door.session()
    if refused:
        session.terminal.send_frame(1200202, f"127.0.0.1:{server.port}")
        session.terminal.expect_frame(STATUS, late.decode())
    else:
        assert b"late.bin" in session.connect(f"127.0.0.1:{server.port}").data
    assert session.download("late.bin") == "late.bin"
    assert door.transfer_files()["late.bin"] == FILE
    assert ("LIST1.CMD" in door.transfer_files()) != refused
    if refused:  # no listing reached the terminal
        assert session.terminal.payloads(LISTING) == []
    server.check()


def test_a_silent_server_in_plain_words(text_door, gui_door, door_build):
    told = "no answer from the server in 1 seconds"
    words = "The server did not answer in 1 seconds."
    settings = {"ReplyTimeout": "1", "PlainErrors": "1"}
    plain = door_build.name == "win32"  # the 16-bit door has no room for the words
    server = ScriptedFtpServer(LOGIN + [Expect("PWD")]).start()
    try:
        door = text_door(**settings)
        visit = door.visit()
        visit.connect(f"127.0.0.1:{server.port}")
        visit.pause()
        seen = visit.expect(PAUSE_PROMPT)
        assert seen.endswith(told + "\r\n" + (words + "\r\n" if plain else "") + PAUSE_PROMPT), seen
    finally:
        server.stop()

    server = ScriptedFtpServer(LOGIN + [Expect("PWD")]).start()
    try:
        door = gui_door(**settings)
        session = door.session()
        session.terminal.send_frame(1200202, f"127.0.0.1:{server.port}")
        session.terminal.expect_frame(STATUS, told)
        if plain:
            session.terminal.expect_frame(STATUS, words)
        door.host.wait_for_log(told, node=1)
    finally:
        server.stop()
