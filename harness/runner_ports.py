"""The part of a port range that this test runner picks free ports from.

A port is picked free by a check and then bound by the server or the host that
gets it, and another program may take it in between. Runners of `pytest -n`
(./zenko test) pick from parts of each range of their own, so that no two of
them can take the same port at the same time; alone, a process has the whole
range.
"""

import os


def runner_share(low, high):
    """(first, end) of this runner's part of the ports low to high - 1."""
    name = os.environ.get("PYTEST_XDIST_WORKER", "")
    count = int(os.environ.get("PYTEST_XDIST_WORKER_COUNT") or 1)
    if not name.startswith("gw") or not name[2:].isdigit() or count < 2:
        return low, high
    size = (high - low) // count
    first = low + int(name[2:]) % count * size
    return first, first + size
