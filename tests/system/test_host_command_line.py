"""zenko-host.exe's command line: --help, arguments it refuses, and what keeps
it from starting."""

import socket
import subprocess
from pathlib import Path

import pytest

from host_harness import (HOST_EXE, LOCALHOST, TEST_DOOR, WIN16_BUILD, check_build, check_ready,
                          pick_port, wine_environment, windows_path)


class Finished:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run_host(*args, cwd, timeout=60):
    """Runs the host to its end. Its output goes to files, not pipes: Wine's
    background programs, started with the first Wine program, would inherit a
    pipe and keep it open long after the host has ended."""
    missing = check_ready()
    if missing:
        pytest.fail(missing)
    out_path, err_path = Path(cwd) / "stdout.txt", Path(cwd) / "stderr.txt"
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        process = subprocess.run(["wine", str(HOST_EXE), *args], cwd=cwd, env=wine_environment(),
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout)
    return Finished(process.returncode, out_path.read_bytes(), err_path.read_bytes())


def test_help_lists_every_option(tmp_path):
    result = run_host("--help", cwd=tmp_path)
    assert result.returncode == 0
    usage = result.stdout.decode()
    for option in ("--door PATH", "--telnet ADDR:PORT", "--gui ADDR:PORT", "--nodes N", "--text DIR", "--log FILE",
                   "--outbox DIR", "--help"):
        assert option in usage
    assert not (tmp_path / "zenko-host.log").exists()


@pytest.mark.parametrize("args, message", [
    (["--nodes", "0"], '--nodes wants a number from 1 to 32, not "0"'),
    (["--nodes", "many"], "--nodes wants a number"),
    (["--telnet", "127.0.0.1"], "--telnet wants ADDR:PORT"),
    (["--telnet", "127.0.0.1:70000"], "--telnet wants ADDR:PORT"),
    (["--gui", "localhost:2324"], "--gui wants ADDR:PORT"),
    (["--door"], "--door needs a value"),
    (["--colour", "blue"], 'unknown argument "--colour"'),
])
def test_bad_arguments_are_refused_with_a_message(tmp_path, args, message):
    result = run_host(*args, cwd=tmp_path)
    assert result.returncode == 2
    assert f"zenko-host: {message}" in result.stderr.decode()
    assert not (tmp_path / "zenko-host.log").exists()


def dos_program():
    """An MZ executable with no Windows header after it."""
    return b"MZ" + bytes(62) + b"\xb4\x4c\xcd\x21"


def win16_test_door():
    missing = check_build(WIN16_BUILD)
    if missing:
        pytest.fail(missing)
    return WIN16_BUILD.test_door.read_bytes()


def truncated_ne():
    """The 16-bit test door cut after its headers: NE, but its segments are gone."""
    return win16_test_door()[:0x200]


def ne_cut_in_half():
    """The 16-bit test door's first half: its code segment ends early."""
    data = win16_test_door()
    return data[:len(data) // 2]


def ne_without_main():
    """The 16-bit test door with its POWERBBS_MAIN export renamed."""
    data = win16_test_door()
    assert data.count(b"POWERBBS_MAIN") == 1
    return data.replace(b"POWERBBS_MAIN", b"POWERBBS_MAIX")


@pytest.mark.parametrize("make, reason", [
    (None, "no such file"),
    (lambda: b"not a library\r\n", "not a Windows library: no executable header"),
    (dos_program, "not a Windows library: no NE or PE header"),
    (truncated_ne, "a 16-bit library that does not load (the file is cut short: segment "),
    (ne_cut_in_half, "a 16-bit library that does not load (the file is cut short: segment "),
    (ne_without_main, "a 16-bit library without the POWERBBS_MAIN export"),
    ("kernel32.dll", "a Win32 DLL without the POWERBBS_MAIN export"),
], ids=["missing", "text", "dos-program", "truncated-ne", "cut-in-half", "ne-without-main", "win32-dll"])
def test_a_door_that_cannot_be_loaded_gets_one_line_naming_it(tmp_path, make, reason):
    if isinstance(make, str):
        door = make
    else:
        path = tmp_path / "door.dll"
        if make:
            path.write_bytes(make())
        door = windows_path(path)
    result = run_host("--door", door, "--log", "host.log", cwd=tmp_path)
    assert result.returncode == 1
    lines = result.stderr.decode("latin-1").splitlines()
    told = [line for line in lines if line.startswith("zenko-host: ")]
    assert len(told) == 1, lines
    assert told[0].startswith(f"zenko-host: cannot load the door {door}") and reason in told[0], told
    assert told[0][len("zenko-host: "):] in (tmp_path / "host.log").read_text("latin-1")


@pytest.mark.parametrize("option, message", [
    ("--telnet", "cannot listen on"),
    ("--gui", "cannot listen for graphical terminals on"),
])
def test_a_port_in_use(tmp_path, option, message):
    port, other = pick_port(), pick_port()
    other_option = "--gui" if option == "--telnet" else "--telnet"
    with socket.socket() as taken:
        taken.bind((LOCALHOST, port))
        taken.listen()
        result = run_host("--door", windows_path(TEST_DOOR), option, f"{LOCALHOST}:{port}",
                          other_option, f"{LOCALHOST}:{other}", "--log", "host.log", cwd=tmp_path)
    assert result.returncode == 1
    assert f"{message} {LOCALHOST}:{port} (WinSock error ADDRINUSE)" in result.stderr.decode()


def test_a_log_that_cannot_be_opened(tmp_path):
    result = run_host("--log", windows_path(tmp_path / "no" / "such" / "host.log"), cwd=tmp_path)
    assert result.returncode == 1
    assert "cannot open the log" in result.stderr.decode()
