// Every change of a session's ControlState goes through SetControlState, so that
// a trace can show each one as [OLD] -> [NEW].
#pragma once
#include "core/control_states.h"
#include "shell/session.h"

typedef void (*ControlStateTrace)(const Session &session, int from, int to);
// Set by tests to see every change; 0 by default. (The Trace setting writes each
// change to the host log as well.)
extern ControlStateTrace controlStateTrace;

void SetControlState(Session &session, ControlState state);
