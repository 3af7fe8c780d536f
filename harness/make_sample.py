#!/usr/bin/python3
"""Writes the demo's sample archive into a folder.

The text files are copies of the files committed under sample/; the large
binary is generated from a seeded PRNG so that the tree is the same on every
machine without a multi-MiB file in the repository. Folders get mode 755 and
files 644, the permissions vsftpd insists on for a chroot root.

    make_sample.py [DEST]        (default: build/sample)
"""

import hashlib
import os
import random
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
SAMPLE_SOURCE = REPO / "sample"
DEFAULT_DEST = REPO / "build" / "sample"

# The generated binary. Its size is neither a multiple of the door's 246-byte
# reads nor of a page, so a lost or repeated last block shows.
BINARY_PATH = "pub/software/demo-data.bin"
BINARY_SIZE = 3 * 1024 * 1024 + 411
BINARY_SEED = 0x5A454E4B


def binary_bytes():
    return random.Random(BINARY_SEED).randbytes(BINARY_SIZE)


def committed_files():
    """Relative paths of the committed text files, dotfiles left out."""
    paths = []
    for path in sorted(SAMPLE_SOURCE.rglob("*")):
        rel = path.relative_to(SAMPLE_SOURCE)
        if path.is_file() and not any(part.startswith(".") for part in rel.parts):
            paths.append(rel.as_posix())
    return paths


def sample_contents():
    """Every file of the sample tree as {relative path: bytes}."""
    contents = {rel: (SAMPLE_SOURCE / rel).read_bytes() for rel in committed_files()}
    contents[BINARY_PATH] = binary_bytes()
    return contents


def write_tree(dest, contents):
    """Writes {relative path: bytes} under dest; folders 755, files 644."""
    dest = Path(dest)
    dest.mkdir(parents=True, exist_ok=True)
    os.chmod(dest, 0o755)
    for rel, data in contents.items():
        target = dest / rel
        folder = target.parent
        folder.mkdir(parents=True, exist_ok=True)
        while folder != dest:
            os.chmod(folder, 0o755)
            folder = folder.parent
        if not target.is_file() or target.read_bytes() != data:
            tmp = target.with_name(target.name + ".part")
            tmp.write_bytes(data)
            os.replace(tmp, target)
        os.chmod(target, 0o644)
    return dest


def make_sample(dest=DEFAULT_DEST):
    """Writes the sample tree into dest and returns {relative path: bytes}."""
    contents = sample_contents()
    write_tree(dest, contents)
    return contents


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: make_sample.py [DEST]", file=sys.stderr)
        return 2
    dest = Path(argv[1]) if len(argv) == 2 else DEFAULT_DEST
    contents = make_sample(dest)
    digest = hashlib.sha256(contents[BINARY_PATH]).hexdigest()
    print(f"sample tree in {dest}: {len(contents)} files, {BINARY_PATH} sha256 {digest}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
