// The formatted output of the 16-bit builds' small C library: vsnprintf, which
// common/fixed_text needs (its conversions: libc/format_core.h).
#pragma once
#include <stdarg.h>
#include <stddef.h>

extern "C" {
int vsnprintf(char *dest, size_t width, const char *format, va_list args);
}
