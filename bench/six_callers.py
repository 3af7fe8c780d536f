#!/usr/bin/python3
"""Six callers downloading at once while a seventh asks for the help screen.

One host with the real door and seven nodes, one vsftpd serving one file.
First one caller downloads it alone, three times (the median counts; the other
five wait at the browse menu);
then the six callers start the same download
one after the other, and while they run a seventh caller, at the door's server
menu, presses the Help key every second: the response time is from the key to
the last byte of the help text, and the send offer that follows is declined.
Each download is checked byte for byte, and the host's peak resident memory
(VmHWM) over the run is read at its end. The host's CPU time, its own code's
(user) and the kernel's on its behalf (system), is read from /proc around the
download alone and the six together, per MiB downloaded: it shows whether the
host's code or the calls it makes (receives from the server, writes to the
files) take the time. Run once per ReadBlock given.

    /usr/bin/python3 bench/six_callers.py [--blocks 246,65536] [--size-mib N]

The file is 4 MiB at ReadBlock 246 and 128 MiB at larger blocks (so that the
downloads last long enough for a few help requests), or N MiB for all.

Not a test: it prints a table, the ratios and whether each target holds.
"""

import argparse
import os
import select
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench_door  # noqa: E402
from bench_door import MIB, DoorHost, mib_per_second, served_file  # noqa: E402
from text_visit import HELP, SEND_OFFER  # noqa: E402

DOWNLOADERS = 6
# One download alone is short at large blocks, and the machine's first writes
# of a run are slower than the next ones: alone is the median of three.
ALONE_RUNS = 3
HELP_EVERY = 1.0
HOST_PEAK_MB = 32  # the host's resident memory stays small whatever the block: no file is held whole


def ask_for_help(visit):
    """Help key at the server menu; seconds until the help text is all there."""
    pressed = time.monotonic()
    visit.caller.send("H")
    visit.expect(HELP, timeout=30)
    seconds = time.monotonic() - pressed
    visit.expect_exactly(SEND_OFFER)
    visit.caller.send("N")
    visit.expect("No\r\n")
    visit.server_menu(timeout=30)
    return seconds


def run_block(folder, served, block):
    settings = {"ReadBlock": str(block)} if block != 246 else {}
    with DoorHost(folder, nodes=DOWNLOADERS + 1, **settings) as door:
        callers = [door.caller(f"Bench Caller{n}", served) for n in range(1, DOWNLOADERS + 1)]
        before = host_cpu_seconds(door.host.pid)
        alone = statistics.median(callers[0].download() for _ in range(ALONE_RUNS))
        cpu_alone = tuple(t / ALONE_RUNS
                          for t in cpu_spent(before, host_cpu_seconds(door.host.pid)))
        helper = door.caller("Help Caller")
        for caller in callers:
            caller.start_download()
        responses = []
        before = host_cpu_seconds(door.host.pid)
        next_help = time.monotonic()
        deadline = time.monotonic() + bench_door.TRANSFER_TIMEOUT
        # The seventh caller asks while at least one download runs.
        while not all(caller.ended for caller in callers):
            # Every caller reads as soon as its output comes, as telnet clients do.
            running = [c for c in callers if not c.ended]
            ready, _, _ = select.select([c.visit.caller.sock for c in running], [], [], 0.01)
            for caller in running:
                if caller.visit.caller.sock in ready:
                    caller.poll(0.001)
            if time.monotonic() >= next_help and not all(c.ended for c in callers):
                responses.append(ask_for_help(helper.visit))
                next_help += HELP_EVERY
            if time.monotonic() > deadline:
                raise AssertionError("the downloads did not end")
        cpu_together = cpu_spent(before, host_cpu_seconds(door.host.pid))
        first_start = min(caller.started for caller in callers)
        last_end = max(caller.ended for caller in callers)
        each = [caller.finish_download() for caller in callers]
        peak_kib = peak_resident_kib(door.host.pid)
    size = served.size
    return {
        "alone": mib_per_second(size, alone),
        "aggregate": mib_per_second(DOWNLOADERS * size, last_end - first_start),
        "each": [mib_per_second(size, s) for s in each],
        "responses": responses,
        "peak_kib": peak_kib,
        # Milliseconds of the host's CPU per MiB downloaded: (user, system).
        "cpu_alone": tuple(1000 * t / (size / MIB) for t in cpu_alone),
        "cpu_together": tuple(1000 * t / (DOWNLOADERS * size / MIB) for t in cpu_together),
    }


def host_cpu_seconds(pid):
    """(user, system) CPU seconds of the process so far, from /proc."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / ticks, int(fields[12]) / ticks


def cpu_spent(before, after):
    return tuple(a - b for a, b in zip(after, before))


def peak_resident_kib(pid):
    """The most resident memory the process has had, from /proc."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise AssertionError(f"no VmHWM for process {pid}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mib", type=float, default=None)
    parser.add_argument("--blocks", default="246,65536",
                        help="the ReadBlock values to run, comma-separated")
    options = parser.parse_args()
    bench_door.check_ready()
    blocks = [int(b) for b in options.blocks.split(",")]
    folder = Path(tempfile.mkdtemp(prefix="zenko-bench-"))
    results = {}
    sizes = {}
    for block in blocks:
        sizes[block] = options.size_mib or (4.0 if block == 246 else 128.0)
        with served_file(int(sizes[block] * MIB)) as served:
            results[block] = run_block(folder / f"block-{block}", served, block)

    print(f"{DOWNLOADERS} downloads at once from vsftpd on 127.0.0.1, a seventh caller asking "
          f"for help every {HELP_EVERY:g} s")
    print(f"{'ReadBlock':>9} {'MiB':>5} {'alone MiB/s':>11} {'together':>9} {'each min':>9} "
          f"{'each max':>9} {'help n':>6} {'median ms':>9} {'worst ms':>9} {'host MB':>7}")
    for block, r in results.items():
        responses = r["responses"] or [float("nan")]
        print(f"{block:>9} {sizes[block]:>5g} {r['alone']:>11.2f} {r['aggregate']:>9.2f} {min(r['each']):>9.2f} "
              f"{max(r['each']):>9.2f} {len(r['responses']):>6} "
              f"{1000 * statistics.median(responses):>9.1f} {1000 * max(responses):>9.1f} "
              f"{r['peak_kib'] * 1024 / 1e6:>7.1f}")
    print()
    print("host CPU in ms per MiB downloaded, its own code (user) and the kernel's calls (system)")
    print(f"{'ReadBlock':>9} {'alone user':>10} {'alone sys':>9} {'together user':>13} "
          f"{'together sys':>12}")
    for block, r in results.items():
        print(f"{block:>9} {r['cpu_alone'][0]:>10.2f} {r['cpu_alone'][1]:>9.2f} "
              f"{r['cpu_together'][0]:>13.2f} {r['cpu_together'][1]:>12.2f}")
    print()
    for block, r in results.items():
        together = r["aggregate"] / r["alone"]
        worst = 1000 * max(r["responses"]) if r["responses"] else float("nan")
        print(f"ReadBlock {block}: together / alone = {together:.3f} (>= 1: "
              f"{'holds' if together >= 1 else 'MISSED'}); worst help response "
              f"{worst:.1f} ms (< 50: {'holds' if worst < 50 else 'MISSED'}); host peak RSS "
              f"{r['peak_kib'] * 1024 / 1e6:.1f} MB (< {HOST_PEAK_MB}: "
              f"{'holds' if r['peak_kib'] * 1024 / 1e6 < HOST_PEAK_MB else 'MISSED'})")


if __name__ == "__main__":
    main()
