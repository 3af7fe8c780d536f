"""SendFile by ZMODEM through the test door: the host runs lrzsz's sz and relays
it through the caller's telnet connection in binary mode; the caller hands
that part of the stream to Debian's rz and gets the file byte-exact. A caller
who refuses, cancels or hangs up, a telnet without binary mode and a host
without sz each end as the host log and the caller's screen say."""

import os
import time
from pathlib import Path

import pytest

from host_harness import ZRQINIT, windows_path

PROMPT = "testdoor> "


def every_byte_value(size):
    """size bytes in which every value occurs, telnet's IAC among them, alone,
    doubled and before each telnet verb, and ZMODEM's own ZDLE and CAN runs."""
    specials = bytes([255, 255, 255, 251, 255, 253, 255, 250, 255, 240, 13, 0, 13, 10,
                      0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x11, 0x13, 0x91, 0x93])
    block = bytes(range(256)) + specials + os.urandom(4096)
    return (block * (size // len(block) + 1))[:size]


@pytest.fixture
def host(start_host):
    return start_host()


def request_send(caller, path):
    """Presses the test door's SendFile key with the file's path."""
    caller.send("S")
    caller.expect("send? ")
    caller.send_line("1~" + windows_path(path))


def sent_marker(path):
    return f"<<sent:1~{windows_path(path)}>>"


def offer(host, source, payload=b"text\n", binary=True):
    """source written with payload; a caller (whose telnet takes binary mode
    or not) at the prompt has asked the test door to send it."""
    source.write_bytes(payload)
    caller = host.call("John Smith", binary=binary)
    caller.expect(PROMPT)
    request_send(caller, source)
    return caller


CALLERS_OWN = b"what the caller has\n"


def a_file_the_caller_has(tmp_path, folder):
    """KEEP.TXT to send, and the caller's own KEEP.TXT in folder (made here)."""
    source = tmp_path / "KEEP.TXT"
    source.write_bytes(b"the new text\n")
    folder.mkdir()
    (folder / "KEEP.TXT").write_bytes(CALLERS_OWN)
    return source


@pytest.mark.parametrize("name, payload", [
    ("NOTES.TXT", b"first line\nsecond line\r\nthird line\n"),
    ("EMPTY.DAT", b""),
    ("ALLBYTES.BIN", every_byte_value(3 * 1024 * 1024 + 17)),
], ids=["text", "empty", "binary"])
def test_a_file_reaches_the_caller_byte_exact(host, tmp_path, name, payload):
    received = tmp_path / "received"
    received.mkdir()
    source = tmp_path / name
    caller = offer(host, source, payload)
    caller.expect(f"Sending {name} to you by ZMODEM.\r\n"
                  f"{len(payload)} bytes; Ctrl-X five times skips it.\r\n")

    status, said = caller.receive_zmodem(received)
    assert status == 0, said
    assert (received / name).read_bytes() == payload
    assert sorted(p.name for p in received.iterdir()) == [name]
    seen = caller.expect(PROMPT)
    assert seen.endswith(f"\r\nFile sent to you: {name}\r\n{sent_marker(source)}\r\n{PROMPT}")
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM: sent", node=1)
    # Binary mode was asked for both ways for the transfer and ended after it.
    binary = [n for n in caller.negotiation if n[1] == 0]
    assert binary == [(251, 0), (253, 0), (252, 0), (254, 0)]

    # The node goes on as before: keys are keys again.
    caller.send("X")
    caller.expect("<<gone:N>>")


def test_a_caller_who_refuses_the_file(host, tmp_path):
    received = tmp_path / "received"
    source = a_file_the_caller_has(tmp_path, received)
    caller = host.call("John Smith", binary=True)
    caller.expect(PROMPT)
    request_send(caller, source)
    # rz -p keeps the files the caller has: it skips the file.
    status, said = caller.receive_zmodem(received, rz_args=["-p"])
    assert "skipped" in said
    caller.expect(f"KEEP.TXT was not sent: your terminal refused it.\r\n{sent_marker(source)}")
    caller.expect(PROMPT)
    assert (received / "KEEP.TXT").read_bytes() == CALLERS_OWN
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM: refused by the caller", node=1)


def test_a_caller_who_cancels_the_transfer(host, tmp_path):
    received = tmp_path / "received"
    received.mkdir()
    source = tmp_path / "BIG.BIN"
    caller = offer(host, source, every_byte_value(4 * 1024 * 1024))
    caller.receive_zmodem(received, cancel_after=100_000)
    caller.expect(f"BIG.BIN was not sent: the transfer was cancelled.\r\n{sent_marker(source)}")
    caller.expect(PROMPT)
    line = host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM: cancelled by the caller",
                             node=1)
    assert "sz exit status" in line.text
    caller.send("X")
    caller.expect("<<gone:N>>")


def sz_processes(path):
    """The processes that send the file (sz, and the shell that runs it), and
    any sz that has ended but was never reaped, as (pid, state)."""
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes()
            name, rest = (entry / "stat").read_text().rsplit(")", 1)
        except (OSError, ValueError):
            continue
        state = rest.split()[0]
        if str(path).encode() in command or (state == "Z" and name.endswith("(sz")):
            found.append((int(entry.name), state))
    return found


def test_hanging_up_during_a_transfer_frees_the_node(host, tmp_path):
    source = tmp_path / "HANGUP.BIN"
    source.write_bytes(every_byte_value(8 * 1024 * 1024))
    other = host.call("Mary Lee")
    other.expect(PROMPT)
    caller = host.call("John Smith", binary=True, receive_buffer=16384)
    caller.expect(PROMPT)
    request_send(caller, source)
    # The caller takes the first bytes and then reads no more: sz waits for its
    # output to be read, the host's loop does not.
    deadline = time.monotonic() + 20
    while ZRQINIT not in caller.data:
        assert time.monotonic() < deadline, caller.data[-200:]
        caller._receive(0.5)
    assert sz_processes(source), "sz is not running"
    other.send("X")
    other.expect("<<gone:N>>")

    caller.hang_up()
    host.wait_for_log("the caller hung up, sz stopped", node=2, timeout=20)
    host.wait_for_log("connection closed, node free", node=2, timeout=20)
    deadline = time.monotonic() + 10
    while sz_processes(source) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert sz_processes(source) == []
    # The other caller is still served, and the freed node takes a new caller.
    other.send("X")
    other.expect("<<gone:N>>")
    again = host.call("Jane Doe")
    again.expect("node 2 for Jane / Doe")
    again.expect(PROMPT)


def test_a_telnet_without_a_zmodem_receiver_is_told_why(host, tmp_path):
    # A telnet that takes binary mode but has nothing behind it that speaks
    # ZMODEM: the host stops sz when no ZMODEM header has come back, well
    # before sz would give up on the silent receiver by itself.
    source = tmp_path / "INDEX0"
    caller = offer(host, source, b"index\n")
    caller.expect("INDEX0 was not sent: no ZMODEM receiver answered (your terminal did not start "
                  "a ZMODEM download).\r\n" + sent_marker(source), timeout=120)
    caller.expect(PROMPT)
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM: no ZMODEM receiver "
                      "answered: no ZMODEM header from the caller in 10 s, sz stopped", node=1)
    deadline = time.monotonic() + 10
    while sz_processes(source) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert sz_processes(source) == []


def test_a_telnet_without_binary_mode_is_told(host, tmp_path):
    source = tmp_path / "NOTES.TXT"
    caller = offer(host, source, binary=False)  # refuses binary mode, as some telnets do
    caller.expect("NOTES.TXT could not be sent: your telnet does not take binary mode.\r\n"
                  + sent_marker(source))
    caller.expect(PROMPT)
    assert ZRQINIT not in caller.data
    host.wait_for_log("did not agree to binary mode", node=1)


def test_a_host_without_sz_says_so(start_host, tmp_path):
    host = start_host(args=["--sz", "/nonexistent/sz"])
    line = host.wait_for_log("sz not found at /nonexistent/sz")
    assert line.node == 0 and "install lrzsz, or use --send outbox" in line.text
    source = tmp_path / "NOTES.TXT"
    caller = offer(host, source)
    caller.expect("NOTES.TXT could not be sent: this BBS cannot send files by ZMODEM now.\r\n"
                  + sent_marker(source))
    caller.expect(PROMPT)
    assert ZRQINIT not in caller.data
    host.wait_for_log(f"SendFile {windows_path(source)}: no ZMODEM, sz not found", node=1)


SEND_AGAIN = "Send it again (Y/N)? "


def a_broken_send(start_host, tmp_path, break_at, size=2 * 1024 * 1024):
    """A host that offers a broken send again; BIG.BIN's send to a caller
    broken after break_at bytes of the stream (rz stopped, the caller's abort
    sent), its part left in the caller's folder. Returns (host, caller, source,
    folder, payload) at the host's question."""
    host = start_host(args=["--send-again", "on"])
    folder = tmp_path / "received"
    folder.mkdir()
    source = tmp_path / "BIG.BIN"
    payload = every_byte_value(size)
    caller = offer(host, source, payload)
    caller.receive_zmodem(folder, cancel_after=break_at)
    caller.expect(f"BIG.BIN was not sent: the transfer was cancelled.\r\n{SEND_AGAIN}")
    return host, caller, source, folder, payload


@pytest.mark.parametrize("break_at", [1, 4095, 300_000, 1024 * 1024 + 1])
def test_a_broken_send_sent_again_goes_on_from_the_callers_part(start_host, tmp_path, break_at):
    host, caller, source, folder, payload = a_broken_send(start_host, tmp_path, break_at)
    part = folder / "BIG.BIN"
    kept = part.stat().st_size if part.exists() else 0
    assert payload.startswith(part.read_bytes() if part.exists() else b"")
    caller.send("y")
    caller.expect("Yes\r\n\r\nSending BIG.BIN to you by ZMODEM.\r\n")
    # A plain rz skips a file it has unless the sender asks it to resume: the
    # whole file at the end shows sz -r went on from the part.
    status, said = caller.receive_zmodem(folder)
    assert status == 0, said
    assert part.read_bytes() == payload, f"part of {kept} bytes before the send again"
    assert sorted(p.name for p in folder.iterdir()) == ["BIG.BIN"]
    caller.expect(f"File sent to you: BIG.BIN\r\n{sent_marker(source)}\r\n{PROMPT}")
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM again: sent", node=1)


def test_no_at_the_send_again_question_ends_the_send_as_before(start_host, tmp_path):
    host, caller, source, folder, _ = a_broken_send(start_host, tmp_path, 100_000)
    caller.send("xn")  # only Y or N answers
    seen = caller.expect(PROMPT)
    assert seen == f"No\r\n{sent_marker(source)}\r\n{PROMPT}"  # the question was the last
    assert ZRQINIT not in caller.data
    sends = [text for text in host.log_texts(node=1) if "by ZMODEM" in text]
    assert len(sends) == 1 and "by ZMODEM: cancelled by the caller" in sends[0], sends
