// The ControlState: where a session's FTP control connection stands. Every change
// goes through SetControlState, so a test can trace each one as [OLD] -> [NEW].
#pragma once
#include "shell/session.h"

enum ControlState {
  CS_FAILED = -1,
  CS_IDLE = 0,
  CS_GREETING = 1,
  CS_USER_SENT = 2,
  CS_PASS_SENT = 3,
  CS_LOGGED_IN = 4,
  CS_PWD_SENT = 5,
  CS_LIST_TYPE_SENT = 6,
  CS_LIST_PASV_SENT = 7,
  CS_LIST_CONNECTING = 8,
  CS_LIST_RECEIVING = 9,
  CS_LIST_DONE = 10,
  CS_CWD_SENT = 11,
  CS_CDUP_SENT = 12,
  CS_SHOW_TYPE_SENT = 20,
  CS_SHOW_PASV_SENT = 21,
  CS_SHOW_CONNECTING = 22,
  CS_SHOW_RECEIVING = 23,
  CS_SHOW_DONE = 24,
  CS_DOWNLOAD_TYPE_SENT = 30,
  CS_DOWNLOAD_PASV_SENT = 31,
  CS_DOWNLOAD_CONNECTING = 32,
  CS_DOWNLOAD_RECEIVING = 33,
  CS_DOWNLOAD_DONE = 34,
};

// "CS_GREETING" and so on; "?" for a value that is not a state.
const char *ControlStateName(int state);

typedef void (*ControlStateTrace)(const Session &session, int from, int to);
// Set by tests to see every change; 0 by default.
extern ControlStateTrace controlStateTrace;

void SetControlState(Session &session, int state);
