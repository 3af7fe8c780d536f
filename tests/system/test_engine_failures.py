"""The engine when the machine or the server fails it: a full disk (a write that
comes up short, a file that cannot be created, a real small filesystem as the
transfer folder), a control connection that is reset, and a server that accepts
and then never answers. Each case runs engine-driver.exe in GUI mode against the
scripted server and checks what the caller was shown and logged, the transfer
folder, the download log and that every socket was closed."""

import re

import pytest

from engine_driver import DOWNLOADED, EngineDriver, engine, run_scripted  # noqa: F401  (fixture)
from scripted_ftp import ScriptedFtpServer, load_scenario
from small_filesystem import tmpfs

BLOCKS = 3000  # download-blocks.txt sends blocks.bin in three blocks of 1000


def transferred(engine):
    """The transfer folder's files other than the listing captures."""
    return {n: b for n, b in engine.files().items() if not re.fullmatch(r"LIST\d*\.CMD", n)}


def play(engine, name, *steps, settings=None):
    """Plays scenario `name` to the driver's steps, by default the file's own,
    with the file's settings and these."""
    scenario = load_scenario(name)
    server = ScriptedFtpServer(scenario).start()
    try:
        run = run_scripted(engine, server, steps or scenario.driver,
                           settings=dict(scenario.settings, **(settings or {})))
    finally:
        server.stop()
    assert run.open_sockets() == [], run.output
    return run, server


# -- a full disk, through the seam at the file calls ----------------------------

WRITE_FAILURES = {
    # The first block of the download comes up short.
    "first-write-short": ["seam=short-write:1"],
    # A later block: part of the file is on disk when the write fails.
    "third-write-short": ["seam=short-write:3"],
}


@pytest.mark.parametrize("name", WRITE_FAILURES)
def test_short_write_ends_download_and_deletes_file(engine, name):
    run, _ = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                  *WRITE_FAILURES[name], "get=blocks.bin", DOWNLOADED,
                  "wait-server", "end=1", settings={"ReadBlock": "1000"})
    assert "Error writing file" in run.status()
    assert "Error writing file" in run.log()
    assert transferred(engine) == {}, "the partial file stays"
    assert engine.log_lines() == []
    assert not run.sent_files()[1:], "a failed download was offered"
    assert "CS_DOWNLOAD_DONE" in run.states()


def test_file_that_cannot_be_created(engine):
    run, server = play(engine, "download-blocks", "connect", "wait=CS_LIST_DONE",
                       "seam=fail-create", "get=blocks.bin", DOWNLOADED,
                       "wait-server", "end=1")
    assert "Error creating file" in run.status()
    assert "Error creating file" in run.log()
    assert transferred(engine) == {}
    assert engine.log_lines() == []
    # The connection is kept: the caller can go on with the next command.
    assert "RETR blocks.bin" not in server.commands


def test_download_onto_a_full_filesystem():
    # A tmpfs of 32 KiB as the transfer folder, and a file of 64 KiB: the disk
    # fills in the middle of the download.
    with tmpfs("size=32k", "zenko-full") as folder:
        engine = EngineDriver(folder)
        run, _ = play(engine, "download-large", "connect", "wait=CS_LIST_DONE", "get=large.bin",
                      DOWNLOADED, "wait-server", "end=1")
        assert "Error writing file" in run.status(), run.output
        assert run.states() == load_scenario("download-large").states, run.output
        assert transferred(engine) == {}, "the partial file stays on the full disk"
        assert engine.log_lines() == []


# -- the control connection reset and the server that never answers -------------

def test_reset_of_the_control_connection_ends_it(engine):
    # A reset, not a close: the engine must end the connection as a close does
    # and not wait for an event that never comes.
    run, _ = play(engine, "control-closed", "connect", "wait=CS_LIST_DONE",
                  "seam=reset-control", "pwd", "limit=8000", "wait=CS_FAILED", "end=1")
    assert "Error CONNRESET from the recv() function" in run.status(), run.output
    assert run.states()[-1] in ("CS_FAILED", "CS_IDLE")
