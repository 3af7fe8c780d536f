"""The throughput benchmark, once, small: it still runs end to end and prints its
table (every copy it makes is checked byte for byte by the benchmark itself).
Its speeds and targets are the benchmark's business, not a test's."""

import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def test_throughput_benchmark_runs():
    result = subprocess.run(
        [sys.executable, str(REPO / "bench" / "throughput.py"), "--size-mib", "0.5",
         "--repeat", "1"], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    rows = [line.split()[0:3] for line in result.stdout.splitlines()]
    for reader in (["curl"], ["bare", "reader", "246"], ["bare", "reader", "65536"],
                   ["door", "default"], ["door", "65536"], ["gui", "default"], ["gui", "65536"]):
        assert any(row[:len(reader)] == reader for row in rows), result.stdout
