/*
 * Turns the names a door gives into files on disk. SendFileName cuts a request down to its file
 * name, and OpenDoorFile passes a name through ResolveTextPath before opening it. Lookups of bare
 * names share textFolder, so SetTextFolder must run before them.
 */
#include "door_files.h"

#include <string.h>

#include "common/fixed_text.h"
#include "host_log.h"

namespace {

const char *textFolder = "";

}  // namespace

void SetTextFolder(const char *folder) { textFolder = folder; }

const char *BaseName(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

const char *SendFileName(Node &node, const char *request) {
  if (!request) request = "";
  const char *tilde = strchr(request, '~');
  // "1~A.TXT" passes; "12~A.TXT" fails because its tilde is at index 2.
  bool protocolOne = tilde != NULL && tilde - request == 1 && request[0] == '1';
  const char *name = tilde ? tilde + 1 : "";
  const char *base = BaseName(name);
  // A base that is empty, "." or ".." names a folder, not a file. The name returned points into
  // request and lives only as long.
  if (protocolOne && base[0] != '\0' && strcmp(base, ".") != 0 && strcmp(base, "..") != 0)
    return name;
  char line[HOST_LOG_LINE_WIDTH];
  FormatText(line, sizeof line, "SendFile \"%s\" refused: wants \"1~FILE\"", request);
  Log(node, line);
  return NULL;
}

HANDLE OpenDoorFile(Node &node, const char *command, const char *name, char *path,
                    size_t width) {
  ResolveTextPath(name, path, width);
  // Sharing all access lets a file open even while the door still holds it open for writing.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    char line[HOST_PATH_WIDTH + 64];
    FormatText(line, sizeof line, "%s: cannot open %s (error %lu)", command, path, GetLastError());
    Log(node, line);
  }
  return file;
}

void ResolveTextPath(const char *name, char *path, size_t width) {
  CopyText(path, width, name);
  if (strpbrk(name, "\\/:") != NULL) return;
  char inTextFolder[HOST_PATH_WIDTH];
  FormatText(inTextFolder, sizeof inTextFolder, "%s\\%s", textFolder, name);
  bool inText = GetFileAttributesA(inTextFolder) != INVALID_FILE_ATTRIBUTES;
  // The text folder also wins when neither place has the file, so a failed open logs that path.
  if (inText || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) CopyText(path, width, inTextFolder);
}
