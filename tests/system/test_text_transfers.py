"""Show and Download through the real door, as a text caller of zenko-host.exe
sees them: the counter redrawn in place, the file shown and gone, the
downloaded file byte-exact in the transfer folder and (when the caller says
yes) on the caller's side by ZMODEM, the download log's record, and Ctrl-C
that cancels."""

import re
import time

import pytest

from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from host_harness import windows_path
from make_sample import BINARY_PATH
from scripted_ftp import Expect, ScriptedFtpServer, Send
from small_filesystem import tmpfs
from text_visit import (BROWSE_MENU, CANCEL_HINT, CTRL_C, DONE, SEND_OFFER, SERVER_TIMEOUT,
                        TRANSFER_TIMEOUT, counter_draws, host_text,
                        text_door, trickling_download)  # noqa: F401

TEXT_PATH = "pub/docs/CHANGES"            # LF line ends
CRLF_TEXT_PATH = "pub/docs/ftp-howto.txt"  # CR LF line ends


def to_crlf(data):
    return re.sub(rb"\r?\n", b"\r\n", data)


# What each server sends for a text file asked for in ASCII type: vsftpd sends
# the bytes as stored, pyftpdlib turns every LF into CR LF.
ASCII_TRANSFER = {"vsftpd": lambda data: data, "pyftpdlib": to_crlf}


@pytest.mark.parametrize("kind", sorted(ASCII_TRANSFER))
@pytest.mark.parametrize("path", [TEXT_PATH, CRLF_TEXT_PATH])
def test_show_displays_the_file_and_removes_it(text_door, start_ftp_server, ftp_tree_files,
                                               kind, path):
    server = start_ftp_server(kind)
    door = text_door()
    visit = door.visit()
    visit.enter_server(f"127.0.0.1:{server.port}")
    folder, name = path.rsplit("/", 1)
    visit.change_dir(folder)

    visit.choose("S")
    visit.answer("Name: ", name)
    visit.expect_exactly(CANCEL_HINT + "\r\n")
    contents = ftp_tree_files[path]
    shown = host_text(contents)
    # The counter, two empty lines, the file's text, then the browse menu.
    counter = visit.expect("\r\n\r\n" + shown + BROWSE_MENU)
    counter = counter[:-len("\r\n\r\n" + shown + BROWSE_MENU)]
    # A short file may arrive whole between two passes of the wait loop; the
    # count is brought up to what arrived before the file is shown.
    counts = counter_draws(counter)
    received = len(ASCII_TRANSFER[kind](contents))
    assert all(count <= received for count in counts)
    assert counts[-1:] == ([received] if received else [])
    assert door.transfer_files() == {}
    assert door.download_records() == []
    assert not any(text.startswith("transferred:") for text in door.host.log_texts())

    visit.back_to_server_menu()
    visit.leave()


def expected_record(local_name, size, remote_name, server, directory, caller):
    day = time.strftime("%m-%d-%y")
    indent = " " * 33
    return [f"{local_name:<12}{size:>9}{day:>10}  {remote_name}",
            f"{indent}{server}{directory}", f"{indent}{caller}"]


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
def test_download_with_the_send_offer_taken_and_declined(text_door, start_ftp_server,
                                                         ftp_tree_files, tmp_path, kind):
    server = start_ftp_server(kind)
    door = text_door()
    visit = door.visit("Jane Doe", binary=True)
    received = tmp_path / "received"
    received.mkdir()
    visit.enter_server(f"127.0.0.1:{server.port}")
    visit.change_dir("pub/software")
    binary = ftp_tree_files[BINARY_PATH]

    # First download: offered and sent to the caller by ZMODEM.
    local_name, counter = visit.download("demo-data.bin")
    assert local_name == "demo-dat.bin"
    # Redrawn as the bytes came, not once at the end; the last count drawn,
    # before "done", is the whole size even when the last blocks and the close
    # came between two passes of the loop.
    counts = counter_draws(counter)
    assert len(counts) > 10 and counts[-1] == len(binary)
    visit.caller.send("Y")
    status, said = visit.receive_by_zmodem("demo-dat.bin", received)
    assert status == 0, said
    visit.expect_exactly("\r\nFile sent to you: demo-dat.bin\r\n" + BROWSE_MENU)
    assert (received / "demo-dat.bin").read_bytes() == binary
    assert door.transfer_files() == {"demo-dat.bin": binary}

    # Second download of the same file: a name of its own, declined, kept.
    local_name, counter = visit.download("demo-data.bin")
    assert local_name == "demo-da0.bin"
    assert counter_draws(counter)[-1] == len(binary)
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    assert door.transfer_files() == {"demo-dat.bin": binary, "demo-da0.bin": binary}
    assert sorted(path.name for path in received.iterdir()) == ["demo-dat.bin"]

    assert door.download_records() == [
        expected_record("demo-dat.bin", len(binary), "demo-data.bin", "127.0.0.1",
                        "/pub/software", "Jane Doe"),
        expected_record("demo-da0.bin", len(binary), "demo-data.bin", "127.0.0.1",
                        "/pub/software", "Jane Doe"),
    ]
    texts = door.host.log_texts(node=1)
    assert texts.count("transferred: demo-data.bin") == 2

    visit.back_to_server_menu()
    visit.leave()



@pytest.mark.parametrize("settings", [{}, {"ReadBlock": "65536"}], ids=["default", "65536"])
def test_ctrl_c_cancels_a_download(text_door, settings):
    server = ScriptedFtpServer(trickling_download("slow.bin", b"a" * 1000, drips=100)).start()
    try:
        door = text_door(**settings)
        visit = door.visit()
        screen = visit.enter_server(f"127.0.0.1:{server.port}")
        assert "slow.bin" in screen.listing
        visit.choose("D")
        visit.answer("Name: ", "slow.bin")
        visit.expect_exactly("Local Name: slow.bin" + CANCEL_HINT + "\r\n")
        visit.expect("1000", timeout=SERVER_TIMEOUT)
        assert (door.transfer / "slow.bin").exists()  # the partial file, while it grows
        visit.caller.send(CTRL_C)

        # Cancelled: no "done", no send offer, the browse menu at once.
        counter = visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)[:-len(BROWSE_MENU)]
        counter_draws(counter)  # perhaps a few more redraws before the cancel took
        assert DONE not in counter and SEND_OFFER not in counter
        assert door.transfer_files() == {}
        assert door.download_records() == []
        assert not any(text.startswith("transferred:") for text in door.host.log_texts())

        # The control connection lives on: Back still sends (and shows) QUIT.
        visit.back_to_server_menu()
        visit.leave()
        assert server.commands.count("RETR slow.bin") == 1
    finally:
        server.stop()
    server.check()


@pytest.mark.parametrize("key, name", [("D", "slow.bin"), ("S", "slow.txt")])
def test_hanging_up_during_a_transfer_leaves_no_partial_file(text_door, key, name):
    steps = trickling_download(name, b"a" * 1000, drips=100)
    if key == "S":  # a Show asks for ASCII type
        at = steps.index(Expect("TYPE I"))
        steps[at:at + 2] = [Expect("TYPE A N"), Send(b"200 Type set to A.\r\n")]
    server = ScriptedFtpServer(steps).start()
    try:
        door = text_door()
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.choose(key)
        visit.answer("Name: ", name)
        visit.expect("1000", timeout=SERVER_TIMEOUT)
        assert name in door.transfer_files()  # the partial file, while it grows
        visit.hang_up()
        door.host.wait_for_log("* ZENKO - stop", node=1, timeout=SERVER_TIMEOUT)
        # The transfer was abandoned with the visit: no partial file is left
        # behind as if it were the remote file, and nothing is recorded.
        assert door.transfer_files() == {}
        assert door.download_records() == []
        assert not any(text.startswith("transferred:") for text in door.host.log_texts())
    finally:
        server.stop()


def test_a_full_transfer_folder_ends_the_download(text_door, start_ftp_server):
    # A tmpfs of 256 KiB as the transfer folder and the 3 MiB binary: the disk
    # fills in the middle of the download.
    server = start_ftp_server("vsftpd")
    with tmpfs("size=256k", "zenko-full-text") as folder:
        door = text_door(Folder=windows_path(folder))
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.change_dir("pub/software")
        visit.choose("D")
        visit.answer("Name: ", "demo-data.bin")
        shown = visit.expect(BROWSE_MENU, timeout=TRANSFER_TIMEOUT)
        assert "Error writing file" in shown
        assert DONE not in shown and SEND_OFFER not in shown
        assert [path.name for path in folder.iterdir()
                if not re.fullmatch(r"LIST\d*\.CMD", path.name)] == [], "the partial file stays"
        assert door.download_records() == []
        texts = door.host.log_texts()
        assert any("Error writing file" in text for text in texts)
        assert not any(text.startswith("transferred:") for text in texts)

        # The caller goes on at the menu, on the same connection.
        visit.change_dir("/pub")
        visit.back_to_server_menu()
        visit.leave()


def test_long_names_keep_the_remote_shape(text_door, start_ftp_server, ftp_tree_files,
                                          door_build):
    server = start_ftp_server("pyftpdlib")
    door = text_door(LongNames="1")
    visit = door.visit("Jane Doe")
    visit.enter_server(f"127.0.0.1:{server.port}")
    visit.change_dir("pub/software")
    binary = ftp_tree_files[BINARY_PATH]
    # The 16-bit door keeps 8.3 names whatever the key: its fields have no room.
    names = (["demo-data.bin", "demo-data0.bin"] if door_build.name == "win32"
             else ["demo-dat.bin", "demo-da0.bin"])
    for name in names:
        local_name, _ = visit.download("demo-data.bin")
        assert local_name == name
        visit.caller.send("n")
        visit.expect_exactly("No\r\n" + BROWSE_MENU)
    assert door.transfer_files() == {name: binary for name in names}
    # The record keeps its columns; a longer name runs on into the size's.
    records = door.download_records()
    assert [record[0].split()[0] for record in records] == names
    assert all(record[1] == " " * 33 + "127.0.0.1/pub/software" for record in records)
    visit.back_to_server_menu()
    visit.leave()
