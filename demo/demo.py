#!/usr/bin/python3
"""The main job: a local anonymous FTP server with the sample archive, the host
with the door, and you calling in with ./zenko call, or with --gui through the
graphical terminal on your display.

    ./zenko demo [--ftp-port 2121] [--telnet-port 2323] [--gui-port 2324] [--no-telnet]
                 [--send zmodem|outbox]
    ./zenko demo --gui [--name "Demo Caller"] [--control PORT]
    ./zenko demo --win16 [--gui ...]       # the same with the 16-bit builds

Everything it writes goes under run/: the transfer folder, the download log, the
host log, and the files that reach you. A file you take at a send offer comes
to your side by ZMODEM: the demo's caller (./zenko call) hands it to lrzsz's rz,
which stores it in run/received/. With --send outbox the host copies it into
run/outbox/ instead. When you leave (or with --no-telnet, on Ctrl-C) the demo
stops everything it started.

With --gui the door's transfer folder is on the BBS machine's own C: drive
(build/wineprefix) and the terminal runs as the caller's machine
(build/wineprefix-caller-x11), so the two machines' files are apart; every
download goes on to the terminal's downloads folder. The demo ends when the
terminal window is closed. Without a display (DISPLAY unset) the demo draws the
terminal on an Xvfb of its own, walks the browser through a visit and keeps a
picture of each step under run/screens/.
"""

import argparse
import fcntl
import itertools
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "harness"))
import make_sample  # noqa: E402
from host_harness import WIN16_BUILD, WIN32_BUILD, door_ini, pick_port, windows_path, wine_environment  # noqa: E402
from gui_client import CALLER_PREFIX_X11 as CALLER_PREFIX, forget_prefix  # noqa: E402
from gui_walk import Walk  # noqa: E402
from wine_prefixes import copy_prefix  # noqa: E402

BIN = REPO / "build" / "win32" / "bin"
RUN = REPO / "run"
HOST = "127.0.0.1"
NAME_LENGTH = 30  # the longest caller's name the host and the terminal take
# The door's folder on the BBS machine's C: drive and the terminal's on the
# caller's: the same Windows path names two different folders.
GUI_TRANSFER = "C:\\zenko-demo\\transfer"
GUI_CLIENT = "C:\\zenko-demo\\client"
GUI_DOWNLOADS = "C:\\zenko-demo\\downloads"
RECEIVED = RUN / "received"


def drive_c_path(prefix, windows):
    """The Linux folder of a C:\\ path in a Wine prefix."""
    return Path(prefix) / "drive_c" / windows[3:].replace("\\", "/")


RECEIVING = {
    "zmodem": """
Files you take at a send offer come to you by ZMODEM. The demo's caller
(./zenko call) stores them in {received}. To call in with a terminal of your
own, start the demo with --no-telnet; it must receive ZMODEM (or use --send
outbox).
""",
    "outbox": """
Files you take at a send offer land in {outbox}, one folder per caller.
""",
}


def port_is_free(port):
    """Whether a server could listen on the port: bound as servers bind, with
    SO_REUSEADDR, so that the connections of a caller who just left, waiting
    out their time, do not count."""
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind((HOST, port))
        except OSError:
            return False
    return True


def new_files(folder, before):
    """The files in folder that were not there, or have changed, since before."""
    now = files_in(folder)
    return sorted(path for path, stamp in now.items() if before.get(path) != stamp)


def files_in(folder):
    folder = Path(folder)
    if not folder.exists():
        return {}
    return {path: (path.stat().st_size, path.stat().st_mtime_ns)
            for path in folder.rglob("*") if path.is_file()}


def wait_for_port(port, process, what, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"demo: {what} ended at once (status {process.returncode})")
        try:
            with socket.create_connection((HOST, port), timeout=1):
                return
        except OSError:
            time.sleep(0.2)
    raise SystemExit(f"demo: {what} did not listen on {HOST}:{port} within {timeout:.0f} s")


def wait_for_listening(host_log, log_start, port, process, timeout=60.0):
    """Waits for the host's own word that it listens (a probe connection would
    show up in its log as a caller who hung up)."""
    line = f"listening on {HOST}:{port}"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"demo: zenko-host.exe ended at once (status {process.returncode})")
        if host_log.exists() and line in host_log.read_bytes()[log_start:].decode("latin-1"):
            return
        time.sleep(0.2)
    raise SystemExit(f"demo: zenko-host.exe did not listen on {HOST}:{port} in {timeout:.0f} s")


def claim_prefix(base):
    """The BBS machine's Wine prefix for this demo, and the lock that holds it
    while the demo runs: base, or when other demos hold it, a copy of its own
    beside it (made once, kept for later runs), so that each demo's door reads
    its own ZENKO.INI."""
    for number in itertools.count(1):
        prefix = base if number == 1 else base.with_name(f"{base.name}-demo{number}")
        # Beside the prefix, not in it: a copy must not carry the lock along.
        lock = open(base.with_name(f"{prefix.name}.demo-lock"), "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        if not (prefix / ".zenko-ready").exists():
            print(f"demo: another demo runs in {base}; this one gets a prefix of its own, "
                  f"{prefix} (copied once)", flush=True)
            copy_prefix(base, prefix)
        return prefix, lock


def write_door_ini(env, folder, download_log, long_names):
    ini = Path(env["WINEPREFIX"]) / "drive_c" / "windows" / "ZENKO.INI"
    # The demo's server is on 127.0.0.1, which door_ini lets callers reach; a
    # graphical terminal gets each download too, a broken download is resumed,
    # and the keys that a caller would miss most are on: the progress line,
    # plain errors, the question before a binary Show and, for a text caller,
    # long names (the graphical terminal takes 8.3 names only).
    ini.write_bytes(door_ini({"Folder": folder + "\\",
                              "Listing": windows_path(download_log),
                              "SendDownloads": 1, "Resume": 1, "Progress": 1,
                              "LongNames": 1 if long_names else 0, "PlainErrors": 1,
                              "AskBeforeBinaryShow": 1}))
    return ini


def talk_over_telnet(args, send, sample, transfer, outbox, download_log, host_log, ini, host):
    """The text visit: the demo's own caller, or callers of the person's choice."""
    print(f"""
ZENKO demo
  FTP server     {HOST}:{args.ftp_port}  (the sample archive in {sample})
  BBS host       ./zenko call {HOST}:{args.telnet_port}  (or any telnet)
  Transfer folder  {transfer}
  Download log     {download_log}
  Host log         {host_log}
  Door settings    {ini}
{RECEIVING[send].format(outbox=outbox, received=RECEIVED)}
In the door: E, then server {HOST}:{args.ftp_port}; C to change directory,
S to show a file, D to download one, B to go back.
""", flush=True)
    if args.no_telnet:
        print("Waiting for callers; Ctrl-C stops the demo.", flush=True)
        while host.poll() is None:
            time.sleep(1)
    else:
        subprocess.run(["/usr/bin/python3", str(REPO / "caller" / "zenko_call.py"),
                        f"{HOST}:{args.telnet_port}", "--folder", str(RECEIVED)])


def run_terminal(args, env, sample, transfer, download_log, host_log, ini, client):
    """The graphical terminal as the caller's machine: on your display until its
    window closes, or without one walked through a visit on an Xvfb of its own."""
    caller_env = dict(env, WINEPREFIX=str(CALLER_PREFIX))
    client_folder = drive_c_path(CALLER_PREFIX, GUI_CLIENT)
    downloads = drive_c_path(CALLER_PREFIX, GUI_DOWNLOADS)
    walk = None if os.environ.get("DISPLAY") else Walk(RUN / "screens")
    if walk:
        caller_env["DISPLAY"] = walk.display
        args.control = args.control or pick_port()
    command = [*(walk.launcher() if walk else ["wine"]), str(BIN / "zenko-term.exe"),
               "--name", args.name, "--link", f"{HOST}:{args.gui_port}", "--folder", GUI_CLIENT,
               "--downloads", GUI_DOWNLOADS, "--client", windows_path(client)]
    if not walk:
        command.append("--exit-at-end")
    if args.control:
        command += ["--control", str(args.control)]
    display = (f"{walk.display}, an Xvfb of the demo's own" if walk
               else os.environ["DISPLAY"])
    print(f"""
ZENKO demo with the graphical terminal
  FTP server       {HOST}:{args.ftp_port}  (the sample archive in {sample})
  BBS host         {HOST}:{args.gui_port} for graphical terminals (Wine prefix {env["WINEPREFIX"]})
  Terminal         zenko-term.exe as {args.name} on {display} (Wine prefix {CALLER_PREFIX})
  Client library   {client}
  Transfer folder  {transfer}  ({GUI_TRANSFER} of the BBS)
  Client folder    {client_folder}  ({GUI_CLIENT} of the caller)
  Downloads        {downloads}  ({GUI_DOWNLOADS} of the caller)
  Download log     {download_log}
  Host log         {host_log}
  Door settings    {ini}
""", flush=True)
    if not walk:
        print(f"""In the browser: pick or type the server {HOST}:{args.ftp_port} and press connect;
double-click a folder to enter it, a file to download it: into the transfer folder,
and from there to the caller's downloads folder.
Closing the terminal window ends the demo.
""", flush=True)
        subprocess.run(command, env=caller_env, stdin=subprocess.DEVNULL)
        return
    print("No display is set: the demo walks the browser through a connect, two folders,\n"
          "a download to the caller's side and the close, with a picture of the screen\n"
          "after each step:", flush=True)
    log_path = RUN / "terminal-output.txt"
    terminal = None
    try:
        with open(log_path, "wb") as log:
            terminal = subprocess.Popen(command, env=caller_env, stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
            walk.run(terminal, log_path, args.control, f"{HOST}:{args.ftp_port}")
    except AssertionError as failure:
        raise SystemExit(f"demo: the walk stopped: {failure}")
    finally:
        stop(terminal)
        # The caller's Wine desktop lives on with its wineserver, bound to this
        # Xvfb: both end here.
        forget_prefix(CALLER_PREFIX)
        walk.stop()
    print(f"\nThe walk is done; the pictures are in {RUN / 'screens'}.", flush=True)


def stop(process):
    if process and process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def main():
    parser = argparse.ArgumentParser(prog="./zenko demo", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ftp-port", type=int, default=2121, metavar="PORT",
                        help="the FTP server's port; its passive ports are the 40 after it "
                             "(default: 2121)")
    parser.add_argument("--telnet-port", type=int, default=2323, metavar="PORT",
                        help="where the host takes text callers (default: 2323)")
    parser.add_argument("--gui-port", type=int, default=2324, metavar="PORT",
                        help="where the host takes graphical terminals (default: 2324)")
    parser.add_argument("--no-telnet", action="store_true",
                        help="start the servers only; call in yourself, stop with Ctrl-C "
                             "(default: the demo calls in with ./zenko call)")
    parser.add_argument("--send", choices=("zmodem", "outbox"), default="zmodem",
                        help="how files taken at a send offer reach you: by ZMODEM (into "
                             f"{RECEIVED.relative_to(REPO)}/ with the demo's caller) or into "
                             f"{(RUN / 'outbox').relative_to(REPO)}/ (default: zmodem)")
    parser.add_argument("--gui", action="store_true",
                        help="call in with the graphical terminal on your display instead "
                             "(without a display: a walk through a visit, with pictures; "
                             "default: off)")
    parser.add_argument("--name", default="Demo Caller",
                        help="with --gui: the caller's name, 1 to 30 characters "
                             "(default: Demo Caller)")
    parser.add_argument("--control", type=int, metavar="PORT",
                        help="with --gui: the terminal's control channel on 127.0.0.1:PORT, "
                             "for scripts, terminal/README.md (default: off; a free port for "
                             "the walk without a display)")
    parser.add_argument("--win16", action="store_true",
                        help="run the 16-bit builds: the door "
                             f"{WIN16_BUILD.real_door.relative_to(REPO)} and, with --gui, the "
                             f"client {WIN16_BUILD.client.relative_to(REPO)} (default: the Win32 "
                             f"builds, {WIN32_BUILD.real_door.relative_to(REPO)} and "
                             f"{WIN32_BUILD.client.relative_to(REPO)})")
    # ./zenko demo checks the options this way before its set-up and build.
    parser.add_argument("--check-only", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    send = args.send
    if not 1 <= len(args.name) <= NAME_LENGTH or not args.name.isprintable():
        parser.error(f"--name takes 1 to {NAME_LENGTH} printable characters, not "
                     f"{len(args.name)}: {args.name!r}")

    for port, what in ((args.ftp_port, "FTP"), (args.telnet_port, "telnet"),
                       (args.gui_port, "GUI")):
        if not port_is_free(port):
            raise SystemExit(f"demo: {HOST}:{port} ({what}) is in use; pick another with "
                             f"--{what.lower()}-port")
    if args.check_only:
        return
    build = WIN16_BUILD if args.win16 else WIN32_BUILD
    door = build.real_door
    for path in (door, build.client):
        if not path.exists():
            raise SystemExit(f"demo: {path} is missing: build with ./zenko build")

    sample = REPO / "build" / "sample"
    make_sample.make_sample(sample)
    transfer, outbox = RUN / "transfer", RUN / "outbox"
    download_log, host_log = RUN / "downloads.log", RUN / "host.log"
    for folder in (transfer, outbox):
        folder.mkdir(parents=True, exist_ok=True)
    log_start = host_log.stat().st_size if host_log.exists() else 0
    env = wine_environment()
    prefix, prefix_lock = claim_prefix(Path(env["WINEPREFIX"]))
    env["WINEPREFIX"] = str(prefix)
    # Where files reach the caller's side, and what is there already.
    if args.gui:
        callers_side = drive_c_path(CALLER_PREFIX, GUI_DOWNLOADS)
    else:
        callers_side = RECEIVED if send == "zmodem" else outbox
    had = files_in(callers_side)
    if args.gui:
        transfer = drive_c_path(env["WINEPREFIX"], GUI_TRANSFER)
        transfer.mkdir(parents=True, exist_ok=True)
        ini = write_door_ini(env, GUI_TRANSFER, download_log, long_names=False)
    else:
        ini = write_door_ini(env, windows_path(transfer), download_log, long_names=True)

    ftp = host = None
    try:
        ftp = subprocess.Popen(
            ["/usr/bin/python3", "-m", "pyftpdlib", "-i", HOST, "-p", str(args.ftp_port),
             "-d", str(sample), "-r", f"{args.ftp_port + 1}-{args.ftp_port + 40}"],
            stdout=open(RUN / "ftp-server.log", "ab"), stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL, start_new_session=True)
        wait_for_port(args.ftp_port, ftp, "the FTP server")
        host = subprocess.Popen(
            ["wine", str(BIN / "zenko-host.exe"), "--door", windows_path(door),
             "--telnet", f"{HOST}:{args.telnet_port}",
             "--gui", f"{HOST}:{args.gui_port}",
             "--log", windows_path(host_log), "--outbox", windows_path(outbox),
             "--send", send, "--send-again", "on"],
            env=env, cwd=RUN, stdout=open(RUN / "host-output.txt", "ab"),
            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        wait_for_listening(host_log, log_start, args.telnet_port, host)
        if args.gui:
            run_terminal(args, env, sample, transfer, download_log, host_log, ini, build.client)
        else:
            talk_over_telnet(args, send, sample, transfer, outbox, download_log, host_log, ini, host)
    except KeyboardInterrupt:
        pass
    finally:
        stop(host)
        stop(ftp)
        prefix_lock.close()
    print(f"\nThe demo has stopped. Transfer folder: {transfer}\n"
          f"Download log: {download_log}\nHost log: {host_log}")
    arrived = new_files(callers_side, had)
    if arrived:
        for path in arrived:
            print(f"On the caller's side: {path} ({path.stat().st_size} bytes)")
    else:
        print(f"No file reached the caller's side ({callers_side}) in this run.")


if __name__ == "__main__":
    main()
