"""Which files the real terminal takes from a BBS: a BBS of the test's own
speaks the host's link and sends names no door sends, which the terminal must
refuse with a line on its console and without writing anything; the server
list and a listing are still stored where the client looks for them, and a
download for the caller only under a bare 8.3 name in its downloads folder."""

import socket
import struct

import pytest

from gui_client import caller_prefixes, caller_terminal  # noqa: F401 (fixtures)
from gui_terminal import link_message
from host_harness import LOCALHOST


class HostileBbs:
    """Listens like the host's link; gui_port is what the terminal is given."""

    def __init__(self):
        self.listener = socket.create_server((LOCALHOST, 0))
        self.gui_port = self.listener.getsockname()[1]

    def accept(self):
        self.link, _ = self.listener.accept()
        return self

    def send_file(self, name, data, kind="S"):
        raw = name.encode("latin-1")
        self.link.sendall(link_message(kind, bytes([len(raw)]) + raw + data))

    def close(self):
        for sock in (getattr(self, "link", None), self.listener):
            if sock:
                sock.close()



# Names no door sends for a download: ways out of the folder, devices, names
# Windows reads other than they look, characters with a meaning in a path.
HOSTILE_DOWNLOAD_NAMES = [
    # out of the downloads folder
    "..\\EVIL.TXT", "../EVIL.TXT", "..", ".", "...", ".. ", "\\EVIL.TXT", "/EVIL.TXT",
    "sub\\EVIL.TXT", "sub/EVIL.TXT", "C:\\windows\\EVIL.TXT", "C:EVIL.TXT", "Z:\\tmp\\EVIL.TXT",
    "\\\\server\\share\\EVIL.TXT", "\\\\?\\C:\\EVIL.TXT", "\\\\.\\NUL", "x\\..\\EVIL.TXT",
    # devices, in any case and with any extension
    "CON", "PRN", "AUX", "NUL", "NUL.TXT", "con.txt", "Aux.Bin", "COM1", "COM9.TXT", "lpt1",
    "LPT3.BIN", "CONIN$", "conout$.txt",
    # not a bare 8.3 name
    "LONGERNAME.TXT", "EVIL.TEXT", "EVIL.", ".EVIL", "EVIL..TXT", "A.B.C", "EVIL.TXT.",
    "EVIL.TXT ", " EVIL.TXT", "EVIL .TXT", "E" * 255,
    # streams and wildcards
    "EVIL.TXT:stream", "EVIL.TXT::$DATA", "EVIL:TXT", "EVIL*.TXT", "EVIL?.TXT", "EV\"IL.TXT",
    "EV<IL.TXT", "EV>IL.TXT", "EV|IL.TXT",
    # control bytes
    "EV\x01IL.TXT", "EV\x1bIL.TXT", "EVIL.\x7fTX", "EVIL\tTXT", "\x1b[2J.TXT",
]


@pytest.fixture
def connected(caller_terminal):  # noqa: F811
    """A HostileBbs with the real terminal connected to it: (bbs, caller)."""
    bbs = HostileBbs()
    try:
        caller = caller_terminal(bbs)
        bbs.accept()
        yield bbs, caller
    finally:
        bbs.close()


def test_only_the_server_list_and_listings_are_stored(connected):
    bbs, caller = connected
    drive_c = caller.prefix / "drive_c"
    home_windows = "C:\\" + caller.home.relative_to(drive_c).as_posix().replace("/", "\\")
    refused = {
        "..\\..\\evil.txt": caller.home.parent / "evil.txt",
        f"{home_windows}\\autoexec.bat": caller.home / "autoexec.bat",
        f"{home_windows}\\x\\..\\LIST1.CMD": caller.home / "LIST1.CMD",
        f"{home_windows}\\sub\\ZENKO2.INI": caller.home / "sub" / "ZENKO2.INI",
    }
    for name in refused:
        bbs.send_file(name, b"written by the BBS\r\n")
    bbs.send_file(f"{home_windows}\\listings\\LIST7.CMD", b"listing\r\n")
    bbs.send_file("ZENKO2.INI", b"[ZENKO]\r\nserver0=bbs.example\r\n")
    caller.wait_until(lambda: "stored ..\\ZENKO2.INI" in caller.output(), "the server list stored")

    output = caller.output()
    for name, path in refused.items():
        assert f'refused the file "{name}" from the BBS' in output, output
        assert not path.exists(), path
    assert not (caller.home / "sub").exists() and not (caller.home / "x").exists()
    assert (caller.home / "listings" / "LIST7.CMD").read_bytes() == b"listing\r\n"


def test_a_download_is_stored_only_under_a_bare_short_name(connected):
    bbs, caller = connected
    downloads = caller.home / "downloads"
    hostile = HOSTILE_DOWNLOAD_NAMES
    for name in hostile:
        bbs.send_file(name, b"written by the BBS\r\n", kind="D")
    data = bytes(range(256)) * 64 + b"\xff\xff\r\0"
    bbs.send_file("GOOD.BIN", data, kind="D")
    # The last one's message comes after all the refusals.
    caller.wait_until(lambda: "Downloaded GOOD.BIN" in caller.output(), "the download stored")
    output = caller.output()
    for name in hostile:
        assert f'Refused a download from the BBS: "{name}"' in output, output
    assert sorted(p.name for p in downloads.iterdir()) == ["GOOD.BIN"]
    assert (downloads / "GOOD.BIN").read_bytes() == data
    windows = "C:\\" + str(downloads.relative_to(caller.prefix / "drive_c")).replace("/", "\\")
    assert f"Downloaded GOOD.BIN ({len(data)} bytes) to {windows}\\GOOD.BIN" in output, output
    assert not (caller.home / "EVIL.TXT").exists()
    assert not list(caller.home.rglob("*EVIL*")) and not list(caller.home.rglob("*IL.TXT"))
    assert not list((caller.prefix / "drive_c").glob("EVIL*"))
    # A download of the server list's name is the caller's file, not the client's list.
    bbs.send_file("ZENKO2.INI", b"[ZENKO]\r\nserver0=evil.example\r\n", kind="D")
    caller.wait_until(lambda: "Downloaded ZENKO2.INI" in caller.output(), "the second download")
    assert not (caller.home / "ZENKO2.INI").exists()
    assert (downloads / "ZENKO2.INI").exists()


def test_downloads_of_one_name_are_all_kept_and_a_visit_has_a_total(caller_terminal):  # noqa: F811
    bbs = HostileBbs()
    try:
        caller = caller_terminal(bbs, args=["--downloads-limit", "1"])  # MiB
        bbs.accept()
        downloads = caller.home / "downloads"
        windows = "C:\\" + str(downloads.relative_to(caller.prefix / "drive_c")).replace("/", "\\")
        first, second, third = (bytes([n]) * (300 * 1024) for n in (1, 2, 3))
        for data in (first, second, third):
            bbs.send_file("SAME.BIN", data, kind="D")
        caller.wait_until(lambda: "to " + windows + "\\SAME.BIN.2" in caller.output(),
                          "the third download stored")
        assert [(downloads / n).read_bytes() for n in ("SAME.BIN", "SAME.BIN.1", "SAME.BIN.2")] \
            == [first, second, third]
        # 900 KiB of the visit's 1 MiB are taken: 200 KiB more is too much, 100 KiB is not.
        bbs.send_file("MORE.BIN", bytes(200 * 1024), kind="D")
        bbs.send_file("LAST.BIN", bytes(100 * 1024), kind="D")
        caller.wait_until(lambda: "Downloaded LAST.BIN" in caller.output(), "the last download")
        assert ("Refused a download from the BBS: MORE.BIN (204800 bytes) would take this "
                "visit's downloads past 1 MiB (--downloads-limit).") in caller.output()
        assert sorted(p.name for p in downloads.iterdir()) == \
            ["LAST.BIN", "SAME.BIN", "SAME.BIN.1", "SAME.BIN.2"]
    finally:
        bbs.close()


def test_a_download_is_at_most_sixteen_mib_and_a_message_past_the_links_bound_ends_it(
        connected):
    bbs, caller = connected
    downloads = caller.home / "downloads"
    most = bytes(range(256)) * (16 * 1024 * 1024 // 256)  # 16 MiB
    bbs.send_file("MOST.BIN", most, kind="D")
    bbs.send_file("OVER.BIN", most + b"!", kind="D")
    bbs.send_file("AFTER.BIN", b"after\r\n", kind="D")
    caller.wait_until(lambda: "Downloaded AFTER.BIN" in caller.output(), "the last download")
    assert (downloads / "MOST.BIN").read_bytes() == most
    assert ('Refused a download from the BBS: "OVER.BIN" (16777217 bytes) is not a bare 8.3 '
            "name of at most 16777216 bytes.") in caller.output()
    assert sorted(p.name for p in downloads.iterdir()) == ["AFTER.BIN", "MOST.BIN"]
    # A body longer than any file the link carries is refused from its header:
    # the terminal waits for none of it.
    bbs.link.sendall(b"D" + struct.pack(">I", 1 + 255 + 16 * 1024 * 1024 + 1) + b"\x08BIG.BIN")
    caller.wait_until(lambda: "Session over: The BBS sent something that is not a message of "
                      "the link." in caller.output(), "the link dropped")
    assert sorted(p.name for p in downloads.iterdir()) == ["AFTER.BIN", "MOST.BIN"]
