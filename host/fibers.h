// One thread, one fiber per text visit. The door holds its POWERBBS_MAIN call open
// for the whole visit, so each visit runs on a fiber of its own; a host command
// that has to wait gives way to the main fiber, which runs the message loop and
// switches back when what the visit waits for has come. Window messages are
// dispatched on the main fiber only.
//
// A 16-bit door's calls nest Wine's 16-bit stack into the 32-bit one: Wine keeps
// the thread's 16-bit stack pointer in the thread block and swaps it with the
// 32-bit one at each call between the two. So each visit's fiber gets a 16-bit
// stack of its own (from the door's kind), swapped in and out with the fiber, as
// Wine does for threads.
#pragma once
#include <windows.h>

#include "node_table.h"

enum {
  MESSAGES_PER_TURN = 32,  // dispatched per turn of the loop, so no node starves the rest
  TURN_TIME_US = 4000,     // nor one that takes long, as a data event of a large block does
  YIELD_WAIT_MS = 50,      // how long a yield with nothing to do waits for a message
};

bool StartFibers();
// Creates the visit's fiber; it first runs at the next turn of the loop.
bool StartVisitFiber(Node &node, void(CALLBACK *visit)(void *));
// True when the code running now is the node's own visit, the only place where
// one of its commands can wait.
bool OnVisitOf(const Node &node);

// Each returns when its condition holds or the caller is gone. Called anywhere
// but on the node's own visit, they cannot wait and return false at once.
// Until a typed byte waits, or timeoutMs passed.
bool WaitForInput(Node &node, DWORD timeoutMs);
// Until at most `level` bytes of output wait for the socket; false on timeout.
bool WaitForDrain(Node &node, size_t level, DWORD timeoutMs);
// Dispatches pending messages and lets the other visits run; when nothing is
// pending it waits up to YIELD_WAIT_MS for the next message.
void YieldVisit(Node &node);
// Until the loop has dispatched a message, or timeoutMs passed: for a visit that
// watches sockets of its own, whose notifications are messages.
void WaitForMessage(Node &node, DWORD timeoutMs);

enum DialUpWait { DIAL_UP_ENDED, DIAL_UP_TIMED_OUT, DIAL_UP_CALLER_GONE, DIAL_UP_NOT_WAITED };
DialUpWait WaitForDialUp(Node &node, HANDLE process, DWORD timeoutMs);

// Ends the running visit; the loop deletes its fiber and closes the connection. Never returns.
[[noreturn]] void FinishVisit(Node &node);

// The host's message loop, until WM_QUIT; returns its exit code.
int RunHostLoop();
