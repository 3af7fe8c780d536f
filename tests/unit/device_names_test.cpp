#include <gtest/gtest.h>
#include <string.h>

#include "common/device_names.h"

// Only the first length characters count: the door asks about the base of
// "con.txt", the host about a whole folder name.
TEST(DeviceNames, Table) {
  struct Case { const char *text; size_t length; bool device; };
  const Case cases[] = {
      {"CON", 3, true},        {"con.txt", 3, true},     {"Prn", 3, true},
      {"aux", 3, true},        {"NUL", 3, true},         {"CONIN$", 6, true},
      {"conout$", 7, true},    {"COM1", 4, true},        {"lpt9", 4, true},
      {"COM\xB9", 4, true},    {"LPT\xB2", 4, true},     {"com\xB3", 4, true},
      {"CON", 2, false},       {"CONSOLE", 7, false},    {"CONOUT$X", 8, false},
      {"COM0", 4, false},      {"LPT\xB4", 4, false},    {"COM10", 5, false},
      {"COM", 3, false},       {"CONIN_", 6, false},     {"", 0, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsDeviceName(c.text, c.length), c.device) << c.text << " / " << c.length;
}
