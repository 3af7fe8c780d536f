// The 16-bit build of the client: an NE library loaded through Wine's 16-bit
// kernel. Its exports are far pascal with 16-bit window handles; the frame types
// they hand back and the payload they take are far pointers into 16-bit memory,
// which the terminal fills and reads here, and its host commands carry far text
// pointers.
#include <string.h>

#include "client_library.h"
#include "common/export_types.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/win16_module.h"

namespace {

enum {
  // The out-pointers of POWERBBS_DLLGUI, then the payload of POWERBBS_FRAME.
  FIRST_TYPE_AT = 0,
  LAST_TYPE_AT = 4,
  PAYLOAD_AT = 8,
  EXCHANGE_SIZE = PAYLOAD_AT + FRAME_TEXT_WIDTH,
};

struct Client16 {
  WORD module;
  FarPointer start, frame, end;
} client16;

WORD Handle16(HWND window) { return LOWORD((DWORD_PTR)window); }

// A block of 16-bit memory for one call: a frame can reach the client while
// another call into it waits.
void Start(HWND terminalWindow, int32_t *firstType, int32_t *lastType) {
  FarBlock block = Win16Alloc(EXCHANGE_SIZE);
  if (block.at == 0) return;
  Win16Args args;
  AddWord(args, Handle16(terminalWindow));
  AddLong(args, block.at + FIRST_TYPE_AT);
  AddLong(args, block.at + LAST_TYPE_AT);
  AddWord(args, 0);
  Win16Call(client16.start, args);
  memcpy(firstType, (char *)block.flat + FIRST_TYPE_AT, sizeof *firstType);
  memcpy(lastType, (char *)block.flat + LAST_TYPE_AT, sizeof *lastType);
  Win16FreeBlock(block);
}

void Frame(int32_t type, const char *payload) {
  FarBlock block = Win16Alloc(EXCHANGE_SIZE);
  if (block.at == 0) return;
  CopyText((char *)block.flat + PAYLOAD_AT, FRAME_TEXT_WIDTH, payload);
  Win16Args args;
  AddWord(args, 0);
  AddLong(args, (DWORD)type);
  AddLong(args, block.at + PAYLOAD_AT);
  AddWord(args, 0);
  Win16Call(client16.frame, args);
  Win16FreeBlock(block);
}

void End() {
  Win16Args args;
  AddWord(args, 0);
  AddWord(args, 0);
  Win16Call(client16.end, args);
}

// The 16-bit WM_COMMAND reaches the terminal's window in the 32-bit layout; the
// far pointer comes back whole from its two halves.
char *CommandText(WPARAM wParam, LPARAM lParam, size_t size) {
  return (char *)Win16Flat(Win16CommandLParam(wParam, lParam), size);
}

const ClientKind WIN16_CLIENT = {"16-bit", Start, Frame, End, CommandText};

}  // namespace

const ClientKind *LoadClient16(const char *path, char *why, size_t width) {
  client16.module = Win16Load(path, why, width);
  if (client16.module == 0) return NULL;
  client16.start = Win16Export(client16.module, EXPORT_GUI_START);
  client16.frame = Win16Export(client16.module, EXPORT_FRAME);
  client16.end = Win16Export(client16.module, EXPORT_END);
  if (!client16.start || !client16.frame || !client16.end) {
    FormatText(why, width, "it lacks %s, %s or %s", EXPORT_GUI_START, EXPORT_FRAME, EXPORT_END);
    Win16Free(client16.module);
    return NULL;
  }
  return &WIN16_CLIENT;
}
