"""pytest fixtures shared by the system tests. Their code lives in the harness
(harness/host_harness.py), which the demo and the benchmarks use too; this file
puts it on the import path and wires it to pytest.

Under `pytest -n N` (as ./zenko test runs them) N runners work at once, each in
copies of the Wine prefixes of its own (harness/wine_prefixes.py), made before
any test module is read."""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "harness"))
import host_harness  # noqa: E402
import wine_prefixes  # noqa: E402

RUNNER = os.environ.get("PYTEST_XDIST_WORKER")
if RUNNER:
    wine_prefixes.use_copies(RUNNER)


@pytest.fixture(scope="session", autouse=True)
def runner_wineserver():
    """A runner's own BBS machine wineserver ends with its tests."""
    yield
    if RUNNER:
        wine_prefixes.stop_wineserver()


@pytest.fixture(params=host_harness.DOOR_BUILDS, ids=lambda build: build.name)
def door_build(request):
    """The build of the door, and of the tests' own door, that the test drives:
    every test that starts a host runs with the Win32 build and with the 16-bit
    one."""
    missing = host_harness.check_build(request.param)
    if missing:
        pytest.fail(missing)
    return request.param


@pytest.fixture
def start_host(tmp_path, door_build):
    """Factory: start_host(door=None, args=()) starts a zenko-host.exe in a
    folder of the test's own, with the given door or the tests' own door of
    door_build, and returns the listening Host; every host it started is
    stopped after the test."""
    missing = host_harness.check_ready()
    if missing:
        pytest.fail(missing)
    hosts = []

    def start(door=None, args=()):
        door = door or door_build.test_door
        folder = tmp_path / f"host{len(hosts) + 1}"
        host = host_harness.start_host(folder, door=door, args=args)
        hosts.append(host)
        return host

    yield start
    for host in hosts:
        host.stop()


@pytest.fixture(autouse=True)
def door_defaults():
    """Every test starts with a ZENKO.INI of the harness's settings alone
    (host_harness.DOOR_SETTINGS: the door may reach 127.0.0.1), so the door's
    defaults apply to everything else unless the test writes its own, whatever
    an earlier run left there."""
    path = host_harness.windows_folder() / "ZENKO.INI"
    path.write_bytes(host_harness.door_ini())
    yield
    path.unlink(missing_ok=True)


@pytest.fixture
def zenko_ini():
    """Writes ZENKO.INI into the prefix's Windows folder, where the door reads
    it: zenko_ini({"Folder": "C:\\\\x"}) gives a [ZENKO] section with the
    harness's settings and those keys (a key given as None is left out).
    What was there before comes back after the test."""
    path = host_harness.windows_folder() / "ZENKO.INI"
    before = path.read_bytes() if path.exists() else None

    def write(settings):
        path.write_bytes(host_harness.door_ini(settings))
        return path

    yield write
    if before is None:
        path.unlink(missing_ok=True)
    else:
        path.write_bytes(before)
