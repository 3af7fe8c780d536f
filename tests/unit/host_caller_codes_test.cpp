// The caller's names and the placeholders the host expands for the door.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/caller_codes.h"

namespace {

// Checks the path of a caller's name through the host: SplitCallerName fills a CallerNames,
// ExpandCallerCodes puts its parts in place of the door's placeholders, and MakeCallerFolderName
// turns a name into a folder name. The expansion works in place in a buffer of a given width, so
// several tests are about what fits and what is cut.
CallerNames Names(const char *typed) {
  CallerNames names;
  SplitCallerName(typed, names);
  return names;
}

// Spaces at both ends go first, then the first space divides the name. "  Ann   Lee Jr  " keeps
// its inner spaces in name, while last starts at "Lee", without the spaces before it.
TEST(CallerNames, SplitAtTheFirstSpace) {
  const struct {
    const char *typed, *name, *first, *last;
  } cases[] = {
      {"John Smith", "John Smith", "John", "Smith"},
      {"  Ann   Lee Jr  ", "Ann   Lee Jr", "Ann", "Lee Jr"},
      {"Sysop", "Sysop", "Sysop", ""},
      {"", "", "", ""},
  };
  for (const auto &c : cases) {
    CallerNames names = Names(c.typed);
    EXPECT_STREQ(names.name, c.name) << c.typed;
    EXPECT_STREQ(names.first, c.first) << c.typed;
    EXPECT_STREQ(names.last, c.last) << c.typed;
  }
}

std::string Expand(const char *text, size_t width, const CallerNames &names, int node = 3) {
  // The text fits the width; whatever lies beyond the width must stay as it was.
  char buffer[300];
  // Fills the buffer with a marker, so a write at index width shows up. This holds as long as the
  // text and its terminator fit the width, and the width stays below 300.
  memset(buffer, 'Q', sizeof buffer);
  memcpy(buffer, text, strlen(text) + 1);
  ExpandCallerCodes(buffer, width, node, names);
  EXPECT_EQ(buffer[width], 'Q') << "wrote past the width for " << text;
  return buffer;
}

// An unclosed "|NODE#", lower-case "|name|" and the unknown "@8@" stay as typed. The 3 in
// "LIST3.CMD" is Expand's default node.
TEST(CallerCodes, ReplacesEveryPlaceholderAndNothingElse) {
  CallerNames names = Names("John Smith");
  const struct {
    const char *in, *out;
  } cases[] = {
      {"LIST|NODE#|.CMD", "LIST3.CMD"},
      {"|NAME|", "John Smith"},
      {"|FIRST|_|LAST|", "John_Smith"},
      {"@7@", DISPLAY_CODE_7},
      {"|NODE#", "|NODE#"},
      {"|name| @8@ |", "|name| @8@ |"},
      {"|NAME||NAME|", "John SmithJohn Smith"},
  };
  for (const auto &c : cases) EXPECT_EQ(Expand(c.in, 256, names), c.out) << c.in;
}

// The door expands names in small buffers: "|LAST|" in 32 bytes, "|FIRST|" in 52,
// "@7@" in 12. The longest name a caller can give must fit all of them.
TEST(CallerCodes, TheLongestNameFitsTheDoorsSmallestBuffers) {
  char typed[CALLER_NAME_LENGTH + 20];
  memset(typed, 'x', sizeof typed);
  typed[sizeof typed - 1] = '\0';
  // The typed name is longer than allowed, so the split must cut it. A space at index 3 leaves
  // three letters to the first name and nearly all the length to the last, whose buffer of 32 is
  // the tighter of the two.
  typed[3] = ' ';
  CallerNames names = Names(typed);
  EXPECT_EQ(strlen(names.name), (size_t)CALLER_NAME_LENGTH);

  char last[32] = "|LAST|";
  ExpandCallerCodes(last, sizeof last, 1, names);
  EXPECT_EQ(std::string(last), std::string(names.last));
  char first[52] = "|FIRST|";
  ExpandCallerCodes(first, sizeof first, 1, names);
  EXPECT_STREQ(first, names.first);
  char code[12] = "@7@";
  ExpandCallerCodes(code, sizeof code, 1, names);
  EXPECT_STREQ(code, DISPLAY_CODE_7);
}

TEST(CallerCodes, ResultIsCutAtTheWidth) {
  CallerNames names = Names("Johnathan Smithson");
  // The placeholder text with its terminator is exactly 9 bytes. The result keeps 8 characters and
  // the terminator: "ab" and the first six of the name.
  EXPECT_EQ(Expand("ab|NAME|", 9, names), "abJohnat");
}

// Dots, separators and wildcards become underscores one for one, so "..\..\" gives six. An empty
// name falls back to the node number. Device names get a leading underscore in either case, but
// only as the whole name: "CONRAD" stays, and so does "COM0".
TEST(CallerFolder, NoNameLeavesTheOutboxOrNamesADevice) {
  const struct {
    const char *name, *folder;
  } cases[] = {
      {"John Smith", "John_Smith"},
      {"..\\..\\windows", "______windows"},
      {"a/b:c*d?e", "a_b_c_d_e"},
      {"", "node4"},
      {"con", "_con"},
      {"Lpt9", "_Lpt9"},
      {"COM1", "_COM1"},
      {"COM0", "COM0"},
      {"CONRAD", "CONRAD"},
  };
  for (const auto &c : cases) {
    char folder[CALLER_NAME_WIDTH + 8];
    MakeCallerFolderName(c.name, 4, folder, sizeof folder);
    EXPECT_STREQ(folder, c.folder) << c.name;
  }
}

}  // namespace
