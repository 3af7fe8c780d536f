/*
 * Pins down the exact text of the progress, total and cancel lines, and the number read out of a
 * reply to SIZE. Each case hands fixed counts and milliseconds to a formatter and compares the
 * whole string, so a change in rounding, units or spacing fails here.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "core/progress_line.h"
#include "core/reply_lines.h"

// Percentages are cut, not rounded (1536 of 4096 is 37.5, shown as 37), while time left is rounded
// up: 51712506 bytes at about 12.9 million a second take 4.01 seconds, shown as 0:05.
TEST(ProgressLine, BytesOfTheSizeWithRateAndTimeLeft) {
  struct Case {
    int32_t bytes, size;
    uint32_t elapsedMs;
    const char *line;
  } cases[] = {
      {8287494, 60000000, 643, "8287494 of 60000000 bytes (13%) 12.3 MiB/s, 0:05 left"},
      {0, 60000000, 0, "0 of 60000000 bytes (0%)"},
      {1000, 60000000, 0, "1000 of 60000000 bytes (0%)"},  // no time yet: no rate
      {512, 2048, 1000, "512 of 2048 bytes (25%) 512 B/s, 0:03 left"},
      {1536, 4096, 1000, "1536 of 4096 bytes (37%) 1.5 KiB/s, 0:02 left"},
      {100, 3600100, 1000, "100 of 3600100 bytes (0%) 100 B/s, 10:00:00 left"},
      {100, 2147483647, 1000, "100 of 2147483647 bytes (0%) 100 B/s, 99:59:59 left"},
      {60000000, 60000000, 5000, "60000000 of 60000000 bytes (100%) 11.4 MiB/s"},
      {70000, 60000, 1000, "70000 of 60000 bytes (100%) 68.4 KiB/s"},  // more than named
      {0, 0, 10, "0 of 0 bytes (100%)"},
      {8287494, -1, 643, "8287494 bytes 12.3 MiB/s"},  // size unknown
      {2147483647, -1, 1, "2147483647 bytes 2000.0 GiB/s"},
  };
  for (const Case &c : cases) {
    char line[PROGRESS_LINE_WIDTH];
    FormatProgressLine(line, c.bytes, c.size, c.elapsedMs);
    EXPECT_STREQ(line, c.line) << c.bytes << " of " << c.size;
    // 79 characters leave the last column of an 80-column row free.
    EXPECT_LE(strlen(line), 79u);
  }
}

TEST(ProgressLine, TheEndAndACancel) {
  char line[PROGRESS_LINE_WIDTH];
  FormatProgressTotal(line, 60000000, 5000);
  EXPECT_STREQ(line, "60000000 bytes in 0:05, 11.4 MiB/s");
  FormatProgressTotal(line, 10, 0);
  EXPECT_STREQ(line, "10 bytes in 0:00");
  FormatProgressTotal(line, 2147483647, 4000000000u);
  EXPECT_STREQ(line, "2147483647 bytes in 99:59:59, 536 B/s");  // the clock stops there
  FormatProgressCancelled(line, 8287494);
  EXPECT_STREQ(line, "cancelled at 8287494 bytes");
}

// -1 stands for no usable size: another code, a continuation line, a sign, stray letters, or a
// value past 2147483647. A trailing blank is allowed.
TEST(ReplyLines, TheSizeInASizeReply) {
  struct Case {
    const char *line;
    long size;
  } cases[] = {
      {"213 60000000", 60000000}, {"213 0", 0},           {"213 2147483647", 2147483647},
      {"213 2147483648", -1},     {"213 12 ", 12},        {"213 12x", -1},
      {"213-12", -1},             {"213 ", -1},           {"550 12", -1},
      {"213 -5", -1},             {"213 20070101120000", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(SizeReplyValue(c.line), c.size) << c.line;
}
