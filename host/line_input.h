// Typed lines at the host's prompts, edited by the rules of core/line_editor.h:
// the visit's own name prompt, and the door's GetLine, whose answers a node
// keeps for up and down and which Tab completes from the node's last listing.
#pragma once
#include <stddef.h>

#include <windows.h>

#include "node_table.h"

// Seconds a text visit may wait for the caller's next key; the caller is warned
// IDLE_WARNING_SECONDS before (or half way, for a limit of two minutes or less).
void SetIdleLimit(int seconds);
enum { IDLE_WARNING_SECONDS = 60 };

// The caller's next key, or -1 when the caller is gone (or nothing is typed and
// this code cannot wait). A visit that waits past the idle limit ends: the
// caller is then gone, as after a hang-up.
int ReadKey(Node &node);

// Takes only Y or N (either case), echoes "Yes" or "No" and gives 1 or 0, or -1
// when the caller is gone.
int ReadYesNo(Node &node);

// Reads a line of at most maxLength characters into line (width bytes) and
// echoes it; ends at Enter. A caller who goes meanwhile leaves it empty.
// ReadLine is the bare line; ReadAnswer walks and keeps the node's answers and
// completes names.
void ReadLine(Node &node, char *line, size_t width, size_t maxLength);
void ReadAnswer(Node &node, char *line, size_t width, size_t maxLength);

// When path is the node's own listing file, its names become those that Tab
// completes. file is open on path for reading; it is read and rewound.
void KeepListingNames(Node &node, const char *path, HANDLE file);
