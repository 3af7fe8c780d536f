// A text caller's stay on a node: the NodeWindow and the visit's fiber, the name
// prompt, the door's POWERBBS_MAIN, the goodbye, and the clean-up afterwards.
#pragma once
#include "node_table.h"

// After the connection is accepted: the NodeWindow and the visit, which starts at
// the next turn of the loop. False when either cannot be made.
bool OpenNode(Node &node);
// After the visit has ended: closes the connection and frees the node.
void CloseNode(Node &node);
