// vsnprintf of the 16-bit builds, on the portable formatter.
#include <stdio.h>

#include "format_core.h"

extern "C" {

int vsnprintf(char *dest, size_t width, const char *format, va_list args) {
  return FormatCore(dest, width, format, args);
}

}  // extern "C"
