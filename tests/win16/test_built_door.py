"""The 16-bit door as built: build/win16/zenko.dll, read with our NE reader. It must be
a Windows 3.x NE library with exactly the door's five exports, importing only the
16-bit system libraries. Once the project has its 16-bit build (the `win16` CMake
preset), a missing file is a failure, not a skip."""

import json
from pathlib import Path

import pytest

import ne_reader

REPO = Path(__file__).resolve().parents[2]

DOOR = REPO / "build" / "win16" / "zenko.dll"
EXPORTS = {"POWERBBS_MAIN", "POWERBBS_DLLGUI", "POWERBBS_FRAME", "POWERBBS_END", "CONTROLPROC"}
SYSTEM_MODULES = {"KERNEL", "USER", "GDI", "WINSOCK"}


def has_win16_build():
    presets = json.loads((REPO / "CMakePresets.json").read_text())
    return any(p["name"] == "win16" for p in presets.get("configurePresets", []))


@pytest.fixture(scope="module")
def door():
    if not has_win16_build():
        pytest.skip("this tree has no 16-bit build yet (no win16 preset)")
    assert DOOR.is_file(), f"{DOOR} is missing: ./zenko build makes it"
    return ne_reader.read_ne(DOOR)


def test_the_door_is_an_ne_library_for_windows_3(door):
    assert door.is_dll
    assert door.target_os_name == "Windows" and door.windows_version[0] == 3
    assert door.app_type == 3                          # uses the Windows API
    assert door.module_name.upper() == "ZENKO"
    assert door.segments[door.auto_data - 1].is_data


def test_the_door_exports_exactly_its_five_entries(door):
    exports = door.exports()
    assert set(exports) == EXPORTS
    for ordinal in exports.values():
        entry = door.entries[ordinal]
        assert not door.segments[entry.segment - 1].is_data


def test_the_door_imports_only_the_system_libraries(door):
    assert set(door.modules) <= SYSTEM_MODULES
    assert {"KERNEL", "USER", "WINSOCK"} <= set(door.modules)
    assert all(f.module in SYSTEM_MODULES for f in door.fixups if f.module)
