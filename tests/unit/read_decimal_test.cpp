/*
 * Checks that ReadDecimal skips leading spaces but not tabs or signs, stops at the first
 * non-digit, and wraps 4294967297 (2^32 + 1) to 1.
 */
#include <gtest/gtest.h>

#include "common/read_decimal.h"

TEST(ReadDecimal, Table) {
  struct Case { const char *text; long value; };
  const Case cases[] = {
      {"", 0},           {"21", 21},       {"   2121", 2121}, {"220 Ready", 220},
      {"230-Welcome", 230}, {"abc", 0},     {"-5", 0},        {"+5", 0},
      {"\t7", 0},        {" 12x34", 12},   {"007", 7},       {"4294967297", 1},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
}
