"""Linked files on the real loader: small NE programs run by Wine's 16-bit Windows in
the project's prefix. Each writes what it found into a file, through KERNEL calls the
linker's fixups reach, so that a wrong selector, import, entry or resource shows as a
wrong file or none."""

import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "harness"))
import host_harness  # noqa: E402

# Program start as Windows wants it, then DS = DGROUP for the rest of the program.
START = """
extern __ne_seg_DGROUP, __ne_imp__KERNEL__INITTASK, __ne_imp__KERNEL__WAITEVENT
extern __ne_imp__KERNEL___LCREAT, __ne_imp__KERNEL__86, __ne_imp__KERNEL___LCLOSE
global start
section .text
start:
  call far [dword InitTask]
  mov ax, __ne_seg_DGROUP
  mov ds, ax
  mov [hinst], di
  push word 0
  call far [dword WaitEvent]
  mov ax, __ne_seg_DGROUP
  mov ds, ax
"""
# Writes the 'result' bytes (result_len of them) into OUT.TXT and ends the task.
FINISH = """
section .text
  push ds
  push word filename
  push word 0
  call far [dword lcreat]
  mov [hfile], ax
  push ax
  push ds
  push word result
  push word result_len
  call far [dword lwrite]            ; _lwrite, imported by its ordinal
  push word [hfile]
  call far [dword lclose]
  mov ax, 0x4c00
  int 0x21
section .data
InitTask: dd __ne_imp__KERNEL__INITTASK
WaitEvent: dd __ne_imp__KERNEL__WAITEVENT
lcreat: dd __ne_imp__KERNEL___LCREAT
lwrite: dd __ne_imp__KERNEL__86
lclose: dd __ne_imp__KERNEL___LCLOSE
filename: db "OUT.TXT", 0
section .bss
hinst: resw 1
hfile: resw 1
"""

RESOURCES = """
extern __ne_imp__KERNEL__FINDRESOURCE, __ne_imp__KERNEL__LOADRESOURCE, __ne_imp__KERNEL__LOCKRESOURCE
%macro copy_resource 3                ; name (far), type, destination
  push word [hinst]
  push %1
  push word 0
  push word %2
  call far [dword FindResource]
  push word [hinst]
  push ax
  call far [dword LoadResource]
  push ax
  call far [dword LockResource]
  mov cx, __ne_seg_DGROUP
  mov ds, cx
  mov es, cx
  push ds
  mov ds, dx
  mov si, ax
  mov di, %3
  mov cx, 4
  cld
  rep movsb
  pop ds
%endmacro
  copy_resource dword 0x4321, 10, result          ; by number: MAKEINTRESOURCE(0x4321)
  push ds
  push word payload_name
  pop eax
  copy_resource eax, 10, result + 4               ; by name
section .data
FindResource: dd __ne_imp__KERNEL__FINDRESOURCE
LoadResource: dd __ne_imp__KERNEL__LOADRESOURCE
LockResource: dd __ne_imp__KERNEL__LOCKRESOURCE
payload_name: db "PAYLOAD", 0
result: db "????????"
result_len equ $ - result
"""

LIBRARY = """
extern __ne_seg_DGROUP
global libentry, get_word, get_other
section .text
libentry:
  mov ax, 1
  retf
get_word:                             ; returns a word of the library's own DGROUP
  push ds
  mov ax, __ne_seg_DGROUP
  mov ds, ax
  mov ax, [word_in_data]
  pop ds
  retf
get_other:
  push ds
  mov ax, __ne_seg_DGROUP
  mov ds, ax
  mov ax, [dword other_in_data]
  pop ds
  retf
section .data
  db 0, 0, 0
word_in_data: db "OK"
other_in_data: db "ON"
"""

CALLS_LIBRARY = """
extern __ne_imp__KERNEL__LOADLIBRARY, __ne_imp__KERNEL__50
  push ds
  push word library_name
  call far [dword LoadLibrary]
  mov [hlib], ax
  push ax
  push ds
  push word entry_name                ; the loader upper-cases the name it looks for
  call far [dword GetProcAddress]
  mov [entry], ax
  mov [entry+2], dx
  call far [dword entry]
  mov [result], ax
  push word [hlib]
  push dword 2                        ; by ordinal: MAKEINTRESOURCE(2)
  call far [dword GetProcAddress]
  mov [entry], ax
  mov [entry+2], dx
  call far [dword entry]
  mov [result+2], ax
section .data
LoadLibrary: dd __ne_imp__KERNEL__LOADLIBRARY
GetProcAddress: dd __ne_imp__KERNEL__50
library_name: db "TESTLIB.DLL", 0
entry_name: db "Get_Word", 0
result: db "????"
result_len equ $ - result
section .bss
hlib: resw 1
entry: resd 1
"""


@pytest.fixture
def run_program(tools):
    if not (host_harness.wine_prefix() / ".zenko-ready").exists():
        pytest.fail(f"the Wine prefix {host_harness.wine_prefix()} is not set up: run ./zenko setup")

    def run(body, *options):
        obj = tools.asm("program", START + body + FINISH)
        tools.link([obj], *options, dll=False, name="PROGRAM")
        out = tools.folder / "OUT.TXT"
        # The program ends when it has written its file; the time-out only guards
        # against a loader that hangs.
        done = subprocess.run(["wine", "PROGRAM.EXE"], cwd=tools.folder, capture_output=True,
                              env=host_harness.wine_environment(), timeout=120)
        assert out.exists(), done.stderr.decode(errors="replace")
        return out.read_bytes()
    return run


def test_a_program_reads_its_resources_by_number_and_by_name(tools, run_program):
    tools.file("numbered.bin", b"NUMB")
    tools.file("named.bin", b"NAME")
    script = tools.file("res.txt", f"10 {0x4321} {tools.folder / 'numbered.bin'}\n"
                                   f"10 Payload {tools.folder / 'named.bin'}\n")
    assert run_program(RESOURCES, "--res", script) == b"NUMBNAME"


def test_a_program_calls_a_library_by_name_and_by_ordinal(tools, run_program):
    lib = tools.asm("lib", LIBRARY)
    tools.link([lib], "--export", "Get_Word=get_word", "--export", "GET_OTHER=get_other",
               entry="libentry", name="TESTLIB")
    assert run_program(CALLS_LIBRARY) == b"OKON"
