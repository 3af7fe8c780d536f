/*
 * Holds the one write path for a session's control state and turns state numbers into names for
 * display. SetControlState stores the new state and then tells the optional trace hook. The hook
 * is a global shared by all sessions, so it receives the session along with both states.
 */
#include "control_state.h"

namespace {

struct StateName {
  int state;
  const char *name;
};

// Searched by value, not indexed: the states start at -1 and have gaps, such as 13 to 19.
const StateName STATE_NAMES[] = {
    {CS_FAILED, "CS_FAILED"},
    {CS_IDLE, "CS_IDLE"},
    {CS_GREETING, "CS_GREETING"},
    {CS_USER_SENT, "CS_USER_SENT"},
    {CS_PASS_SENT, "CS_PASS_SENT"},
    {CS_LOGGED_IN, "CS_LOGGED_IN"},
    {CS_PWD_SENT, "CS_PWD_SENT"},
    {CS_LIST_TYPE_SENT, "CS_LIST_TYPE_SENT"},
    {CS_LIST_PASV_SENT, "CS_LIST_PASV_SENT"},
    {CS_LIST_CONNECTING, "CS_LIST_CONNECTING"},
    {CS_LIST_RECEIVING, "CS_LIST_RECEIVING"},
    {CS_LIST_DONE, "CS_LIST_DONE"},
    {CS_CWD_SENT, "CS_CWD_SENT"},
    {CS_CDUP_SENT, "CS_CDUP_SENT"},
    {CS_SHOW_TYPE_SENT, "CS_SHOW_TYPE_SENT"},
    {CS_SHOW_PASV_SENT, "CS_SHOW_PASV_SENT"},
    {CS_SHOW_CONNECTING, "CS_SHOW_CONNECTING"},
    {CS_SHOW_RECEIVING, "CS_SHOW_RECEIVING"},
    {CS_SHOW_DONE, "CS_SHOW_DONE"},
    {CS_DOWNLOAD_TYPE_SENT, "CS_DOWNLOAD_TYPE_SENT"},
    {CS_DOWNLOAD_PASV_SENT, "CS_DOWNLOAD_PASV_SENT"},
    {CS_DOWNLOAD_CONNECTING, "CS_DOWNLOAD_CONNECTING"},
    {CS_DOWNLOAD_RECEIVING, "CS_DOWNLOAD_RECEIVING"},
    {CS_DOWNLOAD_DONE, "CS_DOWNLOAD_DONE"},
};

// One name for each of the 24 states: -1, 0 to 12, 20 to 24, 30 to 34.
static_assert(sizeof STATE_NAMES / sizeof STATE_NAMES[0] == 2 + 12 + 5 + 5,
              "every ControlState has its name");

}  // namespace

ControlStateTrace controlStateTrace = 0;

const char *ControlStateName(int state) {
  for (const StateName &entry : STATE_NAMES)
    if (entry.state == state) return entry.name;
  // Either way the result is a string literal, which the caller must not free.
  return "?";
}

void SetControlState(Session &session, int state) {
  // Read before the overwrite; the hook runs when session.state already holds the new value, even
  // if both are equal.
  int from = session.state;
  session.state = state;
  if (controlStateTrace) controlStateTrace(session, from, state);
}
