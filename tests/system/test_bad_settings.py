"""Bad settings and missing files: ZENKO.INI with hostile values for every key
(very long, empty, binary bytes, duplicated keys, no [ZENKO] section), the menu
files missing and the transfer folder read-only. The real door in the host,
with a real FTP server: the door says what is wrong, in the caller's text or the
host log, and nothing breaks: a text caller still connects, downloads and
leaves, a graphical terminal still lists and closes, and every node is freed."""

import pytest

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from gui_terminal import CONNECT, STATUS
from gui_visit import GuiDoor, GuiSession
from host_harness import door_ini, windows_folder, windows_path
from small_filesystem import tmpfs
from text_visit import (BROWSE_MENU, CLEAR_SCREEN, GOODBYE, PAUSE_PROMPT, SEND_OFFER,
                        SERVER_MENU, SERVER_TIMEOUT)

DEFAULT_KEYS = {"ServerList": "L", "ServerName": "E", "Back": "B", "Help": "H",
                "ChangeDir": "C", "UpDir": "U", "Download": "D", "Show": "S"}
TEXT_KEYS = ["DialUp", "Domain", "PassWord", "PleaseWait", "DefaultPassWord", "Trace",
             "ReadBlock", "ReplyTimeout"]
LONG = 5000
BINARY = bytes(b for b in range(1, 256) if b not in (10, 13, ord("["), ord("="), ord(";")))
README = "README.TXT"


def ini(lines, section=b"[ZENKO]"):
    """The lines in the section, and the harness's settings (the servers are on
    127.0.0.1) in [ZENKO] after them."""
    harness = door_ini().split(b"\r\n")[1:-1]
    if section != b"[ZENKO]":
        harness = [b"[ZENKO]"] + harness
    return b"\r\n".join(([section] if section else []) + lines + harness) + b"\r\n"


def entry(key, value):
    return key.encode() + b"=" + (value.encode("latin-1") if isinstance(value, str) else value)


def paths(transfer, download_log):
    return [entry("Folder", windows_path(transfer)), entry("Listing", windows_path(download_log))]


# Each case: the file's bytes from (transfer folder, download log), the keys a
# caller presses, and a log line that must say what is wrong (or None).
CASES = {
    # Every key thousands of characters long: a menu key keeps its first
    # character, a text is cut to its room, a number falls back and is logged.
    "very long": (
        lambda t, l: ini(paths(t, l) + [entry(k, v + "x" * LONG) for k, v in DEFAULT_KEYS.items()]
                         + [entry(k, "9" * LONG) for k in TEXT_KEYS if k != "DialUp"]),
        DEFAULT_KEYS, "ReadBlock=999"),
    # Every key given and empty: the menu keys mean nothing but a caller who
    # hangs up still frees the node (checked apart below); here the text keys.
    "empty": (
        lambda t, l: ini(paths(t, l) + [entry(k, "") for k in TEXT_KEYS]),
        DEFAULT_KEYS, None),
    # Bytes 1 to 255 in every text key, and keys that are not letters.
    "binary": (
        lambda t, l: ini(paths(t, l) + [entry(k, BINARY) for k in TEXT_KEYS if k != "DialUp"]
                         + [entry("ServerName", b"\xe9\x01"), entry("Download", b"\x80"),
                            entry("Back", b"\xff")]),
        # A telnet caller types byte 255 as IAC IAC.
        dict(DEFAULT_KEYS, ServerName="\xe9", Download="\x80", Back="\xff\xff"),
        "ReadBlock=\x01"),
    # Every key twice: the first one counts.
    "duplicated": (
        lambda t, l: ini(paths(t, l) + [entry(k, v) for k, v in DEFAULT_KEYS.items()]
                         + [entry(k, "") for k in DEFAULT_KEYS]
                         + [entry("Folder", "C:\\no\\such\\folder"), entry("ReadBlock", "x")]),
        DEFAULT_KEYS, None),
    # The keys in another section, or in none: the defaults (the current folder
    # of the host as the transfer folder, no download log).
    "no section": (
        lambda t, l: ini(paths(t, l) + [entry("ServerName", "Q")], section=None),
        DEFAULT_KEYS, None),
    "another section": (
        lambda t, l: ini(paths(t, l) + [entry("ServerName", "Q")], section=b"[OTHER]"),
        DEFAULT_KEYS, None),
}


def write_ini(data):
    (windows_folder() / "ZENKO.INI").write_bytes(data)


def text_round(host, address, keys, menus=True):
    """A caller connects, downloads README.TXT, declines the offer, goes back
    and leaves; with menus False the menu files are missing and the caller
    goes by the texts the door writes itself."""
    caller = host.call("John Smith")
    caller.expect(CLEAR_SCREEN)
    if menus:
        caller.expect(SERVER_MENU)
    caller.send(keys["ServerName"])
    caller.expect("Server: ")
    caller.send_line(address)
    caller.expect(PAUSE_PROMPT, timeout=SERVER_TIMEOUT)
    caller.send(" ")
    caller.expect(README, timeout=SERVER_TIMEOUT)  # the listing
    if menus:
        caller.expect(BROWSE_MENU)
    caller.send(keys["Download"])
    caller.expect("Name: ")
    caller.send_line(README)
    caller.expect("\r\ndone\r\n", timeout=SERVER_TIMEOUT)
    if menus:
        caller.expect(SEND_OFFER)
    caller.send("n")
    if menus:
        caller.expect(BROWSE_MENU)
    caller.send(keys["Back"])
    caller.expect("QUIT\r\n", timeout=SERVER_TIMEOUT)
    if menus:
        caller.expect(SERVER_MENU)
    caller.send(keys["Back"])
    assert GOODBYE in caller.wait_closed(timeout=SERVER_TIMEOUT)
    host.wait_for_log("connection closed, node free")


def gui_round(door, address):
    session = door.session("Ada Lovelace")
    listing = session.connect(address)
    assert README.encode() in listing.data
    session.download(README)
    session.close()
    door.wait_for_node_free(node=1)


@pytest.fixture
def folders(tmp_path):
    transfer = tmp_path / "transfer"
    transfer.mkdir()
    return transfer, tmp_path / "downloads.log"


@pytest.mark.parametrize("name", CASES)
def test_hostile_settings(name, folders, start_host, door_build, start_ftp_server, ftp_tree):
    make, keys, said = CASES[name]
    transfer, download_log = folders
    write_ini(make(transfer, download_log))
    server = start_ftp_server("pyftpdlib")
    address = f"127.0.0.1:{server.port}"
    host = start_host(door=door_build.real_door)
    text_round(host, address, keys)
    gui_round(GuiDoor(host, transfer, download_log), address)
    if said:
        assert any(said in line for line in host.log_texts()), host.log_text()
    # The download landed whole in the transfer folder the settings name.
    folder = transfer if "section" not in name else host.folder
    assert (folder / README).read_bytes() == (ftp_tree / README).read_bytes()
    texts = host.log_texts()
    assert texts.count("* ZENKO - start") == texts.count("* ZENKO - stop") == 2


def test_empty_menu_keys_leave_only_hanging_up(folders, start_host, door_build):
    # With every menu key empty the server menu has no key at all: the caller
    # can only hang up, and the node is freed.
    transfer, download_log = folders
    write_ini(ini(paths(transfer, download_log) + [entry(k, "") for k in DEFAULT_KEYS]))
    host = start_host(door=door_build.real_door)
    caller = host.call("John Smith")
    caller.expect(SERVER_MENU)
    caller.send("EBxyz")
    caller.expect(SERVER_MENU)
    caller.hang_up()
    host.wait_for_log("connection closed, node free", timeout=SERVER_TIMEOUT)
    assert host.process.poll() is None


@pytest.mark.parametrize("folder", [
    "C:\\no\\such\\folder",
    "C:\\" + "deep\\" * 40,  # longer than the room of the setting
])
def test_transfer_folder_missing(folder, tmp_path, start_host, door_build):
    write_ini(ini([entry("Folder", folder)]))
    host = start_host(door=door_build.real_door)
    caller = host.call("John Smith")
    assert "local configuration error" in caller.wait_closed(timeout=SERVER_TIMEOUT)
    host.wait_for_log("Transfer Folder does not exist")
    terminal = host.terminal("Ada Lovelace")
    terminal.expect_end()
    terminal.wait_closed()
    host.wait_for_log("link closed, node free")


def test_menu_files_missing(folders, tmp_path, start_host, door_build, start_ftp_server, ftp_tree):
    # The host's text folder without the menu files: the host log names each
    # file it cannot show, and the caller still gets through by the keys.
    transfer, download_log = folders
    write_ini(ini(paths(transfer, download_log)))
    empty = tmp_path / "no-menus"
    empty.mkdir()
    server = start_ftp_server("pyftpdlib")
    host = start_host(door=door_build.real_door, args=["--text", windows_path(empty)])
    text_round(host, f"127.0.0.1:{server.port}", DEFAULT_KEYS, menus=False)
    missing = [line for line in host.log_texts() if line.startswith("ShowFile: cannot open")]
    for menu in ("ZENKOM1.TXT", "ZENKOM2.TXT", "ZENKOM3.TXT"):
        assert any(menu in line for line in missing), host.log_text()
    assert (transfer / README).read_bytes() == (ftp_tree / README).read_bytes()


@pytest.fixture
def read_only_folder():
    with tmpfs("ro,size=64k", "zenko-ro") as folder:
        yield folder


def test_read_only_transfer_folder(read_only_folder, tmp_path, start_host, door_build, start_ftp_server):
    write_ini(ini([entry("Folder", windows_path(read_only_folder)),
                   entry("Listing", windows_path(tmp_path / "downloads.log"))]))
    server = start_ftp_server("pyftpdlib")
    address = f"127.0.0.1:{server.port}"
    host = start_host(door=door_build.real_door)
    caller = host.call("John Smith")
    caller.expect(SERVER_MENU)
    caller.send("E")
    caller.expect("Server: ")
    caller.send_line(address)
    caller.expect(PAUSE_PROMPT, timeout=SERVER_TIMEOUT)
    caller.send(" ")
    # The listing cannot be stored: the caller is told, and the menu follows.
    assert "Error creating file" in caller.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)
    caller.send("D")
    caller.expect("Name: ")
    caller.send_line(README)
    assert "Error creating file" in caller.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)
    caller.send("B")
    caller.expect(SERVER_MENU, timeout=SERVER_TIMEOUT)
    caller.send("B")
    assert GOODBYE in caller.wait_closed(timeout=SERVER_TIMEOUT)
    assert any("Error creating file" in line for line in host.log_texts(node=1))

    terminal = host.terminal("Ada Lovelace")
    terminal.send_frame(CONNECT, address)
    terminal.expect(lambda m: m.kind == "F" and m.type == STATUS
                    and "Error creating file" in m.payload, "Error creating file", SERVER_TIMEOUT)
    GuiSession(terminal, None).close()
    host.wait_for_log("link closed, node free")
    assert list(read_only_folder.iterdir()) == []
    assert not (tmp_path / "downloads.log").exists()
