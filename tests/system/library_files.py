"""What the tests read back from built libraries: the dialog templates (the
Win32 ones from a PE file's resource section, the Win16 ones from an NE file's
resource table), and an NE file's exports and imported modules. The templates
come in the same plain form from both, so that a test can compare them:

    {"style", "rect": (x, y, cx, cy), "class", "caption", "font": (points, face),
     "controls": [{"class", "id", "rect", "style", "text"}, ...]}

Ids are unsigned 16-bit (a static text's -1 is 0xFFFF) in both."""

import struct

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


# --- NE: names and the resource table --------------------------------------------

def _ne_header(data, path):
    ne = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[:2] == b"MZ" and data[ne:ne + 2] == b"NE", f"{path}: not an NE file"
    return ne


def _name_table(data, at):
    """(name, ordinal) of a resident or non-resident names table."""
    names = []
    while data[at]:
        length = data[at]
        names.append((data[at + 1:at + 1 + length].decode("ascii"),
                      struct.unpack_from("<H", data, at + 1 + length)[0]))
        at += 3 + length
    return names


def ne_exports(path):
    """The exported names (resident and non-resident, without the module's name and
    description), each with its ordinal."""
    data = path.read_bytes()
    ne = _ne_header(data, path)
    resident = _name_table(data, ne + struct.unpack_from("<H", data, ne + 0x26)[0])
    nonresident = _name_table(data, struct.unpack_from("<I", data, ne + 0x2C)[0])
    return dict(resident[1:] + nonresident[1:])


def ne_imported_modules(path):
    data = path.read_bytes()
    ne = _ne_header(data, path)
    count = struct.unpack_from("<H", data, ne + 0x1E)[0]
    references = ne + struct.unpack_from("<H", data, ne + 0x28)[0]
    names = ne + struct.unpack_from("<H", data, ne + 0x2A)[0]
    modules = []
    for n in range(count):
        at = names + struct.unpack_from("<H", data, references + 2 * n)[0]
        modules.append(data[at + 1:at + 1 + data[at]].decode("ascii"))
    return modules


def ne_dialogs(path):
    """{template id: bytes} of every RT_DIALOG resource with a numeric id."""
    data = path.read_bytes()
    ne = _ne_header(data, path)
    table = ne + struct.unpack_from("<H", data, ne + 0x24)[0]
    shift = struct.unpack_from("<H", data, table)[0]
    at = table + 2
    found = {}
    while True:
        kind, count = struct.unpack_from("<HH", data, at)
        if kind == 0:
            return found
        at += 8
        for _ in range(count):
            start, length, _, name = struct.unpack_from("<HHHH", data, at)
            at += 12
            if kind == 0x8000 | RT_DIALOG and name & 0x8000:
                found[name & 0x7FFF] = data[start << shift:(start + length) << shift]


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
