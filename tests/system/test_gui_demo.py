"""The demo with the graphical terminal as the README tells a person to run it:
`demo/demo.py --gui` on a display (here an Xvfb of the test's own) starts the
FTP server, the host and the terminal; the browser is driven through the
terminal's control channel as a caller would use it. Afterwards the download
is in the transfer folder the demo named, on the BBS machine's drive, and when
the browser is closed the demo stops everything it started."""

import os
import re
import subprocess
from pathlib import Path

import pytest

from ftp_servers import free_port_block
from gui_client import (CONNECT_BUTTON, FILE_LIST, FOLDER_LIST, SERVER_BOX,  # noqa: F401
                        ControlledTerminal)
from host_harness import LOCALHOST, REPO, pick_port
from make_sample import binary_bytes
from wine_prefixes import FOLDER as PREFIXES
from test_text_demo import DEMO, DEMO_START_TIMEOUT, listening, wait_for_demo_output
from x_screen import HEIGHT, WIDTH, Picture, x_screen  # noqa: F401 (fixture)

# The demos share the repository's run/ folder: where the tests run in several
# runners at once (./zenko test), these take turns on one of them.
pytestmark = pytest.mark.xdist_group("demo")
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
        output = wait_for_demo_output(demo, log, "Closing the terminal window ends the demo.")
        transfer = told(output, "Transfer folder")
        client_folder = told(output, "Client folder")
        # The two machines' folders: the same C: path in two Wine prefixes.
        assert transfer == PREFIXES / "wineprefix" / "drive_c" / "zenko-demo" / "transfer"
        assert client_folder == (PREFIXES / "wineprefix-caller-x11" / "drive_c" /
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


def test_the_gui_demo_without_a_display_walks_a_visit_with_pictures(door_build):
    ftp_port = free_port_block(41)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    transfer = PREFIXES / "wineprefix" / "drive_c" / "zenko-demo" / "transfer"
    downloads = PREFIXES / "wineprefix-caller-x11" / "drive_c" / "zenko-demo" / "downloads"
    before = set(transfer.iterdir()) if transfer.exists() else set()
    for old in downloads.glob("*") if downloads.exists() else []:
        old.unlink()  # the caller's side of an earlier run
    made = set()
    try:
        done = subprocess.run(
            ["/usr/bin/python3", str(DEMO), "--gui", "--ftp-port", str(ftp_port),
             "--telnet-port", str(pick_port()), "--gui-port", str(pick_port()),
             *(["--win16"] if door_build.name == "win16" else [])],
            cwd=REPO, env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL,
            timeout=300)
        output = done.stdout + done.stderr
        assert done.returncode == 0, output
        assert "an Xvfb of the demo's own" in output
        assert f"Client library   {door_build.client}" in output
        # Besides the download, the door's listing capture (LISTn.CMD, which the
        # next listing overwrites) is there when this is the prefix's first demo.
        made = {path for path in set(transfer.iterdir()) - before
                if not re.fullmatch(r"LIST\d+\.CMD", path.name)}
        assert [path.read_bytes() for path in made] == [binary_bytes()]
        # The door sent it on: byte-exact in the caller's downloads, and the
        # closing note says where.
        received = sorted(downloads.iterdir())
        assert [path.name for path in received] == [path.name for path in made]
        assert received[0].read_bytes() == binary_bytes()
        assert (f"On the caller's side: {received[0]} ({len(binary_bytes())} bytes)"
                in output), output

        # A picture for each step, each a drawn screen; where the transfer box
        # changed the screen it is drawn, not left black.
        pictures = [Path(p) for p in re.findall(r"^  .+? (/\S+\.png)$", output, re.M)]
        assert [p.stem for p in pictures] == ["1-browser", "2-connected", "3-folder-pub",
                                              "4-folder-software", "5-transfer-box",
                                              "6-downloaded", "7-closed"], output
        screens = {p.stem: Picture(p) for p in pictures}
        whole = (0, 0, WIDTH, HEIGHT)
        assert all(len(s.colours(whole)) >= 8 for s in screens.values())
        assert screens["2-connected"].rgb != screens["1-browser"].rgb
        box, browser_only = screens["5-transfer-box"].rgb, screens["4-folder-software"].rgb
        changed = [box[i:i + 3] for i in range(0, len(box), 3) if box[i:i + 3] != browser_only[i:i + 3]]
        assert len(changed) > 2000
        assert sum(1 for rgb in changed if rgb == b"\0\0\0") < len(changed) / 5
        # After the download the terminal's window, at the foot of the screen,
        # shows where the file went: its text differs from the picture before.
        foot = (0, HEIGHT - 100, WIDTH // 2, HEIGHT)
        assert list(screens["6-downloaded"].pixels(foot)) != list(screens["5-transfer-box"].pixels(foot))
        assert not listening(ftp_port)
    finally:
        for path in made:
            path.unlink(missing_ok=True)
            (downloads / path.name).unlink(missing_ok=True)

# The demos share the repository's run/ folder: where the tests run in several
# runners at once (./zenko test), these take turns on one of them.
pytestmark = pytest.mark.xdist_group("demo")
