// The listing reader on any file a server's LIST answer can leave: every line
// must fit its buffer, every entry text its width, and an entry's name must be
// the name field of its line as far as the widths let it through.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/listing_entries.h"
#include "fuzz_check.h"

namespace {

struct Bytes {
  const uint8_t *data;
  size_t size;
  size_t at;
};

int NextByte(void *context) {
  Bytes *bytes = (Bytes *)context;
  return bytes->at < bytes->size ? bytes->data[bytes->at++] : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes bytes{data, size, 0};
  struct {
    char line[LISTING_LINE_WIDTH];
    uint8_t canary[16];
  } room;
  memset(room.canary, CANARY, sizeof room.canary);
  while (ReadListingLine(NextByte, &bytes, room.line)) {
    for (uint8_t byte : room.canary) FUZZ_CHECK(byte == CANARY);
    FUZZ_CHECK(strlen(room.line) < sizeof room.line);
    FUZZ_CHECK(strchr(room.line, '\r') == nullptr);

    char entry[ENTRY_TEXT_WIDTH];
    ListingKind kind = ListingLineEntry(room.line, entry);
    FUZZ_CHECK(strlen(entry) < sizeof entry);
    if (kind == LISTING_SKIPPED) {
      FUZZ_CHECK(entry[0] == '\0');
      continue;
    }
    FUZZ_CHECK(kind == (room.line[0] == 'd' ? LISTING_FOLDER : LISTING_FILE));
    // Name (29) + space + size (11) + space + date (19) at most, or the folder's
    // 12 columns when the name is shorter.
    FUZZ_CHECK(strlen(entry) <= 29 + 1 + 11 + 1 + 19);

    char name[ENTRY_TEXT_WIDTH];
    EntryName(entry, name);
    FUZZ_CHECK(strchr(name, ' ') == nullptr);
    std::string field;  // field 9 of the line, found again here
    int number = 0;
    for (const char *at = room.line; *at != '\0';) {
      while (*at == ' ') at++;
      if (*at == '\0') break;
      size_t length = strcspn(at, " ");
      if (++number == 9) field.assign(at, length);
      at += length;
    }
    FUZZ_CHECK(field.compare(0, ENTRY_NAME_WIDTH - 1, name) == 0);
  }
  return 0;
}
