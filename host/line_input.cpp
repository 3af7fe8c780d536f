#include "line_input.h"

#include <string.h>

#include "commands.h"
#include "common/fixed_text.h"
#include "common/listing_file.h"
#include "core/caller_codes.h"
#include "core/line_editor.h"
#include "telnet.h"

namespace {

void EditLine(Node &node, char *line, size_t width, size_t maxLength, const LineHistory *history,
              const ListingNames *names) {
  LineEditor editor;
  StartLine(editor, maxLength < width ? maxLength : width - 1, history, names);
  char echo[LINE_ECHO_WIDTH];
  for (;;) {
    int key = ReadKey(node);
    if (key < 0) {
      line[0] = '\0';
      return;
    }
    size_t echoLength;
    bool done = TakeLineKey(editor, (unsigned char)key, echo, sizeof echo, &echoLength);
    if (echoLength > 0) SendRaw(node, echo, echoLength);
    if (done) {
      CopyText(line, width, editor.line);
      return;
    }
  }
}

bool IsListingFileOf(const Node &node, const char *path) {
  char own[32] = LISTING_FILE_PATTERN;
  ExpandCallerCodes(own, sizeof own, node.number, node.names);
  const char *base = BaseName(path);
  return lstrcmpiA(base, own) == 0;
}

}  // namespace

void ReadLine(Node &node, char *line, size_t width, size_t maxLength) {
  EditLine(node, line, width, maxLength, NULL, NULL);
}

void ReadAnswer(Node &node, char *line, size_t width, size_t maxLength) {
  EditLine(node, line, width, maxLength, &node.answers, &node.listing);
  if (!node.gone) KeepAnswer(node.answers, line);
}

void KeepListingNames(Node &node, const char *path, HANDLE file) {
  if (!IsListingFileOf(node, path)) return;
  ClearListingNames(node.listing);
  char buffer[4096];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
    AddListingText(node.listing, buffer, got);
  EndListingNames(node.listing);
  SetFilePointer(file, 0, NULL, FILE_BEGIN);
}
