"""The demo with the graphical terminal as the README tells a person to run it:
`demo/demo.py --gui` on a display (here an Xvfb of the test's own) starts the
FTP server, the host and the terminal; the browser is driven through the
terminal's control channel as a caller would use it. Afterwards the download
is in the transfer folder the demo named, on the BBS machine's drive, and when
the browser is closed the demo stops everything it started."""

import os
import re
import subprocess
import time
from pathlib import Path

from ftp_servers import free_port_block
from gui_client import (CONNECT_BUTTON, FILE_LIST, FOLDER_LIST, SERVER_BOX,  # noqa: F401
                        ControlledTerminal)
from host_harness import LOCALHOST, REPO, pick_port
from make_sample import binary_bytes
from test_text_demo import DEMO, DEMO_START_TIMEOUT, listening
from x_screen import x_screen  # noqa: F401 (fixture)

CALLER = "Gui Tester"


def told(output, label):
    match = re.search(rf"^  {label} +(/\S+)", output, re.M)
    assert match, (label, output)
    return Path(match[1])


def test_the_gui_demo_from_start_to_close(x_screen, zenko_ini, tmp_path):
    screen = x_screen()
    ftp_port = free_port_block(41)
    gui_port, control_port = pick_port(), pick_port()
    log = tmp_path / "demo-output.txt"
    with open(log, "wb") as printed:
        demo = subprocess.Popen(
            ["/usr/bin/python3", str(DEMO), "--gui", "--name", CALLER, "--ftp-port", str(ftp_port),
             "--telnet-port", str(pick_port()), "--gui-port", str(gui_port),
             "--control", str(control_port)],
            cwd=REPO, stdout=printed, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            env=dict(os.environ, DISPLAY=screen.display), start_new_session=True)
    made = None
    try:
        deadline = time.monotonic() + DEMO_START_TIMEOUT
        while "Closing the terminal window ends the demo." not in log.read_text():
            assert demo.poll() is None and time.monotonic() < deadline, log.read_text()
            time.sleep(0.2)
        output = log.read_text()
        transfer = told(output, "Transfer folder")
        client_folder = told(output, "Client folder")
        # The two machines' folders: the same C: path in two Wine prefixes.
        assert transfer == REPO / "build" / "wineprefix" / "drive_c" / "zenko-demo" / "transfer"
        assert client_folder == (REPO / "build" / "wineprefix-caller-x11" / "drive_c" /
                                 "zenko-demo" / "client")
        assert f"zenko-term.exe as {CALLER} on {screen.display}" in output

        caller = ControlledTerminal(demo, log, control_port)
        browser = caller.wait_for_browser(timeout=DEMO_START_TIMEOUT)
        terminal = caller.find(lambda w: w["class"] == "ZenkoTerminal")
        assert terminal["text"] == f"ZENKO terminal - {CALLER}"
        caller.type(browser, SERVER_BOX, f"{LOCALHOST}:{ftp_port}")
        caller.press(browser, CONNECT_BUTTON)
        for name in ("pub", "software"):
            caller.wait_until(lambda: any(i.split(" ")[0] == name for i in caller.items(FOLDER_LIST)),
                              f"the folder {name} listed")
            caller.double_click_entry(FOLDER_LIST, name)
        caller.wait_until(lambda: any(i.startswith("demo-data.bin") for i in caller.items(FILE_LIST)),
                          "the file listed")
        before = set(transfer.iterdir())
        caller.double_click_entry(FILE_LIST, "demo-data.bin")
        caller.wait_until(caller.transfer_box, "the transfer box")
        caller.wait_until(lambda: caller.transfer_box() is None, "the download's end", timeout=120)
        new = set(transfer.iterdir()) - before
        assert len(new) == 1, new
        made = new.pop()
        assert made.read_bytes() == binary_bytes()
        # The client keeps no copy of the listing on the caller's machine.
        assert not list(client_folder.parent.rglob("LIST*.CMD"))

        caller.close(caller.browser())
        demo.wait(timeout=60)
        assert "The demo has stopped." in log.read_text()
        assert not listening(ftp_port) and not listening(gui_port)
    finally:
        if demo.poll() is None:
            os.killpg(demo.pid, 15)
            demo.wait(timeout=30)
        if made:
            made.unlink(missing_ok=True)
