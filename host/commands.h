// The NodeWindow: its window procedure carries out the door's numbered host
// commands for one node. The door sends them with SendMessage, so each runs on
// the fiber of whoever sent it; the ones that wait for the caller give way to the
// other nodes while they wait.
#pragma once
#include "core/arguments.h"
#include "node_table.h"

void SetCommandOptions(const HostOptions &options);
// A bare file name is looked for in --text, where the door's text files are, and
// when it is not there, in the current folder (where a door with an empty Folder
// setting makes its files); a path is used as given.
void ResolveTextPath(const char *name, char *path, size_t width);
// Opens a file the door names for reading, as ResolveTextPath finds it (path
// holds where); on failure the host log says "COMMAND: cannot open PATH" and the
// result is INVALID_HANDLE_VALUE.
HANDLE OpenDoorFile(Node &node, const char *command, const char *name, char *path,
                    size_t width);
// The last part of a path: what follows its last \\, / or :.
const char *BaseName(const char *path);
// The file of a SendFile request "1~FILE", or NULL (and a log line) when the
// request is not one.
const char *SendFileName(Node &node, const char *request);
bool RegisterNodeWindowClass();
HWND CreateNodeWindow();

// The caller's input, shared with the visit's own prompts. ReadKey gives -1 when
// the caller is gone (or nothing is typed and this code cannot wait). ReadLine
// echoes what is typed, takes backspace, keeps at most maxLength characters and
// ends at Enter; a caller who goes meanwhile leaves it empty. ReadYesNo takes
// only Y or N (either case), echoes "Yes" or "No" and gives 1 or 0, or -1 when
// the caller is gone.
int ReadKey(Node &node);
int ReadYesNo(Node &node);
void ReadLine(Node &node, char *line, size_t width, size_t maxLength);
