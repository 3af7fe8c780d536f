"""A server that sends a reply and closes in the same instant, over real
sockets, in every state that waits for a reply: the greeting, USER, PASS, PWD,
TYPE, PASV, the 150 of LIST and of RETR, and a data connection whose last bytes
and close come together. The close is pending when the door handles the reply,
and the door answers the reply with its next command; it must see the close all
the same: "connection closed" (or, for the data connection, the transfer's end),
the node free, no partial file, no socket left.

Every case runs in text mode (the real door in the host, a telnet caller) and
in GUI mode (the engine driver, also with a host that dispatches messages inside
its commands). ReplyTimeout is an hour, so that a lost close
cannot end as a time-out instead; each test waits for its outcome only."""

import re

import pytest

from engine_driver import engine  # noqa: F401  (fixture)
from scripted_ftp import Accept, Close, CloseData, Expect, Pasv, ScriptedFtpServer, Send, SendData
from text_visit import text_door  # noqa: F401

NO_TIME_OUT = {"ReplyTimeout": "3600"}
CLOSED = "connection closed"
FILE = "last.bin"
CONTENT = bytes(range(256)) * 40
LISTING = f"-rw-r--r--   1 ftp  ftp  {len(CONTENT)} Oct 02  1996 {FILE}\r\n".encode()
LISTING_CAPTURE = re.compile(r"LIST\d*\.CMD")

# The conversation up to each state's reply, in order; a case plays the steps
# up to its own and then sends that reply and closes at once.
CONVERSATION = [
    ("greeting", [], Send(b"220 Scripted server ready.\r\n")),
    ("USER", [Expect("USER anonymous")], Send(b"331 Password please.\r\n")),
    ("PASS", [Expect("PASS", prefix=True)], Send(b"230 Logged in.\r\n")),
    ("PWD", [Expect("PWD")], Send(b'257 "/" is the current directory\r\n')),
    ("TYPE", [Expect("TYPE A N")], Send(b"200 Type set to A.\r\n")),
    ("PASV", [Expect("PASV")], Pasv()),
    ("150 of LIST", [Expect("LIST"), Accept()], Send(b"150 Here comes the listing.\r\n")),
    ("150 of RETR", [SendData(LISTING), CloseData(), Send(b"226 Listing done.\r\n"),
                     Expect("TYPE I"), Send(b"200 Binary it is.\r\n"), Expect("PASV"), Pasv(),
                     Expect(f"RETR {FILE}"), Accept()],
     Send(b"150 Opening BINARY mode data connection.\r\n")),
]
NAMES = [name for name, _, _ in CONVERSATION] + ["last data"]


def script(name):
    """The server's steps for a case, and whether the caller downloads FILE."""
    steps = []
    for state, before, reply in CONVERSATION:
        steps += before
        if state == name:
            return steps + [reply, Close()], state == "150 of RETR"
        steps.append(reply)
    # The last bytes of the file and the data connection's close together; the
    # transfer then ends as a complete one.
    return steps + [SendData(CONTENT), CloseData(), Send(b"226 Transfer complete.\r\n")], True


def kept_files(transfer):
    return {p.name: p.read_bytes() for p in transfer.iterdir()
            if p.is_file() and not LISTING_CAPTURE.fullmatch(p.name)}


def check_nothing_partial(kept, records):
    """No partial file and no record of one. After the 150 of RETR both
    connections close together: the data connection's close does not end the
    transfer without its 226, and the control's close then fails it."""
    assert kept == {} and records == [], (kept, records)


@pytest.mark.parametrize("dispatching", [False, True], ids=["host", "dispatching-host"])
@pytest.mark.parametrize("name", NAMES)
def test_close_with_the_reply_gui(engine, name, dispatching):  # noqa: F811
    # A dispatching host gives way inside its commands: the close's event then
    # comes while the reply's own is still being handled, and must wait for it.
    steps, download = script(name)
    server = ScriptedFtpServer(steps).start()
    actions = ["seam=dispatch-in-commands"] if dispatching else []
    actions += [f"connect={server.host}:{server.port}", "limit=60000"]
    if download:
        actions += ["wait=CS_LIST_DONE", f"get={FILE}"]
    actions += ["wait=CS_FAILED" if name != "last data" else "wait=CS_DOWNLOAD_DONE,CS_FAILED",
                "end=1"]
    try:
        run = engine.run(*actions, settings=NO_TIME_OUT)
        assert server.wait(15), "the door kept a connection to the server open"
    finally:
        server.stop()
    server.check()
    assert run.open_sockets() == [], run.output
    assert run.states()[-1] == "CS_IDLE", run.output  # the session ended, the slot free
    if dispatching:
        assert run.nested_dispatches() > 0, run.output
    if name == "last data":
        assert kept_files(engine.transfer) == {"last.bin": CONTENT}
        assert f"transferred: {FILE}" in run.log(), run.output
        assert len(engine.log_lines()) == 3
    else:
        assert CLOSED in run.status(), run.output
        assert not any("no answer" in line for line in run.status()), run.output
        lines = engine.log_lines()
        check_nothing_partial(kept_files(engine.transfer),
                              [lines[i:i + 3] for i in range(0, len(lines), 3)])



@pytest.mark.parametrize("name", NAMES)
def test_close_with_the_reply_text(text_door, name):  # noqa: F811
    steps, download = script(name)
    door = text_door(**NO_TIME_OUT)
    server = ScriptedFtpServer(steps).start()
    try:
        visit = door.visit()
        visit.connect(f"{server.host}:{server.port}")
        screen = visit.through_to_server_menu(FILE if download else None, timeout=60)
        assert server.wait(15), "the door kept a connection to the server open"
        visit.leave()
    finally:
        server.stop()
    server.check()
    door.host.wait_for_log("connection closed, node free")
    assert "no answer" not in screen
    if name == "last data":
        assert "\r\ndone\r\n" in screen, screen
        assert kept_files(door.transfer) == {"last.bin": CONTENT}
        assert len(door.download_records()) == 1
    else:
        assert f"{CLOSED}\r\n" in screen, screen
        check_nothing_partial(kept_files(door.transfer), door.download_records())


def test_a_dispatching_host_keeps_the_replies_in_order(engine):  # noqa: F811
    # A greeting of many lines takes several reads of the control connection;
    # each line shown is a host command that dispatches, and the next read's
    # event waits for the line before it: every line shows once, in order.
    lines = [f"220-Line {n:02} of the welcome text".encode() for n in range(40)]
    greeting = b"\r\n".join(lines) + b"\r\n220 Ready.\r\n"
    server = ScriptedFtpServer([Send(greeting), Close()]).start()
    try:
        run = engine.run("seam=dispatch-in-commands", f"connect={server.host}:{server.port}",
                         "limit=60000", "wait=CS_FAILED", "end=1", settings=NO_TIME_OUT)
        assert server.wait(15)
    finally:
        server.stop()
    assert run.nested_dispatches() > 0, run.output
    shown = [line for line in run.status() if line.startswith("220")]
    assert shown == [line.decode() for line in lines] + ["220 Ready."], run.output
    assert run.status()[-1] == CLOSED
    assert run.open_sockets() == []
