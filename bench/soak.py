"""Soak: one text caller and one graphical terminal in the same host run N
operations each in a row (a listing, a download, a cancelled download, round
and round) against pyftpdlib on 127.0.0.1. Every hundred operations it
samples the host process from /proc: open descriptors, of them sockets, the
resident memory and its anonymous (private) part. It prints the series and
says whether any of them grew after the first sample beyond a small bound.

    /usr/bin/python3 bench/soak.py [--operations 1000]

The Windows-side counts (handles, GDI and USER objects) live in the
wineserver, not in the host's Unix process, and are not sampled here.
"""

import argparse
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_door import DoorHost, check_ready  # noqa: E402
import ftp_servers  # noqa: E402
from gui_terminal import CANCEL, DOWNLOAD, PROGRESS  # noqa: E402
from gui_visit import GuiSession  # noqa: E402
from text_visit import BROWSE_MENU, CANCEL_HINT, CTRL_C, TextDoor  # noqa: E402

SMALL = "README.TXT"
LARGE = "demo-data.bin"  # 3 MiB: long enough to be cancelled in the middle
TIMEOUT = 120.0
SAMPLE_EVERY = 100
# Growth allowed between the first sample and the last: a few descriptors
# come and go with timing; memory settles after the first hundred.
BOUNDS = {"fds": 8, "sockets": 4, "rss_kib": 8192, "anon_kib": 8192}


def windows_process(launcher):
    """The Unix process of zenko-host.exe: wine starts it as a child of the
    process the harness launched."""
    for entry in Path("/proc").iterdir():
        try:
            parent = int(Path(entry, "stat").read_text().rsplit(")", 1)[1].split()[1])
            command = Path(entry, "cmdline").read_bytes()
        except (OSError, ValueError, IndexError):
            continue
        if parent == launcher and b"zenko-host.exe" in command:
            return int(entry.name)
    return launcher


def sample(pid):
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
            "anon_kib": int(status["RssAnon"].split()[0])}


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
            host_pid = windows_process(door.host.pid)
            started = time.monotonic()
            for n in range(options.operations + 1):
                if n % SAMPLE_EVERY == 0 or n == options.operations:
                    rows.append((n, sample(host_pid), time.monotonic() - started))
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
    print(f"{'ops':>6} {'seconds':>8} {'fds':>5} {'sockets':>8} {'rss KiB':>9} {'anon KiB':>9}")
    for n, values, seconds in rows:
        print(f"{n:>6} {seconds:>8.1f} {values['fds']:>5} {values['sockets']:>8} "
              f"{values['rss_kib']:>9} {values['anon_kib']:>9}")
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
