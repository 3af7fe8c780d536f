"""The telnet reader that the project's caller and the test callers share: data
and negotiation come out in order, IAC IAC is one data byte, subnegotiations
and other commands are dropped (an IAC IAC or an IAC SE alone inside a
subnegotiation does not end it), and a command cut between two reads comes
out whole with the next."""

import sys

import pytest

from host_harness import REPO

sys.path.insert(0, str(REPO / "caller"))
from telnet_stream import DO, IAC, SB, SE, WILL, WONT, TelnetReader  # noqa: E402

NAWS_SB = bytes([IAC, SB, 31, 0, 80, 0, 24, IAC, SE])


def joined(items):
    """Items with neighbouring data runs joined, as a reader of any cut gives them."""
    out = []
    for item in items:
        if isinstance(item, bytes) and out and isinstance(out[-1], bytes):
            out[-1] += item
        elif item != b"":
            out.append(item)
    return out


@pytest.mark.parametrize("stream, items", [
    (b"plain text", [b"plain text"]),
    (bytes([IAC, WILL, 1, IAC, DO, 3]) + b"hi", [(WILL, 1), (DO, 3), b"hi"]),
    (b"a" + bytes([IAC, IAC]) + b"b", [b"a\xffb"]),
    (b"x" + NAWS_SB + b"y", [b"xy"]),
    (b"x" + bytes([IAC, SB, 31, 0, IAC, IAC, 0, SE, IAC, SE]) + b"y", [b"xy"]),
    (bytes([IAC, SB, 24, IAC, WILL, 1, IAC, SE, IAC, DO, 3]), [(DO, 3)]),
    (b"x" + bytes([IAC, 241]) + b"y", [b"xy"]),  # NOP
    (b"before" + bytes([IAC, WONT, 0]) + b"after", [b"before", (WONT, 0), b"after"]),
])
def test_a_stream_in_one_read_and_cut_anywhere_in_two(stream, items):
    assert TelnetReader().feed(stream) == items
    for cut in range(1, len(stream)):
        reader = TelnetReader()
        got = reader.feed(stream[:cut]) + reader.feed(stream[cut:])
        assert joined(got) == items, cut
        assert reader.between_commands


def test_a_subnegotiation_that_does_not_end_holds_back_nothing_after_its_end():
    # Megabytes inside one subnegotiation, read as a socket gives them, then its
    # end: the data after it comes through, the data before it too.
    reader = TelnetReader()
    got = reader.feed(b"before" + bytes([IAC, SB, 31]))
    block = bytes(range(255)) * 257  # every byte but IAC
    for _ in range(64):
        got += reader.feed(block)
    got += reader.feed(bytes([IAC, SE]) + b"after")
    assert joined(got) == [b"beforeafter"]
