"""The demo as the README tells a person to run it: demo/demo.py starts the
FTP server with the sample archive and the host, and its caller (./zenko
call) runs in a tmux pane where the caller browses, downloads and takes the
file by ZMODEM. Afterwards the files the demo names hold what the visit did,
everything it started has stopped, and the demo starts again at once on the
same ports. Every port the demo uses is a free one."""

import os
import re
import signal
import socket
import subprocess
import time
from pathlib import Path

import pytest

from ftp_servers import free_port_block
from host_harness import LOCALHOST, REPO, TEXT_FOLDER, Caller, parse_log, pick_port
from make_sample import binary_bytes
from wine_prefixes import FOLDER as PREFIXES
from text_visit import (CLEAR_SCREEN, SEND_OFFER, SERVER_MENU, SERVER_TIMEOUT, TRANSFER_TIMEOUT,
                        tmux)  # noqa: F401 (fixture)

# The demos share the repository's run/ folder: where the tests run in several
# runners at once (./zenko test), these take turns on one of them.
pytestmark = pytest.mark.xdist_group("demo")

DEMO = REPO / "demo" / "demo.py"
RUN = REPO / "run"
DEMO_START_TIMEOUT = 90.0  # the sample archive is written, then the host starts under Wine
CALLER = "Demo Tester"


def last_row(rows):
    filled = [row for row in rows if row]
    return filled[-1] if filled else ""


def at_prompt(prompt):
    return lambda rows: last_row(rows) == prompt.rstrip()


def at_directory(directory):
    return lambda rows: last_row(rows) == "  Your choice:" and f"Directory: {directory}" in rows


def reported_paths(rows, pattern):
    """{label: Path} for the rows of the demo's report that match pattern."""
    found = {}
    for row in rows:
        match = re.match(pattern, row)
        if match:
            found[match["label"]] = Path(match["path"])
    return found


def listening(port):
    """Whether something accepts connections on the port (a bind test would
    fail on the closed connections that wait out their time)."""
    try:
        with socket.create_connection((LOCALHOST, port), timeout=2):
            return True
    except ConnectionRefusedError:
        return False


def end_telnet(pane):
    """On a failure: ends the demo's caller by its process id, so that the
    demo itself stops what it started."""
    if pane.finished():
        return
    demo = pane.pane_pid()
    children = Path(f"/proc/{demo}/task/{demo}/children")
    for pid in children.read_text().split() if children.exists() else []:
        try:
            os.kill(int(pid), signal.SIGTERM)
        except ProcessLookupError:
            pass
    pane.wait_finished(timeout=30)


def demo_command(ftp_port, telnet_port, gui_port):
    return (f"/usr/bin/python3 {DEMO} --ftp-port {ftp_port} --telnet-port {telnet_port} "
            f"--gui-port {gui_port}")


def wait_for_demo_output(demo, output, text):
    """Waits until the demo has printed text into the file output, as long as
    the demo runs and within DEMO_START_TIMEOUT; returns all it printed."""
    deadline = time.monotonic() + DEMO_START_TIMEOUT
    while text not in output.read_text():
        assert demo.poll() is None and time.monotonic() < deadline, output.read_text()
        time.sleep(0.2)
    return output.read_text()


def test_the_demo_from_call_to_download(tmux, zenko_ini):
    ftp_port = free_port_block(41)  # the demo's passive ports are the next 40
    telnet_port = pick_port()
    gui_port = pick_port()
    transfer, received = RUN / "transfer", RUN / "received"
    download_log, host_log = RUN / "downloads.log", RUN / "host.log"
    before = set(transfer.iterdir()) if transfer.exists() else set()
    log_size = download_log.stat().st_size if download_log.exists() else 0
    host_log_size = host_log.stat().st_size if host_log.exists() else 0

    # Wide enough that the lines naming folders of a long worktree path do not wrap.
    pane = tmux(demo_command(ftp_port, telnet_port, gui_port), cwd=REPO, width=160, height=50)
    made = []
    try:
        rows = pane.wait_for(at_prompt("Name: "), timeout=DEMO_START_TIMEOUT)
        # What the demo says before the caller is inside.
        told = reported_paths(
            rows, r"  (?P<label>Transfer folder|Download log|Host log) +(?P<path>/\S+)$")
        assert told == {"Transfer folder": transfer, "Download log": download_log,
                        "Host log": host_log}, rows
        assert f"In the door: E, then server {LOCALHOST}:{ftp_port}; C to change directory," in rows
        assert f"(./zenko call) stores them in {received}. To call in with a terminal of your" in rows

        pane.type(CALLER)
        pane.press("Enter")
        pane.wait_for(lambda rows: last_row(rows) == "  Your choice:")
        pane.type("E")
        pane.wait_for(at_prompt("Server: "))
        pane.type(f"{LOCALHOST}:{ftp_port}")
        pane.press("Enter")
        pane.wait_for("Press any key to continue")
        pane.press("Space")
        pane.wait_for(at_directory("/"))
        pane.type("C")
        pane.wait_for(at_prompt("Directory: "))
        pane.type("pub/software")
        pane.press("Enter")
        pane.wait_for(at_directory("/pub/software"))
        pane.type("D")
        pane.wait_for(at_prompt("Name: "))
        pane.type("demo-data.bin")
        pane.press("Enter")
        rows = pane.wait_for("(Y/N)?", timeout=TRANSFER_TIMEOUT)
        local_name = next(re.match(r"Local Name: (\S+) - ", row)[1] for row in rows
                          if row.startswith("Local Name: "))
        # The demo turns LongNames on; a file an earlier demo left in the
        # transfer folder makes it unique with digits before the dot.
        assert re.fullmatch(r"demo-data\d*\.bin", local_name), local_name
        made = [transfer / local_name, received / local_name]
        (received / local_name).unlink(missing_ok=True)  # a file of an earlier run
        pane.type("Y")
        # The caller's own lines: where the file goes, and that it came.
        pane.wait_for(f"[zmodem] a file is coming; it goes to {received}")
        pane.wait_for(f"[zmodem] received {local_name} ({len(binary_bytes())} bytes) in {received}",
                      timeout=TRANSFER_TIMEOUT)
        pane.wait_for(f"File sent to you: {local_name}")
        pane.type("B")
        pane.wait_for(lambda rows: last_row(rows) == "  Your choice:"
                      and "    B   Back to the BBS" in rows)
        pane.type("B")
        rows = pane.wait_finished(timeout=SERVER_TIMEOUT + 20)
    finally:
        end_telnet(pane)

    try:
        # The demo's closing words name the same files, and the one on the caller's side.
        told = reported_paths(rows, r"(?:The demo has stopped\. )?(?P<label>Transfer folder|"
                                    r"Download log|Host log): (?P<path>/\S+)$")
        assert told == {"Transfer folder": transfer, "Download log": download_log,
                        "Host log": host_log}, rows
        binary = binary_bytes()
        assert f"On the caller's side: {received / local_name} ({len(binary)} bytes)" in rows, rows

        # The download, byte-exact, in the transfer folder and on the caller's side.
        assert set(transfer.iterdir()) - before == {transfer / local_name}
        assert (transfer / local_name).read_bytes() == binary
        assert (received / local_name).read_bytes() == binary

        # One record in the download log; the visit in this run's part of the host log.
        record = download_log.read_bytes()[log_size:].decode("latin-1").split("\r\n")
        assert len(record) == 4 and record[3] == "", record
        assert record[0].split()[:2] == [local_name, str(len(binary))]
        assert record[0].endswith("  demo-data.bin")
        assert record[1].strip() == f"{LOCALHOST}/pub/software"
        assert record[2].strip() == CALLER
        texts = [line.text for line in
                 parse_log(host_log.read_bytes()[host_log_size:].decode("latin-1"))]
        assert f"listening on {LOCALHOST}:{telnet_port}" in texts
        start, stop = texts.index("* ZENKO - start"), texts.index("* ZENKO - stop")
        assert start < texts.index("transferred: demo-data.bin") < stop
        assert any(text.endswith("by ZMODEM: sent") for text in texts[start:stop]), texts

        # When the caller left, the demo stopped the FTP server and the host.
        assert not listening(ftp_port) and not listening(telnet_port)

        # At once again on the same ports: the connections the caller left,
        # waiting out their time, are no reason to refuse.
        again = tmux(demo_command(ftp_port, telnet_port, gui_port), cwd=REPO, height=50)
        try:
            again.wait_for(at_prompt("Name: "), timeout=DEMO_START_TIMEOUT)
            again.press("C-]")  # the caller hangs up
            rows = again.wait_finished(timeout=SERVER_TIMEOUT)
            assert "The demo has stopped. Transfer folder: " + str(transfer) in "\n".join(rows)
        finally:
            end_telnet(again)
    finally:
        # The run folder is the person's own: take back what this test added.
        for path in made:
            path.unlink(missing_ok=True)
        if download_log.exists() and download_log.stat().st_size > log_size:
            with open(download_log, "r+b") as log:
                log.truncate(log_size)


def test_a_port_that_is_taken_is_still_refused():
    with socket.create_server((LOCALHOST, 0)) as taken:
        port = taken.getsockname()[1]
        done = subprocess.run(["/usr/bin/python3", str(DEMO), "--ftp-port", str(free_port_block(41)),
                               "--telnet-port", str(port), "--gui-port", str(pick_port())],
                              cwd=REPO, capture_output=True, text=True, timeout=60)
    assert done.returncode != 0
    assert done.stderr.strip() == (f"demo: {LOCALHOST}:{port} (telnet) is in use; pick another "
                                   "with --telnet-port")


def test_a_zmodem_terminal_gets_the_file_on_its_own_side(zenko_ini, tmp_path):
    """The demo without its own caller: a caller whose terminal takes ZMODEM
    (here rz behind a telnet in binary mode) takes the help file at the
    send offer and has it in its own folder."""
    ftp_port = free_port_block(41)
    telnet_port = pick_port()
    output = tmp_path / "demo-output.txt"
    with open(output, "wb") as printed:
        demo = subprocess.Popen(["/usr/bin/python3", str(DEMO), "--ftp-port", str(ftp_port),
                                 "--telnet-port", str(telnet_port), "--gui-port", str(pick_port()),
                                 "--no-telnet"],
                                cwd=REPO, stdout=printed, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
    caller = None
    try:
        printed = wait_for_demo_output(demo, output, "Waiting for callers")
        assert "Files you take at a send offer come to you by ZMODEM." in printed
        received = tmp_path / "received"
        received.mkdir()
        caller = Caller(telnet_port, binary=True)
        caller.expect("Name: ")
        caller.send_line(CALLER)
        caller.expect(CLEAR_SCREEN)
        caller.expect(SERVER_MENU)
        caller.send("H")
        caller.expect(SEND_OFFER)
        caller.send("Y")
        status, said = caller.receive_zmodem(received)
        assert status == 0, said
        caller.expect("File sent to you: ZENKOHLP.TXT")
        assert (received / "ZENKOHLP.TXT").read_bytes() == (TEXT_FOLDER / "ZENKOHLP.TXT").read_bytes()
    finally:
        if caller:
            caller.close()
        demo.send_signal(signal.SIGINT)
        demo.wait(timeout=30)
    assert "The demo has stopped." in output.read_text()
    assert not listening(ftp_port) and not listening(telnet_port)


def test_a_name_over_30_characters_is_refused_before_anything_starts():
    done = subprocess.run([str(REPO / "zenko"), "demo", "--gui", "--name", "x" * 31],
                          cwd=REPO, capture_output=True, text=True, timeout=60)
    assert done.returncode == 2
    assert "--name takes 1 to 30 printable characters, not 31" in done.stderr
    assert done.stdout == ""  # no set-up step, no build


def start_demo(command, output):
    """Starts a demo without its own caller; returns it once it waits for callers."""
    with open(output, "wb") as printed:
        demo = subprocess.Popen(command, cwd=REPO, stdout=printed, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
    wait_for_demo_output(demo, output, "Waiting for callers")
    return demo


def test_two_demos_at_once_each_have_their_own_settings(tmp_path):
    """The first through ./zenko demo, whose set-up and build say one line a
    step; the second started while the first runs gets a Wine prefix, and so a
    ZENKO.INI, of its own, and its host serves callers from there."""
    ports = [(free_port_block(41), pick_port(), pick_port()) for _ in range(2)]
    first_output, second_output = tmp_path / "first.txt", tmp_path / "second.txt"
    demos = []
    try:
        first_ports = ports[0]
        demos.append(start_demo(
            [str(REPO / "zenko"), "demo", "--no-telnet", "--ftp-port", str(first_ports[0]),
             "--telnet-port", str(first_ports[1]), "--gui-port", str(first_ports[2])],
            first_output))
        demos.append(start_demo(demo_command(*ports[1]).split() + ["--no-telnet"], second_output))
        steps = first_output.read_text().split("\nZENKO demo\n")[0].strip().splitlines()
        assert steps and all(re.fullmatch(r"demo: [a-z ,()]+ \.\.\. done \(\d+ s\)", step)
                             for step in steps), steps
        settings = []
        for output in (first_output, second_output):
            found = reported_paths(output.read_text().splitlines(),
                                   r"\s+(?P<label>Door settings)\s+(?P<path>\S+)$")
            settings.append(found["Door settings"])
        assert settings[0] != settings[1]
        assert settings[0] == PREFIXES / "wineprefix" / "drive_c" / "windows" / "ZENKO.INI"
        assert all(path.exists() for path in settings)
        caller = Caller(ports[1][1])
        caller.expect("Name: ")
        caller.close()
    finally:
        for demo in demos:
            demo.send_signal(signal.SIGINT)
        for demo in demos:
            demo.wait(timeout=30)
    for output in (first_output, second_output):
        assert "The demo has stopped." in output.read_text()

# The demos share the repository's run/ folder: where the tests run in several
# runners at once (./zenko test), these take turns on one of them.
pytestmark = pytest.mark.xdist_group("demo")
