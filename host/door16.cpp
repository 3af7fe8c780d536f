// The 16-bit build of the door: an NE library loaded through Wine's 16-bit kernel.
// Its exports are far pascal, with 16-bit window handles and a 16-bit last
// argument; the frame types they hand back and the payload they take are far
// pointers into 16-bit memory, which the host fills and reads here. Its host
// commands carry far text pointers.
#include <string.h>

#include "common/export_types.h"
#include "common/fixed_text.h"
#include "common/frame_text.h"
#include "common/host_command_codes.h"
#include "common/win16_module.h"
#include "door_library.h"

namespace {

enum {
  // The out-pointers of POWERBBS_DLLGUI, then the payload of POWERBBS_FRAME.
  FIRST_TYPE_AT = 0,
  LAST_TYPE_AT = 4,
  PAYLOAD_AT = 8,
  EXCHANGE_SIZE = PAYLOAD_AT + FRAME_TEXT_WIDTH,
  // The door can be called again while a call waits in a host command (a frame
  // from another terminal): each call level has its own exchange block.
  NESTING_LIMIT = 8,
  // Wine's frames and the door's calls into 16-bit Windows run on it, and the
  // door's own stack waits on it while the door calls out.
  VISIT_STACK_SIZE = 0x10000,
};

struct Door16 {
  WORD module;
  FarPointer main, guiStart, frame, end;
  FarBlock exchange[NESTING_LIMIT];
  int depth;
} door16;

WORD Handle16(HWND window) { return LOWORD((DWORD_PTR)window); }

int Result(DWORD dxax) { return (int)(short)LOWORD(dxax); }

// The exchange block of the call that starts now, NULL when the calls nest too
// deep or there is no 16-bit memory.
FarBlock *EnterCall() {
  if (door16.depth >= NESTING_LIMIT) return NULL;
  FarBlock &block = door16.exchange[door16.depth];
  if (block.at == 0) block = Win16Alloc(EXCHANGE_SIZE);
  if (block.at == 0) return NULL;
  door16.depth++;
  return &block;
}

void LeaveCall() { door16.depth--; }

int Main(HWND node) {
  Win16Args args;
  AddWord(args, Handle16(node));
  return Result(Win16Call(door16.main, args));
}

int GuiStart(HWND window, int32_t *firstType, int32_t *lastType, UINT hostArgument) {
  FarBlock *block = EnterCall();
  if (block == NULL) return 0;
  char *flat = (char *)block->flat;
  memset(flat, 0, PAYLOAD_AT);
  Win16Args args;
  AddWord(args, Handle16(window));
  AddLong(args, block->at + FIRST_TYPE_AT);
  AddLong(args, block->at + LAST_TYPE_AT);
  AddWord(args, (WORD)hostArgument);
  int result = Result(Win16Call(door16.guiStart, args));
  memcpy(firstType, flat + FIRST_TYPE_AT, sizeof *firstType);
  memcpy(lastType, flat + LAST_TYPE_AT, sizeof *lastType);
  LeaveCall();
  return result;
}

int Frame(HWND window, int32_t type, const char *payload, UINT hostArgument) {
  FarBlock *block = EnterCall();
  if (block == NULL) return 0;
  CopyText((char *)block->flat + PAYLOAD_AT, FRAME_TEXT_WIDTH, payload);
  Win16Args args;
  AddWord(args, Handle16(window));
  AddLong(args, (DWORD)type);
  AddLong(args, block->at + PAYLOAD_AT);
  AddWord(args, (WORD)hostArgument);
  int result = Result(Win16Call(door16.frame, args));
  LeaveCall();
  return result;
}

int End(HWND window, UINT unused) {
  Win16Args args;
  AddWord(args, Handle16(window));
  AddWord(args, (WORD)unused);
  return Result(Win16Call(door16.end, args));
}

// The 16-bit long parameter comes back whole; it is the far text pointer, or
// EndDoorSession's host argument.
DoorCommand Command(WPARAM wParam, LPARAM lParam) {
  DoorCommand command;
  DWORD sent = Win16CommandLParam(wParam, lParam);
  command.code = Win16CommandId(wParam);
  command.argument = sent;
  command.text = command.code == HC_END_DOOR_SESSION ? NULL : (char *)Win16Flat(sent, 1);
  return command;
}

DWORD NewVisitStack() { return Win16NewStack(VISIT_STACK_SIZE); }

const DoorKind WIN16_DOOR = {
    "16-bit", 0x1000, Main, GuiStart, Frame, End, Command, NewVisitStack, Win16FreeStack,
};

}  // namespace

bool LoadDoor16(const char *path, DoorLibrary &door, char *error, size_t errorWidth) {
  door16.module = Win16Load(path, error, errorWidth);
  if (door16.module == 0) return false;
  door16.main = Win16Export(door16.module, EXPORT_MAIN);
  door16.guiStart = Win16Export(door16.module, EXPORT_GUI_START);
  door16.frame = Win16Export(door16.module, EXPORT_FRAME);
  door16.end = Win16Export(door16.module, EXPORT_END);
  if (door16.main == 0) {
    FormatText(error, errorWidth, "a 16-bit library without the %s export", EXPORT_MAIN);
    Win16Free(door16.module);
    return false;
  }
  door.kind = &WIN16_DOOR;
  door.hasGui = door16.guiStart != 0 && door16.frame != 0;
  door.hasEnd = door16.end != 0;
  // A 16-bit door has no POWERBBS_INFO: it goes by its module's name.
  if (!ReadModuleName16(path, door.name, sizeof door.name)) CopyText(door.name, "unnamed door");
  return true;
}
