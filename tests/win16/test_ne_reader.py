"""The NE reader: what `./zenko ne-dump` prints of a linked file, and one clear line
for a file that is not a sound NE file."""

import struct
import subprocess
from pathlib import Path

import pytest

import ne_reader

REPO = Path(__file__).resolve().parents[2]

SOURCE = """
global start, entry_one
extern __ne_seg_DGROUP, __ne_imp__KERNEL__GETVERSION, __ne_imp__USER__5
section .text
start: mov ax, __ne_seg_DGROUP
  o32 ret
entry_one: o32 ret
section .data
  dd __ne_imp__KERNEL__GETVERSION, __ne_imp__USER__5
"""


@pytest.fixture
def linked(tools):
    obj = tools.asm("dump", SOURCE)
    dialog = tools.file("main.dlg", b"x" * 20)
    script = tools.file("res.txt", f"5 MAINDIALOG {dialog}\n")
    out, done = tools.run_link([obj], "--export", "ENTRY_ONE=entry_one", "--desc", "Dump test",
                               "--res", script, name="DUMPME")
    assert done.returncode == 0, done.stderr
    return out


def chained_selector(tools, second_link):
    """The linker's one code fixup (a selector at 0011) made a chain, as other linkers
    write them: the patched word holds the next offset of the same fixup."""
    obj = tools.asm("chain", """
global start
extern __ne_seg_DGROUP
section .text
start: mov ax, __ne_seg_DGROUP
  mov bx, 0
  o32 ret
""")
    out, done = tools.run_link([obj], "--export", "START=start")
    assert done.returncode == 0, done.stderr
    data = bytearray(out.read_bytes())
    code = ne_reader.parse_ne(bytes(data)).segments[0]
    first, second = 0x11, 0x14                       # mov ax, SEL / mov bx, SEL
    struct.pack_into("<H", data, code.file_offset + first, second)
    struct.pack_into("<H", data, code.file_offset + second, second_link)
    struct.pack_into("<B", data, code.file_offset + code.length + 2 + 1, 0)   # not additive
    return bytes(data)


def test_a_fixup_chain_is_followed_through_the_patched_words(tools):
    [f] = ne_reader.parse_ne(chained_selector(tools, 0xFFFF)).fixups
    assert f.offsets == [0x11, 0x14] and not f.additive
    with pytest.raises(ne_reader.NEFormatError, match="fixup chain at 0x0014 loops"):
        ne_reader.parse_ne(chained_selector(tools, 0x11))


def ne_dump(path):
    return subprocess.run([REPO / "zenko", "ne-dump", path], capture_output=True, text=True)


def test_ne_dump_prints_every_table(linked):
    done = ne_dump(linked)
    assert done.returncode == 0 and done.stderr == ""
    text = done.stdout
    for line in ('module DUMPME (library), description "Dump test"',
                 "target Windows, Windows 3.10",
                 "flags 0x8301 SINGLEDATA DLL",
                 "ENTRY_ONE (resident)",
                 "KERNEL: GETVERSION", "USER: 5",
                 "segment 1: selector  at 0011 -> segment 2:0000 (additive)",
                 "segment 2: far       at 0010 -> KERNEL.GETVERSION (additive)",
                 "DIALOG MAINDIALOG: 32 bytes"):
        assert line in text
    assert "1  CODE  file 23 bytes" in text and "MOVEABLE SHAREABLE PRELOAD RELOCINFO" in text
    assert "2  DATA  file 24 bytes" in text


def header_word(data, at):
    ne = struct.unpack_from("<I", data, 0x3C)[0]
    return ne + at


def damage_mz(data):
    data[0:2] = b"ZM"


def damage_ne(data):
    data[header_word(data, 0):header_word(data, 0) + 2] = b"LE"


def truncate_segments(data):
    del data[len(data) // 2 + 40:]


def module_out_of_range(data):
    """The first relocation of the code segment names module 9 of 2."""
    ne = ne_reader.parse_ne(bytes(data))
    code = ne.segments[0]
    record = code.file_offset + code.length + 2
    struct.pack_into("<BBHHH", data, record, 3, 1 | 4, 0, 9, 1)


def entry_name_without_entry(data):
    """The resident name ENTRY_ONE points at ordinal 7, which the entry table lacks."""
    at = bytes(data).index(b"\x09ENTRY_ONE") + 10
    struct.pack_into("<H", data, at, 7)


DAMAGE = [
    (damage_mz, "no MZ header"),
    (damage_ne, "no NE header at 0x40"),
    (truncate_segments, "lies past the end of the file"),
    (module_out_of_range, "segment 1 relocation 0 names module 9, but there are 2"),
    (entry_name_without_entry, "name ENTRY_ONE refers to ordinal 7, which the entry table lacks"),
]


@pytest.mark.parametrize("damage,message", DAMAGE, ids=[d[0].__name__ for d in DAMAGE])
def test_a_damaged_file_gives_one_line(linked, damage, message):
    data = bytearray(linked.read_bytes())
    damage(data)
    linked.write_bytes(data)
    with pytest.raises(ne_reader.NEFormatError, match=message):
        ne_reader.read_ne(linked)
    done = ne_dump(linked)
    assert done.returncode == 1 and done.stdout == ""
    [line] = done.stderr.splitlines()
    assert line.startswith(f"ne-dump: {linked}: ") and message in line


def test_ne_dump_of_a_missing_file(tmp_path):
    done = ne_dump(tmp_path / "nothing.dll")
    assert done.returncode == 1
    assert done.stderr == f"ne-dump: {tmp_path / 'nothing.dll'}: No such file or directory\n"
