"""An X display of a test's own (Xvfb), pictures of it, and a real mouse and
keyboard on it (xdotool).

    screen = x_screen()                       # Xvfb on a free display, 800x600
    terminal = caller_terminal(..., prefix=CALLER_PREFIX_X11,
                               display=screen.display, desktop="zenko,800x600")
    picture = screen.shot("browser")          # build/system-results/screens/TEST/browser.png
    picture.colours(rect)                     # distinct colours inside a window
    screen.click(x, y, double=True)

Pictures are ImageMagick conversions of the screen's own memory, which Xvfb
keeps as an XWD file (-fbdir): what a viewer of the display sees. (`xwd -root`
is no such picture: asked for the root window, this Xvfb leaves a window that
lies wholly inside another one black.) They are read back as plain RGB bytes,
so a test can look at a window's area without comparing pixels with a stored
picture. The pointer is not drawn: in the screen's memory it would lie over the
lists that a test reads line by line.
"""

import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from gui_client import CALLER_PREFIX_X11, REPO, forget_prefix

WIDTH, HEIGHT = 800, 600
# The Wine desktop that fills the screen.
DESKTOP = f"zenko,{WIDTH}x{HEIGHT}"
PICTURES = REPO / "build" / "system-results" / "screens"


class Picture:
    """A screenshot as RGB rows."""

    def __init__(self, path):
        self.path = path
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                              capture_output=True, text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                                  capture_output=True).stdout

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])

    def pixels(self, rect):
        left, top, right, bottom = rect
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                yield self.pixel(x, y)

    def colours(self, rect):
        return set(self.pixels(rect))

    def share(self, rect, test):
        """The share of the pixels in rect for which test(rgb) holds."""
        inside = list(self.pixels(rect))
        return sum(1 for rgb in inside if test(rgb)) / max(len(inside), 1)


def dark(rgb):
    return sum(rgb) < 3 * 96


class XScreen:
    def __init__(self, folder):
        self.folder = folder
        self.memory = Path(tempfile.mkdtemp(prefix="zenko-xvfb-"))
        self.framebuffer = self.memory / "Xvfb_screen0"
        # Xvfb takes a free display number itself and names it once it
        # listens: test runners that start screens at once get different ones.
        told, tell = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(tell), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                 "-nolisten", "tcp", "-fbdir", str(self.memory), "-nocursor"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                pass_fds=(tell,))
            os.close(tell)
            tell = None
            number = self._display_number(told)
        finally:
            if tell is not None:
                os.close(tell)
            os.close(told)
        self.display = f":{number}"

    def _display_number(self, told, timeout=20):
        text = b""
        deadline = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([told], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(told, 16) if ready else b""
            if not chunk:
                self.process.kill()
                self.process.wait()
                raise AssertionError("Xvfb did not start")
            text += chunk
        return int(text)

    def _run(self, *args, **kwargs):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(args, env=env, check=True, capture_output=True, **kwargs)

    def shot(self, name):
        """A picture of the whole screen, kept as FOLDER/NAME.png."""
        self.folder.mkdir(parents=True, exist_ok=True)
        path = self.folder / f"{name}.png"
        subprocess.run(["convert", f"xwd:{self.framebuffer}", f"png:{path}"], check=True,
                       capture_output=True)
        return Picture(path)

    def click(self, x, y, double=False):
        self._run("xdotool", "mousemove", str(x), str(y), "click",
                  *(("--repeat", "2", "--delay", "80") if double else ()), "1")

    def type(self, text):
        self._run("xdotool", "type", "--delay", "40", text)

    def key(self, name):
        self._run("xdotool", "key", name)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.memory, ignore_errors=True)


@pytest.fixture
def x_screen(request):
    """Factory: x_screen() starts an Xvfb of the test's own; its pictures are
    kept under build/system-results/screens/TEST/, this run's only. Every screen
    it started is stopped after the test."""
    screens = []
    folder = PICTURES / request.node.name.replace("/", "_")
    shutil.rmtree(folder, ignore_errors=True)

    def start():
        screen = XScreen(folder)
        screens.append(screen)
        return screen

    yield start
    # The caller's X prefix keeps its wineserver and desktop alive, bound to
    # this display: end them with it, so that the next display starts afresh.
    if screens:
        forget_prefix(CALLER_PREFIX_X11)
    for screen in screens:
        screen.stop()
