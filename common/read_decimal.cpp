#include "common/read_decimal.h"

long ReadDecimal(const char *text) {
  while (*text == ' ') text++;
  unsigned long value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    // Wraps like the 32-bit arithmetic it stands for, instead of overflowing into
    // undefined behaviour on a hostile run of digits.
    value = (value * 10u + (unsigned long)(*text - '0')) & 0xFFFFFFFFul;
  }
  return (long)(int)(unsigned int)value;
}
