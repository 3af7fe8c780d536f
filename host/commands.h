// The NodeWindow: its window procedure carries out the door's numbered host
// commands for one node. The door sends them with SendMessage, so each runs on
// the fiber of whoever sent it; the ones that wait for the caller give way to the
// other nodes while they wait.
#pragma once
#include "core/arguments.h"
#include "node_table.h"

void SetCommandOptions(const HostOptions &options);
// Registers the NodeWindow class of node_table.h with the procedure that carries
// out the door's commands.
bool RegisterNodeWindowClass();
