"""Soak: one text caller and one graphical terminal in the same host run N
operations each in a row (a listing, a download, a cancelled download, round
and round) against pyftpdlib on 127.0.0.1. Every hundred operations it
samples the host process: from /proc its open descriptors, of them sockets,
its resident memory and the anonymous (private) part of it; through
process-counts.exe its windows (top-level and message-only: NodeWindows,
SocketWindows) and what Windows calls its handles, GDI and USER objects (under
Wine these three read 0); and the descriptors of the prefix's wineserver, which
holds every file and socket behind the host's handles. It
prints the series and says whether any of them grew after the first hundred
beyond a small bound.

    /usr/bin/python3 bench/soak.py [--operations 1000]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_door import DoorHost, check_ready  # noqa: E402
import ftp_servers  # noqa: E402
import host_harness  # noqa: E402
from gui_terminal import CANCEL, DOWNLOAD, PROGRESS  # noqa: E402
from gui_visit import GuiSession  # noqa: E402
from text_visit import BROWSE_MENU, CANCEL_HINT, CTRL_C, TextDoor  # noqa: E402

SMALL = "README.TXT"
LARGE = "demo-data.bin"  # 3 MiB: long enough to be cancelled in the middle
TIMEOUT = 120.0
LATE_REPLY_WAIT = 1.0
SAMPLE_EVERY = 100
# Growth allowed between the first sample and the last: a few descriptors
# come and go with timing; memory settles after the first hundred.
BOUNDS = {"fds": 8, "sockets": 4, "rss_kib": 8192, "anon_kib": 8192, "server_fds": 8,
          "windows": 2,
          "handles": 8, "gdi": 4, "user": 4}
PROCESS_COUNTS = host_harness.BIN / "process-counts.exe"


def wineserver_pid():
    """The wineserver of the project's prefix: it works in the folder named
    after the prefix's device and inode."""
    prefix = host_harness.wine_prefix().stat()
    name = f"server-{prefix.st_dev:x}-{prefix.st_ino:x}"
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "cwd").endswith("/" + name):
                return int(entry.name)
        except OSError:
            continue
    raise AssertionError(f"no wineserver works in {name}")


def windows_counts(windows_pid):
    """windows, handles, gdi and user of the host, from process-counts.exe."""
    with tempfile.TemporaryFile() as out:  # a file, not a pipe: Wine's programs keep pipes
        status = subprocess.run(["wine", str(PROCESS_COUNTS), str(windows_pid)],
                                env=host_harness.wine_environment(), stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT, timeout=60).returncode
        out.seek(0)
        text = out.read().decode("latin-1")
    if status != 0:
        raise AssertionError(f"process-counts.exe failed ({status}): {text}")
    words = text.split()
    return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def sample(pid, windows_pid, server_pid):
    fds = list(Path(f"/proc/{pid}/fd").iterdir())
    sockets = 0
    for fd in fds:
        try:
            sockets += fd.readlink().as_posix().startswith("socket:")
        except OSError:
            pass
    status = dict(line.split(":", 1) for line in
                  Path(f"/proc/{pid}/status").read_text().splitlines() if ":" in line)
    return {"fds": len(fds), "sockets": sockets,
            "rss_kib": int(status["VmRSS"].split()[0]),
            "anon_kib": int(status["RssAnon"].split()[0]),
            "server_fds": len(list(Path(f"/proc/{server_pid}/fd").iterdir())),
            **windows_counts(windows_pid)}


def clear_downloads(transfer):
    for path in transfer.iterdir():
        if not path.name.startswith("LIST"):
            path.unlink()


class TextRound:
    def __init__(self, visit):
        self.visit = visit
        self.caller = visit.caller

    def listing(self, n):
        self.visit.change_dir("pub" if n % 2 else "/")

    def download(self, n):
        self.visit.change_dir("/")
        self.visit.download(SMALL)
        self.caller.send("N")
        self.visit.expect(BROWSE_MENU, timeout=TIMEOUT)

    def cancel(self, n):
        self.visit.change_dir("/pub/software")
        self.visit.choose("D")
        self.visit.answer("Name: ", LARGE)
        self.visit.expect(CANCEL_HINT + "\r\n", timeout=TIMEOUT)
        self.visit.expect("\x1b[", timeout=TIMEOUT)  # the counter has moved
        self.caller.send(CTRL_C)
        self.visit.expect(BROWSE_MENU, timeout=TIMEOUT)
        # The server's answer to the cut-off RETR (pyftpdlib: "426 Transfer
        # aborted.") may come after the menu; it is shown where it lands.
        try:
            self.visit.expect("\r\n", timeout=LATE_REPLY_WAIT)
        except AssertionError:
            pass


class GuiRound:
    def __init__(self, session):
        self.session = session
        self.terminal = session.terminal

    def listing(self, n):
        self.session.change_dir("pub" if n % 2 else "/")

    def download(self, n):
        self.session.change_dir("/")
        self.session.download(SMALL, timeout=TIMEOUT)

    def cancel(self, n):
        self.session.change_dir("/pub/software")
        self.session.start_download(LARGE)
        self.terminal.send_frame(CANCEL)
        self.terminal.expect_frame(PROGRESS, " ", timeout=TIMEOUT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--operations", type=int, default=1000)
    options = parser.parse_args()
    check_ready()
    base = ftp_servers.walkable_folder("zenko-soak-ftp-")
    ftp_servers.build_test_tree(base / "root")
    server = ftp_servers.start_server("pyftpdlib", base / "root", workdir=base / "server")
    folder = Path(tempfile.mkdtemp(prefix="zenko-soak-"))
    address = f"{server.host}:{server.port}"
    rows = []
    try:
        with DoorHost(folder, nodes=2) as door:
            visit = TextDoor(door.host, door.transfer, door.download_log).visit("Soak Caller")
            visit.enter_server(address)
            session = GuiSession(door.host.terminal("Soak Terminal"), None)
            session.connect(address)
            rounds = [TextRound(visit), GuiRound(session)]
            # wine runs zenko-host.exe in the very process it was started as;
            # the host logs its Windows id at its start.
            host_pid = door.host.pid
            windows_pid = int(re.search(r"host started: .*?, process (\d+)", door.host.log_text())[1])
            server_pid = wineserver_pid()
            started = time.monotonic()
            for n in range(options.operations + 1):
                if n % SAMPLE_EVERY == 0 or n == options.operations:
                    rows.append((n, sample(host_pid, windows_pid, server_pid), time.monotonic() - started))
                    print(f"{n:>6} {rows[-1][1]}", file=sys.stderr, flush=True)
                if n == options.operations:
                    break
                kind = ("listing", "download", "cancel")[n % 3]
                for each in rounds:
                    getattr(each, kind)(n)
                if kind != "listing":
                    clear_downloads(door.transfer)
            visit.back_to_server_menu()
            visit.leave()
            session.close()
    finally:
        server.stop()
        shutil.rmtree(base, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)

    print(f"soak: {options.operations} operations each for a text caller and a graphical "
          "terminal (listing, download, cancel in turn)")
    print(f"{'ops':>6} {'seconds':>8} {'fds':>5} {'sockets':>8} {'rss KiB':>9} {'anon KiB':>9} "
          f"{'server fds':>10} {'windows':>8} {'handles':>8} {'gdi':>4} {'user':>5}")
    for n, v, seconds in rows:
        print(f"{n:>6} {seconds:>8.1f} {v['fds']:>5} {v['sockets']:>8} {v['rss_kib']:>9} "
              f"{v['anon_kib']:>9} {v['server_fds']:>10} {v['windows']:>8} {v['handles']:>8} "
              f"{v['gdi']:>4} {v['user']:>5}")
    # The first sample is taken once both callers are connected; growth counts
    # from the sample after the first hundred, when memory has settled.
    settled = rows[1][1] if len(rows) > 2 else rows[0][1]
    last = rows[-1][1]
    grew = False
    for key, bound in BOUNDS.items():
        growth = last[key] - settled[key]
        verdict = "grows" if growth > bound else "steady"
        grew |= growth > bound
        print(f"{key:>9}: {settled[key]} -> {last[key]} ({growth:+d}, bound {bound}): {verdict}")
    return 1 if grew else 0


if __name__ == "__main__":
    sys.exit(main())
