"""A person's way in: Debian's telnet program on a terminal, as the README tells
it. The host's negotiation must put it in character mode with the host's echo:
a menu key acts without Enter, and what is typed shows once."""

import os
import pty
import select
import shutil
import time

import pytest


class TelnetProgram:
    def __init__(self, port):
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.execvp("telnet", ["telnet", "127.0.0.1", str(port)])
        self.screen = b""

    def expect(self, wanted, timeout=10):
        deadline = time.monotonic() + timeout
        while wanted not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{wanted!r} not on the screen:\n{self.screen!r}")
            ready, _, _ = select.select([self.terminal], [], [], min(left, 0.2))
            if ready:
                try:
                    self.screen += os.read(self.terminal, 4096)
                except OSError:  # the program has ended
                    raise AssertionError(f"{wanted!r} not on the screen:\n{self.screen!r}")

    def type(self, keys):
        os.write(self.terminal, keys)

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.terminal)


@pytest.fixture
def telnet_program():
    if shutil.which("telnet") is None:
        pytest.fail("telnet is missing: ./zenko setup installs it")
    programs = []

    def start(port):
        programs.append(TelnetProgram(port))
        return programs[-1]

    yield start
    for program in programs:
        program.close()


def test_telnet_client_in_character_mode_with_the_hosts_echo(start_host, telnet_program):
    host = start_host()
    telnet = telnet_program(host.port)
    telnet.expect(b"Name: ")
    telnet.type(b"John Smith\r")
    telnet.expect(b"testdoor> ")
    assert telnet.screen.count(b"John Smith") == 1  # no local echo besides the host's
    telnet.type(b"x")  # no Enter: the key goes at once
    telnet.expect(b"<<gone:N>>\r\ntestdoor> ")
    telnet.type(b"q")
    telnet.expect(b"Goodbye, thank you for calling.\r\n")
    telnet.expect(b"Connection closed by foreign host.")
    host.wait_for_log("John Smith left the door", node=1)
