#include "format_core.h"

namespace {

// Collects the output: every character counts, only those that fit are kept.
struct Output {
  char *dest;
  size_t width;
  size_t length;

  void Put(char c) {
    if (length + 1 < width) dest[length] = c;
    length++;
  }
  void Repeat(char c, int count) {
    for (; count > 0; count--) Put(c);
  }
};

struct Spec {
  bool left, zero, plus, space;
  int width;
  int precision;  // -1: none
};

// The digits of value, least significant first; returns their count.
int Digits(unsigned long long value, unsigned base, bool upper, char *digits) {
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int count = 0;
  do {
    digits[count++] = set[value % base];
    value /= base;
  } while (value != 0);
  return count;
}

void PutNumber(Output &out, const Spec &spec, unsigned long long magnitude, bool negative,
               unsigned base, bool upper, bool isSigned) {
  char digits[24];
  int count = Digits(magnitude, base, upper, digits);
  if (spec.precision == 0 && magnitude == 0) count = 0;  // "%.0d" of 0 is empty
  char sign = 0;
  if (negative) sign = '-';
  else if (isSigned && spec.plus) sign = '+';
  else if (isSigned && spec.space) sign = ' ';
  int zeros = spec.precision > count ? spec.precision - count : 0;
  int body = count + zeros + (sign ? 1 : 0);
  int pad = spec.width > body ? spec.width - body : 0;
  // The '0' flag pads with zeros after the sign, unless a precision is given.
  if (spec.zero && !spec.left && spec.precision < 0) {
    zeros += pad;
    pad = 0;
  }
  if (!spec.left) out.Repeat(' ', pad);
  if (sign) out.Put(sign);
  out.Repeat('0', zeros);
  while (count > 0) out.Put(digits[--count]);
  if (spec.left) out.Repeat(' ', pad);
}

void PutText(Output &out, const Spec &spec, const char *text) {
  if (text == nullptr) text = "(null)";
  int length = 0;
  while (text[length] != '\0' && (spec.precision < 0 || length < spec.precision)) length++;
  int pad = spec.width > length ? spec.width - length : 0;
  if (!spec.left) out.Repeat(' ', pad);
  for (int i = 0; i < length; i++) out.Put(text[i]);
  if (spec.left) out.Repeat(' ', pad);
}

// A number of the format (digits) or '*' (an int argument).
int ReadCount(const char *&at, va_list &args) {
  if (*at == '*') {
    at++;
    return va_arg(args, int);
  }
  int value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return value;
}

enum Size { SIZE_CHAR, SIZE_SHORT, SIZE_INT, SIZE_LONG, SIZE_LONG_LONG, SIZE_SIZE };

Size ReadSize(const char *&at) {
  if (at[0] == 'h' && at[1] == 'h') return at += 2, SIZE_CHAR;
  if (at[0] == 'h') return at += 1, SIZE_SHORT;
  if (at[0] == 'l' && at[1] == 'l') return at += 2, SIZE_LONG_LONG;
  if (at[0] == 'l') return at += 1, SIZE_LONG;
  if (at[0] == 'z') return at += 1, SIZE_SIZE;
  return SIZE_INT;
}

long long SignedArgument(Size size, va_list &args) {
  switch (size) {
    case SIZE_CHAR: return (signed char)va_arg(args, int);
    case SIZE_SHORT: return (short)va_arg(args, int);
    case SIZE_LONG: return va_arg(args, long);
    case SIZE_LONG_LONG: return va_arg(args, long long);
    case SIZE_SIZE: return (long long)va_arg(args, size_t);
    default: return va_arg(args, int);
  }
}

unsigned long long UnsignedArgument(Size size, va_list &args) {
  switch (size) {
    case SIZE_CHAR: return (unsigned char)va_arg(args, unsigned);
    case SIZE_SHORT: return (unsigned short)va_arg(args, unsigned);
    case SIZE_LONG: return va_arg(args, unsigned long);
    case SIZE_LONG_LONG: return va_arg(args, unsigned long long);
    case SIZE_SIZE: return va_arg(args, size_t);
    default: return va_arg(args, unsigned);
  }
}

}  // namespace

int FormatCore(char *dest, size_t width, const char *format, va_list args) {
  Output out = {dest, width, 0};
  va_list rest;
  va_copy(rest, args);
  for (const char *at = format; *at != '\0'; at++) {
    if (*at != '%') {
      out.Put(*at);
      continue;
    }
    at++;
    Spec spec = {false, false, false, false, 0, -1};
    for (;; at++) {
      if (*at == '-') spec.left = true;
      else if (*at == '0') spec.zero = true;
      else if (*at == '+') spec.plus = true;
      else if (*at == ' ') spec.space = true;
      else break;
    }
    spec.width = ReadCount(at, rest);
    if (spec.width < 0) {  // a negative '*' width means left-justified
      spec.left = true;
      spec.width = -spec.width;
    }
    if (*at == '.') {
      at++;
      spec.precision = ReadCount(at, rest);
      if (spec.precision < 0) spec.precision = -1;
    }
    Size size = ReadSize(at);
    switch (*at) {
      case 'd':
      case 'i': {
        long long value = SignedArgument(size, rest);
        unsigned long long magnitude =
            value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
        PutNumber(out, spec, magnitude, value < 0, 10, false, true);
        break;
      }
      case 'u': PutNumber(out, spec, UnsignedArgument(size, rest), false, 10, false, false); break;
      case 'x': PutNumber(out, spec, UnsignedArgument(size, rest), false, 16, false, false); break;
      case 'X': PutNumber(out, spec, UnsignedArgument(size, rest), false, 16, true, false); break;
      case 'c': {
        int pad = spec.width > 1 ? spec.width - 1 : 0;
        if (!spec.left) out.Repeat(' ', pad);
        out.Put((char)va_arg(rest, int));
        if (spec.left) out.Repeat(' ', pad);
        break;
      }
      case 's': PutText(out, spec, va_arg(rest, const char *)); break;
      case '%': out.Put('%'); break;
      default:
        va_end(rest);
        if (width > 0) dest[0] = '\0';
        return -1;
    }
  }
  va_end(rest);
  if (width > 0) dest[out.length < width ? out.length : width - 1] = '\0';
  return (int)out.length;
}
