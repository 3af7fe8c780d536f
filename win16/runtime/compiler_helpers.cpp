// What clang calls on its own in freestanding 16-bit code: the registration of
// static destructors (a library's data lives until Windows frees the module, so
// none is kept), and the 64-bit division that i386 has no instruction for (32-bit
// multiply and divide are single 386 instructions).
extern "C" {

void *__dso_handle = 0;
int __cxa_atexit(void (*)(void *), void *, void *) { return 0; }
void __cxa_pure_virtual() {
  for (;;) {
  }
}

typedef unsigned long long Unsigned64;

// Shift and subtract, one bit of the quotient per step.
static Unsigned64 DivideUnsigned64(Unsigned64 dividend, Unsigned64 divisor, Unsigned64 *remainder) {
  Unsigned64 quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; bit--) {
    rest = (rest << 1) | ((dividend >> bit) & 1);
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= (Unsigned64)1 << bit;
    }
  }
  *remainder = rest;
  return quotient;
}

Unsigned64 __udivdi3(Unsigned64 dividend, Unsigned64 divisor) {
  Unsigned64 remainder;
  return DivideUnsigned64(dividend, divisor, &remainder);
}

Unsigned64 __umoddi3(Unsigned64 dividend, Unsigned64 divisor) {
  Unsigned64 remainder;
  DivideUnsigned64(dividend, divisor, &remainder);
  return remainder;
}

}  // extern "C"
