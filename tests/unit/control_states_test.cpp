/*
 * Pins down the helpers that describe a numeric control state: its printable name, the trace text
 * for a change between two states, and the predicates that sort states into phases. The three
 * tests share no state and can run in any order. The name test sweeps a range wider than the named
 * states, while the predicate test gives each listed state one row with the expected answer of all
 * seven predicates.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/control_states.h"

TEST(ControlStates, EveryStateHasItsOwnName) {
  std::set<std::string> names;
  int named = 0;
  // The sweep passes both ends of the named states and crosses their gaps, 13 to 19 and 25 to 29,
  // where the name must be "?".
  for (int state = -5; state <= 40; state++) {
    std::string name = ControlStateName(state);
    if (name == "?") continue;
    named++;
    EXPECT_EQ(name.rfind("CS_", 0), 0u) << state;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  // The ranges add up as 1 + 13 + 5 + 7, so a state added within the sweep must raise this count.
  EXPECT_EQ(named, 26);  // -1, 0 to 12, 20 to 24, 30 to 36
  EXPECT_STREQ(ControlStateName(CS_FAILED), "CS_FAILED");
  EXPECT_STREQ(ControlStateName(CS_DOWNLOAD_RECEIVING), "CS_DOWNLOAD_RECEIVING");
  EXPECT_STREQ(ControlStateName(13), "?");
}

TEST(ControlStates, ChangeIsTracedByName) {
  char text[STATE_CHANGE_WIDTH];
  FormatStateChange(text, CS_IDLE, CS_GREETING);
  EXPECT_STREQ(text, "[CS_IDLE] -> [CS_GREETING]");
  FormatStateChange(text, CS_DOWNLOAD_CONNECTING, 99);
  EXPECT_STREQ(text, "[CS_DOWNLOAD_CONNECTING] -> [?]");
}

TEST(ControlStates, Predicates) {
  struct Case {
    int state;
    bool listing, show, download, fileTransfer, receiving, done, dataPhase;
  } cases[] = {
      {CS_LOGGED_IN, false, false, false, false, false, false, false},
      {CS_PWD_SENT, true, false, false, false, false, false, false},
      {CS_LIST_PASV_SENT, true, false, false, false, false, false, false},
      {CS_LIST_CONNECTING, true, false, false, false, false, false, true},
      {CS_LIST_RECEIVING, true, false, false, false, false, false, true},
      {CS_LIST_DONE, false, false, false, false, false, true, true},
      {CS_CWD_SENT, false, false, false, false, false, false, false},
      {CS_SHOW_TYPE_SENT, false, true, false, true, false, false, false},
      {CS_SHOW_RECEIVING, false, true, false, true, true, false, true},
      {CS_SHOW_DONE, false, false, false, true, false, true, true},
      {CS_DOWNLOAD_TYPE_SENT, false, false, true, true, false, false, false},
      {CS_DOWNLOAD_PASV_SENT, false, false, true, true, false, false, false},
      {CS_DOWNLOAD_RECEIVING, false, false, true, true, true, false, true},
      {CS_DOWNLOAD_DONE, false, false, false, true, false, true, true},
      {CS_DOWNLOAD_SIZE_SENT, false, false, true, true, false, false, true},
      {CS_DOWNLOAD_REST_SENT, false, false, true, true, false, false, true},
      {CS_FAILED, false, false, false, false, false, false, false},
  };
  // A finished transfer leaves its in-progress group but stays a file transfer in the data phase:
  // CS_SHOW_DONE is false for show, true for fileTransfer, done and dataPhase.
  for (const Case &c : cases) {
    EXPECT_EQ(IsListingInProgress(c.state), c.listing) << c.state;
    EXPECT_EQ(IsShowInProgress(c.state), c.show) << c.state;
    EXPECT_EQ(IsDownloadInProgress(c.state), c.download) << c.state;
    EXPECT_EQ(IsFileTransferState(c.state), c.fileTransfer) << c.state;
    EXPECT_EQ(IsReceivingFile(c.state), c.receiving) << c.state;
    EXPECT_EQ(IsOperationDone(c.state), c.done) << c.state;
    EXPECT_EQ(IsDataPhase(c.state), c.dataPhase) << c.state;
  }
}
