"""The server a caller types, through the real door and real servers: an
ftp://host:port/folder name reaches the host and, after the login, changes to
the folder (a folder the server refuses leaves its refusal above the first
listing); the host log names the port dialled. Text and GUI mode."""

import pytest

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import CONNECT, DIRECTORY, STATUS
from gui_visit import gui_door  # noqa: F401 (fixture)
from text_visit import text_door  # noqa: F401 (fixture)

# (the part after host:port, the folder the first listing shows, what the
# server said to the change of folder).
FOLDERS = [
    ("", "/", ()),
    ("/", "/", ()),
    ("/pub/software", "/pub/software", ()),
    ("/no-such-folder", "/", ("550",)),
]


@pytest.mark.parametrize("path, directory, said", FOLDERS, ids=[f[0] or "none" for f in FOLDERS])
def test_an_ftp_name_in_text_mode(text_door, start_ftp_server, path, directory, said):
    server = start_ftp_server("pyftpdlib")
    door = text_door()
    visit = door.visit()
    screen = visit.enter_server(f"ftp://127.0.0.1:{server.port}{path}")
    assert (screen.server, screen.directory) == ("127.0.0.1", directory)
    assert [line[:3] for line in screen.said] == list(said), screen.said
    if directory == "/pub/software":
        assert "demo-data.bin" in screen.listing
    visit.back_to_server_menu()
    visit.leave()
    texts = door.host.log_texts(node=1)
    assert f"dialling 127.0.0.1 port {server.port}" in texts
    assert "connected to 127.0.0.1" in texts


def test_an_ftp_name_in_gui_mode(gui_door, start_ftp_server):
    server = start_ftp_server("vsftpd")
    door = gui_door()
    session = door.session()
    session.terminal.send_frame(CONNECT, f"FTP://127.0.0.1:{server.port}/pub/software")
    session.terminal.expect_frame(DIRECTORY, "/pub/software")
    assert f"connected to 127.0.0.1" in session.terminal.payloads(STATUS)
    door.host.wait_for_log(f"dialling 127.0.0.1 port {server.port}", node=1)
