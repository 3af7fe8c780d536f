"""The 16-bit client library as built: build/win16/zenko2.dll, read with our NE
reader. A Windows 3.x NE library with exactly the client's six exports, importing
only KERNEL, USER and GDI (Ctl3d is loaded at run time, by name), with the
dialogs of both languages among its resources, and its data and stack within
one 64 KiB segment."""

from pathlib import Path

import pytest

import ne_reader

REPO = Path(__file__).resolve().parents[2]
CLIENT = REPO / "build" / "win16" / "zenko2.dll"
EXPORTS = {"POWERBBS_DLLGUI", "POWERBBS_FRAME", "POWERBBS_END", "POWERBBS_INFO",
           "DIALOGPROC", "RETRPROC"}
RT_DIALOG = 5


@pytest.fixture(scope="module")
def client():
    assert CLIENT.is_file(), f"{CLIENT} is missing: ./zenko build makes it"
    return ne_reader.read_ne(CLIENT)


def test_the_client_is_an_ne_library_for_windows_3(client):
    assert client.is_dll and client.target_os_name == "Windows"
    assert client.windows_version[0] == 3
    assert client.module_name.upper() == "ZENKO2"


def test_the_client_exports_exactly_its_six_entries(client):
    exports = client.exports()
    assert set(exports) == EXPORTS
    assert all(not client.segments[client.entries[n].segment - 1].is_data
               for n in exports.values())


def test_the_client_imports_only_kernel_user_and_gdi(client):
    assert sorted(client.modules) == ["GDI", "KERNEL", "USER"]
    assert all(f.module in client.modules for f in client.fixups if f.module)


# Each template and a text that only its language has.
@pytest.mark.parametrize("template, text", [
    (101, b"connect\0"), (102, b"verbinden\0"), (105, b"Cancel\0"), (106, b"Abbrechen\0"),
])
def test_the_resources_hold_the_dialogs_of_both_languages(client, template, text):
    dialogs = {r.name: r.data for r in client.resources if r.type_id == RT_DIALOG}
    assert sorted(dialogs) == [101, 102, 105, 106]
    assert text in dialogs[template]


def test_data_and_stack_fit_one_segment(client):
    dgroup = client.segments[client.auto_data - 1]
    assert dgroup.is_data
    # Its size in memory (the data and the library's own stack) and the local heap.
    assert dgroup.min_alloc + client.heap + client.stack <= 0x10000
