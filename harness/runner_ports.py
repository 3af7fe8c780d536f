"""The part of a port range that this test runner picks single free ports from.

A port is picked free by a check and bound later by the program that gets it
(a host, a terminal's control channel: seconds later, when it has started), and
another program may take it in between. Runners of `pytest -n` (./zenko test)
pick single ports from parts of the range of their own, so that no two of them
can take the same one; alone, a process has the whole range. The FTP servers'
blocks of 41 ports in a row need the whole range (ports that earlier
connections hold in TIME_WAIT break a block), and ftp_servers.py checks that
the listener it finds is its server's own instead.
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
