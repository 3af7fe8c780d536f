#!/usr/bin/python3
"""Idle CPU of zenko-host.exe with callers sitting in menus.

A caller who sits in a menu waits in GetMenuKey: the host should sleep until a
key comes, costing no CPU. A door that waits for the network yields in a loop;
each yield with nothing pending waits briefly for the next message, so that
costs a little, not a core. This script starts the host under Wine, brings
callers in, lets them sit, and reports the CPU time that the host process and
the prefix's wineserver used per second of wall time.

    /usr/bin/python3 bench/host_idle_cpu.py [--callers 8] [--seconds 10] [--door test|real]

Scenarios, one after the other on one host:
    no callers   the host alone, listening
    menu         every caller at a menu prompt (the test door's, or the real
                 door's server menu)
    yield        every caller in the test door's yield loop (test door only)

Not a test: it asserts nothing and prints a table.
"""

import argparse
import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "harness"))
import host_harness  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process so far, in seconds; None once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def wineserver_pid():
    """The wineserver of the project's prefix: it works in a folder named after
    the prefix's device and inode."""
    prefix = os.stat(host_harness.wine_prefix())
    wanted = f"server-{prefix.st_dev:x}-{prefix.st_ino:x}"
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().startswith("wineserver"):
                continue
            if os.readlink(entry / "cwd").endswith(wanted):
                return int(entry.name)
        except OSError:
            continue
    return None


def measure(host, seconds):
    server = wineserver_pid()
    start = time.monotonic()
    host_before = cpu_seconds(host.pid)
    server_before = cpu_seconds(server) if server else None
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    host_after = cpu_seconds(host.pid)
    server_after = cpu_seconds(server) if server else None
    host_share = 100.0 * (host_after - host_before) / elapsed
    server_share = (100.0 * (server_after - server_before) / elapsed
                    if server_before is not None and server_after is not None else float("nan"))
    return host_share, server_share


def bring_in(host, count, door):
    callers = []
    for n in range(1, count + 1):
        caller = host.call(f"Bench Caller{n}")
        caller.expect("testdoor> " if door == "test" else "Your choice: ", timeout=30)
        callers.append(caller)
    return callers


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--callers", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait before each measurement")
    parser.add_argument("--door", choices=("test", "real"), default="test")
    options = parser.parse_args()

    missing = host_harness.check_ready()
    if missing:
        sys.exit(missing)
    door = host_harness.TEST_DOOR if options.door == "test" else host_harness.REAL_DOOR
    callers_count = options.callers
    if options.door == "real" and callers_count > 7:
        callers_count = 7  # the door has seven sessions; an eighth is sent away
    folder = Path(tempfile.mkdtemp(prefix="zenko-bench-"))
    host = host_harness.start_host(folder, door=door, args=["--nodes", str(max(callers_count, 1))])
    rows = []
    try:
        time.sleep(options.settle)
        rows.append(("no callers", 0) + measure(host, options.seconds))

        callers = bring_in(host, callers_count, options.door)
        time.sleep(options.settle)
        rows.append(("menu", callers_count) + measure(host, options.seconds))

        if options.door == "test":
            for caller in callers:
                caller.send("W")
                caller.expect("W\r\n")
            time.sleep(options.settle)
            rows.append(("yield", callers_count) + measure(host, options.seconds))
    finally:
        host.stop()

    print(f"zenko-host.exe idle CPU, {options.door} door, {options.seconds:g} s per scenario "
          f"(% of one core)")
    print(f"{'scenario':<12} {'callers':>7} {'host %':>8} {'wineserver %':>13}")
    for name, count, host_share, server_share in rows:
        print(f"{name:<12} {count:>7} {host_share:>8.2f} {server_share:>13.2f}")


if __name__ == "__main__":
    main()
