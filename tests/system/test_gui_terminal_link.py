"""The real terminal's link against a BBS that misbehaves: a reset ends the
session with a word, a message cut in half is taken whole once the rest comes (and
dropped with a word when the link ends inside it), and leaving sends the end
whole to a BBS that reads slowly, then a clean close, never a reset."""

import re
import socket
import struct
import time

import pytest

from gui_client import caller_prefixes, caller_terminal, connected  # noqa: F401 (fixtures)
from gui_terminal import READ_TIMEOUT, HostileBbs, link_message


def read_to_the_end(sock, chunk=65536):
    """Everything sock brings until the peer closes, chunk bytes a read, and
    whether it closed cleanly (False: a reset)."""
    data = bytearray()
    sock.settimeout(READ_TIMEOUT)
    while True:
        try:
            got = sock.recv(chunk)
        except ConnectionResetError:
            return bytes(data), False
        if not got:
            return bytes(data), True
        data += got


def messages(data):
    """The link messages of data as (kind, body); what is left must be nothing."""
    found = []
    while data:
        assert len(data) >= 5, data
        length = struct.unpack(">I", data[1:5])[0]
        assert len(data) >= 5 + length, data
        found.append((data[:1].decode(), data[5:5 + length]))
        data = data[5 + length:]
    return found


def test_a_reset_ends_the_session_with_a_word(connected):
    bbs, caller = connected
    bbs.link.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    bbs.link.close()
    bbs.link = None
    # Wine tells a reset of an idle link as a clean close at times (FD_CLOSE
    # without an error, and recv gives 0): either way the caller is told.
    said = caller.wait_until(
        lambda: re.search(r"Session over: The link to the BBS was lost"
                          r"( \(WinSock error CONNRESET\))?\.\n", caller.output()),
        "the reset reported")
    assert said
    assert not caller.client_running()


@pytest.mark.parametrize("then_close", [False, True], ids=["rest-follows", "link-ends-inside"])
def test_a_message_cut_in_half_is_taken_whole_or_dropped_with_a_word(connected, then_close):
    bbs, caller = connected
    data = b"[ZENKO]\r\nserver0=half.example\r\n" * 200
    message = link_message("S", b"\x0aZENKO2.INI" + data)
    half = len(message) // 2
    bbs.link.sendall(message[:half])
    # A round trip on the control channel: the terminal has had the half's event.
    caller.windows()
    list_file = caller.home / "ZENKO2.INI"
    assert not list_file.exists()
    if then_close:
        bbs.link.close()
        bbs.link = None
        caller.wait_until(lambda: "Session over: The link to the BBS was lost." in caller.output(),
                          "the link's end reported")
        assert not list_file.exists()
        assert "stored" not in caller.output()
    else:
        bbs.link.sendall(message[half:])
        caller.wait_until(lambda: "stored ..\\ZENKO2.INI" in caller.output(), "the list stored")
        assert list_file.read_bytes() == data
        assert caller.output().count("stored ..\\ZENKO2.INI") == 1


def test_leaving_sends_the_end_whole_to_a_slow_reader_then_closes_cleanly(caller_terminal):  # noqa: F811
    bbs = HostileBbs()
    # The least the kernel allows: the terminal's bytes wait on its side.
    bbs.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
    try:
        caller = caller_terminal(bbs)
        bbs.accept()
        caller.wait_until(lambda: "client started" in caller.output(), "the client started")
        window = caller.wait_until(
            lambda: caller.find(lambda w: w["text"].startswith("ZENKO terminal - ")),
            "the terminal's window")
        caller.request(f"close {window['handle']}")
        # A few bytes a read, with the terminal leaving meanwhile.
        data, clean = read_to_the_end(bbs.link, chunk=7)
        # The hello, the client's request for the server list, and the end.
        assert messages(data) == [("H", b"Ada Lovelace"), ("F", b"1200208; "),
                                  ("E", b"the caller closed the terminal")]
        assert clean, "the terminal reset the link instead of closing it"
        deadline = time.monotonic() + READ_TIMEOUT
        while caller.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        assert caller.process.poll() is not None, caller.output()
        assert "did not reach the BBS" not in caller.output()
    finally:
        bbs.close()
