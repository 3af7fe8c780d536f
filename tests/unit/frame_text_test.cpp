#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "gui/frame_text.h"

TEST(FrameText, TypeSeparatorPayload) {
  char frame[FRAME_TEXT_WIDTH];
  EXPECT_TRUE(ComposeFrame(frame, "1200203", " "));
  EXPECT_STREQ(frame, "1200203; ");
}

TEST(FrameText, LongPayloadIsCutTo247) {
  std::string payload(300, 'x');
  char frame[FRAME_TEXT_WIDTH];
  EXPECT_FALSE(ComposeFrame(frame, "1200202", payload.c_str()));
  EXPECT_EQ(strlen(frame), 255u);
  EXPECT_EQ(std::string(frame + 8), std::string(247, 'x'));
}
