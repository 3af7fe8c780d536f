// The formatter behind the 16-bit builds' vsnprintf, portable so that it is
// tested natively against the host's own vsnprintf. Conversions d i u x X c s %,
// the flags '-', '0', '+' and ' ', a width and a precision (digits or '*'), and
// the sizes hh h l ll z. It writes at most width - 1 characters and a terminator
// (nothing when width is 0) and returns the length the whole text would have;
// -1 for a conversion it does not know.
#pragma once
#include <stdarg.h>
#include <stddef.h>

int FormatCore(char *dest, size_t width, const char *format, va_list args);
