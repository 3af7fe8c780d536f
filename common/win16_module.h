// Loading a 16-bit Windows (NE) library into a Win32 program and calling it, through
// Wine's 16-bit kernel: the host runs a 16-bit door with it, the terminal a 16-bit
// client library. Windows code, built apart from the portable rest of this folder.
//
// A far pointer (segment:offset, the segment in the high word) is a DWORD here; the
// program reaches the bytes behind one through Win16Flat. A far pascal call takes
// its arguments as the 16-bit stack image WOWCallback16Ex wants, which Win16Args
// builds from the arguments in the order they are declared.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

typedef DWORD FarPointer;

// What the file's header says it is.
enum ModuleKind {
  MODULE_UNREADABLE,  // no such file, or it cannot be read: see the error
  MODULE_NOT_WINDOWS, // not an executable with a Windows header
  MODULE_PE,          // a 32-bit library, for LoadLibrary
  MODULE_NE,          // a 16-bit library, for Win16Load
};
// The kind of the file at path; for the first two, the reason in error.
ModuleKind ReadModuleKind(const char *path, char *error, size_t errorWidth);
// The module name of a 16-bit library (the first of its resident names); false
// when the file has none.
bool ReadModuleName16(const char *path, char *name, size_t width);

// Finds Wine's 16-bit entry points and loads the 16-bit USER, without which a
// library that imports from it does not load in a Win32 process. False, with the
// reason, where this Wine has no 16-bit Windows. Safe to call more than once.
bool Win16Start(char *error, size_t errorWidth);

// Loads a 16-bit library, starting Wine's 16-bit side first: its module handle,
// or 0 with the reason in error, as "a 16-bit library, and <why there is no
// 16-bit Windows>" or "a 16-bit library that does not load (<a file cut short,
// or Windows' load error by number and name>)".
WORD Win16Load(const char *path, char *error, size_t errorWidth);
void Win16Free(WORD module);
// The far address of an export by name, 0 when the library has none.
FarPointer Win16Export(WORD module, const char *name);

// The arguments of one far pascal call, given first to last.
struct Win16Args {
  enum { MOST_WORDS = 16 };
  WORD words[MOST_WORDS];
  int top = MOST_WORDS;  // the image is words[top..MOST_WORDS), last argument first
};
void AddWord(Win16Args &args, WORD value);
// A 32-bit argument: a LONG, a DWORD or a far pointer.
void AddLong(Win16Args &args, DWORD value);
// Calls a far pascal function; its DX:AX result.
DWORD Win16Call(FarPointer function, const Win16Args &args);

// A block of 16-bit global memory, fixed and zeroed, reached both ways.
struct FarBlock {
  FarPointer at;  // its far address, 0 when the allocation failed
  void *flat;
};
FarBlock Win16Alloc(DWORD size);
void Win16FreeBlock(FarBlock &block);
// The flat address of size bytes at a far pointer, NULL when they are not mapped.
void *Win16Flat(FarPointer pointer, DWORD size);

// A 16-bit SendMessage or PostMessage of WM_COMMAND reaches a Win32 window proc in
// the Win32 layout: wParam = MAKELONG(id, HIWORD(lParam16)), lParam = the window
// of LOWORD(lParam16). These give back what the 16-bit side sent.
inline WORD Win16CommandId(WPARAM wParam) { return LOWORD(wParam); }
inline DWORD Win16CommandLParam(WPARAM wParam, LPARAM lParam) {
  return MAKELONG(LOWORD(lParam), HIWORD(wParam));
}

// Wine keeps the thread's current 16-bit stack (a far pointer) in a word of the
// thread block (Win16Start finds which) and swaps it with the 32-bit stack at
// each call between the two sizes. Code that runs 16-bit calls on several
// fibers gives each fiber a stack of its own and swaps it with the fiber.
FarPointer Win16CurrentStack();
void Win16SetCurrentStack(FarPointer stack);
// A fresh 16-bit stack of the given size (at most 64 KiB): the far pointer to
// start it at, 0 when there is no memory. Freed with Win16FreeStack.
FarPointer Win16NewStack(DWORD size);
void Win16FreeStack(FarPointer stack);
