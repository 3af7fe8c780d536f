// Fixed-width texts. Every text of the door lives in a zero-terminated buffer of a
// named width (terminator included); these helpers are the only way text gets into
// one. Each always terminates, cuts at the width and returns true when the whole
// text fit, false when it was cut. Portable: no Windows header.
#pragma once
#include <stddef.h>

bool CopyText(char *dest, size_t width, const char *src);
// Copies at most count characters of src (fewer if it ends sooner).
bool CopyTextPart(char *dest, size_t width, const char *src, size_t count);
bool AppendText(char *dest, size_t width, const char *src);
bool FormatText(char *dest, size_t width, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Ends the text at its first carriage return or line feed, so that it can stand
// in one line of a command or a log. Returns true when it cut something.
bool CutAtLineEnd(char *text);

template <size_t N> inline bool CopyText(char (&dest)[N], const char *src) {
  return CopyText(dest, N, src);
}
template <size_t N> inline bool AppendText(char (&dest)[N], const char *src) {
  return AppendText(dest, N, src);
}
