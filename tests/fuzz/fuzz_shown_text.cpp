// What the door shows of a server's bytes, on any bytes. What is shown never
// holds a control byte the rule forbids (any C0 but TAB, CR and LF; DEL; any C1),
// an ESC only as the start of a whole colour sequence when colours pass, and
// nothing at all of the three line-end bytes in a frame's text; printable input
// comes through unchanged; and the blocks a stream arrives in change nothing.
//
// Input: byte 0 chooses colours (bit 0) and the block size (the rest, plus 1);
// the rest is the stream, and up to its first NUL a line.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "core/shown_text.h"
#include "fuzz_check.h"

namespace {

bool LineEnd(unsigned char c) { return c == '\t' || c == '\r' || c == '\n'; }
bool Forbidden(unsigned char c) { return (c < 0x20 && !LineEnd(c)) || (c >= 0x7F && c < 0xA0); }

std::string Filter(const std::string &in, bool colours, size_t block) {
  ShownTextFilter filter;
  StartShownText(filter, colours);
  std::string shown;
  char out[SHOWN_EMIT_MOST + 8];
  size_t at = 0;
  while (at < in.size()) {
    size_t count = in.size() - at < block ? in.size() - at : block;
    while (count > 0) {
      size_t used = 0;
      size_t produced = FilterShownText(filter, in.data() + at, count, used, out, SHOWN_EMIT_MOST);
      FUZZ_CHECK(used > 0 && used <= count && produced <= SHOWN_EMIT_MOST);
      shown.append(out, produced);
      at += used;
      count -= used;
    }
  }
  size_t last = FinishShownText(filter, out, SHOWN_EMIT_MOST);
  FUZZ_CHECK(last <= SHOWN_EMIT_MOST);
  shown.append(out, last);
  return shown;
}

// Every ESC starts ESC [ digits-and-semicolons m; with colours off there is none.
void CheckShown(const std::string &shown, bool colours) {
  for (size_t i = 0; i < shown.size(); i++) {
    unsigned char c = (unsigned char)shown[i];
    if (c != 0x1B) {
      FUZZ_CHECK(!Forbidden(c));
      continue;
    }
    FUZZ_CHECK(colours);
    FUZZ_CHECK(i + 1 < shown.size() && shown[i + 1] == '[');
    size_t end = shown.find('m', i + 2);
    FUZZ_CHECK(end != std::string::npos && end - i + 1 <= COLOUR_SEQUENCE_MOST);
    for (size_t j = i + 2; j < end; j++)
      FUZZ_CHECK((shown[j] >= '0' && shown[j] <= '9') || shown[j] == ';');
    i = end;
  }
}

bool Printable(const std::string &text) {
  for (unsigned char c : text)
    if (Forbidden(c)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  bool colours = data[0] & 1;
  size_t block = (data[0] >> 1) + 1;
  std::string stream((const char *)data + 1, size - 1);

  std::string whole = Filter(stream, colours, stream.size() + 1);
  CheckShown(whole, colours);
  FUZZ_CHECK(Filter(stream, colours, block) == whole);
  if (Printable(stream)) FUZZ_CHECK(whole == stream);

  std::string line = stream.substr(0, strlen(stream.c_str()));
  char dest[64 + 8];
  for (ShownLineEnds ends : {KEEP_LINE_ENDS, NO_LINE_ENDS}) {
    memset(dest, CANARY, sizeof dest);
    MakeShownText(dest, 64, line.c_str(), ends);
    for (size_t i = 64; i < sizeof dest; i++) FUZZ_CHECK((uint8_t)dest[i] == CANARY);
    size_t length = strnlen(dest, 64);
    FUZZ_CHECK(length < 64);
    for (size_t i = 0; i < length; i++) {
      FUZZ_CHECK(!Forbidden((unsigned char)dest[i]));
      FUZZ_CHECK(ends == KEEP_LINE_ENDS || !LineEnd((unsigned char)dest[i]));
    }
    // A line already printable is itself, cut at the width.
    bool oneLine = line.find_first_of("\t\r\n") == std::string::npos;
    if (Printable(line) && (ends == KEEP_LINE_ENDS || oneLine))
      FUZZ_CHECK(std::string(dest) == line.substr(0, 63));
    // Without colours, the line is what the stream's filter makes of it.
    if (ends == KEEP_LINE_ENDS) {
      std::string filtered = Filter(line, false, line.size() + 1);
      FUZZ_CHECK(filtered.compare(0, length, dest) == 0);
    }
  }
  return 0;
}
