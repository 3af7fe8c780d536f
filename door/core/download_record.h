// The download log's three-line record and the host log line of a completed
// download. Portable.
#pragma once

// Room for every line: 33 columns of indent, a 49-character server name and a
// 49-character directory, and CR LF.
enum { RECORD_LINE_WIDTH = 160 };

struct RecordDate {
  int month, day, year;  // year with its century: 1998
};

struct DownloadRecord {
  char lines[3][RECORD_LINE_WIDTH];
};

// 1: "%-12s%9ld%10s  %s\r\n" of localName, bytes, the date as MM-DD-YY, remoteName;
// 2: 33 spaces, serverName and directory run together;
// 3: 33 spaces and the caller's name.
// A line end inside a name is cut there, so that no name can add lines to the log;
// a line too long for its room is cut and keeps its CR LF.
void FormatDownloadRecord(DownloadRecord *record, const char *localName, long bytes,
                          RecordDate date, const char *remoteName, const char *serverName,
                          const char *directory, const char *callerName);

// "transferred: %s" with the remote name, cut at its line end.
void FormatTransferredLine(char *text, int width, const char *remoteName);
