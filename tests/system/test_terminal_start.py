"""zenko-term.exe that cannot start: it says why, naming the WinSock error or
the client library and why it does not load, and ends with status 1."""

import shutil
import socket
import subprocess
from pathlib import Path

import pytest

from gui_client import CALLER_PREFIX, TERMINAL_EXE, caller_environment, caller_prefixes, prepare_prefix  # noqa: F401
from host_harness import LOCALHOST, WIN16_BUILD, WIN32_BUILD, windows_path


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


# Clients that cannot serve: none, a file that is no library, and a library of
# each build without the client's exports (the Ctl3d stand-ins).
@pytest.mark.parametrize("client, reason", [
    (None, "no such file (error 2)"),
    (b"not a library\r\n", "not a Windows library: no executable header"),
    (WIN32_BUILD.client.parent / "ctl3d-full.dll",
     "it lacks POWERBBS_DLLGUI, POWERBBS_FRAME or POWERBBS_END"),
    (WIN16_BUILD.client.parent / "ctl3d-full.dll",
     "it lacks POWERBBS_DLLGUI, POWERBBS_FRAME or POWERBBS_END"),
    (lambda: WIN16_BUILD.client.read_bytes()[:WIN16_BUILD.client.stat().st_size // 2],
     "a 16-bit library that does not load (the file is cut short: segment 1 runs past its end)"),
], ids=["missing", "not-a-library", "win32-library", "win16-library", "win16-cut-short"])
def test_a_client_that_does_not_load_is_named_with_the_reason(caller_prefixes, tmp_path, client,
                                                              reason):
    prepare_prefix(CALLER_PREFIX)
    path = tmp_path / "zenko2.dll"
    if isinstance(client, Path):
        shutil.copy(client, path)
    elif callable(client):
        path.write_bytes(client())
    elif client is not None:
        path.write_bytes(client)
    result = subprocess.run([
        "wine", str(TERMINAL_EXE), "--name", "Ada Lovelace", "--link", f"{LOCALHOST}:1",
        "--client", windows_path(path)], env=caller_environment(CALLER_PREFIX),
        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    told = result.stderr.decode().splitlines()
    assert result.returncode == 1, told
    assert f"zenko-term: cannot load the client {windows_path(path)}: {reason}" in told
