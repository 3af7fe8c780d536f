"""Download throughput: the door beside curl, a native reader and a bare WinSock reader.

One vsftpd on 127.0.0.1 serves one file of random bytes; in one run it is
fetched by
    curl                       (the time from its pre-transfer mark to the end)
    native 1 MiB               a Linux recv loop of ours, 1 MiB per recv into
                               the file: the ceiling (the time from RETR to
                               the data connection's close)
    bare reader BLOCK          a Win32 reader of ours with the door's read
                               discipline (one recv of BLOCK per event, the
                               bytes written, the receive buffer sized as the
                               door sizes it), under Wine; "pair" adds the
                               notifications off and on around every event
    door BLOCK                 the real door through zenko-host.exe, as a text
                               caller downloads (the time from the "Local
                               Name:" line to "done")
    gui BLOCK                  the same door in GUI mode, as a graphical
                               terminal on the host's link downloads (the time
                               from the transfer box's "0" to its end)
    door16 BLOCK               the 16-bit build of the door, as a text caller
                               downloads
at ReadBlock 246 (unset, the default), 65536, 1 MiB and 4 MiB, the 16-bit door
at 246 and at the largest ReadBlock of its build. Every copy is
checked byte for byte. The fast cases run --repeat times and the median
counts; the cases at 246 bytes per event run once.

    /usr/bin/python3 bench/throughput.py [--size-mib 32] [--repeat 5]

Not a test: it prints a table, the ratios and whether each target holds.
"""

import argparse
import ftplib
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_door  # noqa: E402
from bench_door import MIB, DoorHost, mib_per_second, served_file  # noqa: E402
import host_harness  # noqa: E402

BARE_READER = host_harness.BIN / "bare-reader.exe"
BLOCKS = (246, 65536, 1048576, 4194304)
WIN16_LARGEST = host_harness.WIN16_BUILD.read_block_largest
NATIVE_BLOCK = 1048576


def run_curl(served, target):
    server = served.server
    output = subprocess.run(
        ["curl", "-s", "-S", "-o", str(target), "-w", "%{time_pretransfer} %{time_total}",
         f"ftp://{server.host}:{server.port}/{bench_door.REMOTE_NAME}"],
        check=True, capture_output=True, text=True).stdout
    pretransfer, total = (float(x) for x in output.split())
    return total - pretransfer


def run_native(served, target):
    """RETR over a passive data connection read by a plain recv loop."""
    server = served.server
    with ftplib.FTP() as ftp:
        ftp.connect(server.host, server.port, timeout=bench_door.TRANSFER_TIMEOUT)
        ftp.login()
        ftp.voidcmd("TYPE I")
        host, port = ftplib.parse227(ftp.sendcmd("PASV"))
        buffer = bytearray(NATIVE_BLOCK)
        view = memoryview(buffer)
        with socket.create_connection((server.host, port)) as data, open(target, "wb") as out:
            started = time.perf_counter()
            ftp.sendcmd(f"RETR {bench_door.REMOTE_NAME}")
            while count := data.recv_into(buffer):
                out.write(view[:count])
            seconds = time.perf_counter() - started
        ftp.voidresp()
    return seconds


def run_bare_reader(served, block, target, pair=False):
    # Output to a file, not a pipe: Wine's background programs would inherit a
    # pipe and keep it open after the reader has ended.
    with tempfile.TemporaryFile() as out:
        server = served.server
        status = subprocess.run(
            ["wine", str(BARE_READER), server.host, str(server.port), bench_door.REMOTE_NAME,
             str(block), host_harness.windows_path(target)] + (["pair"] if pair else []),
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


def name_of(block):
    return {1048576: "1MiB", 4194304: "4MiB"}.get(block, str(block))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mib", type=float, default=32.0)
    parser.add_argument("--repeat", type=int, default=5,
                        help="runs of each fast case; the median counts")
    options = parser.parse_args()
    bench_door.check_ready()
    if not BARE_READER.exists():
        sys.exit(f"{BARE_READER} is missing: build with `./zenko build`")
    missing = host_harness.check_build(host_harness.WIN16_BUILD)
    if missing:
        sys.exit(missing)
    size = int(options.size_mib * MIB)
    folder = Path(tempfile.mkdtemp(prefix="zenko-bench-"))
    target = folder / "copy.bin"
    seconds = {}
    blocks = {}

    def times_for(block):
        return 1 if block == 246 else options.repeat

    with served_file(size) as served:
        def case(name, block, times, run):
            blocks[name] = block
            seconds[name] = measure(times, lambda: checked(served, target, run()))

        case("curl", "-", options.repeat, lambda: run_curl(served, target))
        case("native 1MiB", NATIVE_BLOCK, options.repeat, lambda: run_native(served, target))
        for block in BLOCKS:
            case(f"bare reader {name_of(block)}", block, times_for(block),
                 lambda: run_bare_reader(served, block, target))
        for block in (65536, 1048576):
            case(f"bare pair {name_of(block)}", block, options.repeat,
                 lambda: run_bare_reader(served, block, target, pair=True))
        for block in BLOCKS:
            settings = {} if block == 246 else {"ReadBlock": str(block)}
            with DoorHost(folder / f"door-{block}", nodes=2, **settings) as door:
                caller = door.caller("Bench Caller", served)
                blocks[f"door {name_of(block)}"] = block
                seconds[f"door {name_of(block)}"] = measure(times_for(block), caller.download)
                terminal = door.terminal("Bench Terminal", served)
                blocks[f"gui {name_of(block)}"] = block
                seconds[f"gui {name_of(block)}"] = measure(times_for(block), terminal.download)
        for block in (246, WIN16_LARGEST):
            settings = {} if block == 246 else {"ReadBlock": str(block)}
            with DoorHost(folder / f"door16-{block}", door=host_harness.WIN16_BUILD.real_door,
                          **settings) as door:
                caller = door.caller("Bench Caller", served)
                blocks[f"door16 {name_of(block)}"] = block
                seconds[f"door16 {name_of(block)}"] = measure(times_for(block), caller.download)

    speed = {name: mib_per_second(size, s) for name, s in seconds.items()}
    print(f"download of {options.size_mib:g} MiB from vsftpd on 127.0.0.1 "
          f"(median of {options.repeat} for the fast cases)")
    print(f"{'reader':<18} {'bytes/event':>11} {'seconds':>9} {'MiB/s':>9} {'of curl':>8}")
    for name in seconds:
        print(f"{name:<18} {blocks[name]:>11} {seconds[name]:>9.3f} {speed[name]:>9.1f} "
              f"{speed[name] / speed['curl']:>8.3f}")

    targets = []
    for mode in ("door", "gui"):
        best = max((b for b in BLOCKS if b != 246), key=lambda b: speed[f"{mode} {name_of(b)}"])
        best_name = f"{mode} {name_of(best)}"
        targets += [
            (f"{best_name} / curl >= 1.5", speed[best_name] / speed["curl"], 1.5),
            (f"{best_name} / native 1MiB >= 0.6", speed[best_name] / speed["native 1MiB"], 0.6),
            (f"{mode} 246 / bare reader 246 >= 0.95",
             speed[f"{mode} 246"] / speed["bare reader 246"], 0.95),
        ]
    targets.append(("door16 246 / door 246 >= 0.9", speed["door16 246"] / speed["door 246"], 0.9))
    print()
    for text, ratio, least in targets:
        print(f"{text:<42} {ratio:7.3f}  {'holds' if ratio >= least else 'MISSED'}")


if __name__ == "__main__":
    main()
