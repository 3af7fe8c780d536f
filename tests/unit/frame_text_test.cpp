/*
 * Checks the text form of a frame, a decimal type, a semicolon and a payload, in both directions.
 * Composing cuts a payload that is too long and says so; parsing splits at the first semicolon and
 * leaves its outputs alone when it refuses. Whether a type lies in the known range is a separate
 * question, put to IsFrameType.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "common/frame_text.h"

TEST(FrameText, TypeSeparatorPayload) {
  char frame[FRAME_TEXT_WIDTH];
  // A frame without a payload still carries one space after the separator.
  EXPECT_TRUE(ComposeFrame(frame, FRAME_CLOSED, NO_PAYLOAD));
  EXPECT_STREQ(frame, "1200203; ");
}

TEST(FrameText, PayloadIsCutAt247) {
  struct Case {
    size_t length;
    bool fits;
  } cases[] = {{246, true}, {247, true}, {248, false}, {300, false}};
  for (const Case &c : cases) {
    std::string payload(c.length, 'x');
    char frame[FRAME_TEXT_WIDTH];
    EXPECT_EQ(ComposeFrame(frame, FRAME_STATUS, payload.c_str()), c.fits) << c.length;
    // The smaller of the length and the limit: 248 characters keep 247 and report the cut, while
    // 247 pass whole.
    size_t kept = c.length < (size_t)FRAME_PAYLOAD_MAX ? c.length : (size_t)FRAME_PAYLOAD_MAX;
    EXPECT_EQ(std::string(frame), "1200202;" + std::string(kept, 'x')) << c.length;
  }
}

TEST(FrameText, ParseSplitsAtTheFirstSeparator) {
  // A type is one to nine digits from the very first character. Nine digits reach at most
  // 999999999, which fits an int32_t; ten might not.
  struct Case {
    const char *text;
    bool ok;
    int32_t type;
    const char *payload;
  } cases[] = {
      {"1200206;README", true, 1200206, "README"},
      {"1200202;ftp.example.org:2121", true, 1200202, "ftp.example.org:2121"},
      {"1200204;a;b", true, 1200204, "a;b"},  // only the first ";" separates
      {"1200205;", true, 1200205, ""},
      {"1200200; ", true, 1200200, " "},  // outside the range, but a frame
      {"123456789;x", true, 123456789, "x"},
      {"1234567890;x", false, 0, 0},  // ten digits do not fit a type
      {";x", false, 0, 0},
      {"1200201", false, 0, 0},
      {" 1200201;x", false, 0, 0},
      {"12a;x", false, 0, 0},
      {"-1;x", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case &c : cases) {
    // Markers that no row expects, so a refused text that still changed an output is noticed.
    int32_t type = -7;
    const char *payload = "unchanged";
    EXPECT_EQ(ParseFrame(c.text, &type, &payload), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(type, c.type) << c.text;
      EXPECT_STREQ(payload, c.payload) << c.text;
    } else {
      EXPECT_EQ(type, -7) << c.text;
      EXPECT_STREQ(payload, "unchanged") << c.text;
    }
  }
}

TEST(FrameText, RangeIsClosed) {
  // Both end values belong to the range; their outer neighbours do not.
  EXPECT_FALSE(IsFrameType(FRAME_FIRST - 1));
  EXPECT_TRUE(IsFrameType(FRAME_FIRST));
  EXPECT_TRUE(IsFrameType(FRAME_LAST));
  EXPECT_FALSE(IsFrameType(FRAME_LAST + 1));
}
