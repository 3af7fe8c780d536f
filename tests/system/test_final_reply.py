"""A download is complete only when the server says so: it ends when both its
data connection's close and its final reply are in, in either order. 226 or
250 completes it; a refusal (426, 450, 451, 550), a size that differs from the
one the 150 named, or no final reply at all fails it as a cancelled one: no
file kept, nothing recorded, the line shown (GUI: a status line and the end of
the transfer box, 1200207 " "). A listing and a Show follow the same rule.

Each case is played by the scripted server, which sends part of a file (400
bytes of the 1000 listed), closes the data connection and answers after a
pause; to a GUI caller (the engine driver, and for a few cases the real host
with a scripted graphical terminal) and to a text caller (the real door in the
host, over telnet)."""

import pytest

from engine_driver import DOWNLOADED, LISTED, SHOWN, engine  # noqa: F401 (fixture)
from engine_driver import run_scripted
from gui_terminal import STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from scripted_ftp import (Accept, CloseData, Delay, Expect, ScriptedFtpServer, Send, SendData,
                          load_scenario)
from text_visit import BROWSE_MENU, CANCEL_HINT, SEND_OFFER, counter_draws, text_door  # noqa: F401

PART = bytes(range(200)) * 2
OPENING = "150 Opening BINARY mode data connection for file.bin"
REFUSALS = {426: "426 Failure writing network stream.", 450: "450 File unavailable.",
            451: "451 Local error in processing.", 550: "550 Failed to open file."}
# Text mode waits this long for the door, for a server that pauses 2 s.
TEXT_TIMEOUT = 30

# (case, the 150's text, the final reply, when it comes: seconds after the
# data connection's close, or "before" it; what the caller is told when the
# download fails, None when it completes)
CASES = [(f"{code}-after-{delay}s", OPENING + ".", text, delay, text)
         for code, text in REFUSALS.items() for delay in (0.1, 0.8, 2)]
CASES += [
    ("451-before-close", OPENING + ".", REFUSALS[451], "before", REFUSALS[451]),
    ("226-after-0.1s", OPENING + ".", "226 Transfer complete.", 0.1, None),
    ("226-after-2s", OPENING + ".", "226 Transfer complete.", 2, None),
    ("250-after-0.8s", OPENING + ".", "250 Transfer complete.", 0.8, None),
    ("226-before-close", OPENING + ".", "226 Transfer complete.", "before", None),
    ("size-as-sent", f"{OPENING} (400 bytes).", "226 Transfer complete.", 0.1, None),
    ("size-above-sent", f"{OPENING} (1000 bytes).", "226 Transfer complete.", 0.1,
     "Error: the server announced 1000 bytes and sent 400"),
    ("size-below-sent", f"{OPENING} (399 bytes).", "226 Transfer complete.", "before",
     "Error: the server announced 399 bytes and sent 400"),
]
IDS = [case[0] for case in CASES]


def download_script(opening, final, when):
    """The server's steps: login, listing, and the download's end of this case."""
    steps = list(load_scenario("download-until-accept").scripts[0])
    steps += [Send(opening.encode() + b"\r\n"), SendData(PART)]
    if when == "before":
        return steps + [Send(final.encode() + b"\r\n"), CloseData()]
    return steps + [CloseData(), Delay(when), Send(final.encode() + b"\r\n")]


def play(engine, script, steps):  # noqa: F811
    """The engine's run of steps against a scripted server that plays script,
    once the server has played it all."""
    server = ScriptedFtpServer(script).start()
    try:
        run = run_scripted(engine, server, ["connect", *steps, "wait-server"])
    finally:
        server.stop()
    server.check()
    return run


@pytest.mark.parametrize("name,opening,final,when,told", CASES, ids=IDS)
def test_final_reply_gui(engine, name, opening, final, when, told):  # noqa: F811
    run = play(engine, download_script(opening, final, when), [LISTED, "get=file.bin", DOWNLOADED])
    transfer = run.after("get=file.bin")
    assert transfer.states()[-1] == "CS_DOWNLOAD_DONE", run.output
    # The transfer box opens at "0" and closes once, after the line.
    assert transfer.payloads("1200207") == ["0", " "]
    transferred = [line for line in run.log() if line.startswith("transferred")]
    if told is None:
        assert engine.files()["file.bin"] == PART
        assert transferred == ["transferred: file.bin"]
        assert len(engine.log_lines()) == 3
        assert not [s for s in transfer.status() if s.startswith(("4", "5", "Error"))]
    else:
        assert transfer.frames()[-2:] == [("1200202", told), ("1200207", " ")]
        assert "file.bin" not in engine.files()
        assert transferred == [] and engine.log_lines() == []
        assert run.session()["aborted"] == 1
    # The control connection stays for the caller's next step.
    assert run.session()["controlSocket"] != -1
    assert run.lost_sockets() == []


@pytest.mark.parametrize("name,opening,final,when,told", CASES, ids=IDS)
def test_final_reply_text(text_door, name, opening, final, when, told):  # noqa: F811
    door = text_door()
    server = ScriptedFtpServer(download_script(opening, final, when)).start()
    try:
        visit = door.visit()
        visit.enter_server(f"{server.host}:{server.port}")
        if told is None:
            local_name, counter = visit.download("file.bin", timeout=TEXT_TIMEOUT)
            # The counter stands at the whole size before "done".
            assert local_name == "file.bin" and counter_draws(counter)[-1] == len(PART)
            visit.caller.send("n")
            visit.expect_exactly("No\r\n" + BROWSE_MENU)
        else:
            visit.choose("D")
            visit.answer("Name: ", "file.bin")
            visit.expect(CANCEL_HINT + "\r\n")
            screen = visit.browse_menu(timeout=TEXT_TIMEOUT)
            # The line stands on a line of its own, below the counter when
            # one was drawn (a quick end can come before the first draw).
            counter, found, _ = screen.partition(f"{told}\r\n")
            assert found and (counter == "" or counter.endswith("\r\n")), screen
            counter_draws(counter[:-2])
            assert "done" not in screen and SEND_OFFER not in screen, screen
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()
    server.check()
    transferred = [t for t in door.host.log_texts() if t.startswith("transferred")]
    if told is None:
        assert door.transfer_files() == {"file.bin": PART}
        assert len(door.download_records()) == 1 and transferred == ["transferred: file.bin"]
    else:
        assert door.transfer_files() == {}
        assert door.download_records() == [] and transferred == []


# A few of the cases once more through the real host and its link to a GUI
# caller: the line reaches the terminal before its transfer box closes.
HOST_GUI_CASES = [case for case in CASES
                  if case[0] in ("426-after-0.8s", "size-above-sent", "226-after-2s")]


@pytest.mark.parametrize("name,opening,final,when,told", HOST_GUI_CASES,
                         ids=[case[0] for case in HOST_GUI_CASES])
def test_final_reply_gui_through_the_host(gui_door, name, opening, final, when, told):  # noqa: F811
    door = gui_door()
    server = ScriptedFtpServer(download_script(opening, final, when)).start()
    try:
        session = door.session()
        session.connect(f"{server.host}:{server.port}")
        mark = session.terminal.mark()
        assert session.download("file.bin", timeout=TEXT_TIMEOUT) == "file.bin"
        shown = session.terminal.payloads(STATUS, since=mark)
        if told is None:
            assert len(door.records_after_download()) == 1
            assert door.transfer_files()["file.bin"] == PART
        else:
            assert shown[-1] == told, shown
            assert "file.bin" not in door.transfer_files() and door.download_records() == []
        session.close()
    finally:
        server.stop()
    server.check()


def test_final_reply_that_never_comes_text(text_door):
    # All the data and its close, and then nothing: ReplyTimeout fails the
    # download with its message, and the connection with it.
    door = text_door(ReplyTimeout="2")
    steps = list(load_scenario("retr-never-answered").scripts[0])
    server = ScriptedFtpServer(steps).start()
    try:
        visit = door.visit()
        visit.enter_server(f"{server.host}:{server.port}")
        visit.choose("D")
        visit.answer("Name: ", "file.bin")
        visit.expect(CANCEL_HINT + "\r\n")
        seen = visit.pause(timeout=TEXT_TIMEOUT)
        assert "no answer from the server in 2 seconds\r\n" in seen, seen
        assert "done" not in seen
        visit.server_menu()
        visit.leave()
    finally:
        server.stop()
    assert door.transfer_files() == {} and door.download_records() == []


# -- a listing and a Show --------------------------------------------------------

def listing_script(final, when):
    """A listing whose data connection closes before its final reply."""
    steps = list(load_scenario("download-until-accept").scripts[0])
    first_accept = next(n for n, step in enumerate(steps) if isinstance(step, Accept))
    steps = steps[:first_accept + 1]
    steps += [Send(b"150 Here comes the directory listing.\r\n"),
              SendData(b"-rw-r--r--    1 ftp      ftp          1000 Oct 02  1996 file.bin\r\n"),
              CloseData(), Delay(when), Send(final.encode() + b"\r\n")]
    return steps


def show_script(final, when):
    """A Show (TYPE A N) of file.bin whose data connection closes before its
    final reply."""
    steps = [Expect("TYPE A N") if step == Expect("TYPE I") else step
             for step in load_scenario("download-until-accept").scripts[0]]
    return steps + [Send(b"150 Opening ASCII mode data connection.\r\n"),
                    SendData(b"line one\r\nline tw"), CloseData(), Delay(when),
                    Send(final.encode() + b"\r\n")]


@pytest.mark.parametrize("final,complete", [(REFUSALS[451], False), ("226 Done.", True)])
def test_listing_ends_with_its_final_reply(engine, final, complete):  # noqa: F811
    run = play(engine, listing_script(final, 0.8), [LISTED])
    assert run.states()[-1] == "CS_LIST_DONE"
    if complete:
        assert len(run.payloads("1200205")) == 1 and "LIST1.CMD" in engine.files()
    else:
        assert run.status()[-1] == final
        assert run.payloads("1200205") == [] and run.sent_files() == []
        assert "LIST1.CMD" not in engine.files()


@pytest.mark.parametrize("final,complete", [(REFUSALS[550], False), ("226 Done.", True)])
def test_show_ends_with_its_final_reply(engine, final, complete):  # noqa: F811
    run = play(engine, show_script(final, 0.8), [LISTED, "show=file.bin", SHOWN])
    show = run.after("show=file.bin")
    assert show.states()[-1] == "CS_SHOW_DONE"
    assert ("file.bin" in engine.files()) == complete
    if complete:
        assert engine.files()["file.bin"] == b"line one\r\nline tw"
    else:
        assert show.status()[-1] == final
