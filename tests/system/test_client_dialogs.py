"""The client's dialogs, read back from what each build made of their one
layout: the Win32 templates from zenko2.dll's PE resources and the Win16 ones
from the 16-bit zenko2.dll's NE resources, the same controls, ids, rectangles
and styles in both, and each language's texts."""

import subprocess
import sys
from pathlib import Path

import pytest

from library_files import ne_dialogs, pe_dialogs, win16_dialog, win32_dialog

REPO = Path(__file__).resolve().parents[2]
CLIENT_DLL = REPO / "build" / "win32" / "bin" / "zenko2.dll"
CLIENT16_DLL = REPO / "build" / "win16" / "zenko2.dll"
WRITER = REPO / "win16" / "dlg16.py"
LAYOUT = REPO / "client" / "dialogs.layout"
IDS = REPO / "client" / "client_ids.h"

BROWSER = {"english": 101, "german": 102}
TRANSFER = {"english": 105, "german": 106}
WS_VISIBLE, WS_DISABLED, WS_SYSMENU, WS_TABSTOP = 0x10000000, 0x08000000, 0x00080000, 0x00010000
LBS_SORT = 0x2


def write_win16(layout, folder, ids=IDS):
    return subprocess.run([sys.executable, str(WRITER), str(layout), str(ids),
                           "--win16", str(folder)], capture_output=True, text=True)


def built(path):
    if not path.exists():
        pytest.fail(f"{path} is missing: run ./zenko build")
    return path


@pytest.fixture(scope="module")
def win32_templates():
    return {n: win32_dialog(body) for n, body in pe_dialogs(built(CLIENT_DLL)).items()}


@pytest.fixture(scope="module")
def win16_templates():
    return {n: win16_dialog(body) for n, body in ne_dialogs(built(CLIENT16_DLL)).items()}


def test_both_formats_hold_the_same_templates(win32_templates, win16_templates):
    assert sorted(win32_templates) == sorted(win16_templates) == [101, 102, 105, 106]
    for n, template in win32_templates.items():
        assert win16_templates[n] == template, f"template {n}"


def layout_of(template):
    """A template without its texts."""
    return (template["style"], template["rect"], template["class"], template["font"],
            [(c["class"], c["id"], c["rect"], c["style"]) for c in template["controls"]])


@pytest.mark.parametrize("dialog", [BROWSER, TRANSFER], ids=["browser", "transfer"])
def test_the_languages_share_one_layout(win32_templates, dialog):
    english, german = (win32_templates[dialog[language]] for language in ("english", "german"))
    assert layout_of(english) == layout_of(german)


def texts(template):
    return [template["caption"]] + [c["text"] for c in template["controls"] if c["text"]]


@pytest.mark.parametrize("template, expected", [
    (101, ["ZENKO 1.5", "Server:", "connect", "Directory:", "change"]),
    (102, ["ZENKO 1.5", "Server:", "verbinden", "Verzeichnis:", "wechseln"]),
    (105, ["ZENKO 1.5 - Transfer", "Cancel", "0"]),
    (106, ["ZENKO 1.5 - Empfang", "Abbrechen", "0"]),
])
def test_each_language_has_its_texts(win32_templates, win16_templates, template, expected):
    assert texts(win32_templates[template]) == texts(win16_templates[template]) == expected


def test_the_browser_is_laid_out_as_the_caller_sees_it(win32_templates):
    browser = win32_templates[101]
    assert (browser["rect"], browser["class"], browser["font"]) == \
        ((10, 10, 310, 180), "ZENKOPA", (8, "Arial"))
    assert not browser["style"] & WS_VISIBLE  # shown once it is filled
    controls = [(c["class"], c["id"], c["rect"]) for c in browser["controls"]]
    # Template order is the tab order.
    assert controls == [
        ("STATIC", 0xFFFF, (10, 12, 42, 8)), ("BUTTON", 1001, (214, 10, 50, 14)),
        ("LISTBOX", 1008, (6, 52, 115, 98)), ("LISTBOX", 1004, (5, 159, 300, 18)),
        ("COMBOBOX", 1003, (56, 10, 150, 101)), ("STATIC", 0xFFFF, (10, 33, 42, 8)),
        ("COMBOBOX", 1005, (56, 31, 150, 101)), ("BUTTON", 1006, (214, 31, 50, 14)),
        ("LISTBOX", 1007, (124, 52, 180, 98))]
    style = {c["id"]: c["style"] for c in browser["controls"] if c["id"] != 0xFFFF}
    assert all(style[n] & WS_DISABLED for n in (1001, 1006))
    assert [n for n in (1008, 1004, 1007) if style[n] & LBS_SORT] == [1008, 1007]
    assert all(s & WS_TABSTOP for s in style.values())


def test_the_transfer_box_cannot_be_closed_from_its_title_bar(win32_templates):
    box = win32_templates[105]
    assert box["rect"] == (20, 20, 82, 50)
    assert box["style"] & WS_VISIBLE and not box["style"] & WS_SYSMENU


GOOD_CONTROL = "('BUTTON', 'IDC_CONNECT', (1, 2, 3, 4), 'BS_PUSHBUTTON', 'go')"


def layout(control=GOOD_CONTROL, texts="{'caption': 'c', 'go': 'Go'}", template="IDD_BROWSER_ENGLISH"):
    return ("{'dialogs': {'d': {'rect': (0, 0, 9, 9), 'style': 'WS_POPUP', 'controls': ["
            + control + "]}}, 'languages': {'english': {'d': ('" + template + "', " + texts + ")}}}")


@pytest.mark.parametrize("text, error", [
    (layout(control="('BUTTON', 'IDC_CONNECT', (1, 2, 3, 4), 'BS_PUSHBUTON', 'go')"),
     "unknown style 'BS_PUSHBUTON'"),
    (layout(texts="{'caption': 'c'}"), "english d: no text 'go'"),
    (layout(template="IDD_NOWHERE"), "IDD_NOWHERE is not #defined"),
    ("{'dialogs': {", "not a literal"),
])
def test_a_wrong_layout_is_named_in_one_line(tmp_path, text, error):
    path = tmp_path / "wrong.layout"
    path.write_text(text)
    result = write_win16(path, tmp_path / "out")
    assert result.returncode != 0
    assert result.stderr.count("\n") == 1 and error in result.stderr, result.stderr
    assert not (tmp_path / "out").exists()


def test_a_static_text_of_id_minus_one_and_a_non_ascii_text_in_win16(tmp_path):
    path = tmp_path / "one.layout"
    path.write_text(layout(control="('STATIC', 'IDC_LABEL', (1, 2, 3, 4), 'SS_RIGHT', 'go')",
                           texts="{'caption': 'Gr\u00fc\u00dfe', 'go': 'f\u00fcr'}"), encoding="utf-8")
    assert write_win16(path, tmp_path).returncode == 0
    assert (tmp_path / "dialogs.res").read_text() == f"5 101 {tmp_path / '101.dlg'}\n"
    body = (tmp_path / "101.dlg").read_bytes()
    assert b"Gr\xfc\xdfe\0" in body and b"\x82f\xfcr\0" in body  # STATIC as its one byte
    assert win16_dialog(body)["controls"][0]["id"] == 0xFFFF
