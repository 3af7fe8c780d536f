"""The dialog templates that the tests read back from built libraries: the Win32
ones from a PE file's resource section, the Win16 ones from an NE file's
resource table (with win16/ne_reader.py), both in the same plain form, so that a
test can compare them:

    {"style", "rect": (x, y, cx, cy), "class", "caption", "font": (points, face),
     "controls": [{"class", "id", "rect", "style", "text"}, ...]}

Ids are unsigned 16-bit (a static text's -1 is 0xFFFF) in both."""

import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "win16"))
import ne_reader  # noqa: E402

RT_DIALOG = 5
DS_SETFONT = 0x40
PREDEFINED = {0x80: "BUTTON", 0x81: "EDIT", 0x82: "STATIC", 0x83: "LISTBOX",
              0x84: "SCROLLBAR", 0x85: "COMBOBOX"}


def _header_names(data, at, style, name, text):
    """The menu (none), class, caption and font of a template's header, read
    with the format's own readers."""
    menu, at = name(data, at)
    assert menu == ""
    dialog_class, at = name(data, at)
    caption, at = text(data, at)
    font = None
    if style & DS_SETFONT:
        points = struct.unpack_from("<H", data, at)[0]
        face, at = text(data, at + 2)
        font = (points, face)
    return dialog_class, caption, font, at


# --- PE: the resource directory of .rsrc ---------------------------------------

def pe_dialogs(path):
    """{template id: bytes} of every RT_DIALOG resource (first language)."""
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path}: not a PE file"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for n in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, table + n * 40 + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise AssertionError(f"{path}: RVA {rva:#x} in no section")

    base = offset(rsrc_rva)

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for n in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * n)
            yield name, target

    found = {}
    for kind, types in entries(0):
        if kind != RT_DIALOG:
            continue
        for name, languages in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            found[name] = data[offset(rva):offset(rva) + size]
    return found


def _wide_text(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def _wide_name(data, at):
    """A class or menu field: 0 (none), 0xFFFF and an ordinal, or a text."""
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    if first == 0:
        return "", at + 2
    return _wide_text(data, at)


def win32_dialog(data):
    style, extended, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", data, 0)
    assert (style >> 16, style & 0xFFFF) != (0xFFFF, 1), "an extended template"
    assert extended == 0
    dialog_class, caption, font, at = _header_names(data, 18, style, _wide_name, _wide_text)
    controls = []
    for _ in range(count):
        at = (at + 3) & ~3
        item_style, item_extended, ix, iy, icx, icy, cid = struct.unpack_from("<IIhhhhH", data, at)
        assert item_extended == 0
        kind, at = _wide_name(data, at + 18)
        text, at = _wide_name(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        controls.append({"class": PREDEFINED.get(kind, kind), "id": cid,
                         "rect": (ix, iy, icx, icy), "style": item_style, "text": text})
    return {"style": style, "rect": (x, y, cx, cy), "class": dialog_class,
            "caption": caption, "font": font, "controls": controls}


# --- NE: the resource table, through the project's NE reader -------------------

def ne_dialogs(path):
    """{template id: bytes} of every RT_DIALOG resource with a numeric id."""
    return {r.name: r.data for r in ne_reader.read_ne(path).resources
            if r.type_id == RT_DIALOG and isinstance(r.name, int)}


def _narrow_text(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("cp1252"), end + 1


def _narrow_name(data, at):
    """Win16's class, menu and text fields: 0xFF and an ordinal, or a text."""
    if data[at] == 0xFF:
        return struct.unpack_from("<H", data, at + 1)[0], at + 3
    return _narrow_text(data, at)


def win16_dialog(data):
    style, count, x, y, cx, cy = struct.unpack_from("<IBhhhh", data, 0)
    dialog_class, caption, font, at = _header_names(data, 13, style, _narrow_name, _narrow_text)
    controls = []
    for _ in range(count):
        ix, iy, icx, icy, cid, item_style = struct.unpack_from("<hhhhHI", data, at)
        at += 14
        if data[at] & 0x80:
            kind, at = PREDEFINED[data[at]], at + 1
        else:
            kind, at = _narrow_text(data, at)
        text, at = _narrow_name(data, at)
        at += 1 + data[at]
        controls.append({"class": kind, "id": cid, "rect": (ix, iy, icx, icy),
                         "style": item_style, "text": text})
    return {"style": style, "rect": (x, y, cx, cy), "class": dialog_class,
            "caption": caption, "font": font, "controls": controls}
