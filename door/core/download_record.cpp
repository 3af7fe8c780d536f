/*
 * Formats the log lines of a download: each name is first copied into a OneLine, which cuts it at
 * its line end, then FormatText joins the parts and EndLine closes the record's lines.
 */
#include "core/download_record.h"

#include "common/fixed_text.h"

namespace {

const char INDENT[] = "                                 ";  // 33 spaces

// A name as it may stand in one line of the log.
struct OneLine {
  char text[RECORD_LINE_WIDTH];
  explicit OneLine(const char *name) {
    CopyText(text, name);
    CutAtLineEnd(text);
  }
};

void EndLine(char (&line)[RECORD_LINE_WIDTH]) {
  // A full line has 159 characters; cutting it at index 157 leaves exactly the three bytes for CR,
  // LF and the terminator. A shorter line ends earlier and is not touched.
  line[RECORD_LINE_WIDTH - 3] = '\0';  // keep room for CR LF
  AppendText(line, "\r\n");
}

}  // namespace

void FormatDownloadRecord(DownloadRecord *record, const char *localName, long bytes,
                          RecordDate date, const char *remoteName, const char *serverName,
                          const char *directory, const char *callerName) {
  char day[12];
  FormatText(day, sizeof day, "%02d-%02d-%02d", date.month % 100, date.day % 100,
             date.year % 100);
  // The OneLine temporaries live until the whole call ends, so their text pointers stay valid
  // while FormatText reads them.
  FormatText(record->lines[0], RECORD_LINE_WIDTH, "%-12s%9ld%10s  %s", OneLine(localName).text,
             bytes, day, OneLine(remoteName).text);
  EndLine(record->lines[0]);
  FormatText(record->lines[1], RECORD_LINE_WIDTH, "%s%s%s", INDENT, OneLine(serverName).text,
             OneLine(directory).text);
  EndLine(record->lines[1]);
  FormatText(record->lines[2], RECORD_LINE_WIDTH, "%s%s", INDENT, OneLine(callerName).text);
  EndLine(record->lines[2]);
}

void FormatTransferredLine(char *text, int width, const char *remoteName) {
  FormatText(text, (size_t)width, "transferred: %s", OneLine(remoteName).text);
}
