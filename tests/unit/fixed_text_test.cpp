/*
 * Checks the bounded text helpers that copy, append, format and cut text in fixed buffers. Their
 * shared rule is that a width counts the terminator, the result stays terminated, and the return
 * value tells whether everything fitted. CutAtLineEnd reports the other way round: true means that
 * something was removed.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "common/fixed_text.h"

TEST(FixedText, CopyCutsAtWidthAndReportsIt) {
  struct Case { const char *src; size_t width; const char *expected; bool fit; };
  const Case cases[] = {
      {"", 4, "", true},       {"abc", 4, "abc", true}, {"abcd", 4, "abc", false},
      {"abcdef", 1, "", false}, {"a", 2, "a", true},
  };
  for (const Case &c : cases) {
    char buffer[8];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(CopyText(buffer, c.width, c.src), c.fit) << c.src << " in " << c.width;
    EXPECT_STREQ(buffer, c.expected);
    // The buffer was filled with 'x', so the first byte beyond the given width shows whether the
    // copy stayed inside it.
    EXPECT_EQ(buffer[c.width], 'x') << "wrote past the width";
  }
}

TEST(FixedText, CopyPartStopsAtCountOrEnd) {
  char buffer[10];
  EXPECT_TRUE(CopyTextPart(buffer, sizeof buffer, "abcdef", 3));
  EXPECT_STREQ(buffer, "abc");
  // A source shorter than the count is not a cut: "ab" with a count of 5 is copied whole.
  EXPECT_TRUE(CopyTextPart(buffer, sizeof buffer, "ab", 5));
  EXPECT_STREQ(buffer, "ab");
  EXPECT_FALSE(CopyTextPart(buffer, 3, "abcdef", 5));
  EXPECT_STREQ(buffer, "ab");
}

TEST(FixedText, AppendFillsToWidthOnly) {
  char buffer[6] = "ab";
  EXPECT_TRUE(AppendText(buffer, "cd"));
  EXPECT_STREQ(buffer, "abcd");
  // Six bytes hold five characters, so after "abcd" only the "e" of "efg" fits.
  EXPECT_FALSE(AppendText(buffer, "efg"));
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_FALSE(AppendText(buffer, "z"));
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_TRUE(AppendText(buffer, ""));
}

TEST(FixedText, AppendToUnterminatedBufferTerminatesIt) {
  // With no terminator in its four bytes the buffer counts as full: nothing is appended, and the
  // last byte is given up for the terminator.
  char buffer[4];
  memset(buffer, 'q', sizeof buffer);
  EXPECT_FALSE(AppendText(buffer, "x"));
  EXPECT_EQ(buffer[3], '\0');
}

TEST(FixedText, FormatCutsAndReports) {
  char buffer[8];
  EXPECT_TRUE(FormatText(buffer, sizeof buffer, "%d-%s", 12, "ab"));
  EXPECT_STREQ(buffer, "12-ab");
  EXPECT_FALSE(FormatText(buffer, sizeof buffer, "%ld%s", 1234567L, "abc"));
  EXPECT_STREQ(buffer, "1234567");
}

TEST(FixedText, CutAtLineEnd) {
  struct Case { const char *text; const char *expected; bool cut; };
  const Case cases[] = {
      {"pub", "pub", false}, {"pub\nCWD /", "pub", true}, {"a\rb", "a", true},
      {"\r\n", "", true},     {"", "", false},
  };
  for (const Case &c : cases) {
    char buffer[32];
    CopyText(buffer, c.text);
    EXPECT_EQ(CutAtLineEnd(buffer), c.cut) << c.text;
    EXPECT_STREQ(buffer, c.expected);
  }
}
