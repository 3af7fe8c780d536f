/*
 * Checks the short text that stands for a WinSock error code in the door's messages. A code in the
 * table gives its name or, lacking one, its distance from the start of its range; a code outside
 * gives its full number. The last test puts several results in one message, where they must not
 * overwrite each other.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "common/fixed_text.h"
#include "common/socket_error_name.h"

TEST(SocketErrorName, NamedCodes) {
  struct Case { int code; const char *name; };
  // Different codes may share a name, as 10094 and 10101 do. 11000 starts the second range and has
  // no name, so it gives its distance, "0".
  const Case cases[] = {
      {10004, "INTR"},       {10013, "ACCES"},         {10035, "WOULDBLOCK"},
      {10038, "NOTSOCK"},    {10054, "CONNRESET"},     {10057, "NOTCONN"},
      {10061, "CONNREFUSED"}, {10071, "REMOTE"},       {10091, "SYSNOTREADY"},
      {10093, "NOTINITIALISED"}, {10094, "DISCON"},    {10101, "DISCON"},
      {10103, "CANCELLED"},  {10106, "PROVIDERFAILEDINIT"}, {10108, "SERVICE_NOT_FOUND"},
      {10111, "CANCELLED"},  {10112, "REFUSED"},       {11000, "0"},
      {11001, "HOST_NOT_FOUND"}, {11002, "TRY_AGAIN"}, {11003, "NO_RECOVERY"},
      {11004, "NO_DATA"},
  };
  for (const Case &c : cases) EXPECT_STREQ(SocketErrorName(c.code), c.name) << c.code;
}

TEST(SocketErrorName, UnnamedCodesInRangeAreTheirNumber) {
  // For example, 10023 gives "23", not "10023".
  const int unnamed[] = {10001, 10002, 10003, 10005, 10010, 10023, 10025, 10034,
                         10072, 10090, 10095, 10100};
  for (int code : unnamed)
    EXPECT_EQ(std::string(SocketErrorName(code)), std::to_string(code - 10000)) << code;
}

TEST(SocketErrorName, EveryEntryFitsAndCodesOutsideTheTableAreTheirNumber) {
  for (int code = 10001; code <= 10112; code++) {
    size_t length = strlen(SocketErrorName(code));
    EXPECT_GT(length, 0u) << code;
    // Strictly less, because the width must also hold the terminating zero.
    EXPECT_LT(length, (size_t)SOCKET_ERROR_NAME_WIDTH) << code;
  }
  struct Case { int code; const char *name; };
  // Includes the neighbours of both ranges: 10000 and 10113, 10999 and 11005. The lowest int is
  // written as a subtraction because 2147483648 does not fit an int; its text, 11 characters, is
  // the longest an int can give.
  const Case outside[] = {{0, "0"},         {-1, "-1"},       {10000, "10000"},
                          {10113, "10113"}, {10999, "10999"}, {11005, "11005"},
                          {12345, "12345"}, {-2147483647 - 1, "-2147483648"}};
  for (const Case &c : outside) EXPECT_STREQ(SocketErrorName(c.code), c.name) << c.code;
}

TEST(SocketErrorName, TwoNamesInOneMessageKeepTheirOwnText) {
  char line[64];
  // Both calls return before FormatText reads either text, so each result must still hold its own
  // when the other has been made.
  FormatText(line, sizeof line, "%s then %s", SocketErrorName(10054),
             SocketErrorName(20000));
  EXPECT_STREQ(line, "CONNRESET then 20000");
  // All three codes lie outside the table, so three number texts must exist at the same time.
  FormatText(line, sizeof line, "%s, %s, %s", SocketErrorName(-5), SocketErrorName(0),
             SocketErrorName(30000));
  EXPECT_STREQ(line, "-5, 0, 30000");
}
