#include "host_log.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "common/fixed_text.h"
#include "node_table.h"

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

}  // namespace

bool OpenHostLog(const char *path) {
  // Appending handles write each line at the end even when another program
  // appends to the same file; others may read it while the host runs.
  logFile = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return logFile != INVALID_HANDLE_VALUE;
}

void HostLog(int node, const char *text) {
  char event[HOST_LOG_LINE_WIDTH];
  CopyText(event, text ? text : "");
  CutAtLineEnd(event);

  SYSTEMTIME now;
  GetLocalTime(&now);
  char who[16];
  if (node > 0)
    FormatText(who, sizeof who, "node %d", node);
  else
    CopyText(who, "host");
  char line[HOST_LOG_LINE_WIDTH + 48];
  FormatText(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u %s %s\r\n", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond, who, event);
  DWORD length = (DWORD)strlen(line);
  if (logFile != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(logFile, line, length, &written, NULL);
  }
  line[length - 2] = '\n';
  line[length - 1] = '\0';
  fputs(line, stdout);
  fflush(stdout);
}

void Log(const Node &node, const char *text) { HostLog(node.number, text); }
