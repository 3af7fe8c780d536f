"""Hostile FTP servers: every scenarios/hostile-*.txt played by the scripted
server to a caller in text mode (the real door in the host, over telnet) and in
GUI mode (the engine driver, and a graphical terminal through the host: the
engine driver links the Win32 engine, the host runs the door of either build). Whatever the server does, the caller must come back
to a menu and be able to leave, no file may land outside the transfer folder,
no partial file may stay, the download log may hold only complete downloads,
and the door must close every connection it opened.

A scenario's [states] are the states of its GUI run through the engine driver,
and its [hostile] section says what the caller does beyond connecting and what
must come of it:
    get NAME           the caller downloads NAME once the listing is there
    complete TEXT      the download must complete with exactly these bytes
                       (escapes as in [server]); without it, nothing may be kept
"""

import re
import tempfile
from pathlib import Path

import pytest

from engine_driver import DOWNLOADED, LISTED, EngineDriver, run_scripted
from gui_terminal import CLOSE_BROWSER, CONNECT, DOWNLOAD, LISTING
from gui_visit import TRANSFER_TIMEOUT, gui_door, wait_until  # noqa: F401
from scripted_ftp import ScriptedFtpServer, SCENARIO_DIR, load_scenario, unescape
from text_visit import text_door, tmux  # noqa: F401

# Short enough that a silent server ends within the test, long enough for a
# loaded machine to answer every scripted reply in time.
REPLY_TIMEOUT = "4"
LISTING_CAPTURE = re.compile(r"LIST\d*\.CMD")

NAMES = sorted(p.stem for p in SCENARIO_DIR.glob("hostile-*.txt"))


def caller_plan(scenario):
    """(name to download or None, bytes it must end with or None)."""
    get = complete = None
    for line in scenario.sections.get("hostile", []):
        word, _, rest = line.partition(" ")
        if word == "get":
            get = unescape(rest).decode("latin-1")
        elif word == "complete":
            complete = unescape(rest)
    return get, complete


def check_folder(root, transfer, complete, records):
    """Nothing outside the transfer folder but what the test put there; in it,
    at most the completed download (and listing captures); records to match."""
    kept = {p.name: p.read_bytes() for p in transfer.iterdir()
            if p.is_file() and not LISTING_CAPTURE.fullmatch(p.name)}
    if complete is None:
        assert kept == {}, f"a partial or failed file stays: {sorted(kept)}\n{records}"
        assert records == [], f"a failed transfer was recorded: {records}"
    else:
        assert list(kept.values()) == [complete], f"the download is not complete: {kept}"
        assert len(records) == 1, records
        assert records[0][0].startswith(next(iter(kept))), records
    strays = [p for p in transfer.iterdir() if p.is_dir()]
    assert strays == [], f"folders made in the transfer folder: {strays}"
    return kept


def outside(root, expected):
    return sorted(p.name for p in root.iterdir() if p.name not in expected)


# -- GUI mode ---------------------------------------------------------------------

@pytest.mark.parametrize("name", NAMES)
def test_hostile_server_gui(name):
    scenario = load_scenario(name)
    get, complete = caller_plan(scenario)
    root = Path(tempfile.mkdtemp(prefix="zk-"))
    engine = EngineDriver(root)
    server = ScriptedFtpServer(scenario).start()
    # Whatever the server does reaches the caller before he leaves.
    steps = ["connect", "limit=30000", LISTED]
    if get:
        steps += [f"get={get}", DOWNLOADED]
    steps += ["wait-server", "end=1"]
    try:
        run = run_scripted(engine, server, steps, settings={"ReplyTimeout": REPLY_TIMEOUT})
    finally:
        server.stop()
    assert run.open_sockets() == [], run.output
    # Every state on the way, as the file lists them: the session ended, ready
    # for the next, and by the path the file says.
    assert scenario.states is not None, f"{name} lists no [states]"
    assert run.states() == scenario.states, run.output
    assert run.states()[-1] == "CS_IDLE", run.output
    records = [engine.log_lines()[i:i + 3] for i in range(0, len(engine.log_lines()), 3)]
    try:
        check_folder(root, engine.transfer, complete, records)
    except AssertionError as error:
        raise AssertionError(f"{error}\n{run.output}")
    assert outside(root, {"xfer", "outbox", "DOWNLOAD.LOG"}) == []


@pytest.mark.parametrize("name", NAMES)
def test_hostile_server_gui_through_the_host(name, gui_door, tmp_path):
    scenario = load_scenario(name)
    get, complete = caller_plan(scenario)
    door = gui_door(ReplyTimeout=REPLY_TIMEOUT)
    server = ScriptedFtpServer(scenario).start()
    try:
        terminal = door.session().terminal
        terminal.send_frame(CONNECT, f"{server.host}:{server.port}")
        if get:
            # The download once a listing is there, unless the server is done first.
            wait_until(lambda: server.played() or terminal.frames(LISTING),
                       "a listing, or the server's script played", TRANSFER_TIMEOUT)
            if terminal.frames(LISTING):
                terminal.send_frame(DOWNLOAD, get)
        wait_until(server.played, "the server's script played", TRANSFER_TIMEOUT)
        if complete is not None:
            wait_until(lambda: door.download_records(), "the download's record", TRANSFER_TIMEOUT)
        # Whatever happened, the caller can close the browser and the session ends.
        terminal.send_frame(CLOSE_BROWSER)
        terminal.expect_end()
        terminal.wait_closed()
        door.wait_for_node_free(1)
        assert server.wait(15), "the door kept a connection to the server open"
    finally:
        server.stop()
    check_folder(tmp_path, door.transfer, complete, door.download_records())
    assert outside(tmp_path, {"transfer", "downloads.log", "host1"}) == []


# -- text mode --------------------------------------------------------------------


@pytest.mark.parametrize("name", NAMES)
def test_hostile_server_text(name, text_door, tmp_path):
    scenario = load_scenario(name)
    get, complete = caller_plan(scenario)
    # Some listings run to thousands of lines: shown whole, as the checks read them.
    door = text_door(args=["--paging", "off"], ReplyTimeout=REPLY_TIMEOUT)
    server = ScriptedFtpServer(scenario).start()
    try:
        visit = door.visit()
        visit.connect(f"{server.host}:{server.port}")
        visit.through_to_server_menu(get, timeout=40)
        assert server.wait(15), "the door kept a connection to the server open"
        visit.leave()
    finally:
        server.stop()
    check_folder(tmp_path, door.transfer, complete, door.download_records())
    assert outside(tmp_path, {"transfer", "downloads.log", "host1"}) == []
