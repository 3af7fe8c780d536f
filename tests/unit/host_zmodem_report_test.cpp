// How the host judges a ZMODEM send by sz, and the command line that runs it.
#include <gtest/gtest.h>

#include <string>

#include "core/zmodem_report.h"

namespace {

// Checks how what sz printed and what the caller's client sent are combined into one verdict.
// AddToReport gathers the program's text, WatchForCancel notes a receiver's header or an abort
// among the caller's bytes, and JudgeZmodemSend weighs the two. The command line from
// FormatSzCommand belongs to the same chain: its echo prints the zmodem-exit line in which the
// judge finds the status.
ZmodemReport Report(const std::string &text) {
  ZmodemReport report = {};
  AddToReport(report, text.data(), text.size());
  return report;
}

struct JudgeCase {
  const char *what;
  std::string said;
  bool cancelled;
  ZmodemOutcome outcome;
  int status;
  bool answered = true;  // a receiver's header came from the caller
};

// The order of the rules shows where cases overlap. Exit 0 outweighs a cancel, and a skipped line
// turns exit 0 into a refusal. With exit 128, a cancel is looked at before the lack of an answer.
// Without an exit line the status is -1.
const JudgeCase JUDGE_CASES[] = {
    {"sent", "zmodem-exit 0\n", false, ZMODEM_SENT, 0},
    {"skipped by the receiver", "sz: skipped: a.txt\n\nzmodem-exit 0\n", false, ZMODEM_REFUSED, 0},
    {"incomplete", "\nTransfer incomplete\nzmodem-exit 128\n", false, ZMODEM_FAILED, 128},
    {"aborted by the caller", "\nTransfer incomplete\nzmodem-exit 128\n", true, ZMODEM_CANCELLED,
     128},
    {"a cancel that came too late to stop it", "zmodem-exit 0\n", true, ZMODEM_SENT, 0},
    {"no exit line: the shell was cut off", "sz: caught signal 13; exiting\n", false,
     ZMODEM_FAILED, -1},
    {"the last exit line counts", "zmodem-exit 0 was the name\nzmodem-exit 2\n", false,
     ZMODEM_FAILED, 2},
    {"nobody answered: a telnet without a ZMODEM receiver", "\nzmodem-exit 128\n", false,
     ZMODEM_NO_RECEIVER, 128, false},
    {"a cancel without a receiver is still the caller's cancel", "\nzmodem-exit 128\n", true,
     ZMODEM_CANCELLED, 128, false},
};

TEST(ZmodemReport, JudgesTheOutcome) {
  for (const JudgeCase &c : JUDGE_CASES) {
    // No case expects 99, so a status that was never written shows up.
    int status = 99;
    ZmodemCancelWatch caller = {};
    caller.cancelled = c.cancelled;
    caller.answered = c.answered;
    EXPECT_EQ(JudgeZmodemSend(Report(c.said), caller, &status), c.outcome) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

// 9000 bytes of noise overfill the report. The oldest text must give way, because the skipped and
// exit lines that decide the outcome come last.
TEST(ZmodemReport, KeepsTheEndOfALongReport) {
  ZmodemReport report = {};
  std::string noise(3000, 'x');
  for (int i = 0; i < 3; i++) AddToReport(report, noise.data(), noise.size());
  std::string tail = "sz: skipped: b\nzmodem-exit 0\n";
  AddToReport(report, tail.data(), tail.size());
  EXPECT_EQ(report.length, (size_t)ZmodemReport::KEPT);
  EXPECT_EQ(std::string(report.text).substr(report.length - tail.size()), tail);
  int status;
  // This watch has seen no answer, yet the outcome is a refusal: with exit 0 the missing header
  // does not count.
  EXPECT_EQ(JudgeZmodemSend(report, ZmodemCancelWatch(), &status), ZMODEM_REFUSED);
}

TEST(ZmodemReport, FiveCansInARowAreTheAbort) {
  ZmodemCancelWatch watch = {};
  // A receiver's header holds one ZDLE (CAN) at a time.
  std::string header = "**\x18" "B0100000023be50\r\n";
  // Ten CANs pass here, but other bytes part them, so the run starts anew each time.
  for (int i = 0; i < 10; i++)
    WatchForCancel(watch, (const unsigned char *)header.data(), header.size());
  EXPECT_FALSE(watch.cancelled);
  // The abort cut between two reads.
  WatchForCancel(watch, (const unsigned char *)"\x18\x18\x18", 3);
  EXPECT_FALSE(watch.cancelled);
  // Three CANs from the call before and two from this one make five; the count has to live in the
  // watch.
  WatchForCancel(watch, (const unsigned char *)"\x18\x18\x08\x08", 4);
  EXPECT_TRUE(watch.cancelled);
}

TEST(ZmodemReport, AReceiversHeaderIsItsAnswer) {
  ZmodemCancelWatch watch = {};
  // Keys and telnet's line ends are no answer; a ZPAD cut from its ZDLE still is.
  WatchForCancel(watch, (const unsigned char *)"y\r\n*x", 5);
  EXPECT_FALSE(watch.answered);
  WatchForCancel(watch, (const unsigned char *)"**", 2);
  WatchForCancel(watch, (const unsigned char *)"\x18" "B01", 4);
  EXPECT_TRUE(watch.answered);
  EXPECT_FALSE(watch.cancelled);
}

// The paths follow the script as arguments, which sh -c hands over as $0 and $1, so a space in
// them does not split them.
TEST(ZmodemReport, CommandLineQuotesThePaths) {
  char command[512];
  ASSERT_TRUE(
      FormatSzCommand(command, sizeof command, "/usr/bin/sz", "/srv/my files/a b.txt", 40001,
                      false));
  EXPECT_STREQ(command,
               "/bin/sh -c \"\\\"$0\\\" -q --tcp-client 127.0.0.1:40001 -- \\\"$1\\\" 2>&1; "
               "echo zmodem-exit $?\" \"/usr/bin/sz\" \"/srv/my files/a b.txt\"");
  // A send again asks the receiver to go on from its part of the file.
  ASSERT_TRUE(FormatSzCommand(command, sizeof command, "/usr/bin/sz", "/srv/a", 9, true));
  EXPECT_STREQ(command,
               "/bin/sh -c \"\\\"$0\\\" -q -r --tcp-client 127.0.0.1:9 -- \\\"$1\\\" 2>&1; "
               "echo zmodem-exit $?\" \"/usr/bin/sz\" \"/srv/a\"");
  // A double quote or a backslash would upset the quoting, so such a path is refused. A command
  // that does not fit its buffer is refused too, not cut short.
  EXPECT_FALSE(FormatSzCommand(command, sizeof command, "/usr/bin/sz", "/srv/a\"b", 1, false));
  EXPECT_FALSE(FormatSzCommand(command, sizeof command, "/usr/bin/sz", "/srv/a\\b", 1, false));
  EXPECT_FALSE(FormatSzCommand(command, 40, "/usr/bin/sz", "/srv/a", 1, false));
}

}  // namespace
