"""A real small filesystem for a test: a tmpfs mounted on a folder of its own,
so that a transfer folder can fill up or refuse writes for real. Where the
machine does not let a test mount one, the test is skipped with the reason.

    with tmpfs("size=32k", "zenko-full") as folder:   # 32 KiB
        ...
"""

import contextlib
import subprocess
import tempfile
from pathlib import Path

import pytest


@contextlib.contextmanager
def tmpfs(options, label):
    folder = Path(tempfile.mkdtemp(prefix=f"{label}-"))
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", options, label, str(folder)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        folder.rmdir()
        pytest.skip(f"no tmpfs ({options}) can be mounted here: {mounted.stderr.strip()}")
    try:
        yield folder
    finally:
        subprocess.run(["umount", str(folder)], check=False)
        folder.rmdir()
