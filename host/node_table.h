// The host's nodes: one record per caller, text caller or graphical terminal,
// from the accepted connection to the end of the visit. Records live in a fixed
// table; a node's number is its place in the table plus one.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "core/arguments.h"
#include "core/caller_codes.h"
#include "core/line_editor.h"
#include "core/screen_cursor.h"
#include "common/link_messages.h"
#include "core/telnet_codec.h"

enum NodeBufferSize {
  INPUT_QUEUE_SIZE = 1024,    // typed ahead and not yet read; more is dropped
  OUTPUT_LOW_WATER = 16384,   // a visit that waits for its output goes on below this
  PEER_WIDTH = 32,
  ACTIVITY_WIDTH = 64,
};

// What a node's visit is waiting for while its fiber has given way.
enum WaitKind {
  WAIT_NONE,     // running, or not started
  WAIT_START,    // a new visit, to be run at the next turn
  WAIT_INPUT,    // a typed byte, or the caller gone
  WAIT_DRAIN,    // the output queue down to drainLevel, or the caller gone
  WAIT_YIELD,    // any message dispatched, or the yield's short time over
  WAIT_PROCESS,  // the dial-up command ended, or the caller gone
};

struct NodeWait {
  WaitKind kind;
  bool hasDeadline;
  DWORD deadline;            // GetTickCount() value at which the wait ends anyway
  unsigned long generation;  // WAIT_YIELD: the dispatch count when it began
  size_t drainLevel;         // WAIT_DRAIN
  HANDLE process;            // WAIT_PROCESS
};

enum NodeKind {
  NODE_TELNET,  // a text caller: a visit on a fiber, the door's POWERBBS_MAIN
  NODE_GUI,     // a graphical terminal: frames relayed to and from the door
  NODE_KIND_COUNT
};

// Where a graphical terminal's session stands.
enum LinkStage {
  LINK_AWAITING_HELLO,  // connected; the caller's name has not come yet
  LINK_IN_DOOR,         // POWERBBS_DLLGUI called: frames go both ways
  LINK_ENDING,          // the door's part is over; what is queued goes out, then the close
};

// A graphical terminal's link: where its session stands, and what came in and is
// not yet a whole message.
struct NodeLink {
  LinkStage stage;
  UINT hostArgument;   // handed to the door, expected back with EndDoorSession
  bool endWanted;      // EndDoorSession came, or the link dropped: end at the next turn
  bool doorEnded;      // POWERBBS_END has been called
  DWORD endingSince;   // GetTickCount() when LINK_ENDING began
  bool stallWatched;   // output waits: a timer keeps the loop turning to time it
  DWORD stalledSince;  // GetTickCount() when the socket last took a byte of it
  unsigned long long takenSeen;  // output.taken then
  unsigned char input[LINK_HEADER_LENGTH + LINK_TO_HOST_MAX];
  size_t inputLength;
};

// What waits to be sent to the peer: bytes [start, end) of a buffer that grows as
// needed, up to a bound of the peer's kind (connection.h).
struct OutputQueue {
  unsigned char *bytes;
  size_t start, end, capacity;
  unsigned long long taken;  // bytes the socket has taken in all: moves while the peer reads
};
struct ZmodemRelay;
struct HeldOutput;

struct Node {
  bool inUse;
  NodeKind kind;
  int number;  // 1 to --nodes
  HWND window;  // the NodeWindow the door sends its commands to
  SOCKET socket;
  char peer[PEER_WIDTH];
  CallerNames names;
  char activity[ACTIVITY_WIDTH];
  bool gone;      // hung up, or its output could not be delivered
  bool closeExpected;  // the host is done with the connection: the peer's close is no drop
  bool finished;  // the visit has ended; the fiber waits to be deleted
  void *fiber;
  DWORD stack16;  // the fiber's 16-bit stack (fibers.h), 0 when the door needs none
  NodeWait wait;
  ZmodemRelay *relay;  // a ZMODEM send runs: the caller's bytes go to sz
  HeldOutput *held;    // and output from outside it waits here (telnet_output.h)
  TelnetInput telnetIn;
  TelnetOutput telnetOut;
  unsigned char input[INPUT_QUEUE_SIZE];
  size_t inputStart, inputCount;
  OutputQueue output;
  NodeLink link;  // NODE_GUI only
  ScreenCursor screen;   // where the telnet output has left the caller's cursor
  LineHistory answers;   // the caller's last answers at the door's prompts
  ListingNames listing;  // the names of the last listing shown, for Tab
};

extern Node nodeTable[HOST_MAX_NODES];
extern int nodeLimit;  // --nodes

// The first free node, cleared, or NULL when all --nodes are in use.
Node *ClaimNode();
// Frees the node and its output queue.
void ReleaseNode(Node &node);
Node *FindNodeByWindow(HWND window);

// The NodeWindow's class; its window procedure, which carries out the door's
// host commands, registers it (commands.h).
extern const char NODE_WINDOW_CLASS[];
// A NodeWindow for a new node, or NULL.
HWND CreateNodeWindow();

// Typed bytes: the next one, or -1 when none is waiting.
int TakeInput(Node &node);
void PutInput(Node &node, const unsigned char *bytes, size_t length);

inline size_t OutputLength(const Node &node) { return node.output.end - node.output.start; }
