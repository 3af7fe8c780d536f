// The frame text on any bytes. ParseFrame must take only one to nine digits and a
// ";", hand back a payload inside the text, and agree with ComposeFrame: the
// frame composed from what it parsed parses to the same type and payload, and
// ComposeFrame reports a cut exactly when the text would pass its width.
//
// Input: the text (a NUL ends it, as in a frame received from the host).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "common/frame_text.h"
#include "fuzz_check.h"

namespace {

size_t LeadingDigits(const char *text) {
  size_t n = 0;
  while (text[n] >= '0' && text[n] <= '9') n++;
  return n;
}

void CheckCompose(int32_t type, const char *payload) {
  char frame[FRAME_TEXT_WIDTH];
  bool whole = ComposeFrame(frame, type, payload);
  std::string expected = std::to_string((long)type) + ";" + payload;
  FUZZ_CHECK(whole == (expected.size() < FRAME_TEXT_WIDTH));
  FUZZ_CHECK(strlen(frame) < FRAME_TEXT_WIDTH);
  FUZZ_CHECK(expected.compare(0, strlen(frame), frame) == 0);
  if (!whole) return;
  int32_t again;
  const char *againPayload;
  FUZZ_CHECK(ParseFrame(frame, &again, &againPayload));
  FUZZ_CHECK(again == type && strcmp(againPayload, payload) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  text = text.c_str();  // up to the first NUL
  int32_t type = -1;
  const char *payload = NULL;
  bool parsed = ParseFrame(text.c_str(), &type, &payload);
  size_t digits = LeadingDigits(text.c_str());
  FUZZ_CHECK(parsed == (digits >= 1 && digits <= 9 && text[digits] == ';'));
  if (!parsed) {
    FUZZ_CHECK(type == -1 && payload == NULL);  // nothing stored
    return 0;
  }
  FUZZ_CHECK(type >= 0 && type == (int32_t)std::stol(text.substr(0, digits)));
  FUZZ_CHECK(payload == text.c_str() + digits + 1);
  CheckCompose(type, payload);
  return 0;
}
