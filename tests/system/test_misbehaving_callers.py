"""Callers that misbehave, through the real host and door: telnet input of
random bytes, endless option negotiation, a caller who never reads while
output piles up, and callers who vanish in the middle of a download. The host
goes on serving everybody else, and the misbehaving caller's node is freed."""

import random

import pytest

from ftp_servers import ftp_tree, start_ftp_server  # noqa: F401 (fixtures)
from gui_visit import GuiDoor, gui_door  # noqa: F401 (fixture)
from gui_terminal import DOWNLOAD
from host_harness import DO, IAC, SB, SE, WILL
from make_sample import BINARY_PATH
from text_visit import SERVER_MENU, SERVER_TIMEOUT, text_door  # noqa: F401 (fixture)

SEED = 20261224


def random_bytes(count):
    return random.Random(SEED).randbytes(count)


def negotiation(count):
    # count requests, WILL or DO at random, of options at random.
    rng = random.Random(SEED)
    stream = bytearray([IAC]) * (3 * count)
    stream[1::3] = rng.randbytes(count).translate(bytes([WILL, DO]) * 128)
    stream[2::3] = rng.randbytes(count)
    return bytes(stream)


def window_reports(count):
    # count window sizes, each its own NAWS report, 255 doubled where it comes.
    rng = random.Random(SEED)
    return b"".join(bytes([IAC, SB, 31]) + rng.randbytes(4).replace(b"\xff", b"\xff\xff")
                    + bytes([IAC, SE]) for _ in range(count))


def unread_output(count):
    # Each turn the server list and the send offer, declined: output that a
    # caller who never reads leaves in the host's queue.
    return b"Ln" * count


def half_open_subnegotiation(count):
    return bytes([IAC, SB, 24]) + random_bytes(count)  # never an IAC SE


MISBEHAVIOURS = {
    "random bytes": (random_bytes(20000), None),
    "endless negotiation": (negotiation(5_000_000), None),  # 15 MB
    "a flood of window reports": (window_reports(488_888), None),
    "subnegotiation without an end": (half_open_subnegotiation(20000), None),
    "never reads": (unread_output(3000), 4096),
}


def good_caller_is_served(door, address):
    visit = door.visit("Good Caller")
    screen = visit.enter_server(address)
    assert "README.TXT" in screen.listing
    visit.back_to_server_menu()
    visit.leave()


@pytest.mark.parametrize("name", MISBEHAVIOURS)
def test_misbehaving_caller_leaves_the_others_served(name, text_door, start_ftp_server):
    stream, receive_buffer = MISBEHAVIOURS[name]
    server = start_ftp_server("pyftpdlib")
    door = text_door()
    bad = door.host.call(receive_buffer=receive_buffer)
    bad.expect("Name: ")
    bad.send_line("Bad Caller")
    if receive_buffer is None:
        bad.expect(SERVER_MENU)
    bad.sock.settimeout(30)
    for at in range(0, len(stream), 1024):
        bad.send(stream[at:at + 1024])
    good_caller_is_served(door, f"127.0.0.1:{server.port}")
    bad.hang_up()
    door.host.wait_for_log("connection closed, node free", node=1, timeout=SERVER_TIMEOUT)
    texts = door.host.log_texts()
    assert texts.count("* ZENKO - start") == texts.count("* ZENKO - stop") == 2
    # The freed node takes the next caller.
    good_caller_is_served(door, f"127.0.0.1:{server.port}")


def test_six_callers_who_never_read_leave_the_others_served(text_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = text_door()
    readers_of_nothing = []
    for n in range(1, 7):
        bad = door.host.call(receive_buffer=4096)
        bad.expect("Name: ")
        bad.send_line(f"Deaf Caller{n}")
        bad.sock.settimeout(30)
        readers_of_nothing.append(bad)
    stream = unread_output(3000)
    for bad in readers_of_nothing:
        for at in range(0, len(stream), 1024):
            bad.send(stream[at:at + 1024])
    good_caller_is_served(door, f"127.0.0.1:{server.port}")
    for bad in readers_of_nothing:
        bad.hang_up()
    for node in range(1, 7):
        door.host.wait_for_log("connection closed, node free", node=node, timeout=SERVER_TIMEOUT)
    good_caller_is_served(door, f"127.0.0.1:{server.port}")


def test_text_caller_vanishes_mid_download(text_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = text_door()
    visit = door.visit("Vanishing Caller")
    visit.enter_server(f"127.0.0.1:{server.port}")
    visit.change_dir("pub/software")
    visit.choose("D")
    visit.answer("Name: ", "demo-data.bin")
    visit.expect(" - <ctrl-c> = cancel\r\n", timeout=SERVER_TIMEOUT)
    visit.expect("\x1b[", timeout=SERVER_TIMEOUT)  # the counter moves
    visit.hang_up()
    door.host.wait_for_log("connection closed, node free", node=1, timeout=SERVER_TIMEOUT)
    assert [n for n in door.transfer_files() if not n.startswith("LIST")] == []
    assert door.download_records() == []
    good_caller_is_served(door, f"127.0.0.1:{server.port}")


def test_terminal_vanishes_mid_download(gui_door, start_ftp_server, ftp_tree):
    server = start_ftp_server("pyftpdlib")
    door = gui_door()
    session = door.session("Vanishing Terminal")
    session.connect(f"127.0.0.1:{server.port}")
    session.change_dir("pub/software")
    session.start_download("demo-data.bin")
    session.terminal.sock.close()  # no end message: the connection just goes
    door.wait_for_node_free(node=1)
    kept = {n: d for n, d in door.transfer_files().items() if not n.startswith("LIST")}
    assert all(d == (ftp_tree / BINARY_PATH).read_bytes() for d in kept.values()), \
        "a partial file stays"
    assert len(door.download_records()) == len(kept)
    good_caller_is_served(door, f"127.0.0.1:{server.port}")


def test_terminal_that_stops_reading_is_dropped_after_the_link_wait(gui_door, start_ftp_server):
    server = start_ftp_server("pyftpdlib")
    door = gui_door(args=["--link-wait", "2"], SendDownloads="1")
    session = door.session("Stalled Terminal", receive_buffer=4096)
    session.connect(f"127.0.0.1:{server.port}")
    session.change_dir("pub/software")
    session.terminal.pause_reading()
    # The download goes on to the terminal, which takes none of it.
    session.terminal.send_frame(DOWNLOAD, "demo-data.bin")
    door.host.wait_for_log("link dropped: the terminal took none of its", node=1,
                           timeout=SERVER_TIMEOUT)
    assert any(text.endswith("waiting bytes for 2 seconds") for text in door.host.log_texts(1))
    door.wait_for_node_free(node=1)
    good_caller_is_served(door, f"127.0.0.1:{server.port}")
