// The note of a kept part, as the transfer folder may hold it: whatever it
// holds, ParsePartialNote keeps every name within its width and terminated, and
// a note it accepts has counts of digits and a real date, and is written back
// as a note that reads the same.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/partial_note.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  PartialNote note;
  memset(&note, CANARY, sizeof note);
  if (!ParsePartialNote(text.c_str(), &note)) return 0;
  FUZZ_CHECK(memchr(note.server, 0, sizeof note.server) != nullptr);
  FUZZ_CHECK(memchr(note.directory, 0, sizeof note.directory) != nullptr);
  FUZZ_CHECK(memchr(note.remote, 0, sizeof note.remote) != nullptr);
  FUZZ_CHECK(memchr(note.local, 0, sizeof note.local) != nullptr && note.local[0] != '\0');
  FUZZ_CHECK(note.bytes >= 0 && note.size >= -1);
  FUZZ_CHECK(note.date.month >= 1 && note.date.month <= 12);
  FUZZ_CHECK(note.date.day >= 1 && note.date.day <= 31);
  char again[PARTIAL_NOTE_TEXT_WIDTH];
  FormatPartialNote(again, note);
  PartialNote reread;
  FUZZ_CHECK(ParsePartialNote(again, &reread));
  FUZZ_CHECK(strcmp(reread.server, note.server) == 0 && strcmp(reread.local, note.local) == 0);
  FUZZ_CHECK(reread.bytes == note.bytes && reread.size == note.size);
  return 0;
}
