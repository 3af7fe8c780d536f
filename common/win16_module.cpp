#include "common/win16_module.h"

#include <intrin.h>
#include <string.h>

#include "common/fixed_text.h"

namespace {

// Wine's 16-bit kernel, reached from Win32: LoadLibrary16, FreeLibrary16 and
// GetProcAddress16 are kernel32's ordinals 35 to 37, the rest wow32's exports.
typedef WORD(WINAPI *LoadLibrary16Function)(LPCSTR);
typedef void(WINAPI *FreeLibrary16Function)(WORD);
typedef DWORD(WINAPI *GetProcAddress16Function)(WORD, LPCSTR);
typedef BOOL(WINAPI *Callback16Function)(DWORD, DWORD, DWORD, PVOID, PDWORD);
typedef DWORD(WINAPI *GlobalAllocLock16Function)(WORD, DWORD, WORD *);
typedef WORD(WINAPI *GlobalUnlockFree16Function)(DWORD);
typedef PVOID(WINAPI *GetVdmPointerFunction)(DWORD, DWORD, BOOL);

struct Kernel16 {
  bool started;
  LoadLibrary16Function loadLibrary;
  FreeLibrary16Function freeLibrary;
  GetProcAddress16Function getProcAddress;
  Callback16Function callback;
  GlobalAllocLock16Function allocLock;
  GlobalUnlockFree16Function unlockFree;
  GetVdmPointerFunction vdmPointer;
  DWORD stackSlot;  // the thread block's word that holds the current 16-bit stack
} kernel16;

enum {
  CALL_PASCAL = 0,      // WOWCallback16Ex: the callee pops its arguments
  FIXED_ZEROED = 0x42,  // GMEM_FIXED | GMEM_ZEROINIT
  DOS_HEADER_SIZE = 64,
  // Where Wine may keep the thread's 16-bit stack: WOW32Reserved, then the
  // thread block's words reserved for the system.
  STACK_SLOTS_FROM = 0xc0,
  STACK_SLOTS_TO = 0x1a4,
  STACK_SEGMENT_LIMIT = 0xffff,
  STACK_TOP_FROM = 0xff00,  // a thread's stack starts below a frame at its top
  NEW_HEADER_AT = 0x3c,  // where the DOS header keeps the offset of the Windows header
  NE_RESIDENT_NAMES_AT = 0x26,  // in the NE header: the resident-name table, from the header
  NE_HEADER_SIZE = 0x40,
  NE_SEGMENT_COUNT_AT = 0x1c,
  NE_SEGMENT_TABLE_AT = 0x22,    // from the header
  NE_ALIGNMENT_SHIFT_AT = 0x32,
  NE_SEGMENT_ENTRY_SIZE = 8,     // sector, bytes in the file (0: 64 KiB), flags, memory
  NE_SEGMENT_RELOCATIONS = 0x100,  // the segment's fixups follow its bytes
  NE_FIXUP_SIZE = 8,
  STACK_TOP_RESERVE = 0x100,  // zeroed room at the top, where Wine looks for the caller's frame
};

// Windows' load errors (a 16-bit handle below 32 is one of them).
const char *LoadErrorName(WORD code) {
  switch (code) {
    case 0: return "out of memory, or the file is damaged";
    case 2: return "file not found, or a library it needs is missing";
    case 3: return "path not found";
    case 5: return "access denied";
    case 6: return "a library that needs one data segment per task";
    case 8: return "not enough memory";
    case 10: return "needs another version of Windows";
    case 11: return "not a valid Windows executable";
    case 12: return "an OS/2 program";
    case 13: return "a DOS 4.0 program";
    case 14: return "an executable of unknown type";
    case 15: return "a real-mode program";
    case 16: return "a second instance of a program with several data segments";
    case 19: return "a compressed executable";
    case 20: return "a library it needs is not valid";
    case 21: return "needs 32-bit Windows";
  }
  return "unknown load error";
}

template <typename Function> Function Find(HMODULE module, LPCSTR name) {
  return module ? (Function)(void *)GetProcAddress(module, name) : NULL;
}

uint32_t LittleLong(const unsigned char *bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// The file, whether it starts as an executable does, and where its Windows
// header starts (0 when it names none).
HANDLE OpenExecutable(const char *path, bool *executable, DWORD *headerAt) {
  *executable = false;
  *headerAt = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return file;
  unsigned char dos[DOS_HEADER_SIZE];
  DWORD got = 0;
  if (ReadFile(file, dos, sizeof dos, &got, NULL) && got == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
    *executable = true;
    DWORD at = LittleLong(dos + NEW_HEADER_AT);
    if (at >= sizeof dos) *headerAt = at;
  }
  return file;
}

bool ReadAt(HANDLE file, DWORD at, void *bytes, DWORD count) {
  DWORD got = 0;
  return SetFilePointer(file, (LONG)at, NULL, FILE_BEGIN) == at && ReadFile(file, bytes, count, &got, NULL) &&
         got == count;
}

unsigned LittleWord(const unsigned char *bytes) { return bytes[0] | bytes[1] << 8; }

// Whether every segment's bytes and fixups lie inside the file. Wine's 16-bit
// loader does not look: it runs a library cut short, whose missing code reads
// as zeros, and the program dies in it. False, with the reason in error.
bool SegmentsInFile(const char *path, char *error, size_t errorWidth) {
  bool executable;
  DWORD headerAt;
  HANDLE file = OpenExecutable(path, &executable, &headerAt);
  if (file == INVALID_HANDLE_VALUE) return true;  // the loader names what is wrong
  DWORD size = GetFileSize(file, NULL);
  unsigned char header[NE_HEADER_SIZE];
  bool whole = headerAt && ReadAt(file, headerAt, header, sizeof header);
  unsigned count = whole ? LittleWord(header + NE_SEGMENT_COUNT_AT) : 0;
  DWORD table = whole ? headerAt + LittleWord(header + NE_SEGMENT_TABLE_AT) : 0;
  unsigned shift = whole ? LittleWord(header + NE_ALIGNMENT_SHIFT_AT) : 0;
  if (shift == 0) shift = 9;  // 0 means the old default of 512-byte sectors
  unsigned cut = 0;           // the first segment that runs past the end, from 1
  for (unsigned index = 0; whole && cut == 0 && index < count; index++) {
    unsigned char entry[NE_SEGMENT_ENTRY_SIZE];
    whole = ReadAt(file, table + index * NE_SEGMENT_ENTRY_SIZE, entry, sizeof entry);
    if (!whole || LittleWord(entry) == 0) continue;  // a segment with no bytes in the file
    unsigned long long at = (unsigned long long)LittleWord(entry) << (shift > 16 ? 16 : shift);
    unsigned long long end = at + (LittleWord(entry + 2) ? LittleWord(entry + 2) : 0x10000);
    unsigned char fixups[2];
    if (LittleWord(entry + 4) & NE_SEGMENT_RELOCATIONS)
      end = end + 2 <= size && ReadAt(file, (DWORD)end, fixups, 2) ? end + 2 + LittleWord(fixups) * NE_FIXUP_SIZE
                                                                 : end + 2;
    if (end > size) cut = index + 1;
  }
  CloseHandle(file);
  if (!whole)
    CopyText(error, errorWidth, "the file is cut short: its segment table runs past its end");
  else if (cut)
    FormatText(error, errorWidth, "the file is cut short: segment %u runs past its end", cut);
  return whole && cut == 0;
}

// Which word of the thread block holds the thread's 16-bit stack differs between
// Wine's versions. Before any 16-bit call it points near the top of the stack
// segment of 64 KiB that Wine gave the thread: the first word that does.
DWORD FindStackSlot() {
  for (DWORD at = STACK_SLOTS_FROM; at < STACK_SLOTS_TO; at += 4) {
    DWORD value = __readfsdword(at);
    WORD selector = HIWORD(value);
    LDT_ENTRY entry;
    if ((selector & 7) != 7 || LOWORD(value) < STACK_TOP_FROM ||
        !GetThreadSelectorEntry(GetCurrentThread(), selector, &entry))
      continue;
    DWORD limit = entry.LimitLow | (DWORD)entry.HighWord.Bits.LimitHi << 16;
    if (limit == STACK_SEGMENT_LIMIT) return at;
  }
  return 0;
}

}  // namespace

ModuleKind ReadModuleKind(const char *path, char *error, size_t errorWidth) {
  bool executable;
  DWORD headerAt;
  HANDLE file = OpenExecutable(path, &executable, &headerAt);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    FormatText(error, errorWidth, "%s (error %lu)",
               code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "no such file" : "cannot open it",
               code);
    return MODULE_UNREADABLE;
  }
  unsigned char signature[4];
  ModuleKind kind = MODULE_NOT_WINDOWS;
  if (headerAt && ReadAt(file, headerAt, signature, 2)) {
    if (signature[0] == 'N' && signature[1] == 'E')
      kind = MODULE_NE;
    else if (ReadAt(file, headerAt, signature, 4) && memcmp(signature, "PE\0\0", 4) == 0)
      kind = MODULE_PE;
  }
  CloseHandle(file);
  if (kind == MODULE_NOT_WINDOWS)
    CopyText(error, errorWidth, executable ? "not a Windows library: no NE or PE header"
                                           : "not a Windows library: no executable header");
  else if (errorWidth > 0)
    error[0] = '\0';
  return kind;
}

bool ReadModuleName16(const char *path, char *name, size_t width) {
  bool executable;
  DWORD headerAt;
  HANDLE file = OpenExecutable(path, &executable, &headerAt);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char header[NE_RESIDENT_NAMES_AT + 2];
  unsigned char entry[256];
  bool found = headerAt && ReadAt(file, headerAt, header, sizeof header) && header[0] == 'N' && header[1] == 'E';
  if (found) {
    DWORD at = headerAt + (header[NE_RESIDENT_NAMES_AT] | header[NE_RESIDENT_NAMES_AT + 1] << 8);
    found = ReadAt(file, at, entry, 1) && entry[0] > 0 && ReadAt(file, at + 1, entry + 1, entry[0]);
  }
  CloseHandle(file);
  if (found) CopyTextPart(name, width, (const char *)entry + 1, entry[0]);
  return found;
}

bool Win16Start(char *error, size_t errorWidth) {
  if (kernel16.started) return true;
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  HMODULE wow32 = LoadLibraryA("wow32.dll");
  kernel16.loadLibrary = Find<LoadLibrary16Function>(kernel32, (LPCSTR)35);
  kernel16.freeLibrary = Find<FreeLibrary16Function>(kernel32, (LPCSTR)36);
  kernel16.getProcAddress = Find<GetProcAddress16Function>(kernel32, (LPCSTR)37);
  kernel16.callback = Find<Callback16Function>(wow32, "WOWCallback16Ex");
  kernel16.allocLock = Find<GlobalAllocLock16Function>(wow32, "WOWGlobalAllocLock16");
  kernel16.unlockFree = Find<GlobalUnlockFree16Function>(wow32, "WOWGlobalUnlockFree16");
  kernel16.vdmPointer = Find<GetVdmPointerFunction>(wow32, "WOWGetVDMPointer");
  if (!kernel16.loadLibrary || !kernel16.freeLibrary || !kernel16.getProcAddress ||
      !kernel16.callback || !kernel16.allocLock || !kernel16.unlockFree || !kernel16.vdmPointer) {
    CopyText(error, errorWidth, "this Wine has no 16-bit Windows (wow32.dll or the 16-bit kernel is missing)");
    return false;
  }
  WORD user = kernel16.loadLibrary("user.exe");
  if (user < 32) {
    FormatText(error, errorWidth, "cannot load the 16-bit USER (error %u: %s)", user, LoadErrorName(user));
    return false;
  }
  kernel16.stackSlot = FindStackSlot();
  if (kernel16.stackSlot == 0) {
    CopyText(error, errorWidth, "cannot find this Wine's 16-bit stack in the thread block");
    return false;
  }
  kernel16.started = true;
  return true;
}

WORD Win16Load(const char *path, char *error, size_t errorWidth) {
  char reason[128];
  if (!Win16Start(reason, sizeof reason)) {
    FormatText(error, errorWidth, "a 16-bit library, and %s", reason);
    return 0;
  }
  WORD module = 0;
  if (SegmentsInFile(path, reason, sizeof reason)) {
    module = kernel16.loadLibrary(path);
    if (module >= 32) return module;
    FormatText(reason, sizeof reason, "error %u: %s", module, LoadErrorName(module));
  }
  FormatText(error, errorWidth, "a 16-bit library that does not load (%s)", reason);
  return 0;
}

void Win16Free(WORD module) { kernel16.freeLibrary(module); }

FarPointer Win16Export(WORD module, const char *name) {
  return kernel16.getProcAddress(module, name);
}

void AddWord(Win16Args &args, WORD value) {
  if (args.top > 0) args.words[--args.top] = value;
}

// Pascal pushes the first argument first, so it lies highest; a long lies high
// word above low.
void AddLong(Win16Args &args, DWORD value) {
  AddWord(args, HIWORD(value));
  AddWord(args, LOWORD(value));
}

DWORD Win16Call(FarPointer function, const Win16Args &args) {
  DWORD result = 0;
  kernel16.callback(function, CALL_PASCAL, (DWORD)(Win16Args::MOST_WORDS - args.top) * sizeof(WORD),
                    (PVOID)&args.words[args.top], &result);
  return result;
}

FarBlock Win16Alloc(DWORD size) {
  WORD handle;
  FarBlock block;
  block.at = kernel16.allocLock(FIXED_ZEROED, size, &handle);
  block.flat = block.at ? kernel16.vdmPointer(block.at, size, TRUE) : NULL;
  if (block.flat == NULL) block.at = 0;
  return block;
}

void Win16FreeBlock(FarBlock &block) {
  if (block.at) kernel16.unlockFree(block.at);
  block.at = 0;
  block.flat = NULL;
}

void *Win16Flat(FarPointer pointer, DWORD size) {
  return pointer ? kernel16.vdmPointer(pointer, size, TRUE) : NULL;
}

FarPointer Win16CurrentStack() { return __readfsdword(kernel16.stackSlot); }

void Win16SetCurrentStack(FarPointer stack) { __writefsdword(kernel16.stackSlot, stack); }

FarPointer Win16NewStack(DWORD size) {
  if (size > 0x10000 || size < 2 * STACK_TOP_RESERVE) return 0;
  FarBlock block = Win16Alloc(size);
  if (block.at == 0) return 0;
  // An even offset: the stack is word-aligned. The block is zeroed, so the
  // reserve at the top reads as "no caller".
  return block.at + ((size - STACK_TOP_RESERVE) & ~1u);
}

void Win16FreeStack(FarPointer stack) {
  if (stack) kernel16.unlockFree(stack & 0xffff0000u);
}
