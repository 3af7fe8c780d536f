"""The GUI demo on a machine without a display: the terminal runs inside a Wine
desktop on an Xvfb of the demo's own, and the demo walks the browser through a
connect, the folders down to the sample file, a download and the close, as a
caller would, keeping a picture of the screen after each step."""

import time

from gui_client import (CONNECT_BUTTON, FILE_LIST, FOLDER_LIST, SERVER_BOX, ControlledTerminal,
                        desktop_launcher)
from x_screen import DESKTOP, XScreen

SAMPLE_FILE = "demo-data.bin"
# Each folder double-clicked, and the entry whose listing shows it entered.
FOLDERS = (("pub", FOLDER_LIST, "software"), ("software", FILE_LIST, SAMPLE_FILE))
# The screen settles (lists redrawn, the box painted) before each picture.
SETTLE = 0.7
STEP_WAIT = 60.0


class Walk:
    """An Xvfb of the demo's own and the pictures taken on it."""

    def __init__(self, folder):
        self.screen = XScreen(folder)

    @property
    def display(self):
        return self.screen.display

    @staticmethod
    def launcher():
        return desktop_launcher(DESKTOP)

    def shoot(self, name, what):
        time.sleep(SETTLE)
        picture = self.screen.shot(name)
        print(f"  {what:<24} {picture.path}", flush=True)

    def run(self, terminal, log, control_port, server):
        caller = ControlledTerminal(terminal, log, control_port)
        try:
            self._steps(caller, server)
        finally:
            caller.sock.close()

    def _steps(self, caller, server):
        def listed(control_id, name):
            return caller.wait_until(
                lambda: any(item.split(" ")[0] == name for item in caller.items(control_id)),
                f"{name} listed", STEP_WAIT)

        browser = caller.wait_for_browser(timeout=STEP_WAIT)
        self.shoot("1-browser", "the browser")
        caller.type(browser, SERVER_BOX, server)
        caller.press(browser, CONNECT_BUTTON)
        listed(FOLDER_LIST, FOLDERS[0][0])
        self.shoot("2-connected", f"connected to {server}")
        for step, (folder, control_id, entry) in enumerate(FOLDERS, start=3):
            caller.double_click_entry(FOLDER_LIST, folder)
            listed(control_id, entry)
            self.shoot(f"{step}-folder-{folder}", f"in the folder {folder}")
        caller.double_click_entry(FILE_LIST, SAMPLE_FILE)
        caller.wait_until(caller.transfer_box, "the transfer box", STEP_WAIT)
        self.shoot("5-transfer-box", "the transfer box")
        caller.wait_until(lambda: caller.transfer_box() is None, "the download's end", 300)
        # The door sends the file on; the terminal's window says where it went.
        caller.wait_until(lambda: "Downloaded " in caller.output(), "the file on the caller's side",
                          STEP_WAIT)
        self.shoot("6-downloaded", "after the download")
        caller.close(caller.browser())
        caller.wait_until(lambda: "Session over:" in caller.output(), "the session's end", STEP_WAIT)
        self.shoot("7-closed", "the browser closed")

    def stop(self):
        self.screen.stop()
