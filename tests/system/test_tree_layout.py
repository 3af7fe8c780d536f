"""The programs share common/ and nothing else: the door, the host, the client
library and the terminal include only their own files, the shared folder and
system headers. The build gives each program its own folder as an include path,
but the source root is on the path for "common/...", so this check is what keeps
"door/..." out of the host."""

import re
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# The folders each program's own includes start with.
OWN = {
    "door": ("shell/", "ftp/", "text/", "gui/", "core/"),
    "host": ("core/",),
    "client": ("core/",),
    "terminal": ("core/",),
}


def includes(folder):
    for path in sorted((REPO / folder).rglob("*")):
        if path.suffix in (".h", ".cpp", ".rc"):
            for name in INCLUDE.findall(path.read_text(errors="replace")):
                yield path.relative_to(REPO), name


def test_programs_include_only_their_own_files_and_common():
    wrong = []
    for program, own in OWN.items():
        for path, name in includes(program):
            if name.startswith("common/"):
                continue
            if "/" not in name and (REPO / path.parent / name).exists():
                continue  # a file beside the one that includes it
            if own and name.startswith(own):
                continue
            wrong.append(f"{path}: #include \"{name}\"")
    assert wrong == []


# What of common/ is Windows code: the export types, and a door's host-command
# senders, which the door and the tests' own door link apart from zenko_common.
COMMON_WINDOWS_PART = {"export_types.h", "host_commands.h", "host_commands.cpp"}


def test_the_shared_portable_part_includes_no_windows_header():
    for path in sorted((REPO / "common").glob("*")):
        if path.suffix in (".h", ".cpp") and path.name not in COMMON_WINDOWS_PART:
            text = path.read_text()
            assert "<windows.h>" not in text and "<winsock" not in text, path


# Each program's portable core, built natively: no Windows header, and nothing of
# its program outside the core.
@pytest.mark.parametrize("core", ["door/core", "host/core", "client/core", "terminal/core"])
def test_a_portable_core_includes_no_windows_header(core):
    paths = sorted((REPO / core).glob("*"))
    assert paths, core
    for path in paths:
        text = path.read_text()
        assert "<windows.h>" not in text and "<winsock" not in text, path
        assert not [n for n in INCLUDE.findall(text)
                    if not n.startswith(("core/", "common/")) and not (path.parent / n).exists()], path
