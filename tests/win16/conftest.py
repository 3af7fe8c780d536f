"""Fixtures for the 16-bit toolchain's tests: small objects assembled with nasm or
compiled with clang -m16 in the test's own folder, linked by win16/nelink.py as a
command (so that its exit status and its messages are what a build sees), and read
back with win16/ne_reader.py."""

import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "win16"))
import ne_reader  # noqa: E402

# The flags the 16-bit build compiles C++ with.
CLANG_FLAGS = [
    "-m16", "-march=i386", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
    "-fno-asynchronous-unwind-tables", "-fno-unwind-tables", "-fno-pic",
    "-fno-stack-protector", "-fno-threadsafe-statics", "-mno-sse", "-mno-mmx", "-Os",
]


class Toolchain:
    def __init__(self, folder):
        self.folder = folder

    def asm(self, name, source):
        """nasm -f elf32 with `bits 16` in front; returns the object's path."""
        src = self.folder / f"{name}.asm"
        src.write_text("bits 16\n" + source)
        obj = self.folder / f"{name}.o"
        subprocess.run(["nasm", "-f", "elf32", "-o", obj, src], check=True)
        return obj

    def cpp(self, name, source):
        src = self.folder / f"{name}.cpp"
        src.write_text(source)
        obj = self.folder / f"{name}.o"
        subprocess.run(["clang++", *CLANG_FLAGS, "-c", "-o", obj, src], check=True)
        return obj

    def file(self, name, data):
        path = self.folder / name
        path.write_bytes(data) if isinstance(data, bytes) else path.write_text(data)
        return path

    def run_link(self, objects, *options, entry="start", dll=True, name="TEST"):
        out = self.folder / f"{name}.{'DLL' if dll else 'EXE'}"
        cmd = [sys.executable, REPO / "win16" / "nelink.py", "-o", out, "--name", name,
               "--entry", entry, *(["--dll"] if dll else []), *options, *objects]
        return out, subprocess.run(cmd, capture_output=True, text=True)

    def link(self, objects, *options, **kw):
        """Links and reads the file back; the link must succeed."""
        out, done = self.run_link(objects, *options, **kw)
        assert done.returncode == 0, done.stderr
        assert done.stderr == ""
        return ne_reader.read_ne(out)


@pytest.fixture
def tools(tmp_path):
    return Toolchain(tmp_path)
