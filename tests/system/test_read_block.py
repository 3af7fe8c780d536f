"""ReadBlock: the most bytes the data connection reads per socket event. Real
servers at the smallest, a middle and the largest block; a value the door
cannot use gives the default and one line in the host log at the visit's
start. The largest block differs by build: the 16-bit door's reads land in its
data segment of 64 KiB, the Win32 door's in a buffer of 4 MiB. The recv sizes come from the engine driver, which notes the largest
size each recv on a control or a data socket was asked for and got."""

import datetime

import pytest

from engine_driver import CALLER_NAME, DOWNLOADED, LISTED, engine  # noqa: F401  (fixture)
from ftp_servers import ftp_tree, ftp_tree_files, start_ftp_server  # noqa: F401 (fixtures)
from make_sample import BINARY_PATH
from host_harness import windows_path
from scripted_ftp import ScriptedFtpServer
from text_visit import (BROWSE_MENU, CANCEL_HINT, CTRL_C, DONE, SEND_OFFER, SERVER_TIMEOUT,
                        counter_draws, text_door, trickling_download)  # noqa: F401  (fixture)

CONTROL_BLOCK = 246
LARGEST = 4194304


def dates_today():
    today = datetime.date.today()
    return {day.strftime("%m-%d-%y") for day in (today, today + datetime.timedelta(days=1))}


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
@pytest.mark.parametrize("block", [246, 4096, 65536, 1048576, 4194304])
def test_downloads_byte_exact_at_every_block(engine, start_ftp_server, ftp_tree_files, kind,
                                             block):
    server = start_ftp_server(kind)
    small = "extra/all-bytes.bin"
    run = engine.run(f"connect={server.host}:{server.port}", LISTED, "limit=120000",
                     f"get={BINARY_PATH}", DOWNLOADED, f"get={small}", DOWNLOADED,
                     settings={"ReadBlock": str(block)}, timeout=300)
    assert "CS_FAILED" not in run.states(), run.output
    assert run.config()["readBlock"] == block
    files = engine.files()
    assert files["demo-dat.bin"] == ftp_tree_files[BINARY_PATH]
    assert files["all-byte.bin"] == ftp_tree_files[small]
    assert run.log()[2:] == [f"transferred: {BINARY_PATH}", f"transferred: {small}"]  # after dialling, connected

    lines = engine.log_lines()
    assert len(lines) == 6, lines
    for (local, remote), at in ((("demo-dat.bin", BINARY_PATH), 0), (("all-byte.bin", small), 3)):
        size = len(ftp_tree_files[remote])
        assert lines[at] in {f"{local:<12}{size:>9}{day:>10}  {remote}\r\n"
                             for day in dates_today()}
        assert lines[at + 1:at + 3] == [" " * 33 + "127.0.0.1/\r\n",
                                        " " * 33 + CALLER_NAME + "\r\n"]

    receives = run.receives()
    # The data connection reads ReadBlock bytes per event, and on loopback a
    # file of several MiB fills a large block at least once; the control
    # connection keeps its own block.
    assert receives["data"]["largestAsked"] == block
    assert receives["data"]["largestGot"] <= block
    if block > CONTROL_BLOCK:
        assert receives["data"]["largestGot"] > CONTROL_BLOCK
    assert receives["control"]["largestAsked"] == CONTROL_BLOCK


@pytest.mark.parametrize("value", ["0", "-5", "4194305", "fast"])
def test_unusable_read_block_reads_the_default(engine, start_ftp_server, ftp_tree_files, value):
    server = start_ftp_server("vsftpd")
    run = engine.run(f"connect={server.host}:{server.port}", LISTED, "limit=120000",
                     f"get={BINARY_PATH}", DOWNLOADED, settings={"ReadBlock": value},
                     timeout=300)
    assert run.config()["readBlock"] == 246
    assert engine.files()["demo-dat.bin"] == ftp_tree_files[BINARY_PATH]
    assert run.receives()["data"]["largestAsked"] == 246


def test_unusable_read_block_is_logged_once_at_the_visit_start(text_door, door_build, zenko_ini):
    # One host, one visit per value; each visit reads ZENKO.INI afresh. The
    # Win32 door's largest block is more than the 16-bit door takes.
    door = text_door()
    largest = str(door_build.read_block_largest)
    values = ["0", "-5", str(door_build.read_block_largest + 1), "fast", "4194304", largest]
    for node_visit, value in enumerate(values, start=1):
        zenko_ini({"Folder": windows_path(door.transfer), "ReadBlock": value})
        visit = door.visit(f"Caller Number{node_visit}")
        visit.leave()
        door.host.wait_for_log("* ZENKO - stop", count=node_visit)
    visits = []
    for text in door.host.log_texts():
        if text == "* ZENKO - start":
            visits.append([])
        elif visits and text != "* ZENKO - stop":
            visits[-1].append(text)
    assert len(visits) == len(values)
    for value, lines in zip(values, visits):
        rejected = [line for line in lines if line.startswith("ReadBlock")]
        if value == largest:
            assert rejected == []
        else:
            # Right after the start line, before the visit's own lines.
            assert lines[0] == f"ReadBlock={value} is not a number from 246 to {largest}: 246 is used"
            assert rejected == lines[:1]


@pytest.mark.parametrize("kind", ["vsftpd", "pyftpdlib"])
@pytest.mark.parametrize("share", [4, 1], ids=["quarter", "largest"])
def test_text_download_at_large_blocks(text_door, door_build, start_ftp_server, ftp_tree_files,
                                       kind, share):
    # As a caller sees it: the counter ends at the file's size before "done",
    # the copy is exact and its record names it. Blocks: the build's largest,
    # and a quarter of it.
    server = start_ftp_server(kind)
    door = text_door(ReadBlock=str(door_build.read_block_largest // share))
    visit = door.visit("Jane Doe")
    visit.enter_server(f"127.0.0.1:{server.port}")
    visit.change_dir("pub/software")
    local_name, counter = visit.download("demo-data.bin")
    binary = ftp_tree_files[BINARY_PATH]
    assert counter_draws(counter)[-1] == len(binary)
    visit.caller.send("n")
    visit.expect_exactly("No\r\n" + BROWSE_MENU)
    assert door.transfer_files() == {local_name: binary}
    records = door.download_records()
    assert len(records) == 1
    assert records[0][0] in {f"{local_name:<12}{len(binary):>9}{day:>10}  demo-data.bin"
                             for day in dates_today()}
    assert records[0][1:] == [" " * 33 + "127.0.0.1/pub/software", " " * 33 + "Jane Doe"]
    visit.back_to_server_menu()
    visit.leave()



def test_ctrl_c_cancels_at_the_largest_block(text_door, door_build):
    largest = door_build.read_block_largest
    server = ScriptedFtpServer(trickling_download("big.bin", b"a" * largest, drips=200, size=99999999)).start()
    try:
        door = text_door(ReadBlock=str(largest))
        visit = door.visit()
        visit.enter_server(f"127.0.0.1:{server.port}")
        visit.choose("D")
        visit.answer("Name: ", "big.bin")
        visit.expect_exactly("Local Name: big.bin" + CANCEL_HINT + "\r\n")
        visit.expect(str(largest), timeout=SERVER_TIMEOUT)  # the first block has come
        visit.caller.send(CTRL_C)
        counter = visit.expect(BROWSE_MENU, timeout=SERVER_TIMEOUT)[:-len(BROWSE_MENU)]
        assert DONE not in counter and SEND_OFFER not in counter
        assert door.transfer_files() == {}
        assert door.download_records() == []
        visit.back_to_server_menu()
        visit.leave()
    finally:
        server.stop()


def test_gui_cancel_at_the_largest_block(engine):
    server = ScriptedFtpServer(trickling_download("big.bin", b"a" * LARGEST, drips=200, size=99999999)).start()
    try:
        run = engine.run(f"connect={server.host}:{server.port}", "wait=CS_LIST_DONE", "get=big.bin",
                         "wait=CS_DOWNLOAD_RECEIVING", "poll", "cancel", "poll",
                         "wait=CS_DOWNLOAD_DONE", "end=1",
                         settings={"ReadBlock": str(LARGEST)})
    finally:
        server.stop()
    assert run.payloads("1200207")[-1] == " ", run.output  # the transfer box ends cancelled
    assert "big.bin" not in engine.files()
    assert engine.log_lines() == []
    assert run.open_sockets() == []
