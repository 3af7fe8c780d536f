"""The demo's sample archive as make_sample.py writes it."""

import hashlib
import os
import subprocess
import sys

import pytest

import make_sample

SCRIPT = make_sample.__file__
# The binary is the same on every machine and under every Python build here.
BINARY_SHA256 = "7773633ee1cbca0033adfea7c5d6c7a98cec6c7ad308afc953cc0d630a3b183b"


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    dest = tmp_path_factory.mktemp("sample") / "tree"
    result = subprocess.run([sys.executable, SCRIPT, str(dest)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return dest


def test_tree_holds_the_committed_texts_and_the_binary(sample):
    on_disk = {p.relative_to(sample).as_posix(): p.read_bytes()
               for p in sample.rglob("*") if p.is_file()}
    committed = {rel: (make_sample.SAMPLE_SOURCE / rel).read_bytes()
                 for rel in make_sample.committed_files()}
    assert set(on_disk) == set(committed) | {make_sample.BINARY_PATH}
    for rel, data in committed.items():
        assert on_disk[rel] == data, rel
    binary = on_disk[make_sample.BINARY_PATH]
    assert len(binary) == make_sample.BINARY_SIZE
    assert hashlib.sha256(binary).hexdigest() == BINARY_SHA256
    for folder in ("pub", "pub/docs", "pub/software"):
        assert (sample / folder).is_dir()


def test_texts_are_plain_ascii_with_the_line_ends_meant(sample):
    texts = make_sample.committed_files()
    assert len(texts) >= 3
    for rel in texts:
        data = (sample / rel).read_bytes()
        assert all(b in (9, 10, 13) or 32 <= b < 127 for b in data), rel
        assert data.endswith(b"\n"), rel
        crlf = data.count(b"\r\n")
        if rel == "pub/docs/ftp-howto.txt":
            assert crlf == data.count(b"\n") > 0, "the how-to has DOS line ends"
        else:
            assert b"\r" not in data, rel


def test_modes_and_a_damaged_tree_is_repaired(tmp_path):
    dest = tmp_path / "tree"
    make_sample.make_sample(dest)
    readme = dest / "pub" / "README"
    readme.write_bytes(b"changed")
    os.chmod(readme, 0o600)
    os.chmod(dest / "pub" / "docs", 0o700)
    os.unlink(dest / make_sample.BINARY_PATH)

    make_sample.make_sample(dest)
    assert readme.read_bytes() == (make_sample.SAMPLE_SOURCE / "pub" / "README").read_bytes()
    assert (dest / make_sample.BINARY_PATH).stat().st_size == make_sample.BINARY_SIZE
    for path in [dest, *dest.rglob("*")]:
        want = 0o755 if path.is_dir() else 0o644
        assert path.stat().st_mode & 0o7777 == want, path
    assert not list(dest.rglob("*.part"))


def test_index_names_the_binary_size(sample):
    index = (sample / "pub" / "software" / "INDEX").read_text()
    assert f"{make_sample.BINARY_SIZE} bytes" in index


def test_usage_error():
    result = subprocess.run([sys.executable, SCRIPT, "a", "b"], capture_output=True, text=True)
    assert result.returncode == 2
    assert "usage" in result.stderr
