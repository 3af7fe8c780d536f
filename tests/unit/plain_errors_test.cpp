#include <gtest/gtest.h>
#include <string.h>

#include "common/socket_error_name.h"
#include "core/plain_errors.h"

namespace {
// As wide as the door's status line for it (MESSAGE_TEXT_WIDTH).
const size_t LINE_WIDTH = 100;
const CalledPlace CONTROL = {"ftp.example.org", 2121, false};
}  // namespace

// Every WinSock name the door can show has its plain words, whole within the
// line; outside WinSock's codes there are none.
TEST(PlainErrors, EveryNamedCodeHasWordsThatFit) {
  for (int code = 10001; code <= 11004; code++) {
    if (SocketErrorName(code)[0] == '\0' || code == 11000) continue;
    char text[LINE_WIDTH];
    char wide[400];
    ASSERT_TRUE(ExplainSocketError(text, sizeof text, code, CONTROL)) << code;
    // The longest server name a caller can type (49 characters).
    ExplainSocketError(wide, sizeof wide, code,
                       {"a-long-server-name-of-49-characters.example.org.x", 65535, false});
    EXPECT_LT(strlen(wide), LINE_WIDTH) << code << ": " << wide;
    EXPECT_NE(strstr(text, SocketErrorName(code)), text) << code;  // words, not the name
    EXPECT_EQ(text[strlen(text) - 1], '.') << code;
  }
  const int outside[] = {0, -1, 10000, 10113, 10999, 11000, 11005};
  for (int code : outside) {
    char text[LINE_WIDTH] = "left over";
    EXPECT_FALSE(ExplainSocketError(text, sizeof text, code, CONTROL)) << code;
    EXPECT_STREQ(text, "") << code;
  }
}

TEST(PlainErrors, ThePlaceCalledIsNamed) {
  struct Case {
    int code;
    CalledPlace called;
    const char *words;
  } cases[] = {
      {10061, {"127.0.0.1", 9, false}, "Nothing is listening at 127.0.0.1 port 9."},
      {10061, {"127.0.0.1", 9, true}, "Nothing is listening at 127.0.0.1's data port."},
      {10060, {"10.1.2.3", 21, false}, "10.1.2.3 port 21 did not answer the call in time."},
      {11001, {"nowhere.invalid", 21, false}, "No host of that name was found."},
      {10095, {"h", 21, false}, "The network reported a fault it has no name for (10095)."},
  };
  for (const Case &c : cases) {
    char text[LINE_WIDTH];
    ExplainSocketError(text, sizeof text, c.code, c.called);
    EXPECT_STREQ(text, c.words) << c.code;
  }
  char text[LINE_WIDTH];
  ExplainSilentServer(text, sizeof text, 60);
  EXPECT_STREQ(text, "The server did not answer in 60 seconds.");
}
