// What the fuzz targets share: a check that stops the run with a message, so that
// libFuzzer keeps the input that broke a rule and not only inputs that crash.
#pragma once
#include <stdio.h>
#include <stdlib.h>

#define FUZZ_CHECK(condition)                                                   \
  do {                                                                          \
    if (!(condition)) {                                                         \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                  \
    }                                                                           \
  } while (0)

// A byte that fills the room past a buffer's width; finding anything else there
// means something wrote past the width it was given.
enum { CANARY = 0x5A };
