#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/history_rules.h"
#include "core/listing_entries.h"
#include "core/server_list_rules.h"

namespace {

// A std::string with its own size, not a C string, so a zero byte would count as data and not end
// the file.
struct Bytes {
  std::string data;
  size_t at = 0;
};

int NextByte(void *context) {
  Bytes *bytes = (Bytes *)context;
  if (bytes->at >= bytes->data.size()) return -1;
  // The cast keeps byte 0xFF at 255; as a signed char it would come out as -1 and look like the
  // end of the file.
  return (unsigned char)bytes->data[bytes->at++];
}

// Every line ReadListingLine gives for the file, in order.
std::vector<std::string> ReadAll(const std::string &file) {
  Bytes bytes{file};
  std::vector<std::string> lines;
  char line[LISTING_LINE_WIDTH];
  while (ReadListingLine(NextByte, &bytes, line)) lines.push_back(line);
  return lines;
}

}  // namespace

// A line counts only once its CR and one more byte have been read. In "one\r\r\ntwo" the second CR
// is that byte, and the LF left over is skipped at the start of "two", so no empty line appears
// between them.
TEST(ListingReader, LinesEndAtACarriageReturnAndTheByteAfterIt) {
  struct Case {
    const char *what;
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"the byte after CR is dropped whatever it is", "one\rXtwo\r\n", {"one", "two"}},
      {"a last line without its end is not used", "one\r\ntwo", {"one"}},
      {"a CR as the last byte is not enough", "one\r\ntwo\r", {"one"}},
      {"a lone line feed stays in the line", "a\nb\r\n", {"a\nb"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR CR LF lines lose no line", "one\r\r\ntwo\r\r\nthree\r\r\n", {"one", "two", "three"}},
      {"a stray line feed at a line's start is skipped", "one\r\n\ntwo\r\n", {"one", "two"}},
  };
  for (const Case &c : cases) EXPECT_EQ(ReadAll(c.file), c.lines) << c.what;
}

TEST(ListingReader, ALongLineKeepsItsFirst245Characters) {
  std::string longLine(400, 'x');
  // The 400 characters must be consumed up to their CR LF even though the tail is dropped;
  // otherwise the rest would come back as a second line before "next".
  std::vector<std::string> lines = ReadAll(longLine + "\r\nnext\r\n");
  // ASSERT stops the test here, since the indexing below needs both lines to exist.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(LISTING_LINE_WIDTH - 1, 'x'));
  EXPECT_EQ(lines[1], "next");
}

// In a file's entry the name and size share 28 columns, with at least one space between them, then
// come a space and the date: "two" and "10" leave 28 - 3 - 2 = 23 spaces. A folder's name is
// padded to 12 columns before the space and date.
TEST(ListingEntries, LinesBecomeEntryTexts) {
  struct Case {
    const char *line;
    ListingKind kind;
    std::string entry;
  } cases[] = {
      {"drwxr-xr-x   2 ftp  ftp   512 Jan 10 12:34 pub", LISTING_FOLDER,
       "pub          Jan 10 12:34"},
      // A seven-digit size and an eight-character name: 13 spaces, the size ends
      // in column 28, the date's runs of spaces become single ones.
      {"-rw-r--r--  1 ftp ftp 1234567 Mar  5  1999 abcdefgh", LISTING_FILE,
       "abcdefgh             1234567 Mar 5 1999"},
      {"  -rw-r--r-- 1 a b 9 Jan 1 2000 leading", LISTING_SKIPPED, ""},
      {"lrwxrwxrwx 1 ftp ftp 7 Jan 1 00:00 link -> target", LISTING_SKIPPED, ""},
      {"total 12", LISTING_SKIPPED, ""},
      {"", LISTING_SKIPPED, ""},
      // A name with a space is listed under its first part.
      {"-rw-r--r-- 1 ftp ftp 10 Jan 1 2000 two words.txt", LISTING_FILE,
       "two" + std::string(23, ' ') + "10 Jan 1 2000"},
      // Missing fields leave their texts empty; the date keeps its two spaces.
      {"-rw-r--r-- 1 ftp ftp", LISTING_FILE, std::string(1 + 27 + 1 + 2, ' ')},
      {"d", LISTING_FOLDER, "               "},
      // A folder name longer than 12 characters is not cut.
      {"drwxr-xr-x 2 ftp ftp 512 Jan 10 2001 a-long-folder-name", LISTING_FOLDER,
       "a-long-folder-name Jan 10 2001"},
      // Name and size longer than 27 together: a single space between them.
      {"-rw-r--r-- 1 ftp ftp 12345678901 Jan 1 2000 a-name-of-twenty-two-c", LISTING_FILE,
       "a-name-of-twenty-two-c 12345678901 Jan 1 2000"},
  };
  for (const Case &c : cases) {
    char entry[ENTRY_TEXT_WIDTH];
    EXPECT_EQ(ListingLineEntry(c.line, entry), c.kind) << c.line;
    EXPECT_EQ(std::string(entry), c.entry) << c.line;
  }
}

TEST(ListingEntries, FieldsAreCutToTheirWidths) {
  std::string name(40, 'n'), size(20, '9'), month(30, 'm');
  std::string line = "-rw-r--r-- 1 ftp ftp " + size + " " + month + " 1 2000 " + name;
  char entry[ENTRY_TEXT_WIDTH];
  ASSERT_EQ(ListingLineEntry(line.c_str(), entry), LISTING_FILE);
  // The 30 letters of the month fill the date by themselves, so nothing of the day or year gets
  // in.
  std::string dateText = std::string(ENTRY_DATE_WIDTH - 1, 'm');
  EXPECT_EQ(std::string(entry), std::string(ENTRY_NAME_WIDTH - 1, 'n') + " " +
                                    std::string(ENTRY_SIZE_WIDTH - 1, '9') + " " + dateText);
}

// Listing and request follow different rules: a leading ".." is enough to hide an entry, but only
// the exact name ".." asks to go up. So "..hidden" is not listed, yet its request is an ordinary
// change.
TEST(ListingEntries, FolderRulesAndNames) {
  struct Case {
    const char *entry;
    bool listed;
    const char *name;
    FolderRequest request;
  } cases[] = {
      {"pub          Jan 10 12:34", true, "pub", FOLDER_CHANGE},
      {".            Jan 10 12:34", true, ".", FOLDER_CHANGE},
      {"..           Jan 10 12:34", false, "..", FOLDER_UP},
      {"..hidden     Jan 10 12:34", false, "..hidden", FOLDER_CHANGE},
      {"..", false, "..", FOLDER_UP},
      {"", true, "", FOLDER_CHANGE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsListedFolder(c.entry), c.listed) << c.entry;
    char name[ENTRY_TEXT_WIDTH];
    EntryName(c.entry, name);
    EXPECT_STREQ(name, c.name) << c.entry;
    EXPECT_EQ(FolderEntryRequest(name), c.request) << c.entry;
  }
}

namespace {

// The index counts from the newest entry at 0, and context is the vector that Add hands over.
void ReadEntry(int index, char (&text)[HISTORY_TEXT_WIDTH], void *context) {
  strcpy(text, (*(std::vector<std::string> *)context)[index].c_str());  // test data fits
}

// The history after text goes in as the box does it: delete, then insert first.
std::vector<std::string> Add(std::vector<std::string> history, const char *text) {
  // The index refers to the list before the new text is in it, so the deletion must come before
  // the insertion. A negative result means nothing has to go.
  int doomed = HistoryEntryToDelete(text, (int)history.size(), ReadEntry, &history);
  if (doomed >= 0) history.erase(history.begin() + doomed);
  history.insert(history.begin(), text);
  return history;
}

}  // namespace

TEST(HistoryRules, NewestFirstNoDuplicatesAtMostTen) {
  std::vector<std::string> ten;
  // "/dir0" is the newest and "/dir9" the oldest. Adding "/new" therefore removes index 9, while
  // "/DIR5" removes index 5 and leaves "/dir9" in place.
  for (int i = 0; i < 10; i++) ten.push_back("/dir" + std::to_string(i));
  struct Case {
    const char *what;
    std::vector<std::string> before;
    const char *text;
    std::vector<std::string> after;
  } cases[] = {
      {"first entry", {}, "/pub", {"/pub"}},
      {"new entry goes on top", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"equal entry moves to the top", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
      {"equal ignoring case replaces it in the new form", {"/a", "/PUB"}, "/pub",
       {"/pub", "/a"}},
      {"an eleventh entry drops the oldest", ten, "/new",
       {"/new", "/dir0", "/dir1", "/dir2", "/dir3", "/dir4", "/dir5", "/dir6", "/dir7",
        "/dir8"}},
      {"a full list with an equal entry keeps ten", ten, "/DIR5",
       {"/DIR5", "/dir0", "/dir1", "/dir2", "/dir3", "/dir4", "/dir6", "/dir7", "/dir8",
        "/dir9"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Add(c.before, c.text), c.after) << c.what;
}

TEST(HistoryRules, OnlyLettersAToZAreLowered) {
  // An array and not a pointer to a literal, because the text is changed in place.
  char text[] = "FTP.Example.ORG:2121 \xC4\xD6";
  LowerCaseLetters(text);
  EXPECT_STREQ(text, "ftp.example.org:2121 \xC4\xD6");
  EXPECT_TRUE(SameIgnoringCase("Ftp.Example.Org", "ftp.example.org"));
  EXPECT_FALSE(SameIgnoringCase("ftp.example.org", "ftp.example.or"));
  // In Latin-1 these two bytes are the upper and lower case of one letter, but folding stops at A
  // to Z, so they differ.
  EXPECT_FALSE(SameIgnoringCase("\xC4", "\xE4"));
}

TEST(ServerListRules, KeysFilesAndPreferences) {
  char key[SERVER_KEY_WIDTH];
  ServerKeyName(0, key);
  EXPECT_STREQ(key, "server0");
  ServerKeyName(9, key);
  EXPECT_STREQ(key, "server9");
  // Both paths are relative, so the file found depends on the current folder: true looks in its
  // parent, false in the folder itself.
  EXPECT_STREQ(ServerListToRead(true), "..\\ZENKO2.INI");
  EXPECT_STREQ(ServerListToRead(false), ".\\ZENKO2.INI");

  char path[TERMINAL_FOLDER_WIDTH];
  EXPECT_TRUE(PreferencesPath("C:\\TERM\\", path));
  // The folder is joined as given, so it has to bring its own trailing backslash.
  EXPECT_STREQ(path, "C:\\TERM\\..\\POWRACC.INI");
  // 90 characters and the 14 of "..\POWRACC.INI" make 104, too many for the buffer. The path is
  // then cut to fill it, not left empty, so only the result tells a caller that it is unusable.
  std::string folder(90, 'f');
  EXPECT_FALSE(PreferencesPath(folder.c_str(), path));
  EXPECT_EQ(strlen(path), (size_t)TERMINAL_FOLDER_WIDTH - 1);
}
