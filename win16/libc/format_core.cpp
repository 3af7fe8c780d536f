/*
 * Writes formatted text into a bounded buffer while counting the length the text would have
 * without the bound. FormatCore walks the format once, copying plain characters and gathering
 * flags, width, precision and size in that order before it fetches the argument the conversion
 * letter calls for. Numbers go through PutNumber as an unsigned magnitude plus a sign, strings
 * through PutText. Output takes every character, padding included, so the bound is enforced in one
 * place. Arguments must be taken in format order: a '*' width or precision comes before the value
 * itself.
 */
#include "format_core.h"

namespace {

// Collects the output: every character counts, only those that fit are kept.
struct Output {
  char *dest;
  size_t width;
  size_t length;

  void Put(char c) {
    // One place stays free for the terminator: with width 4, "abcdef" stores abc while length
    // reaches 6. Written as width - 1, the test would wrap around at width 0.
    if (length + 1 < width) dest[length] = c;
    length++;
  }
  void Repeat(char c, int count) {
    for (; count > 0; count--) Put(c);
  }
};

// How one conversion is to be written: its flags, width and precision.
struct Form {
  bool left, zero, plus, space;
  int width;
  int precision;  // -1: none
};

// The digits of value, least significant first; returns their count.
int Digits(unsigned long long value, unsigned base, bool upper, char *digits) {
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int count = 0;
  // The test comes last so that 0 still gives one digit.
  do {
    digits[count++] = set[value % base];
    value /= base;
  } while (value != 0);
  return count;
}

void PutNumber(Output &out, const Form &form, unsigned long long magnitude, bool negative,
               unsigned base, bool upper, bool isSigned) {
  // A 64-bit value has at most 20 decimal digits, so this holds bases 10 and 16.
  char digits[24];
  int count = Digits(magnitude, base, upper, digits);
  if (form.precision == 0 && magnitude == 0) count = 0;  // "%.0d" of 0 is empty
  char sign = 0;
  if (negative) sign = '-';
  else if (isSigned && form.plus) sign = '+';
  else if (isSigned && form.space) sign = ' ';
  int zeros = form.precision > count ? form.precision - count : 0;
  int body = count + zeros + (sign ? 1 : 0);
  int pad = form.width > body ? form.width - body : 0;
  // The '0' flag pads with zeros after the sign, unless a precision is given.
  if (form.zero && !form.left && form.precision < 0) {
    // For "%+06d" of 42 the body is 3 and pad 3, so three zeros follow the sign: +00042. With
    // "%6.3d" pad stays blank and gives three spaces and 042.
    zeros += pad;
    pad = 0;
  }
  if (!form.left) out.Repeat(' ', pad);
  if (sign) out.Put(sign);
  out.Repeat('0', zeros);
  while (count > 0) out.Put(digits[--count]);
  if (form.left) out.Repeat(' ', pad);
}

void PutText(Output &out, const Form &form, const char *text) {
  if (text == nullptr) text = "(null)";
  int length = 0;
  while (text[length] != '\0' && (form.precision < 0 || length < form.precision)) length++;
  int pad = form.width > length ? form.width - length : 0;
  if (!form.left) out.Repeat(' ', pad);
  for (int i = 0; i < length; i++) out.Put(text[i]);
  if (form.left) out.Repeat(' ', pad);
}

// A number of the format (digits) or '*' (an int argument).
int ReadCount(const char *&at, va_list &args) {
  if (*at == '*') {
    at++;
    return va_arg(args, int);
  }
  // No digits at all gives 0, which is how "%.d" comes to mean precision 0.
  int value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return value;
}

enum Size { SIZE_CHAR, SIZE_SHORT, SIZE_INT, SIZE_LONG, SIZE_LONG_LONG, SIZE_SIZE };

Size ReadSize(const char *&at) {
  // The doubled letters are tested first, since a test for one 'h' would also match "hh" and leave
  // the second as the conversion.
  if (at[0] == 'h' && at[1] == 'h') return at += 2, SIZE_CHAR;
  if (at[0] == 'h') return at += 1, SIZE_SHORT;
  if (at[0] == 'l' && at[1] == 'l') return at += 2, SIZE_LONG_LONG;
  if (at[0] == 'l') return at += 1, SIZE_LONG;
  if (at[0] == 'z') return at += 1, SIZE_SIZE;
  return SIZE_INT;
}

long long SignedArgument(Size size, va_list &args) {
  switch (size) {
    // Variable arguments narrower than int arrive promoted, so they are fetched as int and then
    // cut down: 300 under "%hhd" prints 44.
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
  // The helpers take the list by reference so that each continues where the last stopped. A local
  // copy is needed because va_list may be an array type, which as a parameter decays to a pointer.
  va_copy(rest, args);
  for (const char *at = format; *at != '\0'; at++) {
    if (*at != '%') {
      out.Put(*at);
      continue;
    }
    at++;
    Form form = {false, false, false, false, 0, -1};
    for (;; at++) {
      if (*at == '-') form.left = true;
      else if (*at == '0') form.zero = true;
      else if (*at == '+') form.plus = true;
      else if (*at == ' ') form.space = true;
      else break;
    }
    form.width = ReadCount(at, rest);
    if (form.width < 0) {  // a negative '*' width means left-justified
      form.left = true;
      form.width = -form.width;
    }
    if (*at == '.') {
      at++;
      form.precision = ReadCount(at, rest);
      if (form.precision < 0) form.precision = -1;
    }
    Size size = ReadSize(at);
    switch (*at) {
      case 'd':
      case 'i': {
        long long value = SignedArgument(size, rest);
        // Negating as unsigned keeps the most negative long long defined, whose magnitude no long
        // long can hold.
        unsigned long long magnitude =
            value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
        PutNumber(out, form, magnitude, value < 0, 10, false, true);
        break;
      }
      case 'u': PutNumber(out, form, UnsignedArgument(size, rest), false, 10, false, false); break;
      case 'x': PutNumber(out, form, UnsignedArgument(size, rest), false, 16, false, false); break;
      case 'X': PutNumber(out, form, UnsignedArgument(size, rest), false, 16, true, false); break;
      case 'c': {
        int pad = form.width > 1 ? form.width - 1 : 0;
        if (!form.left) out.Repeat(' ', pad);
        out.Put((char)va_arg(rest, int));
        if (form.left) out.Repeat(' ', pad);
        break;
      }
      case 's': PutText(out, form, va_arg(rest, const char *)); break;
      case '%': out.Put('%'); break;
      default:
        // A format that ends right after '%' lands here too, before the loop could step past its
        // terminator. Text already written is dropped.
        va_end(rest);
        if (width > 0) dest[0] = '\0';
        return -1;
    }
  }
  va_end(rest);
  if (width > 0) dest[out.length < width ? out.length : width - 1] = '\0';
  return (int)out.length;
}
