"""The throughput benchmark, once, small: it still runs end to end and prints its
table (every copy it makes is checked byte for byte by the benchmark itself).
Its speeds and targets are the benchmark's business, not a test's."""

import subprocess
import sys
from pathlib import Path

from host_harness import WIN16_BUILD

REPO = Path(__file__).resolve().parents[2]


def test_throughput_benchmark_runs():
    result = subprocess.run(
        [sys.executable, str(REPO / "bench" / "throughput.py"), "--size-mib", "0.5",
         "--repeat", "1"], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    rows = [line.split()[0:3] for line in result.stdout.splitlines()]
    readers = [["curl"], ["native", "1MiB"], ["bare", "pair", "1MiB"]]
    for block in ("246", "65536", "1MiB", "4MiB"):
        readers += [["bare", "reader", block], ["door", block], ["gui", block]]
    readers += [["door16", "246"], ["door16", str(WIN16_BUILD.read_block_largest)]]
    for reader in readers:
        assert any(row[:len(reader)] == reader for row in rows), result.stdout
