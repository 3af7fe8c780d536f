// The host log: one line per event, "YYYY-MM-DD HH:MM:SS node N text", or "host"
// in place of the node for the host's own lines. Each line is also printed on the
// console, and written at once, so that a reader of the file sees it as it happens.
#pragma once

enum { HOST_LOG_LINE_WIDTH = 400 };

// Opens (or creates) the log for appending. False when it cannot be opened.
bool OpenHostLog(const char *path);
// node 0 is the host itself. The text ends at its first line end: one event, one line.
void HostLog(int node, const char *text);
struct Node;
// A line about one node.
void Log(const Node &node, const char *text);
