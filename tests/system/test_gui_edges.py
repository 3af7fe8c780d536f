"""The edges of a GUI session through the host and the real door: a status
line too long for a frame, frames that need a session or a connection when
there is none, a remote name too long for the door, types just outside the
range, the Folder setting empty or naming no folder, and a terminal whose link
drops in the middle of a download."""

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import DOWNLOAD, STATUS
from gui_visit import MASTER_SERVER_LIST, SERVER_TIMEOUT, gui_door  # noqa: F401
from scripted_ftp import CloseData, ScriptedFtpServer, Send, SendData
from test_gui_session import downloading, trickle
from text_visit import SCRIPTED_LOGIN


def test_a_long_status_line_is_cut_to_fit_its_frame(gui_door):
    greeting = "220 " + "g" * 296  # 300 characters
    steps = [Send(greeting.encode() + b"\r\n")] + SCRIPTED_LOGIN[1:] + [
        Send(b"150 Here comes the listing.\r\n"), SendData(b"-rw-r--r-- 1 ftp ftp 1 Oct 02 1996 a\r\n"),
        CloseData(), Send(b"226 Listing done.\r\n")]
    server = ScriptedFtpServer(steps).start()
    try:
        door = gui_door()
        session = door.session()
        session.connect(f"127.0.0.1:{server.port}")
        shown = [p for p in session.terminal.payloads(STATUS) if p.startswith("220")]
        assert shown == [greeting[:247]]
        session.close()
    finally:
        server.stop()


def test_closing_the_browser_before_any_connection_only_ends_the_session(gui_door, door_build):
    door = gui_door()
    session = door.session("Grace Hopper")
    session.close(connected=False)
    door.wait_for_node_free(1)
    texts = door.host.log_texts(node=1)
    assert f"EndDoorSession (host argument {door_build.host_argument(1)})" in texts
    assert texts.index("* ZENKO - start") < texts.index("* ZENKO - stop")


def test_a_long_remote_name_keeps_48_characters(gui_door):
    name = "n" * 48
    server = ScriptedFtpServer(trickle(name, b"data", drips=0)).start()
    try:
        door = gui_door()
        session = door.session()
        session.connect(f"127.0.0.1:{server.port}")
        session.terminal.send_frame(DOWNLOAD, name + "TWELVE-MORE!")  # 60 characters
        session.terminal.expect_frame(1200207, " ", timeout=SERVER_TIMEOUT)
        session.close()
    finally:
        server.stop()
    server.check()
    assert f"RETR {name}" in server.commands


def test_types_just_outside_the_range_change_nothing(gui_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = gui_door()
    session = door.session()
    terminal = session.terminal
    for outside in (1200200, 1200209):
        terminal.send_frame(outside, f"127.0.0.1:{server.port}")
    # A frame in the range is answered, and nothing came before its answer.
    assert session.ask_server_list() == ("ZENKO2.INI", MASTER_SERVER_LIST)
    assert terminal.frames() == [(1200208, " ")]
    session.close(connected=False)


def test_an_empty_folder_setting_uses_the_current_folder(gui_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = gui_door(Folder=None)
    session = door.session()
    root = session.connect(f"127.0.0.1:{server.port}")
    assert root.path == "LIST1.CMD"
    assert (door.host.folder / "LIST1.CMD").read_bytes() == root.data
    session.close()
    assert "POWERBBS_DLLGUI gave 1, frame types 1200201 to 1200208" in door.host.log_texts(node=1)


def test_a_missing_transfer_folder_ends_the_session(gui_door, tmp_path):
    door = gui_door(Folder=str(tmp_path / "nowhere").replace("/", "\\"))
    terminal = door.session().terminal
    terminal.expect_end()
    terminal.wait_closed()
    door.wait_for_node_free(1)
    texts = door.host.log_texts(node=1)
    assert "Transfer Folder does not exist" in texts
    assert terminal.frames() == []  # only logged, never shown


def test_a_link_that_drops_during_a_download(gui_door):
    door = gui_door()
    with downloading(door, drips=300) as (session, _):
        assert "slow.bin" in door.transfer_files()  # the partial file, while it grows
        session.terminal.close()
        door.wait_for_node_free(1)
        texts = door.host.log_texts(node=1)
        drop = texts.index("link dropped: the terminal closed the connection")
        assert drop < texts.index("* ZENKO - stop") < texts.index("Ada Lovelace left the door")
        # Handled as the caller closing the browser, then the end: the partial
        # file is gone.
        assert "slow.bin" not in door.transfer_files()
        assert door.download_records() == []
        # The door's slot is free again: seven more sessions all get in.
        terminals = [door.host.terminal(f"Caller {i}") for i in range(7)]
        for number in range(1, 8):
            door.host.wait_for_log("POWERBBS_DLLGUI gave 1", node=number,
                                   count=2 if number == 1 else 1, timeout=SERVER_TIMEOUT)
        assert not [t for t in door.host.log_texts() if "Too many" in t]
        for terminal in terminals:
            terminal.close()


def test_the_trace_setting_logs_every_change_of_state_by_name(gui_door, start_ftp_server):
    server = start_ftp_server("vsftpd")
    door = gui_door(Trace="1")
    session = door.session()
    session.connect(f"127.0.0.1:{server.port}")
    session.close()
    changes = [t for t in door.host.log_texts(node=1) if t.startswith("[")]
    assert changes[:3] == ["[CS_IDLE] -> [CS_GREETING]", "[CS_GREETING] -> [CS_USER_SENT]",
                           "[CS_USER_SENT] -> [CS_PASS_SENT]"]
    assert "[CS_LIST_RECEIVING] -> [CS_LIST_DONE]" in changes
    assert changes[-1] == "[CS_LIST_DONE] -> [CS_IDLE]"  # the close
    # Without the setting the log has none.
    plain = gui_door()
    other = plain.session("Other Caller")
    other.close(connected=False)
    assert not [t for t in plain.host.log_texts() if t.startswith("[CS_")]
