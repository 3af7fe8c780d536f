// The files the door names in its host commands: where a bare name is found,
// opening one, and SendFile's request, for both kinds of node.
#pragma once
#include <stddef.h>

#include <windows.h>

#include "node_table.h"

// --text: the folder of the door's text files. It must outlive the host's run.
void SetTextFolder(const char *folder);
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
