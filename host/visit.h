// A text caller's stay on a node: the visit's fiber, the name prompt, the door's
// POWERBBS_MAIN and the goodbye. When the visit has ended, the loop closes the
// connection.
#pragma once
#include "node_table.h"

// After the connection is accepted: the visit, which starts at the next turn of
// the loop. False (and logged) when its fiber cannot be made.
bool StartVisit(Node &node);
