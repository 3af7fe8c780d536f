"""zenko-term.exe that cannot start: it says why, naming the WinSock error, and
ends with status 1."""

import socket
import subprocess

import pytest

from gui_client import CALLER_PREFIX, TERMINAL_EXE, caller_environment, caller_prefixes, prepare_prefix  # noqa: F401
from host_harness import LOCALHOST


@pytest.mark.parametrize("taken, message", [
    ("--control", "cannot listen on 127.0.0.1:{port} (WinSock error ADDRINUSE)"),
    ("--link", "cannot reach the BBS (WinSock error CONNREFUSED)"),
])
def test_a_terminal_that_cannot_start(caller_prefixes, taken, message):
    prepare_prefix(CALLER_PREFIX)
    with socket.socket() as holder:
        # A bound socket that listens takes the control channel's port; one that
        # does not refuses the terminal's connection.
        holder.bind((LOCALHOST, 0))
        port = holder.getsockname()[1]
        if taken == "--control":
            holder.listen()
            args = ["--control", str(port), "--link", f"{LOCALHOST}:{port}"]
        else:
            args = ["--link", f"{LOCALHOST}:{port}"]
        result = subprocess.run(["wine", str(TERMINAL_EXE), "--name", "Ada Lovelace", *args],
                                env=caller_environment(CALLER_PREFIX), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
    assert result.returncode == 1, result.stderr.decode()
    assert f"zenko-term: {message.format(port=port)}" in result.stderr.decode()
