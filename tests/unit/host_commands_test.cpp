// The door's side of the host commands, seen by a recording host.
#include <gtest/gtest.h>

#include <string>

#include "common/host_commands.h"
#include "recording_host.h"

// Calls the door's host command functions and looks at the codes and texts that a RecordingHost
// receives; where a function returns something, the test first sets the host's answer. PutText
// sends a long text in pieces of 250 and ends with a shorter one, which is empty when the length
// is a multiple of 250: 500 characters give 250, 250 and 0. An empty text still sends one empty
// piece.
TEST(PutText, LongTextsGoInPiecesOfExactly250) {
  struct Case { size_t length; std::vector<size_t> pieces; };
  const Case cases[] = {
      {0, {0}},          {1, {1}},          {249, {249}},
      {250, {250, 0}},   {251, {250, 1}},   {500, {250, 250, 0}},
      {600, {250, 250, 100}},
  };
  for (const Case &c : cases) {
    RecordingHost host;
    std::string text;
    // 250 is not a multiple of 26, so the second piece starts with 'q', not 'a', and pieces in the
    // wrong order would show in the joined text.
    for (size_t i = 0; i < c.length; i++) text += (char)('a' + i % 26);
    PutText(host.node(), text.c_str());
    auto sent = host.Commands(HC_PUT_TEXT);
    // Must stop the test on a mismatch, since the loop below indexes c.pieces by the number of
    // commands sent.
    ASSERT_EQ(sent.size(), c.pieces.size()) << c.length;
    std::string joined;
    for (size_t i = 0; i < sent.size(); i++) {
      EXPECT_EQ(sent[i].text.size(), c.pieces[i]) << c.length << " piece " << i;
      joined += sent[i].text;
    }
    EXPECT_EQ(joined, text);
  }
}

// Two commands, not one joined text, and the line end is a CR without an LF.
TEST(PutLine, IsTheTextThenACarriageReturn) {
  RecordingHost host;
  PutLine(host.node(), "connecting");
  auto sent = host.Commands(HC_PUT_TEXT);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].text, "connecting");
  EXPECT_EQ(sent[1].text, "\r");
}

// The first character decides: "Yes" counts as yes, while " Y" and an empty answer do not. The
// three questions share this rule, so the same answer is set for each.
TEST(HostAnswers, OnlyAnUpperCaseYIsYes) {
  struct Case { const char *answer; bool yes; };
  const Case cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"", false}, {"Yes", true},
                        {" Y", false}};
  for (const Case &c : cases) {
    RecordingHost host;
    host.Answer(HC_ASK_YES_NO, c.answer);
    host.Answer(HC_CALLER_GONE, c.answer);
    host.Answer(HC_KEY_WAITING, c.answer);
    EXPECT_EQ(AskYesNo(host.node()), c.yes) << c.answer;
    EXPECT_EQ(CallerGone(host.node()), c.yes) << c.answer;
    EXPECT_EQ(KeyWaiting(host.node()), c.yes) << c.answer;
  }
}

TEST(HostAnswers, BuffersCarryTheirRequests) {
  RecordingHost host;
  host.Answer(HC_GET_LINE, "ftp.example.org:2121");
  host.Answer(HC_GET_MENU_KEY, "E");
  host.Answer(HC_GET_KEY, "\x03");
  char line[50];
  GetLine(host.node(), 50, line, sizeof line);
  EXPECT_STREQ(line, "ftp.example.org:2121");
  EXPECT_EQ(GetMenuKey(host.node(), "LEBH"), 'E');
  EXPECT_EQ(GetKey(host.node()), 3);
  CursorBack(host.node(), 11);
  SendFile(host.node(), "C:\\xfer\\readme.txt");
  // The indexes below follow the order of the calls above, one command for each call.
  ASSERT_EQ(host.commands.size(), 5u);
  EXPECT_EQ(host.commands[0].text, "50");  // the maximum length, in decimal
  EXPECT_EQ(host.commands[1].text, "LEBH");
  EXPECT_EQ(host.commands[2].text, "1");
  EXPECT_EQ(host.commands[3].text, "11");
  EXPECT_EQ(host.commands[4].text, "1~C:\\xfer\\readme.txt");
}

TEST(HostAnswers, TypedLineLongerThanTheFieldIsCut) {
  RecordingHost host;
  // The host answers with 60 characters although 50 were asked for, so the door must do the
  // cutting: 49 characters and the terminator fill the field.
  host.Answer(HC_GET_LINE, std::string(60, 'n'));
  char serverName[50];
  GetLine(host.node(), 50, serverName, sizeof serverName);
  EXPECT_EQ(std::string(serverName), std::string(49, 'n'));
}

TEST(EndDoorSession, IsPostedWithTheHostArgumentUnchanged) {
  RecordingHost host;
  // The top bit is set, so passing the value through a signed type would show as a negative number
  // instead of 2147532527.
  EXPECT_TRUE(EndDoorSession(host.node(), 0x8000BEEFu));
  // Must come before Pump: a sent command would be in the list already, a posted one arrives when
  // the queue is pumped.
  EXPECT_TRUE(host.commands.empty()) << "must be posted, not sent";
  RecordingHost::Pump();
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].code, HC_END_DOOR_SESSION);
  EXPECT_EQ(host.commands[0].text, std::to_string(0x8000BEEFul));
  EXPECT_TRUE(host.commands[0].posted);
}
