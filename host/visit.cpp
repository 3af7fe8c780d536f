/*
 * Runs a text caller's stay as one fiber, which StartVisit creates and Visit fills from greeting
 * to goodbye. A caller who is gone skips the steps still ahead, but each path through Visit ends
 * in FinishVisit.
 */
#include "visit.h"

#include "door_library.h"
#include "fibers.h"
#include "host_log.h"
#include "line_input.h"
#include "common/fixed_text.h"
#include "telnet_output.h"

namespace {

// Bounds the wait for the goodbye to 5 seconds, so a caller who stops reading cannot hold the
// node.
enum { GOODBYE_DRAIN_MS = 5000 };

void AskName(Node &node) {
  char typed[CALLER_NAME_WIDTH];
  // Asks again while the split leaves the name empty; without the gone test a lost caller would be
  // asked forever.
  do {
    SendText(node, "Name: ");
    ReadLine(node, typed, sizeof typed, CALLER_NAME_LENGTH);
    SplitCallerName(typed, node.names);
  } while (!node.gone && node.names.name[0] == '\0');
}

void CALLBACK Visit(void *parameter) {
  Node &node = *(Node *)parameter;
  char line[HOST_LOG_LINE_WIDTH];
  SendRaw(node, TELNET_GREETING, TELNET_GREETING_LENGTH);
  AskName(node);
  if (!node.gone) {
    FormatText(line, sizeof line, "%s enters %s", node.names.name, door.name);
    Log(node, line);
    door.kind->main(node.window);
    FormatText(line, sizeof line, "%s left the door", node.names.name);
    Log(node, line);
  }
  if (!node.gone) {
    SendText(node, "\rGoodbye, thank you for calling.\r");
    // What is still queued reaches the caller before the connection closes.
    WaitForDrain(node, 0, GOODBYE_DRAIN_MS);
  }
  FinishVisit(node);
}

}  // namespace

bool StartVisit(Node &node) {
  if (StartVisitFiber(node, Visit)) return true;
  char line[96];
  FormatText(line, sizeof line, "caller from %s dropped: no fiber for the visit (error %lu)",
             node.peer, GetLastError());
  Log(node, line);
  return false;
}
