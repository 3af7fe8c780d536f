"""Many callers through the host's link at once: seven graphical terminals
downloading together and an eighth the door turns away, text and graphical
callers side by side, and terminals whose link messages are bad, which the
host closes without disturbing anybody else."""

import struct

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import ASK_SERVER_LIST, PROGRESS, SERVER_LIST, link_message
from gui_visit import MASTER_SERVER_LIST, SERVER_TIMEOUT, TRANSFER_TIMEOUT, gui_door  # noqa: F401
from make_sample import BINARY_PATH
from text_visit import BROWSE_MENU, BUSY, text_door  # noqa: F401

DOOR_SESSIONS = 7


def test_seven_terminals_download_at_once_and_an_eighth_is_turned_away(
        gui_door, start_ftp_server, ftp_tree_files):
    server = start_ftp_server("vsftpd")
    door = gui_door(args=["--nodes", "8"])
    sessions = []
    for n in range(1, DOOR_SESSIONS + 1):
        session = door.session(f"Caller {n}")
        session.connect(f"127.0.0.1:{server.port}")
        session.change_dir("pub/software")
        sessions.append(session)
    local_names = [session.start_download("demo-data.bin") for session in sessions]
    assert not any(" " in session.terminal.payloads(PROGRESS) for session in sessions)

    # The eighth: the door has no slot for it and ends its session, but its
    # request for the server list, sent with its hello, is still answered.
    eighth = door.host.terminal()
    eighth.send_raw(link_message("H", b"Caller 8") +
                    link_message("F", f"{ASK_SERVER_LIST}; ".encode()))
    assert eighth.expect_file() == ("ZENKO2.INI", MASTER_SERVER_LIST)
    eighth.expect_frame(SERVER_LIST, " ")
    eighth.expect_end()
    eighth.wait_closed()
    assert "Too many ZENKO users online" in door.host.log_texts(node=8)

    for session in sessions:
        session.terminal.expect_frame(PROGRESS, " ", timeout=TRANSFER_TIMEOUT)
    binary = ftp_tree_files[BINARY_PATH]
    assert len(set(local_names)) == DOOR_SESSIONS
    downloads = {name: data for name, data in door.transfer_files().items()
                 if name != "LIST1.CMD" and not name.startswith("LIST")}
    assert sorted(downloads) == sorted(local_names)
    assert all(data == binary for data in downloads.values())
    records = door.records_after_download(DOOR_SESSIONS)
    assert sorted(record[2].strip() for record in records) == sorted(
        f"Caller {n}" for n in range(1, DOOR_SESSIONS + 1))
    # Each node's listing file is its own.
    assert sorted(n for n in door.transfer_files() if n.startswith("LIST")) == sorted(
        f"LIST{n}.CMD" for n in range(1, DOOR_SESSIONS + 1))
    for session in sessions:
        session.close()


def test_text_and_graphical_callers_side_by_side(gui_door, start_ftp_server, ftp_tree_files):
    server = start_ftp_server("pyftpdlib")
    door = gui_door(args=["--nodes", "8"])
    address = f"127.0.0.1:{server.port}"
    visits, sessions = [], []
    for n in range(4):
        session = door.session(f"Terminal {n}")
        session.connect(address)
        sessions.append(session)
        if n < 3:
            visit = door.visit(f"Telnet {n}")
            visit.enter_server(address)
            visits.append(visit)
    # Seven inside the door: an eighth caller, by telnet, is told so.
    turned_away = door.host.call("Telnet 3").wait_closed(timeout=SERVER_TIMEOUT)
    assert BUSY + "\r\n" in turned_away

    # One of each kind downloads at the same time.
    visits[0].change_dir("pub/software")
    sessions[0].change_dir("pub/software")
    sessions[0].start_download("demo-data.bin")
    visits[0].download("demo-data.bin")
    visits[0].caller.send("N")
    visits[0].expect_exactly("No\r\n" + BROWSE_MENU)
    sessions[0].terminal.expect_frame(PROGRESS, " ", timeout=TRANSFER_TIMEOUT)
    binary = ftp_tree_files[BINARY_PATH]
    files = door.transfer_files()
    assert files["demo-dat.bin"] == binary and files["demo-da0.bin"] == binary

    for session in sessions:
        session.close()
    for visit in visits:
        visit.back_to_server_menu()
        visit.leave()


def test_bad_link_messages_close_that_link_only(gui_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = gui_door()
    good = door.session("Good Caller")
    good.connect(f"127.0.0.1:{server.port}")
    bad_streams = {
        "unknown kind": b"Z" + struct.pack(">I", 1) + b"x",
        "message too long": b"F" + struct.pack(">I", 0x7FFFFFFF),
        "a frame before the hello": link_message("F", b"1200208; "),
        "frame without a type": link_message("H", b"Bad Caller") + link_message("F", b"no-type"),
        "a file from the terminal": link_message("H", b"Bad Caller") +
                                    link_message("S", b"\x01aDATA"),
        "a second hello": link_message("H", b"Bad Caller") + link_message("H", b"Again"),
        "empty caller name": link_message("H", b""),
    }
    for why, stream in bad_streams.items():
        terminal = door.host.terminal()
        terminal.send_raw(stream)
        terminal.wait_closed()
        door.host.wait_for_log(f"bad message from the terminal ({why}): link closed")
    door.host.wait_for_log("link closed, node free", count=len(bad_streams))
    # A session that was in the door when its link went bad was ended there.
    texts = door.host.log_texts()
    assert texts.count("* ZENKO - start") == texts.count("* ZENKO - stop") + 1  # the good one
    # The good caller was never disturbed.
    assert good.change_dir("pub").directory == "/pub"
    good.close()
