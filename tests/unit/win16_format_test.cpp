// The 16-bit builds' formatter, natively, against the host's own vsnprintf: the
// same text and the same length for every conversion the door's texts use and
// the flags around them, whole and cut at small widths.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "win16/libc/format_core.h"

namespace {

// Formats with both at each width; an empty text means both agreed.
std::string Disagreement(const char *format, ...) {
  const size_t widths[] = {0, 1, 2, 5, 64};
  for (size_t width : widths) {
    char ours[64], theirs[64];
    memset(ours, 'x', sizeof ours);
    memset(theirs, 'x', sizeof theirs);
    va_list args;
    va_start(args, format);
    int ourLength = FormatCore(ours, width, format, args);
    va_end(args);
    va_start(args, format);
    int theirLength = vsnprintf(theirs, width, format, args);
    va_end(args);
    if (ourLength != theirLength || memcmp(ours, theirs, sizeof ours) != 0)
      return std::string(format) + " at width " + std::to_string(width) + ": ours \"" +
             std::string(ours, width ? strnlen(ours, width) : 0) + "\" (" +
             std::to_string(ourLength) + "), theirs \"" +
             std::string(theirs, width ? strnlen(theirs, width) : 0) + "\" (" +
             std::to_string(theirLength) + ")";
  }
  return "";
}

int Format(char *text, size_t width, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int length = FormatCore(text, width, format, args);
  va_end(args);
  return length;
}

}  // namespace

TEST(Win16Format, MatchesTheHostsFormatter) {
  EXPECT_EQ(Disagreement("plain text"), "");
  EXPECT_EQ(Disagreement(""), "");
  EXPECT_EQ(Disagreement("%d|%i|%d", 0, -42, INT_MIN), "");
  EXPECT_EQ(Disagreement("%u %x %X", 4294967295u, 0xbeefu, 0xbeefu), "");
  EXPECT_EQ(Disagreement("%ld %lu %9ld", -2147483647L - 1, 4294967295UL, 123456L), "");
  EXPECT_EQ(Disagreement("%lld %llu", -9223372036854775807LL - 1, 18446744073709551615ULL), "");
  EXPECT_EQ(Disagreement("%zu", (size_t)4194304), "");
  EXPECT_EQ(Disagreement("%02d-%02d-%02d", 1, 2, 27), "");
  EXPECT_EQ(Disagreement("[%5d] [%-5d] [%05d] [%+d] [% d] [%.3d] [%.0d]", 42, 42, -42, 7, 7, 5, 0),
            "");
  EXPECT_EQ(Disagreement("[%-12s][%10s][%.2s][%*s][%-*s][%.*s]", "LIST1.CMD", "01-02-27",
                         "abc", 4, "x", 4, "y", 1, "zz"),
            "");
  EXPECT_EQ(Disagreement("%c%c %3c %-3c|", 'o', 'k', 'r', 'l'), "");
  EXPECT_EQ(Disagreement("100%% of %s", "it"), "");
  EXPECT_EQ(Disagreement("%hd %hhu", 70000, 300), "");
  EXPECT_EQ(Disagreement("[%08.3d] [%-08d]", 42, 42), "");  // precision or "-" turn "0" off
}

TEST(Win16Format, AnUnknownConversionIsAnError) {
  char text[16] = "untouched";
  EXPECT_EQ(Format(text, sizeof text, "ab%q", 1), -1);
  EXPECT_STREQ(text, "");
}
