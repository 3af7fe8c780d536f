"""`./zenko call`, the project's own telnet caller, against the host and the
test door: a file sent by ZMODEM arrives byte-exact in the folder the caller
chose; a refused and a cancelled send leave no file and a clear line on both
sides. The caller runs with its keys and screen on pipes, as a script uses it."""

import subprocess
import threading
import time

import pytest

from host_harness import REPO, READ_TIMEOUT, windows_path
from test_host_zmodem import CALLERS_OWN, a_file_the_caller_has, every_byte_value

CALLER = REPO / "caller" / "zenko_call.py"
PROMPT = "testdoor> "


class CallerProgram:
    """zenko_call.py as a subprocess; expect() waits for its screen's text."""

    def __init__(self, port, *args, umask=-1):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", str(CALLER), f"127.0.0.1:{port}", *map(str, args)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, umask=umask)
        self.output = bytearray()
        self.position = 0
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while chunk := self.process.stdout.read1(65536):
            self.output += chunk

    def type(self, keys):
        self.process.stdin.write(keys.encode("latin-1"))
        self.process.stdin.flush()

    def expect(self, wanted, timeout=READ_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            rest = self.output[self.position:].decode("latin-1")
            at = rest.find(wanted)
            if at >= 0:
                self.position += at + len(wanted)
                return rest[:at + len(wanted)]
            if time.monotonic() > deadline or (self.process.poll() is not None
                                               and not self.reader.is_alive()):
                raise AssertionError(f"{wanted!r} not shown; after the last match:\n{rest!r}")
            time.sleep(0.05)

    def hang_up(self):
        self.type("\x1d")
        return self.process.wait(READ_TIMEOUT)


@pytest.fixture
def call(start_host, tmp_path):
    programs = []

    def start(*args, host_args=()):
        host = start_host(args=host_args)
        program = CallerProgram(host.port, *args)
        programs.append(program)
        program.expect("Name: ")
        program.type("John Smith\n")
        program.expect(PROMPT)
        return host, program

    yield start
    for program in programs:
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()


def send(program, path):
    program.type("S")
    program.expect("send? ")
    program.type("1~" + windows_path(path) + "\n")


def test_a_file_taken_by_zmodem_arrives_byte_exact_in_the_chosen_folder(call, tmp_path):
    payload = every_byte_value(2 * 1024 * 1024 + 5) + b"\r\0\r\n\xff\xff\xff\r\0"
    source = tmp_path / "ALLBYTES.BIN"
    source.write_bytes(payload)
    folder = tmp_path / "mine"  # made by the caller
    host, program = call("--folder", folder)
    send(program, source)
    program.expect(f"Sending ALLBYTES.BIN to you by ZMODEM.\r\n{len(payload)} bytes; "
                   "Ctrl-X five times skips it.\r\n")
    program.expect(f"[zmodem] a file is coming; it goes to {folder}")
    program.expect("[zmodem] receiving ALLBYTES.BIN: ", timeout=60)
    program.expect(f"[zmodem] received ALLBYTES.BIN ({len(payload)} bytes) in {folder}",
                   timeout=120)
    program.expect("File sent to you: ALLBYTES.BIN\r\n")
    program.expect(PROMPT)
    assert (folder / "ALLBYTES.BIN").read_bytes() == payload
    assert [p.name for p in folder.iterdir()] == ["ALLBYTES.BIN"]
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM: sent", node=1)
    # Keys are keys again after the transfer.
    program.type("X")
    program.expect("<<gone:N>>")
    assert program.hang_up() == 0


def test_a_refused_send_leaves_the_callers_file_alone(call, tmp_path):
    folder = tmp_path / "mine"
    source = a_file_the_caller_has(tmp_path, folder)
    host, program = call("--folder", folder, "--protect")
    send(program, source)
    program.expect("[zmodem] nothing received: you have KEEP.TXT already (--protect)",
                   timeout=60)
    program.expect("KEEP.TXT was not sent: your terminal refused it.\r\n")
    program.expect(PROMPT)
    assert [p.name for p in folder.iterdir()] == ["KEEP.TXT"]
    assert (folder / "KEEP.TXT").read_bytes() == CALLERS_OWN
    host.wait_for_log("by ZMODEM: refused by the caller", node=1)


def test_a_cancelled_send_leaves_no_file(call, tmp_path):
    source = tmp_path / "BIG.BIN"
    source.write_bytes(every_byte_value(24 * 1024 * 1024))
    folder = tmp_path / "mine"
    host, program = call("--folder", folder)
    send(program, source)
    program.expect("[zmodem] receiving BIG.BIN: ", timeout=60)
    program.type("\x18")  # Ctrl-X
    # The part is held until the BBS shows it does not offer the send again.
    program.expect("[zmodem] transfer broken off (you cancelled it): ", timeout=60)
    program.expect(" bytes of BIG.BIN kept, in case the BBS sends it again")
    program.expect("BIG.BIN was not sent: the transfer was cancelled.\r\n", timeout=60)
    program.expect(PROMPT)
    assert list(folder.iterdir()) == []
    host.wait_for_log("by ZMODEM: cancelled by the caller", node=1)
    program.type("X")
    program.expect("<<gone:N>>")


def a_send_broken_by_ctrl_x(call, tmp_path):
    """BIG.BIN's send from a host that offers a broken send again, cancelled
    with Ctrl-X once some of it came; returns at the host's question."""
    source = tmp_path / "BIG.BIN"
    payload = every_byte_value(24 * 1024 * 1024)
    source.write_bytes(payload)
    folder = tmp_path / "mine"
    host, program = call("--folder", folder, host_args=["--send-again", "on"])
    send(program, source)
    program.expect("[zmodem] receiving BIG.BIN: ", timeout=60)
    program.type("\x18")
    program.expect(" bytes of BIG.BIN kept, in case the BBS sends it again", timeout=60)
    program.expect("BIG.BIN was not sent: the transfer was cancelled.\r\nSend it again (Y/N)? ",
                   timeout=60)
    return host, program, source, folder, payload


def test_a_send_again_goes_on_from_the_part_that_came(call, tmp_path):
    host, program, source, folder, payload = a_send_broken_by_ctrl_x(call, tmp_path)
    kept = (folder / "BIG.BIN").stat().st_size
    assert kept > 0 and payload.startswith((folder / "BIG.BIN").read_bytes())
    program.type("y")
    program.expect(f"[zmodem] received BIG.BIN ({len(payload)} bytes) in {folder}", timeout=120)
    program.expect("File sent to you: BIG.BIN\r\n")
    program.expect(PROMPT)
    assert (folder / "BIG.BIN").read_bytes() == payload
    assert [p.name for p in folder.iterdir()] == ["BIG.BIN"]
    host.wait_for_log(f"SendFile {windows_path(source)} by ZMODEM again: sent", node=1)


def test_no_to_a_send_again_removes_the_part(call, tmp_path):
    host, program, source, folder, _ = a_send_broken_by_ctrl_x(call, tmp_path)
    program.type("n")
    program.expect("[zmodem] the part of the broken send is removed")
    program.expect("No\r\n")
    program.expect(PROMPT)
    assert list(folder.iterdir()) == []
    program.type("X")
    program.expect("<<gone:N>>")
