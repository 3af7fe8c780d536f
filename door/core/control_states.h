// The ControlState: where a session's FTP control connection stands. The one list
// below gives the enum, the names and the count; the predicates name the groups of
// states that the engine and the front ends ask about. Portable.
#pragma once

// X(name, value): in ascending order of value.
#define ZENKO_CONTROL_STATES(X)  \
  X(CS_FAILED, -1)               \
  X(CS_IDLE, 0)                  \
  X(CS_GREETING, 1)              \
  X(CS_USER_SENT, 2)             \
  X(CS_PASS_SENT, 3)             \
  X(CS_LOGGED_IN, 4)             \
  X(CS_PWD_SENT, 5)              \
  X(CS_LIST_TYPE_SENT, 6)        \
  X(CS_LIST_PASV_SENT, 7)        \
  X(CS_LIST_CONNECTING, 8)       \
  X(CS_LIST_RECEIVING, 9)        \
  X(CS_LIST_DONE, 10)            \
  X(CS_CWD_SENT, 11)             \
  X(CS_CDUP_SENT, 12)            \
  X(CS_SHOW_TYPE_SENT, 20)       \
  X(CS_SHOW_PASV_SENT, 21)       \
  X(CS_SHOW_CONNECTING, 22)      \
  X(CS_SHOW_RECEIVING, 23)       \
  X(CS_SHOW_DONE, 24)            \
  X(CS_DOWNLOAD_TYPE_SENT, 30)   \
  X(CS_DOWNLOAD_PASV_SENT, 31)   \
  X(CS_DOWNLOAD_CONNECTING, 32)  \
  X(CS_DOWNLOAD_RECEIVING, 33)   \
  X(CS_DOWNLOAD_DONE, 34)        \
  X(CS_DOWNLOAD_SIZE_SENT, 35)   \
  X(CS_DOWNLOAD_REST_SENT, 36)

enum ControlState {
#define ZENKO_STATE_ENUM(name, value) name = value,
  ZENKO_CONTROL_STATES(ZENKO_STATE_ENUM)
#undef ZENKO_STATE_ENUM
};

// "CS_GREETING" and so on; "?" for a value that is not a state.
const char *ControlStateName(int state);

// One change of state as a trace shows it: "[CS_IDLE] -> [CS_GREETING]".
enum { STATE_CHANGE_WIDTH = 64 };
void FormatStateChange(char (&text)[STATE_CHANGE_WIDTH], int from, int to);

// A listing is under way: from the PWD that starts it to its data connection.
inline bool IsListingInProgress(int state) {
  return state >= CS_PWD_SENT && state <= CS_LIST_RECEIVING;
}
// A Show transfer is under way (its TYPE sent, not yet ended).
inline bool IsShowInProgress(int state) {
  return state >= CS_SHOW_TYPE_SENT && state <= CS_SHOW_RECEIVING;
}
// A download that goes on from a kept part asks SIZE and REST on its open data
// connection, before its RETR.
inline bool IsResumeStep(int state) {
  return state == CS_DOWNLOAD_SIZE_SENT || state == CS_DOWNLOAD_REST_SENT;
}
// A download is under way (its TYPE sent, not yet ended).
inline bool IsDownloadInProgress(int state) {
  return (state >= CS_DOWNLOAD_TYPE_SENT && state <= CS_DOWNLOAD_RECEIVING) ||
         IsResumeStep(state);
}
// A Show or a download, from its TYPE to its end state.
inline bool IsFileTransferState(int state) {
  return (state >= CS_SHOW_TYPE_SENT && state <= CS_SHOW_DONE) ||
         (state >= CS_DOWNLOAD_TYPE_SENT && state <= CS_DOWNLOAD_DONE) || IsResumeStep(state);
}
// RETR has gone out and the file's data is coming in.
inline bool IsReceivingFile(int state) {
  return state == CS_SHOW_RECEIVING || state == CS_DOWNLOAD_RECEIVING;
}
// LIST or RETR has gone out: the data is coming, or its final reply is awaited.
inline bool IsReceivingData(int state) {
  return state == CS_LIST_RECEIVING || IsReceivingFile(state);
}
// A listing or transfer is opening or using its data connection, or has just
// ended: a reply of 200 or more now belongs to that operation.
inline bool IsDataPhase(int state) {
  return (state >= CS_LIST_CONNECTING && state <= CS_LIST_DONE) ||
         (state >= CS_SHOW_CONNECTING && state <= CS_SHOW_DONE) ||
         (state >= CS_DOWNLOAD_CONNECTING && state <= CS_DOWNLOAD_DONE) || IsResumeStep(state);
}
// A command (or the greeting) is owed by the server: the engine waits for a reply,
// a data connection or its data. The states between, where the caller chooses, are
// not.
inline bool IsWaitingForServer(int state) {
  return state > CS_IDLE && state != CS_LOGGED_IN && state != CS_LIST_DONE &&
         state != CS_SHOW_DONE && state != CS_DOWNLOAD_DONE;
}

// The end state of the listing (PWD to its end), Show or download that a state
// belongs to; CS_IDLE for a state of none of them.
inline ControlState OperationDoneState(int state) {
  if (state >= CS_PWD_SENT && state <= CS_LIST_DONE) return CS_LIST_DONE;
  if (state >= CS_SHOW_TYPE_SENT && state <= CS_SHOW_DONE) return CS_SHOW_DONE;
  if ((state >= CS_DOWNLOAD_TYPE_SENT && state <= CS_DOWNLOAD_DONE) || IsResumeStep(state))
    return CS_DOWNLOAD_DONE;
  return CS_IDLE;
}

// The end states of a listing, a Show and a download.
inline bool IsOperationDone(int state) {
  return state == CS_LIST_DONE || state == CS_SHOW_DONE || state == CS_DOWNLOAD_DONE;
}
