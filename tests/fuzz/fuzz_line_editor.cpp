// The host's line editor under any keys, with any listing to complete from and
// the lines typed so far as its history: the line never holds a control byte
// and never exceeds its limit, the cursor stays in it, and the echo draws on
// the terminal's row exactly the line, with the cursor where the editor has it.
//
// Input: byte 0 is the line's limit, byte 1 how many of the next bytes are the
// listing, the rest are the keys; each Enter begins a new line.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/line_editor.h"
#include "core/listing_names.h"
#include "fuzz_check.h"
#include "tests/unit/terminal_row.h"

namespace {

LineHistory history;
ListingNames names;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size < 2) return 0;
  size_t maxLength = bytes[0];
  size_t listing = bytes[1] < size - 2 ? bytes[1] : size - 2;
  memset(&history, 0, sizeof history);
  ClearListingNames(names);
  AddListingText(names, (const char *)bytes + 2, listing);
  EndListingNames(names);

  LineEditor editor;
  StartLine(editor, maxLength, &history, &names);
  TerminalRow row;
  for (size_t i = 2 + listing; i < size; i++) {
    char echo[LINE_ECHO_WIDTH + 1];
    echo[LINE_ECHO_WIDTH] = (char)CANARY;
    size_t length;
    bool done = TakeLineKey(editor, bytes[i], echo, LINE_ECHO_WIDTH, &length);
    FUZZ_CHECK(length < LINE_ECHO_WIDTH && echo[LINE_ECHO_WIDTH] == (char)CANARY);
    FUZZ_CHECK(editor.length <= maxLength && editor.length < LINE_WIDTH);
    FUZZ_CHECK(strlen(editor.line) == editor.length && editor.cursor <= editor.length);
    for (size_t at = 0; at < editor.length; at++) {
      unsigned char c = (unsigned char)editor.line[at];
      FUZZ_CHECK(c >= ' ' && c != 127 && c != 255);
    }
    FUZZ_CHECK(row.Apply(std::string(echo, length)));
    std::string line(editor.line, editor.length);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    FUZZ_CHECK(row.Shown() == line);
    FUZZ_CHECK(row.ended == done);
    if (!done) {
      FUZZ_CHECK(row.column == editor.cursor);
      continue;
    }
    KeepAnswer(history, editor.line);
    StartLine(editor, maxLength, &history, &names);
    row = TerminalRow();
  }
  return 0;
}
