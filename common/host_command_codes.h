// The numbered host commands: a WM_COMMAND to the NodeWindow (the door's) or to
// the TerminalWindow (the client library's) with the code as command and 0 or a
// text as long parameter. Portable: no Windows header.
#pragma once

enum HostCommandCode {
  HC_PUT_TEXT = 10001,
  HC_PAUSE = 10002,
  HC_GET_LINE = 10003,
  HC_CLEAR_SCREEN = 10004,
  HC_ASK_YES_NO = 10007,
  HC_GET_MENU_KEY = 10009,
  HC_SHOW_FILE = 10010,
  HC_GET_KEY = 10011,
  HC_CALLER_GONE = 10013,
  HC_RUN_DIAL_UP = 10014,
  HC_KEY_WAITING = 10015,
  HC_YIELD = 10017,
  HC_LOG_LINE = 10019,
  HC_EXPAND_CODES = 10020,
  HC_CURSOR_BACK = 10025,
  HC_SEND_FILE = 10026,
  HC_SET_ACTIVITY = 10053,
  HC_SEND_FRAME = 10080,
  HC_SEND_CLIENT_FILE = 10081,
  HC_END_DOOR_SESSION = 10082,  // posted, not sent
  // The client library's own, to the TerminalWindow; it sends frames with
  // HC_SEND_FRAME too.
  HC_TERMINAL_FOLDER = 10083,
};

// Sizes of the answer buffers the door hands to the host.
enum HostBufferWidth {
  HOST_ANSWER_WIDTH = 256,  // GetLine, GetMenuKey, GetKey, CursorBack
  HOST_FLAG_WIDTH = 8,      // AskYesNo, CallerGone, KeyWaiting
  HOST_PIECE_LENGTH = 250,  // PutText sends longer texts in pieces of this length
  TERMINAL_FOLDER_WIDTH = 100,  // the TerminalFolder answer
};
