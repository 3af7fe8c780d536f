#include "ftp/set_control_state.h"

#include "common/host_commands.h"
#include "shell/door_config.h"

ControlStateTrace controlStateTrace = 0;

void SetControlState(Session &session, ControlState state) {
  int from = session.state;
  session.state = state;
  session.lastHeard = GetTickCount();
  if (doorConfig.traceStates) {
    char change[STATE_CHANGE_WIDTH];
    FormatStateChange(change, from, state);
    LogLine(session.nodeWindow, change);
  }
  if (controlStateTrace) controlStateTrace(session, from, state);
}
