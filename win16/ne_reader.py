#!/usr/bin/env python3
"""ne_reader: read a 16-bit Windows NE file (executable or library) and print it.

As a module: `read_ne(path)` or `parse_ne(data)` gives an `NEFile` with the header's
flags and target OS, the segments (with their relocation records), the entry table,
the resident and non-resident names, the module references with the imported names
they use, and the resource table. As a command, `ne_reader.py FILE` prints all of it.
A file that is not a sound NE file raises `NEFormatError` naming the part that is
broken; the command prints that one line and exits 1.
"""
import struct
import sys
from dataclasses import dataclass, field

# Program and application flags of the NE header (the word at 0x0C).
HEADER_FLAGS = (
    (0x0001, 'SINGLEDATA'), (0x0002, 'MULTIPLEDATA'), (0x0004, 'GLOBALINIT'),
    (0x0008, 'PROTMODE'), (0x0010, 'I86'), (0x0020, 'I286'), (0x0040, 'I386'),
    (0x0080, 'FPU'), (0x0800, 'OS2APP'), (0x2000, 'LINKERRORS'), (0x8000, 'DLL'),
)
APP_TYPES = {0: 'none', 1: 'fullscreen', 2: 'windowapi-compatible', 3: 'windowapi'}
TARGET_OS = {0: 'unknown', 1: 'OS/2', 2: 'Windows', 3: 'European DOS 4', 4: 'Windows 386'}

SEGMENT_FLAGS = (
    (0x0001, 'DATA'), (0x0010, 'MOVEABLE'), (0x0020, 'SHAREABLE'), (0x0040, 'PRELOAD'),
    (0x0080, 'READONLY'), (0x0100, 'RELOCINFO'), (0x1000, 'DISCARDABLE'),
)

# Relocation source types (what the fixup patches) and target kinds.
SOURCE_TYPES = {0: 'lobyte', 2: 'selector', 3: 'far', 5: 'offset', 11: 'far48', 13: 'offset32'}
SOURCE_WIDTH = {0: 1, 2: 2, 3: 4, 5: 2, 11: 6, 13: 4}
TARGET_INTERNAL, TARGET_ORDINAL, TARGET_NAME, TARGET_OSFIXUP = 0, 1, 2, 3
ADDITIVE = 4

RESOURCE_TYPES = {
    1: 'CURSOR', 2: 'BITMAP', 3: 'ICON', 4: 'MENU', 5: 'DIALOG', 6: 'STRING',
    7: 'FONTDIR', 8: 'FONT', 9: 'ACCELERATOR', 10: 'RCDATA', 12: 'GROUP_CURSOR',
    14: 'GROUP_ICON', 16: 'VERSION',
}


class NEFormatError(Exception):
    """The file is not a readable NE file; the message says which part is broken."""


def flag_names(value, table):
    names = [name for bit, name in table if value & bit]
    rest = value & ~sum(bit for bit, _ in table)
    if rest:
        names.append(f'{rest:#06x}')
    return names


@dataclass
class Fixup:
    segment: int            # number of the segment patched
    source: int             # source type (SOURCE_TYPES)
    target: int             # TARGET_* kind
    additive: bool
    offsets: list           # every patched offset (a non-additive record is a chain)
    module: str = ''        # imports: the module's name
    ordinal: int = 0        # import by ordinal, or an internal reference through the entry table
    name: str = ''          # import by name
    target_segment: int = 0  # internal reference to a fixed segment
    target_offset: int = 0

    @property
    def offset(self):
        return self.offsets[0]

    @property
    def source_name(self):
        return SOURCE_TYPES.get(self.source, f'type{self.source}')

    def describe(self):
        if self.target == TARGET_ORDINAL:
            what = f'{self.module}.{self.ordinal}'
        elif self.target == TARGET_NAME:
            what = f'{self.module}.{self.name}'
        elif self.target == TARGET_INTERNAL and self.target_segment == 0xFF:
            what = f'entry {self.ordinal}'
        elif self.target == TARGET_INTERNAL:
            what = f'segment {self.target_segment}:{self.target_offset:04x}'
        else:
            what = f'OS fixup {self.ordinal}'
        where = ','.join(f'{o:04x}' for o in self.offsets)
        return f'{self.source_name:9} at {where} -> {what}{" (additive)" if self.additive else ""}'


@dataclass
class Segment:
    number: int
    file_offset: int        # in bytes; 0 when the segment has no data in the file
    length: int             # bytes in the file
    flags: int
    min_alloc: int          # bytes in memory
    data: bytes = b''
    fixups: list = field(default_factory=list)

    @property
    def is_data(self):
        return bool(self.flags & 0x0001)

    @property
    def flag_names(self):
        return flag_names(self.flags, SEGMENT_FLAGS)


@dataclass
class Entry:
    ordinal: int
    segment: int
    offset: int
    flags: int              # 1: exported, 2: uses the shared data segment
    moveable: bool


@dataclass
class Resource:
    type_id: object         # int for a numbered type, else its name
    name: object            # int for a numbered resource, else its name
    file_offset: int
    length: int
    flags: int
    data: bytes = b''

    @property
    def type_name(self):
        if isinstance(self.type_id, int):
            return RESOURCE_TYPES.get(self.type_id, str(self.type_id))
        return self.type_id


@dataclass
class NEFile:
    header_offset: int
    linker_version: tuple
    flags: int
    auto_data: int
    heap: int
    stack: int
    entry_point: tuple      # (segment, offset)
    initial_stack: tuple    # (segment, offset)
    alignment_shift: int
    target_os: int
    os_flags: int
    windows_version: tuple  # (major, minor)
    segments: list
    entries: dict           # ordinal -> Entry
    module_name: str
    description: str
    resident_names: list    # [(name, ordinal)] without the module's own name
    nonresident_names: list  # [(name, ordinal)] without the description
    modules: list           # module reference table, in order (index 1 first)
    imported_names: list    # every name in the imported-names table, in order
    resources: list

    @property
    def is_dll(self):
        return bool(self.flags & 0x8000)

    @property
    def app_type(self):
        return (self.flags >> 8) & 7

    @property
    def target_os_name(self):
        return TARGET_OS.get(self.target_os, str(self.target_os))

    @property
    def fixups(self):
        return [f for s in self.segments for f in s.fixups]

    def exports(self):
        """Exported names (resident and non-resident) to their ordinals."""
        return {name: ordinal for name, ordinal in self.resident_names + self.nonresident_names}

    def imports(self):
        """Module name to the set of names (str) and ordinals (int) the fixups take from it."""
        result = {m: set() for m in self.modules}
        for f in self.fixups:
            if f.target == TARGET_NAME:
                result[f.module].add(f.name)
            elif f.target == TARGET_ORDINAL:
                result[f.module].add(f.ordinal)
        return result


class _Reader:
    def __init__(self, data):
        self.data = data

    def unpack(self, fmt, offset, what):
        size = struct.calcsize(fmt)
        if offset < 0 or offset + size > len(self.data):
            raise NEFormatError(f'{what} at {offset:#x} lies past the end of the file ({len(self.data)} bytes)')
        return struct.unpack_from(fmt, self.data, offset)

    def pascal(self, offset, what):
        (n,) = self.unpack('B', offset, what)
        if offset + 1 + n > len(self.data):
            raise NEFormatError(f'{what} at {offset:#x} lies past the end of the file')
        return self.data[offset + 1:offset + 1 + n].decode('latin-1')

    def name_table(self, offset, what, limit=None):
        """A table of (length, name, ordinal) ended by a zero length."""
        names = []
        end = len(self.data) if limit is None else min(len(self.data), offset + limit)
        while True:
            if offset >= end:
                raise NEFormatError(f'{what} has no end')
            (n,) = self.unpack('B', offset, what)
            if n == 0:
                return names
            name = self.pascal(offset, what)
            (ordinal,) = self.unpack('<H', offset + 1 + n, what)
            names.append((name, ordinal))
            offset += 3 + n


def parse_ne(data):
    r = _Reader(bytes(data))
    if r.data[:2] != b'MZ':
        raise NEFormatError('no MZ header')
    (ne_off,) = r.unpack('<I', 0x3C, 'offset of the new header')
    if r.data[ne_off:ne_off + 2] != b'NE':
        raise NEFormatError(f'no NE header at {ne_off:#x}')
    (_, lver, lrev, ent_off, ent_len, _, flags, auto_data, heap, stack, csip, sssp, nseg,
     nmod, nonres_len, seg_off, res_off, resn_off, mod_off, imp_off, nonres_abs, _, shift,
     nres, target_os, os_flags, _, _, _, winver) = r.unpack(
        '<2sBBHHIHHHHIIHHHHHHHHIHHHBBHHHH', ne_off, 'NE header')
    if shift > 15:
        raise NEFormatError(f'alignment shift {shift} is too large')
    base = ne_off

    segments = []
    for i in range(nseg):
        sector, length, sflags, alloc = r.unpack('<HHHH', base + seg_off + 8 * i, f'segment {i + 1} entry')
        segments.append(Segment(i + 1, sector << shift, length or (0x10000 if sector else 0),
                                sflags, alloc or 0x10000))

    modules_offsets = [r.unpack('<H', base + mod_off + 2 * i, 'module reference table')[0]
                       for i in range(nmod)]
    modules = [r.pascal(base + imp_off + o, 'module name') for o in modules_offsets]
    imported_names, o = [], 1
    imp_end = base + ent_off if ent_off > imp_off else len(r.data)
    while base + imp_off + o < imp_end:
        n = r.data[base + imp_off + o]
        if n == 0:
            break
        imported_names.append(r.pascal(base + imp_off + o, 'imported-names table'))
        o += 1 + n

    for seg in segments:
        if not seg.file_offset:
            continue
        end = seg.file_offset + seg.length
        if end > len(r.data):
            raise NEFormatError(f'segment {seg.number} ({seg.length} bytes at {seg.file_offset:#x}) lies past the end of the file')
        seg.data = r.data[seg.file_offset:end]
        if seg.flags & 0x0100:
            seg.fixups = _read_fixups(r, seg, end, base + imp_off, modules)

    entries, ordinal, o = {}, 1, base + ent_off
    ent_end = o + ent_len
    while o < ent_end:
        count, kind = r.unpack('BB', o, 'entry table')
        if count == 0:
            break
        o += 2
        if kind == 0:
            ordinal += count
            continue
        for _ in range(count):
            if kind == 0xFF:
                eflags, int3f, eseg, eoff = r.unpack('<BHBH', o, 'entry table')
                if int3f != 0x3FCD:
                    raise NEFormatError(f'moveable entry {ordinal} lacks its INT 3Fh')
                entries[ordinal] = Entry(ordinal, eseg, eoff, eflags, True)
                o += 6
            else:
                eflags, eoff = r.unpack('<BH', o, 'entry table')
                entries[ordinal] = Entry(ordinal, kind, eoff, eflags, False)
                o += 3
            ordinal += 1

    resident = r.name_table(base + resn_off, 'resident-name table')
    nonresident = r.name_table(nonres_abs, 'non-resident-name table', nonres_len) if nonres_len else []
    if not resident:
        raise NEFormatError('the resident-name table lacks the module name')
    module_name = resident[0][0]
    description = nonresident[0][0] if nonresident else ''
    for name, ordn in resident[1:] + nonresident[1:]:
        if ordn not in entries:
            raise NEFormatError(f'name {name} refers to ordinal {ordn}, which the entry table lacks')

    resources = _read_resources(r, base + res_off, base + resn_off) if res_off != resn_off else []

    return NEFile(ne_off, (lver, lrev), flags, auto_data, heap, stack,
                  (csip >> 16, csip & 0xFFFF), (sssp >> 16, sssp & 0xFFFF), shift,
                  target_os, os_flags, (winver >> 8, winver & 0xFF), segments, entries,
                  module_name, description, resident[1:], nonresident[1:], modules,
                  imported_names, resources)


def _read_fixups(r, seg, at, imp_base, modules):
    (count,) = r.unpack('<H', at, f'segment {seg.number} relocation count')
    fixups = []
    for k in range(count):
        src, fl, off, a, b = r.unpack('<BBHHH', at + 2 + 8 * k, f'segment {seg.number} relocation {k}')
        target, additive = fl & 3, bool(fl & ADDITIVE)
        f = Fixup(seg.number, src, target, additive, _chain(seg, src, off, additive))
        if target in (TARGET_ORDINAL, TARGET_NAME):
            if not 1 <= a <= len(modules):
                raise NEFormatError(f'segment {seg.number} relocation {k} names module {a}, '
                                    f'but there are {len(modules)}')
            f.module = modules[a - 1]
            if target == TARGET_ORDINAL:
                f.ordinal = b
            else:
                f.name = r.pascal(imp_base + b, 'imported name')
        elif target == TARGET_INTERNAL:
            f.target_segment = a & 0xFF
            if f.target_segment == 0xFF:
                f.ordinal = b
            else:
                f.target_offset = b
        else:
            f.ordinal = a
        fixups.append(f)
    return fixups


def _chain(seg, src, off, additive):
    """Offsets a record patches: one when additive, else the chain through the patched
    words (each holds the next offset, 0xFFFF ends)."""
    width = SOURCE_WIDTH.get(src, 2)
    offsets = []
    while True:
        if off + width > len(seg.data):
            raise NEFormatError(f'segment {seg.number} fixup at {off:#06x} lies outside the segment')
        offsets.append(off)
        if additive or src == 0:
            return offsets
        (nxt,) = struct.unpack_from('<H', seg.data, off)
        if nxt == 0xFFFF:
            return offsets
        if nxt in offsets or len(offsets) > len(seg.data):
            raise NEFormatError(f'segment {seg.number} fixup chain at {off:#06x} loops')
        off = nxt


def _read_resources(r, at, end):
    (shift,) = r.unpack('<H', at, 'resource table')
    o = at + 2
    types = []
    while True:
        (tid,) = r.unpack('<H', o, 'resource table')
        if tid == 0:
            break
        (count,) = r.unpack('<H', o + 2, 'resource table')
        items = [r.unpack('<HHHHHH', o + 8 + 12 * i, 'resource entry') for i in range(count)]
        types.append((tid, items))
        o += 8 + 12 * count

    def ident(value):
        return value & 0x7FFF if value & 0x8000 else r.pascal(at + value, 'resource name')

    resources = []
    for tid, items in types:
        for off, length, rflags, nid, _, _ in items:
            res = Resource(ident(tid), ident(nid), off << shift, length << shift, rflags)
            if res.file_offset + res.length > len(r.data):
                raise NEFormatError(f'resource {res.type_name} {res.name} lies past the end of the file')
            res.data = r.data[res.file_offset:res.file_offset + res.length]
            resources.append(res)
    return resources


def read_ne(path):
    with open(path, 'rb') as f:
        return parse_ne(f.read())


def dump(ne, out):
    w = out.write
    kind = 'library' if ne.is_dll else 'program'
    w(f'module {ne.module_name} ({kind}), description "{ne.description}"\n')
    w(f'target {ne.target_os_name}, Windows {ne.windows_version[0]}.{ne.windows_version[1]}, '
      f'application type {APP_TYPES.get(ne.app_type, ne.app_type)}\n')
    w(f'flags {ne.flags:#06x} {" ".join(flag_names(ne.flags & 0x80FF, HEADER_FLAGS))}\n')
    w(f'linker {ne.linker_version[0]}.{ne.linker_version[1]}, alignment {1 << ne.alignment_shift}, '
      f'automatic data segment {ne.auto_data}, heap {ne.heap}, stack {ne.stack}\n')
    w(f'entry point {ne.entry_point[0]}:{ne.entry_point[1]:04x}, '
      f'initial stack {ne.initial_stack[0]}:{ne.initial_stack[1]:04x}\n')
    w(f'\nsegments ({len(ne.segments)}):\n')
    for s in ne.segments:
        w(f'  {s.number}  {"DATA" if s.is_data else "CODE"}  file {s.length} bytes at {s.file_offset:#x}, '
          f'memory {s.min_alloc} bytes, flags {s.flags:#06x} {" ".join(s.flag_names)}, '
          f'{len(s.fixups)} fixups\n')
    w(f'\nentries ({len(ne.entries)}):\n')
    names = {}
    for name, ordn in ne.resident_names:
        names.setdefault(ordn, []).append(f'{name} (resident)')
    for name, ordn in ne.nonresident_names:
        names.setdefault(ordn, []).append(f'{name} (non-resident)')
    for ordn, e in sorted(ne.entries.items()):
        label = ', '.join(names.get(ordn, ['(no name)']))
        w(f'  @{ordn:<4} {e.segment}:{e.offset:04x} {"moveable" if e.moveable else "fixed"} '
          f'flags {e.flags:#04x}  {label}\n')
    w(f'\nimported modules ({len(ne.modules)}):\n')
    for mod, used in ne.imports().items():
        listed = sorted(used, key=lambda x: (isinstance(x, str), str(x).zfill(5)))
        w(f'  {mod}: {" ".join(str(x) for x in listed) or "(nothing)"}\n')
    w(f'\nfixups ({sum(len(s.fixups) for s in ne.segments)}):\n')
    for s in ne.segments:
        for f in s.fixups:
            w(f'  segment {s.number}: {f.describe()}\n')
    w(f'\nresources ({len(ne.resources)}):\n')
    for res in ne.resources:
        w(f'  {res.type_name} {res.name}: {res.length} bytes at {res.file_offset:#x}\n')


def main(argv):
    if len(argv) != 2 or argv[1] in ('-h', '--help'):
        sys.stderr.write('usage: ne-dump FILE   print an NE file\'s segments, entries, '
                         'names, imports, fixups and resources\n')
        return 2
    try:
        ne = read_ne(argv[1])
    except (OSError, NEFormatError) as e:
        sys.stderr.write(f'ne-dump: {argv[1]}: {e.strerror if isinstance(e, OSError) else e}\n')
        return 1
    try:
        dump(ne, sys.stdout)
    except BrokenPipeError:  # the reader of a pipe (head, less) stopped early
        sys.stderr.close()
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
