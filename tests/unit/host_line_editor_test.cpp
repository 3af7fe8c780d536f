// The rules of a typed line at the host's prompts, and the names that Tab
// completes from a listing. Every case is also drawn on a model of the
// terminal's row, which must show the answer with the cursor where the editor
// has it.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/line_editor.h"
#include "core/listing_names.h"
#include "tests/unit/terminal_row.h"

namespace {

// A listing as a Unix server sends it, with a line cut between two pieces.
const char LISTING[] =
    "total 24\r\n"
    "drwxr-xr-x    2 ftp      ftp          4096 Dec 31  2020 .\r\n"
    "drwxr-xr-x    2 ftp      ftp          4096 Dec 31  2020 ..\r\n"
    "-rw-r--r--    1 ftp      ftp          1234 Jan 01 12:00 README\r\n"
    "-rw-r--r--    1 ftp      ftp            10 Jan 01 12:00 readme.old\r\n"
    "drwxr-xr-x    2 ftp      ftp          4096 Feb 02  2021 software\r\n"
    "drwxr-xr-x    2 ftp      ftp          4096 Feb 02  2021 sources\r\n"
    "-rw-r--r--    1 ftp      ftp            10 Mar  5 09:30 my file.txt\r\n"
    "lrwxrwxrwx    1 ftp      ftp             3 Mar  5 09:30 pub -> software\r\n";

struct Fixture {
  LineHistory history;
  ListingNames names;
  Fixture() {
    memset(&history, 0, sizeof history);
    for (const char *answer : {"/pub", "/pub/software", "README"}) KeepAnswer(history, answer);
    ClearListingNames(names);
    size_t length = strlen(LISTING);
    AddListingText(names, LISTING, 100);
    AddListingText(names, LISTING + 100, length - 100);
    EndListingNames(names);
  }
};

struct Typed {
  std::string answer;
  int bells;
};

// Types keys into a line of maxLength, echoing on a terminal row; checks after
// every key that the row shows the line and the cursor stands where it is.
Typed Type(const std::string &keys, size_t maxLength = 49, bool withNames = true) {
  static Fixture fixture;
  LineEditor editor;
  StartLine(editor, maxLength, &fixture.history, withNames ? &fixture.names : NULL);
  TerminalRow row;
  for (size_t i = 0; i < keys.size(); i++) {
    char echo[LINE_ECHO_WIDTH];
    size_t length;
    bool done = TakeLineKey(editor, (unsigned char)keys[i], echo, sizeof echo, &length);
    EXPECT_TRUE(row.Apply(std::string(echo, length))) << "key " << i << " echo "
                                                      << testing::PrintToString(std::string(echo, length));
    std::string line(editor.line, editor.length);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_EQ(row.Shown(), line) << "key " << i;
    EXPECT_EQ(row.column, done ? row.column : editor.cursor) << "key " << i;
    EXPECT_EQ(done, row.ended) << "key " << i;
    if (done) return {std::string(editor.line), row.bells};
  }
  ADD_FAILURE() << "no Enter";
  return {"", 0};
}

std::string Repeat(const std::string &keys, int times) {
  std::string repeated;
  for (int i = 0; i < times; i++) repeated += keys;
  return repeated;
}

struct KeyCase {
  const char *what;
  std::string keys;
  size_t maxLength;
  std::string answer;
  int bells;
};

const KeyCase KEY_CASES[] = {
    {"plain typing", "abc\r", 49, "abc", 0},
    {"backspace and DEL erase before the cursor", "abx\by\x7fz\r", 49, "abz", 0},
    {"backspace on an empty line does nothing", "\b\x7f" "a\r", 49, "a", 0},
    // Escape sequences are taken whole.
    {"up, never [A", "\x1b[A\r", 49, "README", 0},
    {"up twice", "\x1b[A\x1b[A\r", 49, "/pub/software", 0},
    {"up past the oldest rings", "\x1b[A\x1b[A\x1b[A\x1b[A\r", 49, "/pub", 1},
    {"down comes back to what was typed", "ab\x1b[A\x1b[A\x1b[B\x1b[B\r", 49, "ab", 0},
    {"down below the typed line rings", "ab\x1b[B\r", 49, "ab", 1},
    {"a longer answer is erased by a shorter", "\x1b[A\x1b[A\x1b[B\r", 49, "README", 0},
    {"an earlier answer is cut to the limit", "\x1b[A\x1b[A\r", 4, "/pub", 0},
    {"up in SS3 form", "\x1bOA\r", 49, "README", 0},
    {"ctrl-right with parameters", "a\x1b[1;5Cb\r", 49, "ab", 0},
    {"a function key", "a\x1b[15~b\r", 49, "ab", 0},
    {"a lone ESC before Enter", "ab\x1b\r", 49, "ab", 0},
    {"an Alt key", "a\x1bxb\r", 49, "ab", 0},
    {"a sequence cut by DEL", "ab\x1b[1\x7f\r", 49, "a", 0},
    {"other control keys", "a\x01\x02\x1a" "b\r", 49, "ab", 0},
    // Moving in the line.
    {"insert after left", "ac\x1b[Db\r", 49, "abc", 0},
    {"insert in SS3 form", "abc\x1bOD\x1bODX\r", 49, "aXbc", 0},
    {"backspace in the middle", "abc\x1b[D\x1b[D\b\r", 49, "bc", 0},
    {"delete at the cursor", "abc\x1b[D\x1b[D\x1b[3~\r", 49, "ac", 0},
    {"delete at the end does nothing", "abc\x1b[3~\r", 49, "abc", 0},
    {"home and end", "bc\x1b[Ha\x1b[Fd\x1b[1~<\x1b[4~>\r", 49, "<abcd>", 0},
    {"left at the start, right at the end do nothing", "\x1b[Dab\x1b[C\x1b[Cc\r", 49, "abc", 0},
    {"right walks back to the end", "abc\x1b[D\x1b[D\x1b[C\x1b[Cd\r", 49, "abcd", 0},
    {"Enter in the middle takes the whole line", "abc\x1b[D\x1b[D\r", 49, "abc", 0},
    // The width limit rings.
    {"the limit holds and rings", "abcdef\r", 3, "abc", 3},
    {"the limit holds in the middle", "abc\x1b[DX\r", 3, "abc", 1},
    {"backspace frees room", "abcd\bx\r", 3, "abx", 1},
    {"no room at all", "ab\r", 0, "", 2},
    // Tab.
    {"one match completes", "RE\t\r", 49, "README", 0},
    {"several complete to their prefix and ring", "so\t\r", 49, "so", 1},
    {"then one more letter decides", "so\tf\t\r", 49, "software", 1},
    {"names are case-sensitive", "rea\t\r", 49, "readme.old", 0},
    {"no match rings", "x\t\r", 49, "x", 1},
    {"a name with a space", "my\t\r", 49, "my file.txt", 0},
    {"a link by its own name", "pu\t\r", 49, "pub", 0},
    {"a completion cut at the limit rings", "RE\t\r", 4, "READ", 1},
    // Before a long rest of the line: one redraw of it, not one per letter.
    {"a completion in the middle of a long line",
     "sof" + std::string(150, 'x') + Repeat("\x1b[D", 150) + "\t\r", 255,
     "software" + std::string(150, 'x'), 0},
    {"a line with nothing to complete from rings", "ab\t\r", 49, "ab", 1},
};

TEST(LineEditor, KeySequencesGiveTheirAnswer) {
  for (const KeyCase &c : KEY_CASES) {
    SCOPED_TRACE(c.what);
    bool names = strcmp(c.what, "a line with nothing to complete from rings") != 0;
    Typed typed = Type(c.keys, c.maxLength, names);
    EXPECT_EQ(typed.answer, c.answer);
    EXPECT_EQ(typed.bells, c.bells);
  }
}

TEST(LineEditor, BackspaceAtTheEndErasesAsBefore) {
  LineEditor editor;
  StartLine(editor, 9, NULL, NULL);
  char echo[LINE_ECHO_WIDTH];
  size_t length;
  TakeLineKey(editor, 'a', echo, sizeof echo, &length);
  TakeLineKey(editor, '\b', echo, sizeof echo, &length);
  EXPECT_EQ(std::string(echo, length), "\b \b");
}

TEST(LineHistory, KeepsTheLastTwentyAnswers) {
  LineHistory history;
  memset(&history, 0, sizeof history);
  KeepAnswer(history, "");
  EXPECT_EQ(EarlierAnswer(history, 0), nullptr);  // an empty answer is not kept
  for (int i = 0; i < 25; i++) KeepAnswer(history, ("a" + std::to_string(i)).c_str());
  KeepAnswer(history, "a24");  // the same as the newest: kept once
  EXPECT_STREQ(EarlierAnswer(history, 0), "a24");
  EXPECT_STREQ(EarlierAnswer(history, 1), "a23");
  EXPECT_STREQ(EarlierAnswer(history, LINE_HISTORY_LENGTH - 1), "a5");
  EXPECT_EQ(EarlierAnswer(history, LINE_HISTORY_LENGTH), nullptr);
}

TEST(ListingNames, TheNameOfEachKindOfLine) {
  const struct {
    const char *line, *name;
  } cases[] = {
      {"-rw-r--r--    1 ftp      ftp          1234 Jan 01 12:00 README", "README"},
      {"drwxr-xr-x 2 0 0 4096 Dec 31  2020 pub", "pub"},
      {"-rw-r--r-- 1 owner group 10 Mar  5 09:30 two  spaces ", "two  spaces"},
      {"-rw-r--r-- 1 owner 10 Mar  5 09:30 no-group", "no-group"},  // one owner column only
      {"-rw-r--r-- 1 Jan staff 10 Feb 03 11:00 x", "x"},           // an owner named like a month
      {"-rw-r--r-- 1 ftp ftp 10 Feb 03 11:00 Jan 1 2020", "Jan 1 2020"},
      {"lrwxrwxrwx 1 0 0 7 Feb 02 10:00 latest -> pub/v2", "latest"},
      {"-rw-r--r-- 1 0 0 7 Feb 02 10:00 a -> b", "a -> b"},  // only a link has a target
      {"-rw-r--r--+ 1 ftp ftp 5 May 10  2021 acl.txt", "acl.txt"},
      {"README.TXT", "README.TXT"},  // a bare name
      {"12-01-20  10:00AM       <DIR>          folder", "folder"},  // other lines: the last field
      {"total 12", nullptr},
      {"drwxr-xr-x 2 0 0 4096 Jan 01 12:00 ..", nullptr},
      {".", nullptr},
      {"   ", nullptr},
      {"", nullptr},
      {"-rw-r--r-- 1 0 0 7 Feb 02 10:00 bad\x1bname", nullptr},
  };
  for (const auto &c : cases) {
    char name[LISTING_LINE_WIDTH];
    bool named = ListingLineName(c.line, name, sizeof name);
    EXPECT_EQ(named, c.name != nullptr) << c.line;
    if (named && c.name) {
      EXPECT_STREQ(name, c.name) << c.line;
    }
  }
}

TEST(ListingNames, CompletionOverAListingReadInPieces) {
  ListingNames names;
  ClearListingNames(names);
  // CR CR LF line ends, a line cut anywhere, the last line without its end.
  std::string text = "-rw-r--r-- 1 0 0 1 Jan 01 12:00 alpha\r\r\nalpine\r\r\nbeta";
  for (char byte : text) AddListingText(names, &byte, 1);
  EndListingNames(names);
  EXPECT_EQ(names.count, 3u);
  char completion[LINE_WIDTH];
  unsigned matches;
  CompleteName(names, "al", completion, sizeof completion, &matches);
  EXPECT_EQ(matches, 2u);
  EXPECT_STREQ(completion, "alp");
  CompleteName(names, "b", completion, sizeof completion, &matches);
  EXPECT_EQ(matches, 1u);
  EXPECT_STREQ(completion, "beta");
  CompleteName(names, "", completion, sizeof completion, &matches);
  EXPECT_EQ(matches, 3u);
  EXPECT_STREQ(completion, "");
}

TEST(ListingNames, ALongListingKeepsWhatFits) {
  ListingNames names;
  ClearListingNames(names);
  std::string line = std::string(LISTING_LINE_WIDTH * 2, 'n') + "\n";
  for (int i = 0; i < 200; i++) AddListingText(names, line.data(), line.size());
  // Each name is cut at the line's width; the space takes as many as fit, whole.
  EXPECT_EQ(names.count, (unsigned)(LISTING_NAMES_SPACE / LISTING_LINE_WIDTH));
  EXPECT_LE(names.used, sizeof names.names);
  EXPECT_EQ(names.names[names.used - 1], '\0');
}

}  // namespace
