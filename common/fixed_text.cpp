/*
 * Fills fixed-width buffers and reports whether the text fit; CopyText and AppendText both end in
 * CopyTextPart, so they cut by the same loop.
 */
#include "common/fixed_text.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

bool CopyTextPart(char *dest, size_t width, const char *src, size_t count) {
  if (width == 0) return false;
  size_t n = 0;
  // The test n + 1 < width keeps a byte for the terminator: width 4 takes at most 3 characters.
  // Testing count before src[n] lets src be an unterminated run of count bytes.
  while (n < count && src[n] != '\0' && n + 1 < width) {
    dest[n] = src[n];
    n++;
  }
  dest[n] = '\0';
  return n == count || src[n] == '\0';
}

bool CopyText(char *dest, size_t width, const char *src) {
  return CopyTextPart(dest, width, src, (size_t)-1);
}

bool AppendText(char *dest, size_t width, const char *src) {
  if (width == 0) return false;
  size_t used = strnlen(dest, width);
  if (used >= width) {  // not terminated within its width: terminate, report the cut
    dest[width - 1] = '\0';
    return false;
  }
  return CopyText(dest + used, width - used, src);
}

bool FormatText(char *dest, size_t width, const char *format, ...) {
  if (width == 0) return false;
  va_list args;
  va_start(args, format);
  int needed = vsnprintf(dest, width, format, args);
  va_end(args);
  dest[width - 1] = '\0';  // some C libraries leave a full buffer unterminated
  if (needed < 0) {
    dest[0] = '\0';
    return false;
  }
  // vsnprintf returns the length without the terminator, so needed equal to width already means a
  // cut.
  return (size_t)needed < width;
}

bool CutAtLineEnd(char *text) {
  size_t n = strcspn(text, "\r\n");
  bool cut = text[n] != '\0';
  text[n] = '\0';
  return cut;
}
