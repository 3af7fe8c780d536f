// The graphical terminal's portable parts: which files from the BBS it stores
// and where, and the control channel's JSON writer.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/file_places.h"
#include "core/json_text.h"
#include "core/link_output.h"

namespace {

struct PlaceCase {
  const char *name;
  const char *path;  // nullptr: refused
};

class FilePlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(FilePlaceTest, StoresOnlyTheServerListAndListings) {
  const PlaceCase &c = GetParam();
  char path[FILE_PLACE_WIDTH];
  bool stored = FilePlace(c.name, path);
  if (c.path == nullptr) {
    EXPECT_FALSE(stored) << c.name << " -> " << path;
  } else {
    ASSERT_TRUE(stored) << c.name;
    EXPECT_STREQ(c.path, path);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FilePlaceTest, testing::Values(
    // The server list: bare only, in the folder above the client's.
    PlaceCase{"ZENKO2.INI", "..\\ZENKO2.INI"},
    PlaceCase{"zenko2.ini", "..\\zenko2.ini"},
    PlaceCase{"C:\\zenko\\ZENKO2.INI", nullptr},
    PlaceCase{"ZENKO2.INI.EXE", nullptr},
    // Listings at the door's very path, any case, any node number.
    PlaceCase{"C:\\zenko-transfer\\LIST1.CMD", "C:\\zenko-transfer\\LIST1.CMD"},
    PlaceCase{"C:\\a b\\list12.cmd", "C:\\a b\\list12.cmd"},
    PlaceCase{"Z:/tmp/x/List3.Cmd", "Z:/tmp/x/List3.Cmd"},
    PlaceCase{"LIST1.CMD", "LIST1.CMD"},
    PlaceCase{"C:LIST1.CMD", "C:LIST1.CMD"},
    // Anything else is refused.
    PlaceCase{"", nullptr},
    PlaceCase{"C:\\windows\\win.ini", nullptr},
    PlaceCase{"autoexec.bat", nullptr},
    PlaceCase{"C:\\x\\LIST.CMD", nullptr},
    PlaceCase{"C:\\x\\LISTA.CMD", nullptr},
    PlaceCase{"C:\\x\\LIST1.CMD.bat", nullptr},
    PlaceCase{"C:\\x\\LIST1.CMD\\", nullptr},
    PlaceCase{"C:\\x\\XLIST1.CMD", nullptr},
    // No way up out of a folder, in any of the forms Windows reads as "..".
    PlaceCase{"..\\LIST1.CMD", nullptr},
    PlaceCase{"C:\\x\\..\\..\\LIST1.CMD", nullptr},
    PlaceCase{"C:/x/../LIST1.CMD", nullptr},
    PlaceCase{"C:\\x\\...\\LIST1.CMD", nullptr},
    PlaceCase{"C:\\x\\.. \\LIST1.CMD", nullptr},
    PlaceCase{"C:..\\LIST1.CMD", nullptr},
    // "." and names that only start with dots are folders like any other.
    PlaceCase{"C:\\x\\.\\LIST1.CMD", "C:\\x\\.\\LIST1.CMD"},
    PlaceCase{"C:\\..x\\LIST1.CMD", "C:\\..x\\LIST1.CMD"}));

TEST(FilePlace, RefusesAPathTooLongToStore) {
  std::string name = "C:\\" + std::string(FILE_PLACE_WIDTH, 'a') + "\\LIST1.CMD";
  char path[FILE_PLACE_WIDTH];
  EXPECT_FALSE(FilePlace(name.c_str(), path));
}

// A download: a bare 8.3 name in the downloads folder, within the size bound.
TEST(DownloadPlace, OnlyABareShortNameOfABoundedSize) {
  struct Case {
    const char *name;
    unsigned long size;
    const char *path;  // nullptr: refused
  } cases[] = {
      {"DEMO-DAT.BIN", 3145728, "C:\\dl\\DEMO-DAT.BIN"},
      {"readme", 0, "C:\\dl\\readme"},
      {"A.B", DOWNLOAD_SIZE_MAX, "C:\\dl\\A.B"},
      {"A.B", DOWNLOAD_SIZE_MAX + 1, nullptr},
      {"", 1, nullptr},
      {"..", 1, nullptr},
      {"...", 1, nullptr},
      {".profile", 1, nullptr},
      {"..\\X.TXT", 1, nullptr},
      {"C:\\X.TXT", 1, nullptr},
      {"C:X.TXT", 1, nullptr},
      {"sub/X.TXT", 1, nullptr},
      {"TOOLONGNA.TXT", 1, nullptr},
      {"NAME.TEXT", 1, nullptr},
      {"NAME.", 1, nullptr},
      {"A.B.C", 1, nullptr},
      {"A B.TXT", 1, nullptr},
      {"A*.TXT", 1, nullptr},
      {"A\x01.TXT", 1, nullptr},
      {"NUL", 1, nullptr},
      {"con.txt", 1, nullptr},
      {"COM1.BIN", 1, nullptr},
      {"LPT9", 1, nullptr},
      {"conin$.txt", 1, nullptr},  // the console, as Windows opens it
      {"COM0.BIN", 1, "C:\\dl\\COM0.BIN"},
      {"CONSOLE.TXT", 1, "C:\\dl\\CONSOLE.TXT"},
  };
  for (const Case &c : cases) {
    char path[FILE_PLACE_WIDTH];
    bool stored = DownloadPlace(c.name, c.size, "C:\\dl", path);
    if (c.path == nullptr) {
      EXPECT_FALSE(stored) << c.name << " -> " << path;
      EXPECT_STREQ(path, "") << c.name;
    } else {
      ASSERT_TRUE(stored) << c.name;
      EXPECT_STREQ(path, c.path);
    }
  }
  char path[FILE_PLACE_WIDTH];
  std::string deep(FILE_PLACE_WIDTH, 'd');
  EXPECT_FALSE(DownloadPlace("A.TXT", 1, deep.c_str(), path));
}

struct EscapeCase {
  const char *text;
  const char *json;
};

class JsonStringTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, QuotesAndEscapes) {
  char buffer[64];
  JsonText json;
  JsonStart(json, buffer, sizeof buffer);
  JsonString(json, GetParam().text);
  EXPECT_TRUE(json.fits);
  EXPECT_STREQ(GetParam().json, buffer);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonStringTest, testing::Values(
    EscapeCase{"", "\"\""},
    EscapeCase{"connect", "\"connect\""},
    EscapeCase{"a \"b\" c\\d", "\"a \\\"b\\\" c\\\\d\""},
    EscapeCase{"tab\there\r\n", "\"tab\\u0009here\\u000d\\u000a\""},
    EscapeCase{"Gr\xfc\xdf" "e \x7f", "\"Gr\\u00fc\\u00dfe \\u007f\""}));

TEST(JsonText, BuildsAnObject) {
  char buffer[128];
  JsonText json;
  JsonStart(json, buffer, sizeof buffer);
  JsonRaw(json, "{");
  JsonKey(json, "ok", true);
  JsonBool(json, true);
  JsonKey(json, "handle");
  JsonNumber(json, -65660);
  JsonKey(json, "visible");
  JsonBool(json, false);
  JsonRaw(json, "}");
  EXPECT_TRUE(json.fits);
  EXPECT_STREQ("{\"ok\":true,\"handle\":-65660,\"visible\":false}", buffer);
}

TEST(JsonText, TellsWhenTheAnswerNoLongerFits) {
  char buffer[12];
  JsonText json;
  JsonStart(json, buffer, sizeof buffer);
  JsonString(json, "0123456789");
  EXPECT_FALSE(json.fits);
  EXPECT_LT(strlen(buffer), sizeof buffer);
  // Once cut, nothing more is added: a later short piece cannot make it look whole.
  std::string cut = buffer;
  JsonRaw(json, "}");
  EXPECT_FALSE(json.fits);
  EXPECT_EQ(cut, buffer);
}

}  // namespace

TEST(LinkOutput, MessagesQueueInOrderAndGrowPastTheFirstCapacity) {
  LinkOutput output = {};
  std::string body(200, 'x');
  std::string expected;
  for (int n = 0; n < 100; n++) {  // 20500 bytes: the queue doubles three times
    body[0] = (char)('0' + n % 10);
    ASSERT_TRUE(QueueLinkMessage(output, LINK_FRAME, body.c_str(), body.size())) << n;
    expected += std::string("F\0\0\0\xc8", 5) + body;
    if (n == 10) {  // the socket takes part of a message: the rest stays first
      LinkOutputTaken(output, 1000);
      expected.erase(0, 1000);
    }
  }
  ASSERT_EQ(output.length, expected.size());
  EXPECT_EQ(std::string((const char *)output.bytes, output.length), expected);
  FreeLinkOutput(output);
  EXPECT_EQ(output.bytes, nullptr);
  EXPECT_EQ(output.length, 0u);
}

TEST(LinkOutput, AMessagePastTheLimitIsRefusedWholeAndTheQueueStaysAsItWas) {
  LinkOutput output = {};
  std::string body(LINK_TEXT_MAX, 'y');
  size_t message = LINK_HEADER_LENGTH + body.size();
  size_t fit = LINK_OUTPUT_LIMIT / message;
  for (size_t n = 0; n < fit; n++)
    ASSERT_TRUE(QueueLinkMessage(output, LINK_FRAME, body.c_str(), body.size())) << n;
  size_t full = output.length;
  EXPECT_FALSE(QueueLinkMessage(output, LINK_FRAME, body.c_str(), body.size()));
  EXPECT_EQ(output.length, full);
  // What still fits goes in; once the socket takes some, the refused one fits.
  size_t room = LINK_OUTPUT_LIMIT - full - LINK_HEADER_LENGTH;
  EXPECT_TRUE(QueueLinkMessage(output, LINK_END, body.c_str(), room));
  EXPECT_EQ(output.length, (size_t)LINK_OUTPUT_LIMIT);
  LinkOutputTaken(output, message);
  EXPECT_TRUE(QueueLinkMessage(output, LINK_FRAME, body.c_str(), body.size()));
  EXPECT_EQ(memcmp(output.bytes + output.length - message, "F\0\0\0\xff", 5), 0);
  FreeLinkOutput(output);
}
