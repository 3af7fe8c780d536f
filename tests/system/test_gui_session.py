"""A whole GUI session through zenko-host.exe and the real door, as a
graphical terminal meets it: the server list, connect and its status lines,
the directory and the listing file over the link, CWD and CDUP, downloads
polled while they run, cancelled, or cut off by a new connection, and the
close that ends the session."""

import contextlib
import time

import pytest

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import CANCEL, CLOSED, CONNECT, POLL, PROGRESS, STATUS
from gui_visit import MASTER_SERVER_LIST, SERVER_TIMEOUT, gui_door  # noqa: F401
from make_sample import BINARY_PATH
from scripted_ftp import (Accept, CloseData, Delay, Expect, Pasv, ScriptedFtpServer, Send,
                          SendData)
from test_text_transfers import expected_record
from text_visit import SCRIPTED_LOGIN


def listing_names(data):
    return [line.split()[-1] for line in data.decode("latin-1").splitlines() if line.strip()]


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
def test_a_whole_session(gui_door, door_build, start_ftp_server, ftp_tree_files, kind):
    server = start_ftp_server(kind)
    door = gui_door()
    session = door.session("Ada Lovelace")
    terminal = session.terminal

    # No server list of its own yet: the client asks, the door sends the master.
    assert session.ask_server_list() == ("ZENKO2.INI", MASTER_SERVER_LIST)

    address = f"127.0.0.1:{server.port}"
    root = session.connect(address)
    status = terminal.payloads(STATUS)
    assert status[:2] == ["connecting", "connected to 127.0.0.1"]
    assert status[2].startswith("220")
    assert "USER anonymous\r\n" in status and "PASS *****\r\n" in status
    assert root.directory == "/"
    # The listing is the door's own file, named as the door named it.
    assert root.path == windows_path_of(door, "LIST1.CMD")
    assert "pub" in listing_names(root.data)

    pub = session.change_dir("pub")              # a folder entry
    assert pub.directory == "/pub" and "software" in listing_names(pub.data)
    software = session.change_dir("/pub/software")   # a typed directory
    assert software.directory == "/pub/software"
    assert "demo-data.bin" in listing_names(software.data)
    assert session.up().directory == "/pub"
    software = session.change_dir("software")

    local_name = session.download("demo-data.bin")
    assert local_name == "demo-dat.bin"
    binary = ftp_tree_files[BINARY_PATH]
    assert (door.transfer / "demo-dat.bin").read_bytes() == binary
    assert door.records_after_download() == [
        expected_record("demo-dat.bin", len(binary), "demo-data.bin", "127.0.0.1",
                        "/pub/software", "Ada Lovelace")]
    # The end of the transfer goes before its log line; in GUI mode no file is
    # offered to the caller.
    assert "transferred: demo-data.bin" in door.host.log_texts(node=1)

    assert session.close() != ""
    door.wait_for_node_free(1)
    texts = door.host.log_texts(node=1)
    for expected in ["graphical terminal connected from", f"Ada Lovelace enters {door_build.title(door.host.door)}",
                     "* ZENKO - start", "activity: Internet: FTP",
                     "POWERBBS_DLLGUI gave 1, frame types 1200201 to 1200208",
                     f"EndDoorSession (host argument {door_build.host_argument(1)})", "* ZENKO - stop",
                     "Ada Lovelace left the door", "link closed, node free"]:
        assert any(text.startswith(expected) for text in texts), (expected, texts)
    order = [next(i for i, t in enumerate(texts) if t.startswith(e))
             for e in ["* ZENKO - start", "transferred:", "EndDoorSession", "* ZENKO - stop",
                       "link closed"]]
    assert order == sorted(order)
    # The door keeps its copy of the last listing; the download stays.
    assert sorted(door.transfer_files()) == ["LIST1.CMD", "demo-dat.bin"]


def windows_path_of(door, name):
    from host_harness import windows_path
    return windows_path(door.transfer) + "\\" + name


def trickle(name, first_block, drips, listing=True):
    """A scripted server whose download of name sends first_block, then 100
    bytes every 0.1 s: polls meet an open data connection."""
    steps = list(SCRIPTED_LOGIN) if listing else []
    if listing:
        steps += [Send(b"150 Here comes the listing.\r\n"),
                  SendData(f"-rw-r--r--   1 ftp  ftp  99999 Oct 02  1996 {name}\r\n".encode()),
                  CloseData(), Send(b"226 Listing done.\r\n")]
    steps += [Expect("TYPE I"), Send(b"200 Binary it is.\r\n"),
              Expect("PASV"), Pasv(), Expect(f"RETR {name}"), Accept(),
              Send(b"150 Opening BINARY mode data connection.\r\n"),
              SendData(first_block)]
    for _ in range(drips):
        steps += [Delay(0.1), SendData(b"x" * 100)]
    return steps + [CloseData(), Send(b"226 Transfer complete.\r\n")]


@contextlib.contextmanager
def downloading(door, drips):
    """A session of the door with the download of slow.bin (1000 bytes, then
    drips of 100) from a scripted server under way; yields (session, server)."""
    server = ScriptedFtpServer(trickle("slow.bin", b"a" * 1000, drips)).start()
    try:
        session = door.session()
        session.connect(f"127.0.0.1:{server.port}")
        assert session.start_download("slow.bin") == "slow.bin"
        yield session, server
    finally:
        server.stop()


def test_a_download_polled_while_it_runs(gui_door):
    door = gui_door()
    with downloading(door, drips=30) as (session, server):
        terminal = session.terminal
        counts = []
        while True:
            terminal.send_frame(POLL)
            message = terminal.expect(lambda m: m.kind == "F" and m.type == PROGRESS,
                                      "a progress frame", SERVER_TIMEOUT)
            if message.payload == " ":
                break
            counts.append(int(message.payload))
            time.sleep(0.3)
        # Each poll while the data came was answered with the count so far.
        # (The last may come after the last bytes, just before the close.)
        assert len(counts) >= 3 and counts == sorted(counts) and counts[-1] >= 1000
        assert counts[-1] <= 4000 and any(1000 <= count < 4000 for count in counts)
        assert (door.transfer / "slow.bin").read_bytes() == b"a" * 1000 + b"x" * 3000
        records = door.records_after_download()
        assert len(records) == 1 and records[0][0].startswith("slow.bin         4000")
        # After the end a poll gets no answer: frames go through the host in
        # order, so an answer would come before the close's.
        mark = terminal.mark()
        terminal.send_frame(POLL)
        session.close()
        assert terminal.payloads(PROGRESS, since=mark) == []
    server.check()


def test_a_cancel_ends_the_download_and_later_polls_go_unanswered(gui_door):
    door = gui_door()
    with downloading(door, drips=200) as (session, _):
        terminal = session.terminal
        terminal.send_frame(POLL)
        assert int(terminal.expect_frame(PROGRESS, timeout=SERVER_TIMEOUT)) >= 0
        terminal.send_frame(CANCEL)
        terminal.expect_frame(PROGRESS, " ", timeout=SERVER_TIMEOUT)
        mark = terminal.mark()
        terminal.send_frame(POLL)
        terminal.send_frame(POLL)
        # Anything sent after the polls comes after their answers, had there
        # been any: the close shows that there were none.
        session.close()
        assert terminal.payloads(PROGRESS, since=mark) == []
        assert door.transfer_files() == {"LIST1.CMD": door.transfer_files()["LIST1.CMD"]}
        assert door.download_records() == []
        assert not [t for t in door.host.log_texts() if t.startswith("transferred")]


def test_a_new_connection_during_a_download(gui_door, start_ftp_server):
    other = start_ftp_server("pyftpdlib")
    door = gui_door()
    with downloading(door, drips=200) as (session, _):
        terminal = session.terminal
        mark = terminal.mark()
        terminal.send_frame(CONNECT, f"127.0.0.1:{other.port}")
        root = session.listing()
        assert root.directory == "/"
        # The partial download ends first, then the old connection's QUIT and
        # its close, and only then the new connection's lines.
        frames = terminal.frames(since=mark)
        assert frames[:4] == [(PROGRESS, " "), (STATUS, "QUIT\r\n"), (CLOSED, " "),
                              (STATUS, "connecting")]
        assert "slow.bin" not in door.transfer_files()
        assert door.download_records() == []
        session.close()
