#!/usr/bin/python3
"""Download throughput: the door beside curl and a bare WinSock reader.

One vsftpd on 127.0.0.1 serves one file of random bytes; in one run it is
fetched by
    curl                       (the time from its pre-transfer mark to the end)
    bare-reader.exe 246/65536  a Win32 reader of ours with the door's read
                               discipline (notifications off, one recv, the
                               bytes written, notifications on), under Wine
    door default/65536         the real door through zenko-host.exe, as a text
                               caller downloads, ReadBlock unset and 65536 (the
                               time from the "Local Name:" line to "done")
    gui default/65536          the same door in GUI mode, as a graphical terminal
                               on the host's link downloads (the time from the
                               transfer box's "0" to its end)
Every copy is checked byte for byte. The fast cases run --repeat times and
the median counts; the cases at 246 bytes per event run once.

    /usr/bin/python3 bench/throughput.py [--size-mib 20] [--repeat 5]

Not a test: it prints a table, the ratios and whether each target holds.
"""

import argparse
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_door  # noqa: E402
from bench_door import MIB, DoorHost, mib_per_second, served_file  # noqa: E402
import host_harness  # noqa: E402

BARE_READER = host_harness.BIN / "bare-reader.exe"


def run_curl(served, target):
    server = served.server
    output = subprocess.run(
        ["curl", "-s", "-S", "-o", str(target), "-w", "%{time_pretransfer} %{time_total}",
         f"ftp://{server.host}:{server.port}/{bench_door.REMOTE_NAME}"],
        check=True, capture_output=True, text=True).stdout
    pretransfer, total = (float(x) for x in output.split())
    return total - pretransfer


def run_bare_reader(served, block, target):
    # Output to a file, not a pipe: Wine's background programs would inherit a
    # pipe and keep it open after the reader has ended.
    with tempfile.TemporaryFile() as out:
        server = served.server
        status = subprocess.run(
            ["wine", str(BARE_READER), server.host, str(server.port), bench_door.REMOTE_NAME,
             str(block), host_harness.windows_path(target)],
            env=host_harness.wine_environment(), stdin=subprocess.DEVNULL, stdout=out,
            stderr=subprocess.STDOUT, timeout=bench_door.TRANSFER_TIMEOUT).returncode
        out.seek(0)
        text = out.read().decode("latin-1")
    if status != 0:
        raise AssertionError(f"bare-reader.exe failed ({status}): {text}")
    received, seconds = text.split()[-2:]
    return float(seconds)


def checked(served, target, seconds):
    if not served.matches(target):
        raise AssertionError(f"{target} is not the file served")
    target.unlink()
    return seconds


def measure(times, run):
    return statistics.median(run() for _ in range(times))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mib", type=float, default=20.0)
    parser.add_argument("--repeat", type=int, default=5,
                        help="runs of each fast case; the median counts")
    options = parser.parse_args()
    bench_door.check_ready()
    if not BARE_READER.exists():
        sys.exit(f"{BARE_READER} is missing: build with `./zenko build`")
    size = int(options.size_mib * MIB)
    folder = Path(tempfile.mkdtemp(prefix="zenko-bench-"))
    target = folder / "copy.bin"
    seconds = {}
    with served_file(size) as served:
        seconds["curl"] = measure(options.repeat,
                                  lambda: checked(served, target, run_curl(served, target)))
        for block, times in ((246, 1), (65536, options.repeat)):
            seconds[f"bare reader {block}"] = measure(
                times, lambda: checked(served, target, run_bare_reader(served, block, target)))
        for name, settings, times in (("door default", {}, 1),
                                      ("door 65536", {"ReadBlock": "65536"}, options.repeat)):
            with DoorHost(folder / name.replace(" ", "-"), nodes=2, **settings) as door:
                caller = door.caller("Bench Caller", served)
                seconds[name] = measure(times, caller.download)
                terminal = door.terminal("Bench Terminal", served)
                seconds[name.replace("door", "gui")] = measure(times, terminal.download)

    speed = {name: mib_per_second(size, s) for name, s in seconds.items()}
    print(f"download of {options.size_mib:g} MiB from vsftpd on 127.0.0.1 "
          f"(median of {options.repeat} for the fast cases)")
    print(f"{'reader':<18} {'bytes/event':>11} {'seconds':>9} {'MiB/s':>9} {'of curl':>8}")
    blocks = {"curl": "-", "bare reader 246": "246", "bare reader 65536": "65536",
              "door default": "246", "door 65536": "65536",
              "gui default": "246", "gui 65536": "65536"}
    for name in blocks:
        print(f"{name:<18} {blocks[name]:>11} {seconds[name]:>9.3f} {speed[name]:>9.1f} "
              f"{speed[name] / speed['curl']:>8.3f}")

    targets = [
        ("door default / bare reader 246 >= 0.95",
         speed["door default"] / speed["bare reader 246"], 0.95),
        ("door 65536 / curl >= 0.50", speed["door 65536"] / speed["curl"], 0.50),
        ("gui default / bare reader 246 >= 0.95",
         speed["gui default"] / speed["bare reader 246"], 0.95),
        ("gui 65536 / curl >= 0.50", speed["gui 65536"] / speed["curl"], 0.50),
    ]
    print()
    for text, ratio, least in targets:
        print(f"{text:<42} {ratio:7.3f}  {'holds' if ratio >= least else 'MISSED'}")


if __name__ == "__main__":
    main()
