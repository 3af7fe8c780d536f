"""The programs share common/ and nothing else: the door, the host, the client
library and the terminal include only their own files, the shared folder and
system headers. The build gives each program its own folder as an include path,
but the source root is on the path for "common/...", so this check is what keeps
"door/..." out of the host.

The tests stand on the harness (harness/), and so do the demo and the
benchmarks; nothing outside tests/ imports from tests/."""

import ast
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
COMMON_WINDOWS_PART = {"export_types.h", "host_commands.h", "host_commands.cpp",
                       "host_command_win32.cpp", "host_command_win16.cpp", "win16_module.h"}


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


def include_graph(folder):
    """What each file of a folder includes from beside it, by file stem: a .h and
    its .cpp are one module."""
    graph = {}
    for path in sorted((REPO / folder).glob("*")):
        if path.suffix in (".h", ".cpp"):
            beside = {Path(name).stem for name in INCLUDE.findall(path.read_text())
                      if "/" not in name and (path.parent / name).exists()}
            graph.setdefault(path.stem, set()).update(beside - {path.stem})
    return graph


def include_cycle(graph):
    """A chain of modules that leads back to its first one, or [] when the
    includes run one way only."""
    done, path = set(), []

    def visit(module):
        if module in path:
            return path[path.index(module):] + [module]
        if module in done:
            return []
        path.append(module)
        for below in sorted(graph.get(module, ())):
            cycle = visit(below)
            if cycle:
                return cycle
        path.pop()
        done.add(module)
        return []

    for module in sorted(graph):
        cycle = visit(module)
        if cycle:
            return cycle
    return []


@pytest.mark.parametrize("graph, cycle", [
    ({"main": {"commands", "node_table"}, "commands": {"node_table"}, "node_table": set()}, []),
    ({"commands": {"gui_link"}, "gui_link": {"commands"}}, ["commands", "gui_link", "commands"]),
    ({"telnet": {"visit"}, "visit": {"fibers"}, "fibers": {"telnet"}, "log": set()},
     ["fibers", "telnet", "visit", "fibers"]),
])
def test_the_include_check_finds_a_cycle(graph, cycle):
    assert include_cycle(graph) == cycle


# The host's files stand on one another in one direction, from the program at the
# top down to the node table and the log: none includes a file that includes it,
# directly or through others.
def test_the_host_includes_run_one_way():
    graph = include_graph("host")
    assert {"host_main", "node_table", "connection"} <= graph.keys()
    assert include_cycle(graph) == []


# Folders outside tests/ that hold no source of ours.
NOT_SOURCE = ("tests", "build", "run")


def python_outside_tests():
    for folder in sorted(REPO.iterdir()):
        if folder.is_dir() and folder.name not in NOT_SOURCE and not folder.name.startswith("."):
            yield from sorted(folder.rglob("*.py"))


def modules_in_tests():
    return {"tests"} | {path.stem for path in (REPO / "tests").rglob("*.py")}


def reaches_into_tests(source, modules):
    """What a Python source imports from tests/: a module that lives there, or a
    sys.path entry that names the folder."""
    found = []
    for node in ast.walk(ast.parse(source)):
        if isinstance(node, ast.Import):
            names = [alias.name for alias in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0:
            names = [node.module]
        else:
            names = []
        found += [f"line {node.lineno}: imports {name}" for name in names
                  if name.split(".")[0] in modules]
        if (isinstance(node, ast.Call) and isinstance(node.func, ast.Attribute)
                and ast.unparse(node.func.value) == "sys.path"
                and any(isinstance(text, ast.Constant) and isinstance(text.value, str)
                        and "tests" in text.value.split("/")
                        for arg in node.args for text in ast.walk(arg))):
            found.append(f"line {node.lineno}: puts tests/ on sys.path")
    return found


def test_nothing_outside_tests_imports_from_tests():
    modules = modules_in_tests()
    sources = list(python_outside_tests())
    assert REPO / "demo" / "demo.py" in sources and REPO / "harness" / "host_harness.py" in sources
    wrong = [f"{path.relative_to(REPO)}: {what}" for path in sources
             for what in reaches_into_tests(path.read_text(), modules)]
    assert wrong == []


@pytest.mark.parametrize("source, found", [
    ('sys.path.insert(0, str(REPO / "tests" / "system"))\nimport make_sample\n',
     ["line 1: puts tests/ on sys.path"]),
    ('sys.path.append("tests/system")\n', ["line 1: puts tests/ on sys.path"]),
    ("from engine_driver import EngineDriver\n", ["line 1: imports engine_driver"]),
    ("import os, small_filesystem\n", ["line 1: imports small_filesystem"]),
    ("from tests.system import conftest\n", ["line 1: imports tests.system"]),
    # The harness on the path, and a path into tests/ that is data, not code.
    ('sys.path.insert(0, str(REPO / "harness"))\nfrom host_harness import pick_port\n'
     'SCENARIOS = REPO / "tests" / "system" / "scenarios"\n', []),
])
def test_the_import_check_sees_what_reaches_into_tests(source, found):
    assert reaches_into_tests(source, modules_in_tests()) == found
