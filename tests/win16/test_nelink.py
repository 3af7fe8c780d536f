"""The NE linker, one rule per test: small objects built here, linked, and read back
with our NE reader. Offsets are checked against what the bytes of the linked file
say (a marker instruction, a marker word), not against the linker's own map."""

import struct

import pytest

import ne_reader


def dword(segment, offset):
    return struct.unpack_from("<I", segment.data, offset)[0]


def word(segment, offset):
    return struct.unpack_from("<H", segment.data, offset)[0]


def export_offset(ne, name):
    entry = ne.entries[ne.exports()[name]]
    assert entry.segment == 1
    return entry.offset


MARKER_CODE = bytes.fromhex("66b844332211")     # mov eax, 0x11223344
MARKER_DATA = struct.pack("<I", 0xCAFEF00D)


def test_code_and_data_symbols_resolve_across_objects(tools):
    a = tools.asm("a", """
global start
extern fn_b, var_b
section .text
start:
  call dword fn_b                 ; PC-relative, 32-bit, into another object
  mov eax, [dword var_b]          ; absolute 32-bit data offset, as clang -m16 writes it
  mov ax, [var_b]                 ; absolute 16-bit data offset, as nasm code writes it
  o32 ret
section .data
  db 0
pointer_to_b: dd fn_b              ; a function pointer held in data
""")
    b = tools.asm("b", """
global fn_b, var_b
section .text
  nop                              ; fn_b is not at its section's start
fn_b:
  mov eax, 0x11223344
  o32 ret
section .data
  db 1, 2, 3
var_b: dd 0xCAFEF00D
""")
    ne = tools.link([a, b], "--export", "START=start", "--export", "FN_B=fn_b")
    code, data = ne.segments
    start, fn_b = export_offset(ne, "START"), export_offset(ne, "FN_B")
    var_b = data.data.index(MARKER_DATA)
    assert code.data[fn_b:fn_b + 6] == MARKER_CODE
    assert code.data[start:start + 2] == b"\x66\xe8"
    assert dword(code, start + 2) == (fn_b - (start + 6)) & 0xFFFFFFFF
    assert code.data[start + 6:start + 9] == b"\x66\x67\xa1" and dword(code, start + 9) == var_b
    assert code.data[start + 13] == 0xA1 and word(code, start + 14) == var_b
    assert dword(data, data.data.index(b"\0" + struct.pack("<I", fn_b)) + 1) == fn_b
    assert var_b >= 16 and fn_b >= 16                  # offsets below 16 are never symbols
    assert ne.fixups == []


def test_selector_fixups_are_additive_with_zero_in_place(tools):
    obj = tools.asm("sel", """
global start
section .text
start:
  mov ax, __ne_seg_DGROUP
  o32 ret
section .data
  dd 0x12345678
code_selector: dw __ne_seg_CODE
extern __ne_seg_DGROUP, __ne_seg_CODE
""")
    ne = tools.link([obj], "--export", "START=start")
    code, data = ne.segments
    start = export_offset(ne, "START")
    at_data = data.data.index(struct.pack("<I", 0x12345678)) + 4
    got = {(f.segment, f.offset): f for f in ne.fixups}
    assert set(got) == {(1, start + 1), (2, at_data)}
    for (segment, offset), target in (((1, start + 1), 2), ((2, at_data), 1)):
        f = got[segment, offset]
        assert (f.source_name, f.target, f.target_segment, f.additive) == \
            ("selector", ne_reader.TARGET_INTERNAL, target, True)
        assert word(ne.segments[segment - 1], offset) == 0
    assert code.flags & 0x0100 and data.flags & 0x0100        # both carry relocations


def test_imports_by_name_and_ordinal_share_modules_and_names(tools):
    obj = tools.asm("imp", """
global start
extern __ne_imp__KERNEL__GETVERSION, __ne_imp__USER__5, __ne_imp__WINSOCK__115
section .text
start:
  mov ebx, __ne_imp__KERNEL__GETVERSION     ; as the call stubs load their target
  o32 ret
section .data
  dd __ne_imp__USER__5
  dd __ne_imp__KERNEL__GETVERSION + 6       ; an offset into the imported entry
  dd __ne_imp__WINSOCK__115
""")
    ne = tools.link([obj], "--export", "START=start")
    assert ne.modules == ["KERNEL", "USER", "WINSOCK"]
    assert ne.imported_names == ["KERNEL", "GETVERSION", "USER", "WINSOCK"]
    assert ne.imports() == {"KERNEL": {"GETVERSION"}, "USER": {5}, "WINSOCK": {115}}
    seen = sorted((f.segment, f.offset, f.module, f.name or f.ordinal) for f in ne.fixups)
    start = export_offset(ne, "START")
    data_base = seen[1][1]
    assert seen == [(1, start + 2, "KERNEL", "GETVERSION"),
                    (2, data_base, "USER", 5), (2, data_base + 4, "KERNEL", "GETVERSION"),
                    (2, data_base + 8, "WINSOCK", 115)]
    assert all(f.source_name == "far" and f.additive for f in ne.fixups)
    data = ne.segments[1]
    assert [dword(data, data_base + k) for k in (0, 4, 8)] == [0, 6, 0]


def test_comdat_copies_are_kept_once(tools):
    inline = "__attribute__((noinline)) inline int shared(int x) { return x * 0x5EED5EED; }\n"
    one = tools.cpp("one", inline + 'int (*one_ptr)(int) = shared;\n'
                    'extern "C" int one(int x) { return shared(x) + 1; }\n'
                    'extern "C" void start() {}\n')
    two = tools.cpp("two", inline + 'int (*two_ptr)(int) = shared;\n'
                    'extern "C" int two(int x) { return shared(x) + 2; }\n')
    ne = tools.link([one, two], "--export", "ONE=one", "--export", "TWO=two")
    code, data = ne.segments
    assert code.data.count(struct.pack("<I", 0x5EED5EED)) == 1
    pointers = [dword(data, o) for o in range(16, len(data.data) - 3, 4)]
    shared = [p for p in pointers if p]
    assert len(shared) == 2 and shared[0] == shared[1]
    assert struct.pack("<I", 0x5EED5EED) in code.data[shared[0]:shared[0] + 16]


def test_entry_table_resident_and_nonresident_names(tools):
    obj = tools.asm("ent", """
global start, alpha, beta, GAMMA
section .text
start: o32 ret
alpha: mov eax, 0x11223344
  o32 ret
beta: o32 ret
GAMMA: o32 ret
""")
    ne = tools.link([obj], "--export", "Alpha=alpha", "--export", "BETA=beta",
                    "--export", "GAMMA", "--desc", "A test library", name="TESTLIB")
    assert ne.module_name == "TESTLIB" and ne.description == "A test library"
    # Exports are upper case: Wine upper-cases a name given to GetProcAddress.
    assert ne.resident_names == [("ALPHA", 1), ("BETA", 2), ("GAMMA", 3)]
    assert ne.nonresident_names == []
    assert sorted(ne.entries) == [1, 2, 3]
    assert all(e.segment == 1 and e.flags == 1 and not e.moveable for e in ne.entries.values())
    code = ne.segments[0]
    alpha = ne.entries[1].offset
    assert code.data[alpha:alpha + 6] == MARKER_CODE
    assert ne.entries[2].offset == alpha + 6 + 2 and ne.entries[3].offset == alpha + 6 + 4
    assert ne.is_dll and ne.target_os_name == "Windows" and ne.windows_version == (3, 10)


def test_a_program_has_its_start_and_stack(tools):
    obj = tools.asm("prog", """
global start
section .text
  nop
start: retf
section .data
top: dd __w16_stack_top
extern __w16_stack_top
section .bss
  resb 1000
""")
    ne = tools.link([obj], "--stack", "4096", dll=False, name="PROG")
    code, data = ne.segments
    assert not ne.is_dll and ne.flags & 0x0002                 # multiple data
    assert ne.entry_point == (1, 17) and code.data[17] == 0xCB
    stack_top = dword(data, 16)
    # DGROUP: 16 reserved bytes, the pointer, the bss, then the stack, in memory only.
    assert stack_top == (16 + 4 + 1000 + 15) // 16 * 16 + 4096
    assert data.length == 20 and data.min_alloc == stack_top
    assert ne.initial_stack == (2, stack_top - 2) and ne.stack == 4096


def test_init_array_lists_every_static_constructor(tools):
    ctor = 'extern "C" int counter;\nstruct C{0} {{ int v; C{0}() {{ v = ++counter; }} }} c{0};\n'
    one = tools.cpp("ctor1", ctor.format(1) + 'extern "C" void start() {}\n')
    two = tools.cpp("ctor2", ctor.format(2))
    bounds = tools.asm("bounds", """
global counter
extern __init_array_start, __init_array_end
section .bss
counter: resd 1
section .data
  dd 0xB0B0B0B0, __init_array_start, __init_array_end
""")
    ne = tools.link([one, bounds, two])
    code, data = ne.segments
    at = data.data.index(struct.pack("<I", 0xB0B0B0B0))
    start, end = dword(data, at + 4), dword(data, at + 8)
    assert end - start == 8
    ctors = [dword(data, o) for o in (start, start + 4)]
    assert len(set(ctors)) == 2
    assert all(16 <= c < code.length and code.data[c] != 0xCC for c in ctors)


def test_resources_by_number_and_by_name(tools):
    dialog = tools.file("browser.dlg", b"D" * 40)
    other = tools.file("seven.dlg", b"S" * 16)
    blob = tools.file("blob.bin", b"\x01\x02\x03")
    script = tools.file("res.txt", f"# dialogs\n5 BROWSER {dialog}\n5 7 {other}\n10 Blob {blob}\n")
    obj = tools.asm("res", "global start\nsection .text\nstart: o32 ret\n")
    ne = tools.link([obj], "--res", script)
    got = [(r.type_name, r.name, r.length, r.data[:3]) for r in ne.resources]
    assert got == [("DIALOG", "BROWSER", 48, b"DDD"), ("DIALOG", 7, 16, b"SSS"),
                   ("RCDATA", "BLOB", 16, b"\x01\x02\x03")]
    assert all(r.file_offset % 16 == 0 for r in ne.resources)


ERRORS = [
    # (what, objects {name: nasm source, or name.cpp: C++}, options, fragments of each
    # line of the message)
    ("code over 64 KB",
     {"big": "global start, big_code:function (big_end - big_code)\nsection .text\nstart:\n"
             "big_code: times 70000 nop\nbig_end:\n"},
     [], [["the code segment needs 70016 bytes", "big_code in", "big.o"]]),
    ("DGROUP over 64 KB",
     {"main": "global start\nsection .text\nstart: o32 ret\n",
      "blocks": "global receivedBlock:data 60000\nsection .bss\nreceivedBlock: resb 60000\n"},
     [], [["DGROUP needs", "stack 8192", "receivedBlock in", "blocks.o"]]),
    ("undefined symbols, one line each",
     {"u": "global start\nextern missing_one, missing_two\nsection .text\n"
           "start: call dword missing_one\n  call dword missing_two\n  call dword missing_one\n"},
     [], [["u.o: undefined symbol missing_one"], ["u.o: undefined symbol missing_two"]]),
    ("a C++ symbol is named as the source spells it",
     {"visit.cpp": 'void send_reply(int code);\nextern "C" void start() { send_reply(226); }\n'},
     [], [["visit.o: undefined symbol send_reply(int) (_Z10send_replyi)"]]),
    ("PC-relative reference from code into DGROUP",
     {"pc": "global start\nextern table\nsection .text\nstart: call dword table\n",
      "table": "global table\nsection .data\ntable: dd 0\n"},
     [], [["pc.o: .text+0x2", "PC-relative reference to table", "DGROUP"]]),
    ("relocation type an NE file cannot hold",
     {"got": "global start\nsection .data\nvar: dd 0\nsection .text\n"
             "start: mov eax, var wrt ..gotoff\n"},
     [], [["got.o: .text+0x2", "R_386_GOTOFF", ".data", "cannot be expressed"]]),
    ("a 16-bit value that does not fit",
     {"w": "global start\nextern far_away\nsection .text\nstart: mov ax, far_away\n",
      "abs": "global far_away\nfar_away equ 0x12345\n"},
     [], [["w.o: .text+0x1", "far_away+0 is 0x12345", "does not fit"]]),
    ("a far pointer import in a 16-bit word",
     {"w": "global start\nextern __ne_imp__KERNEL__GETVERSION\nsection .text\nstart: o32 ret\n"
           "section .data\ndw __ne_imp__KERNEL__GETVERSION\n"},
     [], [["w.o: .data+0x0", "__ne_imp__KERNEL__GETVERSION", "R_386_32", "not R_386_16"]]),
    ("a magic symbol the linker does not know",
     {"m": "global start\nextern __ne_seg_STACK\nsection .text\nstart: mov ax, __ne_seg_STACK\n"},
     [], [["m.o: .text+0x1", "__ne_seg_STACK is no symbol the linker knows"]]),
    ("an export without its symbol",
     {"e": "global start\nsection .text\nstart: o32 ret\n"},
     ["--export", "POWERBBS_MAIN=door_main"], [["export POWERBBS_MAIN", "no object defines door_main"]]),
    ("an export of data",
     {"e": "global start, settings\nsection .text\nstart: o32 ret\nsection .data\nsettings: dd 0\n"},
     ["--export", "SETTINGS=settings"], [["export SETTINGS", "settings in", "e.o is data, not code"]]),
    ("the same export twice",
     {"e": "global start\nsection .text\nstart: o32 ret\n"},
     ["--export", "Start=start", "--export", "START=start"], [["export START: exported twice"]]),
    ("a start-up symbol nothing defines",
     {"e": "global begin\nsection .text\nbegin: o32 ret\n"},
     [], [["--entry start", "no object defines start"]]),
    ("a common symbol",
     {"c": "global start\ncommon shared_buffer 100\nsection .text\nstart: o32 ret\n"},
     [], [["c.o: shared_buffer is a common symbol", "-fno-common"]]),
    ("a section an NE file has no place for",
     {"f": "global start\nsection .text\nstart: o32 ret\n"
           "section .fini_array progbits alloc write align=4\ndd start\n"},
     [], [["f.o: section .fini_array has no place"]]),
    ("a symbol defined twice",
     {"a": "global start\nsection .text\nstart: o32 ret\n",
      "b": "global start\nsection .text\nstart: o32 ret\n"},
     [], [["b.o: start is defined here and in", "a.o"]]),
]


@pytest.mark.parametrize("what,sources,options,lines", ERRORS, ids=[e[0] for e in ERRORS])
def test_errors_name_the_object_and_the_symbol(tools, what, sources, options, lines):
    objects = [tools.cpp(name[:-4], source) if name.endswith(".cpp") else tools.asm(name, source)
               for name, source in sources.items()]
    out, done = tools.run_link(objects, *options)
    assert done.returncode == 1
    assert "Traceback" not in done.stderr and done.stdout == ""
    got = done.stderr.splitlines()
    assert len(got) == len(lines), done.stderr
    for line, fragments in zip(got, lines):
        assert line.startswith("nelink: ")
        for fragment in fragments:
            assert fragment in line, line
    assert not out.exists()


def test_inputs_that_are_not_objects(tools):
    text = tools.file("notes.o", "not an object\n")
    obj = tools.asm("ok", "global start\nsection .text\nstart: o32 ret\n")
    bad_script = tools.file("res.txt", "5 BROWSER\n")
    missing_file = tools.file("res2.txt", "5 BROWSER nowhere.dlg\n")
    for objects, options, fragment in (
            ([text], [], "notes.o: not an ELF object"),
            ([tools.folder / "gone.o"], [], "gone.o: No such file or directory"),
            ([obj], ["--res", bad_script], "res.txt:1: expected TYPE NAME FILE"),
            ([obj], ["--res", missing_file], "res2.txt:1: nowhere.dlg: No such file")):
        _, done = tools.run_link(objects, *options)
        assert done.returncode == 1 and fragment in done.stderr, done.stderr
        assert len(done.stderr.splitlines()) == 1 and "Traceback" not in done.stderr
