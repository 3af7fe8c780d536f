// What clang calls on its own in freestanding 16-bit code: the registration of
// static destructors (a library's data lives until Windows frees the module, so
// none is kept), and the 64-bit division, unsigned and signed, that i386 has no
// instruction for (32-bit multiply and divide are single 386 instructions).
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

typedef long long Signed64;

// Signed: the quotient truncates toward zero and the remainder takes the
// dividend's sign, as C's / and % do.
Signed64 __divdi3(Signed64 dividend, Signed64 divisor) {
  bool negative = (dividend < 0) != (divisor < 0);
  Unsigned64 remainder;
  Unsigned64 quotient = DivideUnsigned64(dividend < 0 ? 0 - (Unsigned64)dividend : dividend,
                                         divisor < 0 ? 0 - (Unsigned64)divisor : divisor,
                                         &remainder);
  return negative ? (Signed64)(0 - quotient) : (Signed64)quotient;
}

Signed64 __moddi3(Signed64 dividend, Signed64 divisor) {
  Unsigned64 remainder;
  DivideUnsigned64(dividend < 0 ? 0 - (Unsigned64)dividend : dividend,
                   divisor < 0 ? 0 - (Unsigned64)divisor : divisor, &remainder);
  return dividend < 0 ? (Signed64)(0 - remainder) : (Signed64)remainder;
}

}  // extern "C"
