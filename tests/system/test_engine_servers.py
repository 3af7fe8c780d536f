"""The FTP engine against the four real servers (vsftpd, pyftpdlib, ProFTPD,
Pure-FTPd) on 127.0.0.1, through engine-driver.exe in GUI mode.

One visit per server, in one driver process: log in, list "/", change into
pub, try a folder that is not there, go back up, show a text file and
download files small, empty, named with spaces and of several MiB. The tests
below each check one side of that visit against what the server itself gives
a plain client (ftplib): the listings as sent for LIST, the files byte for
byte, and the download log line by line."""

import datetime
import ftplib
import shutil
import tempfile
from pathlib import Path

import pytest

from engine_driver import CALLER_NAME, DOWNLOADED, LISTED, SHOWN, EngineDriver, engine  # noqa: F401
from ftp_servers import (  # noqa: F401  (fixtures)
    ftp_server, ftp_tree, ftp_tree_files, make_tree, served_folder, start_ftp_server,
    start_server,
)

# (remote name, the local name it gets): README.TXT is first shown, so its
# downloads get counters.
DOWNLOADS = [
    ("README.TXT", "README0.TXT"),
    ("README.TXT", "README01.TXT"),
    ("extra/empty.txt", "empty.txt"),
    ("extra/name with spaces.txt", "name_wit.txt"),
    ("pub/software/demo-data.bin", "demo-dat.bin"),
]


def visit_steps(server):
    steps = [f"connect={server.host}:{server.port}", LISTED,
             "cwd=pub", LISTED,
             "cwd=no-such-folder", LISTED,
             "cdup", LISTED,
             "show=README.TXT", SHOWN,
             "limit=120000"]
    for remote, _ in DOWNLOADS:
        steps += [f"get={remote}", DOWNLOADED]
    return steps


def ascii_transfer(server, command, folder=None):
    """What the server sends for LIST or RETR in ASCII type, as raw bytes."""
    client = ftplib.FTP()
    client.connect(server.host, server.port, timeout=30)
    try:
        client.login()
        if folder:
            client.cwd(folder)
        client.voidcmd("TYPE A")
        received = bytearray()
        with client.transfercmd(command) as data:
            while chunk := data.recv(65536):
                received += chunk
        client.voidresp()
        return bytes(received)
    finally:
        client.quit()


class Visit:
    def __init__(self, server, engine, run, dates):
        self.server, self.engine, self.run, self.dates = server, engine, run, dates


@pytest.fixture(scope="module")
def visit(ftp_server):
    folder = Path(tempfile.mkdtemp(prefix="zk-"))
    driver = EngineDriver(folder)
    before = datetime.date.today()
    run = driver.run(*visit_steps(ftp_server), timeout=300)
    after = datetime.date.today()
    yield Visit(ftp_server, driver, run, {before.strftime("%m-%d-%y"),
                                          after.strftime("%m-%d-%y")})
    shutil.rmtree(folder, ignore_errors=True)


def test_logs_in_and_lists(visit):
    run = visit.run
    assert "CS_FAILED" not in run.states(), run.output
    first = run.before("cwd=pub")
    # Every line of the greeting is shown (Pure-FTPd sends several, some of
    # which change from one connection to the next), then USER.
    status = first.status()
    greeting = status[status.index("connected to 127.0.0.1") + 1:status.index("USER anonymous\r\n")]
    expected = visit.server.greeting
    assert len(greeting) == len(expected) and greeting[-1] == expected[-1], greeting
    assert "CS_LOGGED_IN" in first.states()
    listing_path = visit.engine.windows_path("LIST1.CMD")
    assert first.frames()[-2:] == [("1200204", "/"), ("1200205", listing_path)]
    assert first.sent_files() == [(listing_path, ascii_transfer(visit.server, "LIST"))]
    # At the end of the visit only the control connection is open.
    assert run.open_sockets() == [run.session()["controlSocket"]]


def test_changes_directory_and_back(visit):
    run = visit.run.before("show=README.TXT")
    assert run.payloads("1200204") == ["/", "/pub", "/pub", "/"]
    root = ascii_transfer(visit.server, "LIST")
    pub = ascii_transfer(visit.server, "LIST", folder="pub")
    assert [content for _, content in run.sent_files()] == [root, pub, pub, root]
    # The refused CWD (550) is followed by PWD and a new listing.
    refused = visit.run.after("cwd=no-such-folder").before("cdup")
    assert refused.transitions()[:2] == [("CS_LIST_DONE", "CS_CWD_SENT"),
                                         ("CS_CWD_SENT", "CS_PWD_SENT")]
    assert refused.states()[-1] == "CS_LIST_DONE"


def test_show_file(visit):
    run = visit.run.after("show=README.TXT").before(f"get={DOWNLOADS[0][0]}")
    assert run.states()[-1] == "CS_SHOW_DONE"
    # Fetched in ASCII type, so exactly what the server sends for that.
    assert visit.engine.files()["README.TXT"] == ascii_transfer(visit.server, "RETR README.TXT")
    assert run.log() == []


def test_downloads_byte_exact(visit, ftp_tree_files):
    run = visit.run.after("limit=120000")
    assert [s for s in run.status() if s.startswith("Local Name: ")] == [
        f"Local Name: {local}" for _, local in DOWNLOADS]
    assert run.log() == [f"transferred: {remote}" for remote, _ in DOWNLOADS]
    assert run.payloads("1200207") == ["0", " "] * len(DOWNLOADS)
    files = visit.engine.files()
    for remote, local in DOWNLOADS:
        assert files[local] == ftp_tree_files[remote], remote
    assert run.session()["bytesReceived"] == len(ftp_tree_files[DOWNLOADS[-1][0]])


def test_download_record(visit, ftp_tree_files):
    lines = visit.engine.log_lines()
    assert len(lines) == 3 * len(DOWNLOADS), lines
    for index, (remote, local) in enumerate(DOWNLOADS):
        first, second, third = lines[3 * index:3 * index + 3]
        size = len(ftp_tree_files[remote])
        assert first in {f"{local:<12}{size:>9}{date:>10}  {remote}\r\n" for date in visit.dates}
        assert second == " " * 33 + "127.0.0.1/\r\n"
        assert third == " " * 33 + CALLER_NAME + "\r\n"


def test_proftpd_login_and_directory_messages(engine, served_folder):
    # Messages after login and on entering a folder: multi-line 230 and 250
    # replies whose middle lines start with a space, not with the code.
    root = make_tree(served_folder / "root", {
        "welcome.txt": "Welcome to the archive.\nSecond line of the welcome.\n",
        "pub/.message": "This is pub.\nIt has a message.\n",
        "pub/file.txt": "a file\n",
    })
    with_messages = {"display_login": "welcome.txt", "display_chdir": ".message"}
    with tempfile.TemporaryDirectory() as workdir:
        server = start_server("proftpd", root, workdir=workdir, **with_messages)
        try:
            run = engine.run(f"connect={server.host}:{server.port}", LISTED,
                             "cwd=pub", LISTED)
        finally:
            server.stop()
    assert "CS_FAILED" not in run.states()
    assert " Second line of the welcome." in run.status()
    assert run.payloads("1200204") == ["/", "/pub"]
    assert run.session()["state"] == "CS_LIST_DONE"
    assert b"file.txt" in run.sent_files()[-1][1]


def test_end_for_node_without_slot_keeps_other_sessions(engine, start_ftp_server):
    # Two sessions with open connections; then the host ends two nodes that
    # never had a slot. Their WinSock clean-ups must not take away the two
    # starts of the open sessions, or the connections are cut.
    server = start_ftp_server("vsftpd")
    address = f"connect={server.host}:{server.port}"
    run = engine.run("node=1", address, LISTED, "node=2", address, LISTED,
                     "end=3", "end=4",
                     "node=1", "pwd", LISTED, "node=2", "pwd", LISTED)
    ended = run.after("end=4")
    for node in (1, 2):
        assert ended.states(node)[-1] == "CS_LIST_DONE"
        assert len(ended.payloads("1200205", node)) == 1
        assert ended.sent_files(node)[0][1] == run.sent_files(node)[0][1]
        assert run.session(node)["controlSocket"] != -1
    assert ended.log(3) == [] and run.log(3) == ["* ZENKO - stop"]


def test_two_sessions_download_at_once(engine, start_ftp_server, ftp_tree_files):
    # Two callers' downloads run interleaved on the one thread; each session's
    # events must reach its own file.
    server = start_ftp_server("pyftpdlib")
    address = f"connect={server.host}:{server.port}"
    big, small = "pub/software/demo-data.bin", "extra/all-bytes.bin"
    run = engine.run("node=1", address, LISTED, "node=2", address, LISTED,
                     "limit=120000", "node=1", f"get={big}", "node=2", f"get={small}",
                     DOWNLOADED, "get=README.TXT", DOWNLOADED, "node=1", DOWNLOADED,
                     timeout=300)
    files = engine.files()
    assert set(files) >= {"demo-dat.bin", "all-byte.bin", "README.TXT"}, run.output
    assert files["demo-dat.bin"] == ftp_tree_files[big]
    assert files["all-byte.bin"] == ftp_tree_files[small]
    assert files["README.TXT"] == ftp_tree_files["README.TXT"]
    # Node 2's first download ran and ended inside node 1's.
    assert run.log(1)[-1] == f"transferred: {big}"
    assert run.log(2)[-2:] == [f"transferred: {small}", "transferred: README.TXT"]
    done = [e["node"] for e in run.events
            if "state" in e and e["state"][1] == "CS_DOWNLOAD_DONE"]
    assert done[0] == 2 and sorted(done) == [1, 2, 2]
    assert len(engine.log_lines()) == 9


# Three servers leave the data connection of a missing file open; ProFTPD resets
# it before its 550 (Wine reports that as a plain close, and the end of the
# transfer waits for the answer to RETR).
@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib", "proftpd", "pure-ftpd"])
def test_download_of_missing_file(engine, start_ftp_server, kind):
    server = start_ftp_server(kind)
    run = engine.run(f"connect={server.host}:{server.port}", LISTED,
                     "get=no-such-file.bin", DOWNLOADED, "pwd", LISTED)
    transfer = run.after("get=no-such-file.bin").before("pwd")
    refusal = [s for s in transfer.status() if s.startswith("550")]
    assert len(refusal) == 1, transfer.status()
    assert transfer.frames()[-2:] == [("1200202", refusal[0]), ("1200207", " ")]
    assert "no-such-.bin" not in engine.files()
    assert not [line for line in run.log() if line.startswith("transferred")]
    assert engine.log_lines() == []
    # The connection is kept: the next listing completes.
    assert run.after("pwd").states()[-1] == "CS_LIST_DONE"
