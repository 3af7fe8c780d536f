"""The Wine prefixes that the host, the door and the terminal run in, and copies
of them for test runners that work at once.

    wine_prefixes.FOLDER                     # build/, or this runner's folder
    wine_prefixes.copy_prefix(base, copy)    # made once, kept for later runs
    wine_prefixes.use_copies("gw3")          # this process and its children

FOLDER holds the BBS machine's prefix (wineprefix: the host and the door, which
reads ZENKO.INI from its Windows folder) and the caller's two (wineprefix-caller
with no display, wineprefix-caller-x11 drawn on X). `./zenko setup` makes them
in build/. Each runner of `pytest -n` takes copies of all three in
build/workers/NAME: a test there may write ZENKO.INI, take Ctl3d away or end a
wineserver without touching another runner's. ZENKO_PREFIX_FOLDER names the
folder for the programs the harness starts, and for cmake/wine-env.
"""

import os
import shutil
import subprocess
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
BUILD = REPO / "build"
NAMES = ("wineprefix", "wineprefix-caller", "wineprefix-caller-x11")
READY = ".zenko-ready"  # what ./zenko setup leaves in a finished prefix
# Wine's own libraries, nine tenths of a prefix, which Wine only reads: a copy
# links to them in place of copying them.
SHARED = ("drive_c/windows/system32", "drive_c/windows/winsxs")

FOLDER = Path(os.environ.get("ZENKO_PREFIX_FOLDER", BUILD))


def copy_prefix(base, copy):
    """Makes copy a prefix like base unless it is one already, and returns it.
    Wine's libraries are hard links to base's; everything else (the registry,
    the Windows folder, the C: drive) is copied, so that what a program writes
    there is the copy's own. The copy appears whole or not at all."""
    copy = Path(copy)
    if (copy / READY).exists():
        return copy
    if not (base / READY).exists():
        raise RuntimeError(f"the Wine prefix {base} is not set up: run `./zenko setup`")
    shared = tuple(str(base / part) + os.sep for part in SHARED)

    def link_or_copy(source, target):
        if source.startswith(shared):
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    partial = copy.with_name(copy.name + ".copying")
    shutil.rmtree(partial, ignore_errors=True)
    shutil.rmtree(copy, ignore_errors=True)
    copy.parent.mkdir(parents=True, exist_ok=True)
    shutil.copytree(base, partial, symlinks=True, copy_function=link_or_copy)
    partial.rename(copy)
    return copy


def use_copies(name):
    """This process, and what it starts, runs in copies of build/'s prefixes
    of its own, in build/workers/NAME; the BBS machine's wineserver is kept
    alive there for the run (stop_wineserver ends it)."""
    global FOLDER
    folder = BUILD / "workers" / name
    for prefix in NAMES:
        copy_prefix(BUILD / prefix, folder / prefix)
    FOLDER = folder
    os.environ["ZENKO_PREFIX_FOLDER"] = str(folder)
    os.environ["WINEPREFIX"] = str(folder / "wineprefix")
    # As ./zenko test does for build/'s prefix: a wineserver kept alive makes
    # each Wine start cheap, and Wine's background programs start here, so
    # that no test waits on their output.
    in_wine_env("wineserver -p; wine cmd /c exit")


def stop_wineserver():
    """Ends the wineserver of FOLDER's BBS machine prefix and its programs."""
    in_wine_env("wineserver -k")


def in_wine_env(commands):
    """Runs shell commands in cmake/wine-env's environment for FOLDER."""
    subprocess.run(["bash", "-c", f'source "$1" && {{ {commands}; }}', "bash",
                    str(REPO / "cmake" / "wine-env")],
                   env=dict(os.environ, ZENKO_ROOT=str(REPO), ZENKO_PREFIX_FOLDER=str(FOLDER)),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
