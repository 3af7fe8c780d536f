// Where a caller may make the door connect: the two lists as a sysop writes them,
// and the addresses and ports they let through.
#include <gtest/gtest.h>

#include <string>

#include "core/reach_rules.h"

namespace {

uint32_t Address(int a, int b, int c, int d) {
  return ((uint32_t)a << 24) | ((uint32_t)b << 16) | ((uint32_t)c << 8) | (uint32_t)d;
}

struct Parsed {
  ReachRules rules;
  char rejected[REACH_LIST_WIDTH];
};

// Both lists are parsed into the same rules, and an empty one leaves its defaults in force. Only
// the rejected networks are returned; a test that needs the rejected ports has to call
// ParseReachPorts itself.
Parsed Rules(const char *networks, const char *ports = "") {
  Parsed parsed;
  ParseReachNetworks(networks, parsed.rules, parsed.rejected, sizeof parsed.rejected);
  char portsRejected[REACH_LIST_WIDTH];
  ParseReachPorts(ports, parsed.rules, portsRejected, sizeof portsRejected);
  return parsed;
}

}  // namespace

TEST(ReachRules, DefaultRefusesEveryInternalBlockAndItsEdges) {
  Parsed none = Rules("");
  struct Case { uint32_t address; bool reachable; };
  const Case cases[] = {
      {Address(127, 0, 0, 1), false},       {Address(127, 255, 255, 255), false},
      {Address(0, 0, 0, 0), false},         {Address(0, 255, 1, 2), false},
      {Address(10, 0, 0, 5), false},        {Address(9, 255, 255, 255), true},
      {Address(11, 0, 0, 0), true},         {Address(172, 16, 0, 0), false},
      {Address(172, 31, 255, 255), false},  {Address(172, 15, 255, 255), true},
      {Address(172, 32, 0, 0), true},       {Address(192, 168, 1, 1), false},
      {Address(192, 169, 0, 1), true},      {Address(100, 64, 0, 0), false},
      {Address(100, 127, 255, 255), false}, {Address(100, 128, 0, 0), true},
      {Address(100, 63, 255, 255), true},   {Address(169, 254, 169, 254), false},
      {Address(169, 253, 0, 1), true},      {Address(224, 0, 0, 1), false},
      {Address(239, 255, 255, 250), false}, {Address(240, 0, 0, 1), false},
      {Address(255, 255, 255, 255), false}, {Address(223, 255, 255, 255), true},
      {Address(8, 8, 8, 8), true},          {Address(203, 0, 113, 5), true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MayReachAddress(none.rules, c.address), c.reachable) << std::hex << c.address;
}

TEST(ReachRules, ListedBlocksOpenOnlyThemselves) {
  // The separators are mixed on purpose: a comma with a blank, a blank alone and a comma alone
  // each end an entry.
  Parsed parsed = Rules("127.0.0.0/8, 192.168.7.0/24 10.1.2.3/16,169.254.1.1");
  EXPECT_STREQ(parsed.rejected, "");
  ASSERT_EQ(parsed.rules.blockCount, 4);
  EXPECT_TRUE(MayReachAddress(parsed.rules, Address(127, 9, 8, 7)));
  EXPECT_TRUE(MayReachAddress(parsed.rules, Address(192, 168, 7, 200)));
  EXPECT_FALSE(MayReachAddress(parsed.rules, Address(192, 168, 8, 1)));
  // Bits past the prefix are cleared: 10.1.2.3/16 is 10.1.0.0/16.
  EXPECT_TRUE(MayReachAddress(parsed.rules, Address(10, 1, 250, 1)));
  EXPECT_FALSE(MayReachAddress(parsed.rules, Address(10, 2, 0, 1)));
  // A bare address is one host.
  EXPECT_TRUE(MayReachAddress(parsed.rules, Address(169, 254, 1, 1)));
  EXPECT_FALSE(MayReachAddress(parsed.rules, Address(169, 254, 1, 2)));

  // Prefix 0 matches every address, even those refused by default. It is an edge case for the
  // mask: shifting a 32-bit value by 32 is undefined in C++, so a plain shift cannot produce it.
  Parsed everything = Rules("0.0.0.0/0");
  EXPECT_TRUE(MayReachAddress(everything.rules, Address(10, 0, 0, 5)));
  EXPECT_TRUE(MayReachAddress(everything.rules, Address(255, 255, 255, 255)));
}

// Rejected entries come back in list order, as written, joined by one blank even where a comma
// stood between them. A list of nothing but separators has no entries, so nothing is named.
TEST(ReachRules, EntriesNotUnderstoodAreLeftOutAndNamed) {
  struct Case { const char *list; const char *rejected; int kept; };
  const Case cases[] = {
      {"10.0.0/8", "10.0.0/8", 0},
      {"10.0.0.0/33 10.0.0.0/ 10.0.0.256/8", "10.0.0.0/33 10.0.0.0/ 10.0.0.256/8", 0},
      // Leading zeros read as octal elsewhere: not guessed at.
      {"010.0.0.0/8,10.0.0.0/08", "010.0.0.0/8 10.0.0.0/08", 0},
      {"-1.0.0.0/8 10.0.0.0/-8 10.0.0.0/8x 10..0.0/8",
       "-1.0.0.0/8 10.0.0.0/-8 10.0.0.0/8x 10..0.0/8", 0},
      {"ten/8 127.0.0.0/8", "ten/8", 1},
      {"99999999999999999999.0.0.0/8", "99999999999999999999.0.0.0/8", 0},
      {" , ,, ", "", 0},
  };
  for (const Case &c : cases) {
    Parsed parsed = Rules(c.list);
    EXPECT_STREQ(parsed.rejected, c.rejected) << c.list;
    EXPECT_EQ(parsed.rules.blockCount, c.kept) << c.list;
  }
  // A rejected entry opens nothing: 10.0.0/8 does not open 10.0.0.0/8.
  EXPECT_FALSE(MayReachAddress(Rules("10.0.0/8").rules, Address(10, 0, 0, 5)));
}

TEST(ReachRules, BlocksPastTheMostKeptAreLeftOut) {
  std::string list;
  for (int i = 0; i < REACH_BLOCKS_MOST + 2; i++) list += "10." + std::to_string(i) + ".0.0/16 ";
  Parsed parsed = Rules(list.c_str());
  EXPECT_EQ(parsed.rules.blockCount, REACH_BLOCKS_MOST);
  EXPECT_STREQ(parsed.rejected, "10.16.0.0/16 10.17.0.0/16");
  EXPECT_TRUE(MayReachAddress(parsed.rules, Address(10, 15, 0, 1)));
  EXPECT_FALSE(MayReachAddress(parsed.rules, Address(10, 16, 0, 1)));
}

// A list replaces the default instead of adding to it: "21" closes 2121. A list whose entries are
// all rejected opens nothing, so "abc" refuses even 21, whereas " , " holds no entry and counts as
// empty. A range with one bad end is dropped whole, not trimmed: "1-65536" does not open 80.
TEST(ReachRules, Ports) {
  struct Case { const char *list; long port; bool reachable; };
  const Case cases[] = {
      // The default: the FTP port and the unprivileged ones.
      {"", 21, true},           {"", 20, false},          {"", 22, false},
      {"", 25, false},          {"", 1023, false},        {"", 1024, true},
      {"", 65535, true},        {"", 0, false},           {" , ", 21, true},
      {"21", 21, true},         {"21", 2121, false},      {"2000-2100,21", 2100, true},
      {"2000-2100,21", 2101, false}, {"2000-2100 21", 1999, false},
      // Not understood, and so left out: nothing is opened by them.
      {"0", 0, false},          {"100-50", 75, false},    {"65536", 65535, false},
      {"1-", 1, false},         {"-5", 5, false},         {"021", 21, false},
      {"abc", 21, false},       {"1-65536", 80, false},
  };
  for (const Case &c : cases) {
    Parsed parsed = Rules("", c.list);
    EXPECT_EQ(MayReachPort(parsed.rules, c.port), c.reachable) << c.list << " " << c.port;
  }
  // Called directly because Rules drops the rejected ports. 21 and 2121 are the two kept.
  ReachRules rules;
  char rejected[REACH_LIST_WIDTH];
  ParseReachPorts("21 0 100-50 2121 x", rules, rejected, sizeof rejected);
  EXPECT_STREQ(rejected, "0 100-50 x");
  EXPECT_EQ(rules.portCount, 2);
}

TEST(ReachRules, RejectedListIsCutAtItsWidth) {
  ReachRules rules;
  // Room for 11 characters and the terminator: eight of the first entry, the blank, and two of the
  // second.
  char rejected[12];
  ParseReachNetworks("aaaaaaaa bbbbbbbb cccccccc", rules, rejected, sizeof rejected);
  EXPECT_STREQ(rejected, "aaaaaaaa bb");
  // An entry longer than any block is left out whole, not cut into one.
  std::string longEntry = "10.0.0.0/8" + std::string(60, '0');
  ParseReachNetworks(longEntry.c_str(), rules, rejected, sizeof rejected);
  EXPECT_EQ(rules.blockCount, 0);
}

TEST(ReachRules, DottedAddress) {
  char text[DOTTED_ADDRESS_WIDTH];
  FormatDottedAddress(text, Address(10, 0, 0, 5));
  EXPECT_STREQ(text, "10.0.0.5");
  // The longest address there is: 15 characters, so DOTTED_ADDRESS_WIDTH must be at least 16 to
  // hold the terminator too.
  FormatDottedAddress(text, Address(255, 255, 255, 255));
  EXPECT_STREQ(text, "255.255.255.255");
}
