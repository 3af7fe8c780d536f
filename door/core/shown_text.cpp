#include "core/shown_text.h"

#include <string.h>

namespace {

const unsigned char ESCAPE = 0x1B;

bool IsLineEnd(unsigned char c) { return c == '\t' || c == '\r' || c == '\n'; }

// The byte as it is shown: itself or its stand-in. Returns its length.
size_t Show(unsigned char c, ShownLineEnds ends, char *out) {
  if ((c >= 0x20 && c < 0x7F) || c >= 0xA0 || (ends == KEEP_LINE_ENDS && IsLineEnd(c))) {
    out[0] = (char)c;
    return 1;
  }
  if (c == 0x7F) {
    memcpy(out, "^?", 2);
    return 2;
  }
  size_t length = 0;
  if (c >= 0x80) {
    memcpy(out, "M-", 2);
    length = 2;
    c = (unsigned char)(c - 0x80);
  }
  out[length++] = '^';
  out[length++] = (char)(c + 0x40);
  return length;
}

bool IsColourParameter(unsigned char c) { return (c >= '0' && c <= '9') || c == ';'; }

// The parameters of a held sequence (between "ESC [" and "m") set colours and
// attributes only: conceal (8) hides text, and is no colour. The 8 of an
// extended colour (38;5;8, 48;2;8;8;8) is a colour number, not conceal.
bool SetsColoursOnly(const char *parameters, size_t length) {
  int numbersToSkip = 0;
  int position = 0;  // of the parameter within an extended colour
  const char *at = parameters;
  const char *end = parameters + length;
  while (at <= end) {
    long value = 0;
    const char *start = at;
    for (; at < end && *at != ';'; at++)
      if (value < 1000) value = value * 10 + (*at - '0');  // a larger number is none of these
    bool empty = at == start;
    if (numbersToSkip > 0) {
      if (position++ == 0) numbersToSkip = value == 5 ? 1 : value == 2 ? 3 : 0;
      else numbersToSkip--;
    } else if (!empty && (value == 38 || value == 48)) {
      numbersToSkip = 1;
      position = 0;
    } else if (!empty && value == 8) {
      return false;
    }
    at++;
  }
  return true;
}

size_t ShowHeld(ShownTextFilter &filter, char *out) {
  size_t produced = 0;
  for (size_t i = 0; i < filter.heldLength; i++)
    produced += Show((unsigned char)filter.held[i], KEEP_LINE_ENDS, out + produced);
  filter.heldLength = 0;
  return produced;
}

}  // namespace

void StartShownText(ShownTextFilter &filter, bool passColours) {
  filter.passColours = passColours;
  filter.heldLength = 0;
}

size_t FilterShownText(ShownTextFilter &filter, const char *in, size_t count, size_t &used,
                       char *out, size_t width) {
  size_t produced = 0;
  used = 0;
  while (used < count && width - produced >= SHOWN_EMIT_MOST) {
    unsigned char c = (unsigned char)in[used++];
    if (filter.heldLength > 0) {
      bool opened = filter.heldLength > 1;
      if (!opened && c == '[') {
        filter.held[filter.heldLength++] = (char)c;
        continue;
      }
      if (opened && IsColourParameter(c) && filter.heldLength < COLOUR_SEQUENCE_MOST - 1) {
        filter.held[filter.heldLength++] = (char)c;
        continue;
      }
      if (opened && c == 'm' && SetsColoursOnly(filter.held + 2, filter.heldLength - 2)) {
        memcpy(out + produced, filter.held, filter.heldLength);
        produced += filter.heldLength;
        out[produced++] = 'm';
        filter.heldLength = 0;
        continue;
      }
      // Not a colour sequence after all: what was held is text, and this byte
      // is taken as any other.
      produced += ShowHeld(filter, out + produced);
    }
    if (c == ESCAPE && filter.passColours) {
      filter.held[0] = (char)c;
      filter.heldLength = 1;
      continue;
    }
    produced += Show(c, KEEP_LINE_ENDS, out + produced);
  }
  return produced;
}

size_t FinishShownText(ShownTextFilter &filter, char *out, size_t width) {
  if (width < SHOWN_EMIT_MOST) return 0;
  return ShowHeld(filter, out);
}

void MakeShownText(char *dest, size_t width, const char *text, ShownLineEnds ends) {
  if (width == 0) return;
  size_t length = 0;
  for (const char *at = text; *at != '\0'; at++) {
    char shown[STAND_IN_MOST];
    size_t size = Show((unsigned char)*at, ends, shown);
    if (length + size >= width) break;
    memcpy(dest + length, shown, size);
    length += size;
  }
  dest[length] = '\0';
}
