#include "fibers.h"

#include "common/win16_module.h"
#include "connection.h"
#include "door_library.h"
#include "gui_link.h"

namespace {

void *mainFiber;
// Counts the turns of the loop that dispatched something: a yield is over once
// it has changed, because whatever the door waits for arrives as a message.
unsigned long dispatchGeneration;

Node *CurrentVisit() {
  if (mainFiber == NULL || GetCurrentFiber() == mainFiber) return NULL;
  return (Node *)GetFiberData();
}

bool DeadlinePassed(const NodeWait &wait) {
  return wait.hasDeadline && (LONG)(GetTickCount() - wait.deadline) >= 0;
}

bool WaitIsOver(const Node &node) {
  const NodeWait &wait = node.wait;
  switch (wait.kind) {
    case WAIT_NONE: return false;
    case WAIT_START: return true;
    case WAIT_INPUT: return node.inputCount > 0 || node.gone || DeadlinePassed(wait);
    case WAIT_DRAIN: return OutputLength(node) <= wait.drainLevel || node.gone || DeadlinePassed(wait);
    case WAIT_YIELD: return dispatchGeneration != wait.generation || DeadlinePassed(wait);
    case WAIT_PROCESS:
      return node.gone || DeadlinePassed(wait) || WaitForSingleObject(wait.process, 0) == WAIT_OBJECT_0;
  }
  return false;
}

// Gives way to the main fiber until the loop finds the wait over.
void WaitHere(Node &node, WaitKind kind, DWORD timeoutMs) {
  node.wait.kind = kind;
  node.wait.hasDeadline = timeoutMs != INFINITE;
  node.wait.deadline = GetTickCount() + timeoutMs;
  node.wait.generation = dispatchGeneration;
  SwitchToFiber(mainFiber);
  node.wait.kind = WAIT_NONE;
}

// Microseconds since start, a QueryPerformanceCounter reading.
LONGLONG MicrosecondsSince(const LARGE_INTEGER &start) {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart;
}

// The next message, a peer's socket event first: a caller's key or the room to
// send him more waits on no door's socket event, which may each move a whole
// ReadBlock. Each socket has one event waiting at most, so the peers' cannot
// hold the doors' back for longer than a turn.
bool NextMessage(MSG &message) {
  return PeekMessageA(&message, NULL, WM_CALLER_EVENT, WM_CALLER_EVENT, PM_REMOVE) ||
         PeekMessageA(&message, NULL, 0, 0, PM_REMOVE);
}

// Up to limit messages, and none begun after TURN_TIME_US: the visits run
// between turns, so a node whose events each take long (a data event copies a
// whole ReadBlock) delays another node's answer by a turn at most. Returns
// false when WM_QUIT came (it is posted again for the loop).
bool DispatchSome(int limit, int *dispatched) {
  MSG message;
  int count = 0;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  while (count < limit && (count == 0 || MicrosecondsSince(start) < TURN_TIME_US) &&
         NextMessage(message)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage((int)message.wParam);
      *dispatched = count;
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    count++;
  }
  *dispatched = count;
  return true;
}

// Runs the visit until it gives way again, on its own 16-bit stack.
void RunVisit(Node &node) {
  DWORD mainStack16 = 0;
  if (node.stack16) {
    mainStack16 = Win16CurrentStack();
    Win16SetCurrentStack(node.stack16);
  }
  SwitchToFiber(node.fiber);
  if (node.stack16) {
    node.stack16 = Win16CurrentStack();
    Win16SetCurrentStack(mainStack16);
  }
}

void RunReadyVisits() {
  for (int i = 0; i < nodeLimit; i++) {
    Node &node = nodeTable[i];
    if (!node.inUse || node.fiber == NULL) continue;
    if (!node.finished && WaitIsOver(node)) RunVisit(node);
    if (node.finished) {
      DeleteFiber(node.fiber);
      node.fiber = NULL;
      if (node.stack16) door.kind->freeVisitStack(node.stack16);
      node.stack16 = 0;
      CloseConnection(node);
    }
  }
}

// Sleeps until a message comes, a visit's deadline passes or a dial-up command
// ends: an idle host costs no CPU.
void WaitForWork() {
  HANDLE processes[MAXIMUM_WAIT_OBJECTS - 1];
  DWORD count = 0;
  DWORD timeout = INFINITE;
  DWORD now = GetTickCount();
  for (int i = 0; i < nodeLimit; i++) {
    Node &node = nodeTable[i];
    if (!node.inUse || node.fiber == NULL || node.finished) continue;
    if (WaitIsOver(node)) {
      timeout = 0;
      continue;
    }
    if (node.wait.hasDeadline) {
      LONG left = (LONG)(node.wait.deadline - now);
      DWORD wait = left > 0 ? (DWORD)left : 0;
      if (wait < timeout) timeout = wait;
    }
    if (node.wait.kind == WAIT_PROCESS && count < sizeof processes / sizeof processes[0])
      processes[count++] = node.wait.process;
  }
  MsgWaitForMultipleObjectsEx(count, processes, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

bool StartFibers() {
  mainFiber = ConvertThreadToFiber(NULL);
  return mainFiber != NULL;
}

bool StartVisitFiber(Node &node, void(CALLBACK *visit)(void *)) {
  // 1 MiB of stack reserved, as for the thread itself: the door keeps its texts
  // in fixed buffers on the stack.
  node.fiber = CreateFiberEx(64 * 1024, 1024 * 1024, 0, visit, &node);
  if (node.fiber == NULL) return false;
  node.stack16 = door.kind->newVisitStack ? door.kind->newVisitStack() : 0;
  if (door.kind->newVisitStack && node.stack16 == 0) {
    DeleteFiber(node.fiber);
    node.fiber = NULL;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  node.wait.kind = WAIT_START;
  return true;
}

bool OnVisitOf(const Node &node) { return CurrentVisit() == &node; }

bool WaitForInput(Node &node, DWORD timeoutMs) {
  if (!OnVisitOf(node)) return false;
  if (node.inputCount == 0 && !node.gone) WaitHere(node, WAIT_INPUT, timeoutMs);
  return true;
}

bool WaitForDrain(Node &node, size_t level, DWORD timeoutMs) {
  if (!OnVisitOf(node)) return false;
  node.wait.drainLevel = level;
  DWORD start = GetTickCount();
  while (OutputLength(node) > level && !node.gone) {
    DWORD spent = GetTickCount() - start;
    if (timeoutMs != INFINITE && spent >= timeoutMs) return false;
    WaitHere(node, WAIT_DRAIN, timeoutMs == INFINITE ? INFINITE : timeoutMs - spent);
  }
  return true;
}

void YieldVisit(Node &node) {
  if (OnVisitOf(node)) {
    WaitHere(node, WAIT_YIELD, YIELD_WAIT_MS);
    return;
  }
  // Not on the node's visit (the door called from a dispatched message): there
  // is no fiber to give way with, so dispatch what is pending and go on.
  int dispatched;
  DispatchSome(MESSAGES_PER_TURN, &dispatched);
}

void WaitForMessage(Node &node, DWORD timeoutMs) {
  if (OnVisitOf(node)) WaitHere(node, WAIT_YIELD, timeoutMs);
}

DialUpWait WaitForDialUp(Node &node, HANDLE process, DWORD timeoutMs) {
  if (!OnVisitOf(node)) return DIAL_UP_NOT_WAITED;
  node.wait.process = process;
  DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return DIAL_UP_ENDED;
    if (node.gone) return DIAL_UP_CALLER_GONE;
    DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs) return DIAL_UP_TIMED_OUT;
    WaitHere(node, WAIT_PROCESS, timeoutMs - spent);
  }
}

void FinishVisit(Node &node) {
  node.finished = true;
  node.wait.kind = WAIT_NONE;
  for (;;) SwitchToFiber(mainFiber);
}

int RunHostLoop() {
  for (;;) {
    int dispatched;
    if (!DispatchSome(MESSAGES_PER_TURN, &dispatched)) {
      MSG message;
      PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
      return (int)message.wParam;
    }
    if (dispatched > 0) dispatchGeneration++;
    RunReadyVisits();
    EndLinks();
    WaitForWork();
  }
}
