"""`./zenko call` against a BBS that means harm (a fake one, tests/system/fake_bbs.py,
with the real lrzsz behind it): the files rz writes get plain permissions, names
that lead out of the folder are refused and named, links out of the folder stop a
transfer, a name's control bytes never reach the screen raw; a flood of negotiation,
a subnegotiation without end or 200 MiB of text neither blocks the caller nor fills
its memory, and
a hang-up, a silent sender and a close right after a send each end as they should."""

import hashlib
import os
import re
import stat
import subprocess
import time

import pytest

from fake_bbs import FakeBBS
from host_harness import BINARY, DO, DONT, IAC, READ_TIMEOUT, SB, SE, WILL, WONT
from test_host_caller import CALLER, CallerProgram

ZRQINIT_HEADER = b"rz\r**\x18B00000000000000\r\x8a\x11"  # a ZMODEM sender's first header


@pytest.fixture
def caller():
    """caller(bbs, *args, umask=-1) starts zenko_call.py at the fake BBS."""
    programs = []

    def start(bbs, *args, umask=-1):
        program = CallerProgram(bbs.port, *args, umask=umask)
        programs.append(program)
        return program

    yield start
    for program in programs:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()


def sending(folder, names, **how):
    """A fake BBS that greets, sends names with sz from folder, and stays until
    the caller leaves."""
    def script(peer):
        peer.send(b"welcome\r\n")
        peer.send_by_sz(folder, names, **how)
        while not peer.closed:
            peer.receive()
    return FakeBBS(script)


def file_at(path, data=b"payload\n", mode=0o644):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    path.chmod(mode)
    return path


def test_every_received_file_gets_plain_permissions_whatever_mode_the_sender_names(
        caller, tmp_path):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "SETUID.BIN", mode=0o6777)
    file_at(bbs_files / "sub" / "RUNME.SH", mode=0o4755)
    mine = tmp_path / "mine"
    (mine / "sub").mkdir(parents=True)  # rz writes into a subfolder that is there
    bbs = sending(bbs_files, ["-f", "SETUID.BIN", "sub/RUNME.SH"])
    program = caller(bbs, "--folder", mine, umask=0o027)
    program.expect("[zmodem] received SETUID.BIN", timeout=60)
    program.expect("[zmodem] received sub/RUNME.SH", timeout=60)
    program.expect("back to text")
    for name in ("SETUID.BIN", "sub/RUNME.SH"):
        assert stat.S_IMODE((mine / name).stat().st_mode) == 0o640, name
    assert program.hang_up() == 0
    bbs.finish()


def test_a_batch_makes_each_file_plain_before_the_next_and_a_hang_up_keeps_the_whole_ones(
        caller, tmp_path):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "SETUID.BIN", mode=0o6777)
    file_at(bbs_files / "BIG.BIN", os.urandom(4 * 1024 * 1024))
    mine = tmp_path / "mine"
    bbs = sending(bbs_files, ["SETUID.BIN", "BIG.BIN"], stall_after=256 * 1024)
    program = caller(bbs, "--folder", mine, umask=0o027)
    program.expect("[zmodem] receiving BIG.BIN", timeout=60)
    wait_until(lambda: (mine / "BIG.BIN").exists())
    # rz is still on the second file: the first has its plain mode already.
    assert stat.S_IMODE((mine / "SETUID.BIN").stat().st_mode) == 0o640
    assert program.hang_up() == 0
    program.expect("[zmodem] transfer broken off (you hung up): the file it was on is not "
                   "kept; kept whole before it: SETUID.BIN")
    assert sorted(p.name for p in mine.iterdir()) == ["SETUID.BIN"]
    assert (mine / "SETUID.BIN").read_bytes() == b"payload\n"
    bbs.finish()


@pytest.mark.parametrize("where, name", [
    ("a", "../OUTSIDE.TXT"),   # a folder up
    ("a", "ABSOLUTE"),         # an absolute path: the BBS's own file, named whole
    ("a", ".profile"),         # a hidden file
    ("a", "a/../../OUTSIDE.TXT"),
])
def test_a_name_that_leads_out_of_the_folder_is_refused_and_named(caller, tmp_path, where,
                                                                   name):
    bbs_files = tmp_path / "bbs"
    outside = file_at(bbs_files / "OUTSIDE.TXT")
    file_at(bbs_files / "a" / "a" / "x")
    file_at(bbs_files / "a" / ".profile")
    if name == "ABSOLUTE":
        name = str(outside)
    mine = tmp_path / "caller" / "mine"
    mine.mkdir(parents=True)
    bbs = sending(bbs_files / where, ["-f", name])
    program = caller(bbs, "--folder", mine)
    program.expect(f"[zmodem] rz refused the name {name}", timeout=60)
    program.expect("no file kept")  # sz itself takes its time to give up: no waiting for it
    assert list(mine.iterdir()) == []
    assert sorted(p.name for p in (tmp_path / "caller").iterdir()) == ["mine"]
    assert sorted(p.name for p in outside.parent.iterdir()) == ["OUTSIDE.TXT", "a"]
    assert program.hang_up() == 0
    bbs.finish()


def test_a_name_with_control_bytes_is_shown_with_them_made_visible(caller, tmp_path):
    name = "a\x1b]0;owned\x07\x1b[2Jb.txt"
    bbs = sending(file_at(tmp_path / "bbs" / name).parent, [name])
    mine = tmp_path / "mine"
    program = caller(bbs, "--folder", mine)
    program.expect("[zmodem] received a^[]0;owned^G^[[2Jb.txt (8 bytes)", timeout=60)
    program.expect("back to text")
    assert (mine / name).read_bytes() == b"payload\n"
    assert b"\x1b]0" not in program.output and b"\x1b[2J" not in program.output
    assert program.hang_up() == 0
    bbs.finish()


def test_a_folder_with_a_link_out_of_it_takes_no_file(caller, tmp_path):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "out" / "PLANTED.TXT")
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    mine = tmp_path / "mine"
    mine.mkdir()
    (mine / "out").symlink_to(elsewhere)
    bbs = sending(bbs_files, ["-f", "out/PLANTED.TXT"])
    program = caller(bbs, "--folder", mine)
    program.expect(f"[zmodem] file refused: {mine} holds links that lead out of it "
                   f"({mine / 'out'})", timeout=60)
    program.expect("back to text", timeout=60)
    assert list(elsewhere.iterdir()) == []
    assert sorted(p.name for p in mine.iterdir()) == ["out"]
    program.type("still here\n")
    assert program.hang_up() == 0
    bbs.finish()


@pytest.mark.parametrize("protect, line, kept", [
    (True, "[zmodem] nothing received: you have sub/KEEP.TXT already (--protect)",
     ["KEEP.TXT"]),
    (False, "[zmodem] received sub/KEEP.TXT.0 (8 bytes)", ["KEEP.TXT", "KEEP.TXT.0"]),
])
def test_a_file_you_have_in_a_subfolder_is_kept(caller, tmp_path, protect, line, kept):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "sub" / "KEEP.TXT")
    mine = tmp_path / "mine"
    file_at(mine / "sub" / "KEEP.TXT", b"my own\n")
    bbs = sending(bbs_files, ["-f", "sub/KEEP.TXT"])
    program = caller(bbs, "--folder", mine, *(["--protect"] if protect else []))
    program.expect(line, timeout=60)
    program.expect("back to text", timeout=60)
    assert sorted(p.name for p in (mine / "sub").iterdir()) == kept
    assert (mine / "sub" / "KEEP.TXT").read_bytes() == b"my own\n"
    assert program.hang_up() == 0
    bbs.finish()


def test_a_command_the_bbs_asks_rz_to_run_is_not_run_and_the_caller_says_so(caller, tmp_path):
    mine = tmp_path / "mine"
    bbs = sending(tmp_path, ["-c", "touch PLANTED"])
    program = caller(bbs, "--folder", mine)
    program.expect("[zmodem] nothing received: the BBS asked rz to run a command "
                   "(touch PLANTED), which was not run", timeout=60)
    assert list(mine.iterdir()) == []
    assert program.hang_up() == 0
    bbs.finish()


def test_a_hang_up_during_a_transfer_leaves_no_partial_file(caller, tmp_path):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "BIG.BIN", os.urandom(4 * 1024 * 1024))
    mine = tmp_path / "mine"
    bbs = sending(bbs_files, ["BIG.BIN"], stall_after=256 * 1024)
    program = caller(bbs, "--folder", mine)
    program.expect("[zmodem] receiving BIG.BIN", timeout=60)
    wait_until(lambda: (mine / "BIG.BIN").exists())
    assert program.hang_up() == 0
    program.expect("[zmodem] transfer broken off (you hung up): no file kept")
    program.expect("zenko call: you hung up.")
    assert list(mine.iterdir()) == []
    bbs.finish()


def test_a_zmodem_start_and_then_silence_is_given_up(caller, tmp_path):
    def script(peer):
        peer.send(bytes([IAC, WILL, BINARY, IAC, DO, BINARY]) + ZRQINIT_HEADER)
        peer.wait_for(lambda: b"\x18" * 5 in peer.data, timeout=60)  # the caller's abort
        peer.send(bytes([IAC, WONT, BINARY, IAC, DONT, BINARY]))
        peer.wait_for(lambda: b"after" in peer.data)  # keys reach the BBS again
        peer.send(b"\r\nyou typed it\r\n")
        while not peer.closed:
            peer.receive()

    bbs = FakeBBS(script)
    mine = tmp_path / "mine"
    program = caller(bbs, "--folder", mine, "--zmodem-wait", "0.5")
    program.expect("[zmodem] a file is coming")
    program.expect("[zmodem] transfer broken off (the BBS sent nothing for 0.5 s): "
                   "no file kept", timeout=60)
    assert list(mine.iterdir()) == []
    program.type("after")
    program.expect("you typed it")
    assert program.hang_up() == 0
    bbs.finish()


def test_a_close_right_after_a_send_ends_the_call_with_a_word(caller, tmp_path):
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "LAST.TXT")
    mine = tmp_path / "mine"
    bbs = sending(bbs_files, ["LAST.TXT"], then_close=True)
    program = caller(bbs, "--folder", mine)
    program.expect("[zmodem] received LAST.TXT (8 bytes)", timeout=60)
    program.expect("zenko call: the BBS closed the connection.")
    assert program.process.wait(READ_TIMEOUT) == 0
    assert (mine / "LAST.TXT").read_bytes() == b"payload\n"
    bbs.finish()


def test_each_request_is_answered_at_most_once_and_keys_follow(caller):
    every_request = b"".join(bytes([IAC, verb, option]) for verb in (WILL, DO)
                             for option in range(256))
    turned_off = bytes([IAC, WONT, 1, IAC, DONT, 3])

    def script(peer):
        peer.send(every_request * 200 + turned_off * 200 + b"marker\r\n")
        peer.wait_for(lambda: b"typed" in peer.data)
        answers = peer.negotiation
        assert len(answers) == len(set(answers)), answers
        # Agreed: the BBS's echo and go-ahead, ours go-ahead, binary both ways;
        # everything else refused once; echo and go-ahead turned off once.
        assert set(answers) == ({(DO, o) for o in (0, 1, 3)}
                                | {(DONT, o) for o in range(256) if o not in (0, 3)}
                                | {(WILL, o) for o in (0, 3)}
                                | {(WONT, o) for o in range(256) if o not in (0,)})
        peer.send(b"checked\r\n")
        while not peer.closed:
            peer.receive()

    bbs = FakeBBS(script)
    program = caller(bbs)
    program.expect("marker")
    program.type("typed")
    program.expect("checked")
    assert program.hang_up() == 0
    bbs.finish()


def test_a_bbs_that_floods_negotiation_and_never_reads_cannot_hold_a_hang_up(caller):
    # Requests that each change a state, so that each has its answer: the
    # answers fill the BBS's socket, which it never reads.
    toggles = bytes([IAC, WILL, BINARY, IAC, WONT, BINARY, IAC, DO, BINARY, IAC, DONT,
                     BINARY]) * 20000
    ports = []

    def script(peer):
        ports.append(peer.sock.getpeername()[1])
        peer.send(b"flood\r\n")
        try:
            while True:
                peer.send(toggles)
        except OSError:
            pass  # the caller has gone

    bbs = FakeBBS(script)
    program = caller(bbs)
    program.expect("flood")
    # The caller's answers fill its socket's send buffer and the BBS's flood
    # waits unread behind them: a send that waited for the BBS to read would be
    # waiting now.
    def stalled():
        if not ports:
            return False
        memory = socket_memory(ports[0], bbs.port)
        return bool(memory) and memory["w"] >= memory["tb"] - 65536 and memory["unread"] >= 8192

    wait_until(stalled, timeout=60)
    assert program.hang_up() == 0
    program.expect("zenko call: you hung up.")
    bbs.finish()


def socket_memory(local_port, remote_port):
    """What the kernel holds for the loopback TCP socket from local_port to
    remote_port (ss's skmem: w bytes queued to send, tb the send buffer's size)
    and the bytes waiting unread in it; empty when there is no such socket."""
    shown = subprocess.run(["ss", "-tnmH", "state", "established",
                            f"( sport = :{local_port} and dport = :{remote_port} )"],
                           capture_output=True, text=True, check=True).stdout
    memory = re.search(r"skmem:\(([^)]*)\)", shown)
    if not memory:
        return {}
    fields = dict(re.match(r"([a-z]+)(\d+)", item).groups() for item in memory[1].split(","))
    return {**{k: int(v) for k, v in fields.items()}, "unread": int(shown.split()[0])}


def test_a_subnegotiation_without_end_neither_fills_memory_nor_hides_what_follows(caller):
    garbage = bytes(range(255)) * 4096  # about 1 MiB, no IAC in it
    sent = []

    def script(peer):
        peer.send(b"before\r\n" + bytes([IAC, SB, 31]))
        for _ in range(64):
            peer.send(garbage)
            sent.append(len(garbage))
        peer.wait_for(lambda: b"go on" in peer.data)
        peer.send(bytes([IAC, SE]) + b"after\r\n")
        while not peer.closed:
            peer.receive()

    bbs = FakeBBS(script)
    program = caller(bbs)
    program.expect("before")
    wait_until(lambda: len(sent) == 64, timeout=60)
    program.type("go on")
    program.expect("after")
    # The caller has read all 64 MiB by now; none of it was kept.
    with open(f"/proc/{program.process.pid}/status") as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    assert peak < 48 * 1024, f"{peak} KiB at the peak"
    assert program.hang_up() == 0
    bbs.finish()


def test_two_hundred_mib_of_text_reach_the_screen_whole_and_are_not_kept(tmp_path):
    # Lines with a doubled IAC and the first bytes of a ZMODEM header in them,
    # which the caller holds back until it sees they begin none.
    line = b"text " * 150 + b"\xff\xff" + b"**\x18B0 and no header\r\n"
    block = line * (1024 * 1024 // len(line))
    blocks = 200 * 1024 * 1024 // len(block)
    shown = block.replace(b"\xff\xff", b"\xff")
    expected = hashlib.sha256()
    for _ in range(blocks):
        expected.update(shown)

    def script(peer):
        for _ in range(blocks):
            peer.send(block)
        peer.wait_for(lambda: b"seen" in peer.data, timeout=300)
        peer.send(b"the end\r\n")
        while not peer.closed:
            peer.receive()

    bbs = FakeBBS(script)
    program = subprocess.Popen(["/usr/bin/python3", str(CALLER), f"127.0.0.1:{bbs.port}"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        got = hashlib.sha256()
        left = blocks * len(shown)
        while left:  # the screen, read as it comes and not kept
            chunk = program.stdout.read1(min(left, 1 << 20))
            assert chunk, f"the caller ended with {left} bytes still to show"
            got.update(chunk)
            left -= len(chunk)
        assert got.hexdigest() == expected.hexdigest()
        with open(f"/proc/{program.pid}/status") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        assert peak < 48 * 1024, f"{peak} KiB at the peak"
        program.stdin.write(b"seen")
        program.stdin.flush()
        rest = b""
        while b"the end" not in rest:
            chunk = program.stdout.read1(4096)
            assert chunk, rest
            rest += chunk
        program.stdin.write(b"\x1d")
        program.stdin.flush()
        assert program.wait(READ_TIMEOUT) == 0
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
    bbs.finish()


def wait_until(condition, timeout=READ_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "the condition never came"
        time.sleep(0.05)


def test_a_send_again_cannot_resume_into_another_file_of_the_callers(caller, tmp_path):
    # The BBS breaks one send, offers it again, and then sends with sz -r a name
    # the caller has already: the caller's own file is never resumed into.
    bbs_files = tmp_path / "bbs"
    file_at(bbs_files / "BIG.BIN", os.urandom(32 * 1024 * 1024))
    theirs = file_at(bbs_files / "KEEP.TXT", b"what the caller has\nand the BBS's own tail\n")
    mine = tmp_path / "mine"
    own = file_at(mine / "KEEP.TXT", b"what the caller has\n")

    def script(peer):
        peer.send(b"welcome\r\n")
        peer.send_by_sz(bbs_files, ["BIG.BIN"])  # until the caller cancels it
        peer.send(b"\r\nSend it again (Y/N)? ")
        peer.wait_for(lambda: b"y" in peer.data)
        peer.send_by_sz(bbs_files, ["-r", "KEEP.TXT"])
        while not peer.closed:
            peer.receive()

    bbs = FakeBBS(script)
    program = caller(bbs, "--folder", mine)
    program.expect("[zmodem] receiving BIG.BIN", timeout=60)
    wait_until(lambda: (mine / "BIG.BIN").exists() and (mine / "BIG.BIN").stat().st_size > 0)
    program.type("\x18")
    program.expect("bytes of BIG.BIN kept, in case the BBS sends it again", timeout=60)
    program.expect("Send it again (Y/N)? ")
    program.type("y")
    program.expect("[zmodem] received KEEP.TXT", timeout=60)
    program.expect("back to text")
    assert own.read_bytes() == b"what the caller has\n"
    assert (mine / "KEEP.TXT.1").read_bytes() == theirs.read_bytes()
    assert sorted(p.name for p in mine.iterdir()) == ["KEEP.TXT", "KEEP.TXT.1"]
    assert program.hang_up() == 0
    bbs.finish()
