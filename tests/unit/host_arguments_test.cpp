// The host's command line.
#include <gtest/gtest.h>

#include <vector>

#include "core/arguments.h"

namespace {

// Puts a program name in front, since the parser expects its arguments from the second entry on.
// The error text is copied out only on request, and the tests request it only where they expect
// ARGUMENTS_BAD; text has no value before the call.
ArgumentResult Parse(std::vector<const char *> args, HostOptions &options, std::string *error = nullptr) {
  args.insert(args.begin(), "zenko-host.exe");
  char text[200];
  ArgumentResult result = ParseHostArguments((int)args.size(), args.data(), options, text, sizeof text);
  if (error) *error = text;
  return result;
}

// Both listening addresses start as loopback, so other machines can reach neither port until an
// option says otherwise. The options object comes from its own defaults, and parsing an empty list
// must leave them standing.
TEST(HostArguments, DefaultsWithoutArguments) {
  HostOptions options;
  ASSERT_EQ(Parse({}, options), ARGUMENTS_OK);
  EXPECT_EQ(options.port, 2323);
  EXPECT_EQ(options.address[0], 127);
  EXPECT_EQ(options.address[3], 1);
  EXPECT_EQ(options.guiPort, 2324);
  EXPECT_EQ(options.guiAddress[0], 127);
  EXPECT_EQ(options.guiAddress[3], 1);
  EXPECT_EQ(options.nodes, 8);
  EXPECT_STREQ(options.door, "");  // filled in beside the program by the host
  EXPECT_STREQ(options.log, "zenko-host.log");
  EXPECT_STREQ(options.outbox, "outbox");
  EXPECT_EQ(options.send, SEND_ZMODEM);
  EXPECT_STREQ(options.sz, "/usr/bin/sz");
  EXPECT_TRUE(options.paging);
  EXPECT_FALSE(options.sendAgain);
  EXPECT_EQ(options.idleLimit, 600);
  EXPECT_EQ(options.linkWait, 120);
}

TEST(HostArguments, EveryOptionInBothForms) {
  HostOptions options;
  ASSERT_EQ(Parse({"--door", "d.dll", "--telnet=0.0.0.0:23", "--gui", "10.1.2.3:99", "--nodes",
                   "32", "--text=T", "--log", "L", "--outbox", "O", "--dial-up-wait=5", "--send",
                   "outbox", "--sz=/opt/sz", "--paging", "off", "--idle-limit", "90",
                   "--link-wait=7", "--send-again", "on"},
                  options),
            ARGUMENTS_OK);
  EXPECT_STREQ(options.door, "d.dll");
  EXPECT_EQ(options.address[0], 0);
  EXPECT_EQ(options.port, 23);
  EXPECT_EQ(options.guiAddress[0], 10);
  EXPECT_EQ(options.guiAddress[3], 3);
  EXPECT_EQ(options.guiPort, 99);
  EXPECT_EQ(options.nodes, 32);
  EXPECT_STREQ(options.textFolder, "T");
  EXPECT_STREQ(options.log, "L");
  EXPECT_STREQ(options.outbox, "O");
  EXPECT_EQ(options.dialUpWait, 5);
  EXPECT_EQ(options.send, SEND_OUTBOX);
  EXPECT_STREQ(options.sz, "/opt/sz");
  EXPECT_FALSE(options.paging);
  EXPECT_TRUE(options.sendAgain);
  EXPECT_EQ(options.idleLimit, 90);
  EXPECT_EQ(options.linkWait, 7);
  // When an option is repeated the later value wins. The same object is used again and still holds
  // SEND_OUTBOX, so SEND_ZMODEM can only come from this parse.
  ASSERT_EQ(Parse({"--send=outbox", "--send=zmodem"}, options), ARGUMENTS_OK);
  EXPECT_EQ(options.send, SEND_ZMODEM);
}

TEST(HostArguments, HelpWins) {
  HostOptions options;
  EXPECT_EQ(Parse({"--nodes", "2", "--help"}, options), ARGUMENTS_HELP);
}

// Numbers must be digits to the end and within their range: 33 nodes are one too many and "4x" is
// refused whole. Port 0 is refused too, although SplitServerPort accepts it. Words are matched
// with their case, so "ZMODEM" fails.
TEST(HostArguments, BadArgumentsSayWhatIsWrong) {
  const struct {
    std::vector<const char *> args;
    const char *mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"door.dll"}, "door.dll"},
      {{"--door"}, "--door needs a value"},
      {{"--door", ""}, "--door needs a path"},
      {{"--nodes", "0"}, "--nodes"},
      {{"--nodes", "33"}, "--nodes"},
      {{"--nodes", "4x"}, "--nodes"},
      {{"--nodes", "-1"}, "--nodes"},
      {{"--telnet", "127.0.0.1"}, "--telnet"},
      {{"--telnet", "127.0.0.1:0"}, "--telnet"},
      {{"--telnet", "127.0.0.1:65536"}, "--telnet"},
      {{"--telnet", "1.2.3.256:80"}, "--telnet"},
      {{"--telnet", "1.2.3:80"}, "--telnet"},
      {{"--telnet", "localhost:23"}, "--telnet"},
      {{"--gui", "127.0.0.1"}, "--gui"},
      {{"--gui", "127.0.0.1:70000"}, "--gui"},
      {{"--dial-up-wait", "0"}, "--dial-up-wait wants seconds from 1 to"},
      {{"--idle-limit", "0"}, "--idle-limit wants seconds from 1 to 86400"},
      {{"--idle-limit", "86401"}, "--idle-limit wants seconds from 1 to 86400"},
      {{"--link-wait", "0"}, "--link-wait wants seconds from 1 to 3600"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--send", "xmodem"}, "--send wants zmodem or outbox"},
      {{"--send", "ZMODEM"}, "--send wants zmodem or outbox"},
      {{"--paging", "no"}, "--paging wants on or off"},
      {{"--send-again", "yes"}, "--send-again wants on or off"},
      {{"--sz", ""}, "--sz needs a path"},
  };
  for (const auto &c : cases) {
    HostOptions options;
    std::string error;
    EXPECT_EQ(Parse(c.args, options, &error), ARGUMENTS_BAD) << c.mentions;
    // Only a part of the message is compared, so its wording may change as long as it still
    // contains this text.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(HostArguments, APathLongerThanItsFieldIsRefused) {
  // HOST_PATH_WIDTH characters are one too many, because the field also holds the terminator. Such
  // a path is refused rather than cut, since a cut one would name another file.
  std::string longPath(HOST_PATH_WIDTH, 'p');
  HostOptions options;
  std::string error;
  EXPECT_EQ(Parse({"--log", longPath.c_str()}, options, &error), ARGUMENTS_BAD);
  EXPECT_NE(error.find("--log"), std::string::npos);
}

}  // namespace
