#include "node_table.h"

#include <stdlib.h>
#include <string.h>

Node nodeTable[HOST_MAX_NODES];
int nodeLimit = HOST_DEFAULT_NODES;
const char NODE_WINDOW_CLASS[] = "ZenkoHostNode";

Node *ClaimNode() {
  for (int i = 0; i < nodeLimit; i++) {
    Node &node = nodeTable[i];
    if (node.inUse) continue;
    memset(&node, 0, sizeof node);
    node.inUse = true;
    node.number = i + 1;
    // Zero could be a valid socket handle, so clearing the record is not enough to mark it as
    // having none.
    node.socket = INVALID_SOCKET;
    ResetTelnetInput(node.telnetIn);
    return &node;
  }
  return NULL;
}

void ReleaseNode(Node &node) {
  free(node.output.bytes);
  node.output.bytes = NULL;
  node.inUse = false;
  node.window = 0;
  node.socket = INVALID_SOCKET;
  node.fiber = NULL;
}

Node *FindNodeByWindow(HWND window) {
  for (int i = 0; i < nodeLimit; i++)
    if (nodeTable[i].inUse && nodeTable[i].window == window) return &nodeTable[i];
  return NULL;
}

int TakeInput(Node &node) {
  if (node.inputCount == 0) return -1;
  // The byte is unsigned, 0 to 255, so it cannot be mistaken for the -1 of an empty queue.
  int byte = node.input[node.inputStart];
  node.inputStart = (node.inputStart + 1) % INPUT_QUEUE_SIZE;
  node.inputCount--;
  return byte;
}

void PutInput(Node &node, const unsigned char *bytes, size_t length) {
  for (size_t i = 0; i < length && node.inputCount < INPUT_QUEUE_SIZE; i++) {
    // With inputStart 1020 and inputCount 10, the next byte goes to 1030 % 1024 = 6.
    node.input[(node.inputStart + node.inputCount) % INPUT_QUEUE_SIZE] = bytes[i];
    node.inputCount++;
  }
}

HWND CreateNodeWindow() {
  return CreateWindowA(NODE_WINDOW_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                       GetModuleHandleA(NULL), NULL);
}
