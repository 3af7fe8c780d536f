// The 227 and 257 parsers on any line. ParsePassiveReply must fail without "(",
// read back what it is given in the plain form, and never read past the line;
// ParseQuotedDirectory must keep to its width and follow its three cases.
//
// Input: byte 0 chooses the directory's width, the rest is the reply line.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz_check.h"
#include "core/passive_reply.h"
#include "common/fixed_text.h"

namespace {

enum { ROOM = 80 };

void CheckPassive(const std::string &line) {
  PassiveAddress address;
  memset(&address, CANARY, sizeof address);
  bool parsed = ParsePassiveReply(line.c_str(), &address);
  if (line.find('(') == std::string::npos) FUZZ_CHECK(!parsed);
  if (!parsed) return;
  // Written back as plain numbers, the address must parse to itself.
  char plain[64];
  FormatText(plain, sizeof plain, "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u).",
             (unsigned)address.address[0], (unsigned)address.address[1],
             (unsigned)address.address[2], (unsigned)address.address[3],
             (unsigned)(address.port >> 8), (unsigned)(address.port & 0xFF));
  PassiveAddress again;
  FUZZ_CHECK(ParsePassiveReply(plain, &again));
  FUZZ_CHECK(memcmp(again.address, address.address, 4) == 0 && again.port == address.port);
}

void CheckQuoted(const std::string &text, int width) {
  char line[4096];
  if (text.size() >= sizeof line) return;
  memcpy(line, text.c_str(), text.size() + 1);
  char directory[ROOM];
  memset(directory, CANARY, sizeof directory);
  CopyText(directory, (size_t)width, "previous");
  char previous[ROOM];
  memcpy(previous, directory, sizeof previous);

  ParseQuotedDirectory(line, directory, width);

  for (size_t i = (size_t)width; i < sizeof directory; i++)
    FUZZ_CHECK((uint8_t)directory[i] == CANARY);
  FUZZ_CHECK(strnlen(directory, (size_t)width) < (size_t)width);
  const char *c = text.c_str();  // as a C string: up to its first zero byte
  const char *open = strchr(c, '"');
  if (!open) {
    char unknown[ROOM];
    CopyText(unknown, (size_t)width, "unknown");
    FUZZ_CHECK(strcmp(directory, unknown) == 0);
    return;
  }
  const char *close = strchr(open + 1, '"');
  if (!close) {
    FUZZ_CHECK(memcmp(directory, previous, sizeof previous) == 0);
    return;
  }
  std::string between(open + 1, close);
  FUZZ_CHECK(std::string(directory) == between.substr(0, (size_t)width - 1));
  FUZZ_CHECK(line[close - c] == '\0');  // cut out of the line in place
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  int width = 1 + data[0] % (ROOM - 16);
  std::string line((const char *)data + 1, size - 1);
  CheckPassive(line);
  CheckQuoted(line, width);
  return 0;
}
