// What the door shows of a server's bytes: printable text, and stand-ins for the
// controls; with colours on, SGR colour sequences of a Show whole.
#include <gtest/gtest.h>

#include <string>

#include "core/shown_text.h"

namespace {

// The stream as the door filters it: in blocks of block bytes (all at once by
// default), through an output of the smallest width allowed.
std::string Filter(const std::string &in, bool colours, size_t block = 0) {
  ShownTextFilter filter;
  StartShownText(filter, colours);
  std::string shown;
  char out[SHOWN_EMIT_MOST];
  size_t at = 0;
  if (block == 0) block = in.size();
  while (at < in.size()) {
    size_t count = std::min(block, in.size() - at);
    while (count > 0) {
      size_t used;
      size_t produced = FilterShownText(filter, in.data() + at, count, used, out, sizeof out);
      EXPECT_GT(used, 0u);
      shown.append(out, produced);
      at += used;
      count -= used;
    }
  }
  shown.append(out, FinishShownText(filter, out, sizeof out));
  return shown;
}

std::string Line(const std::string &text, ShownLineEnds ends, size_t width = 200) {
  char dest[200];
  MakeShownText(dest, width, text.c_str(), ends);
  return dest;
}

}  // namespace

TEST(ShownText, ControlsBecomeStandIns) {
  struct Case { std::string in; const char *shown; };
  const Case cases[] = {
      {std::string(1, '\0'), "^@"}, {"\x01", "^A"}, {"\x07", "^G"}, {"\x08", "^H"},
      {"\x0b\x0c", "^K^L"},         {"\x1b", "^["}, {"\x1f", "^_"}, {"\x7f", "^?"},
      {"\x80", "M-^@"},             {"\x9b", "M-^["}, {"\x9d", "M-^]"}, {"\x9f", "M-^_"},
      // Printable, Latin-1 letters and line ends pass.
      {"a ~\xa0\xe9\xff", "a ~\xa0\xe9\xff"}, {"one\ttwo\r\nthree\n", "one\ttwo\r\nthree\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Filter(c.in, false), c.shown);
    EXPECT_EQ(Filter(c.in, true), c.shown);
    if (c.in[0] != '\0') {
      EXPECT_EQ(Line(c.in, KEEP_LINE_ENDS), c.shown);
    }
  }
  // A frame's text is one line: its line ends and tabs are stand-ins too.
  EXPECT_EQ(Line("a\tb\r\nc", NO_LINE_ENDS), "a^Ib^M^Jc");
}

// No byte of 0x00 to 0x1F but TAB, CR and LF, and none of 0x7F to 0x9F, is ever
// in what is shown, in any mode.
TEST(ShownText, EveryControlByteIsGone) {
  std::string all;
  for (int c = 0; c < 256; c++) all += (char)c;
  for (const std::string &shown : {Filter(all, false), Filter(all, true),
                                   Line(all.substr(1), KEEP_LINE_ENDS, 200)}) {
    for (unsigned char c : shown) {
      bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
      EXPECT_TRUE(!control || c == '\t' || c == '\r' || c == '\n') << (int)c;
    }
  }
}

TEST(ShownText, HostileSequencesArriveAsText) {
  struct Case { const char *in; const char *shown; };
  const Case cases[] = {
      {"\x1b]0;owned\x07", "^[]0;owned^G"},                    // window title
      {"\x1b]52;c;cm0gLXJmIH4=\x1b\\", "^[]52;c;cm0gLXJmIH4=^[\\"},  // clipboard
      {"\x1b[?1049h\x1b[2J", "^[[?1049h^[[2J"},                 // DECSET, clear
      {"\x1bP0;1|17/72756D\x1b\\", "^[P0;1|17/72756D^[\\"},      // key redefinition
      {"\x1b[8mhidden\x1b[0m", "^[[8mhidden^[[0m"},              // conceal
      {"\x9b" "2J\x9d" "0;t\x9c", "M-^[2JM-^]0;tM-^\\"},          // the same in C1
      {"\x1b[1;1H\x1b[KServer: ", "^[[1;1H^[[KServer: "},        // a fake prompt
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Filter(c.in, false), c.shown) << c.in;
    EXPECT_EQ(Line(c.in, KEEP_LINE_ENDS), c.shown) << c.in;
  }
}

TEST(ShownText, WithColoursOnlyColourSequencesPass) {
  struct Case { const char *in; const char *shown; };
  const Case cases[] = {
      {"\x1b[0m", "\x1b[0m"},
      {"\x1b[m", "\x1b[m"},
      {"\x1b[1;31;44mred\x1b[0m", "\x1b[1;31;44mred\x1b[0m"},
      {"\x1b[38;5;8mgrey", "\x1b[38;5;8mgrey"},  // colour 8, not conceal
      {"\x1b[48;2;8;8;8m", "\x1b[48;2;8;8;8m"},
      // Conceal is no colour, even among colours.
      {"\x1b[8m", "^[[8m"},
      {"\x1b[31;8m", "^[[31;8m"},
      {"\x1b[38;5;1;8m", "^[[38;5;1;8m"},
      // Anything that is not ESC [ digits-and-semicolons m is text.
      {"\x1b[2J", "^[[2J"},
      {"\x1b[?25l", "^[[?25l"},
      {"\x1b]0;t\x07", "^[]0;t^G"},
      {"\x1b", "^["},                  // the stream ends inside
      {"\x1b[31", "^[[31"},
      {"\x1b\x1b[0m", "^[\x1b[0m"},    // a second ESC starts again
      {"\x1b[3\x1b[0m", "^[[3\x1b[0m"},
      {"\x1b[31\nm", "^[[31\nm"},
  };
  for (const Case &c : cases) EXPECT_EQ(Filter(c.in, true), c.shown) << c.in;

  // A sequence longer than the most held is text; one just within passes.
  std::string within = "\x1b[" + std::string(COLOUR_SEQUENCE_MOST - 3, '1') + "m";
  EXPECT_EQ(Filter(within, true), within);
  std::string longer = "\x1b[" + std::string(COLOUR_SEQUENCE_MOST - 2, '1') + "m";
  EXPECT_EQ(Filter(longer, true), "^[" + longer.substr(1));
}

// However a stream is cut into blocks, what is shown is the same.
TEST(ShownText, BlocksMakeNoDifference) {
  const std::string stream =
      "art \x1b[1;33mstar\x1b[0m \x1b[8mno\x1b[2J\x1b]0;t\x07 end\x9b\x1b[" +
      std::string(40, '5') + "m\x1b[0m";
  for (bool colours : {false, true}) {
    std::string whole = Filter(stream, colours);
    for (size_t block : {1, 2, 3, 7, 31}) EXPECT_EQ(Filter(stream, colours, block), whole);
  }
}

TEST(ShownText, ALineIsCutBeforeAStandInThatDoesNotFit) {
  EXPECT_EQ(Line("abc\x1b", KEEP_LINE_ENDS, 5), "abc");
  EXPECT_EQ(Line("ab\x1b", KEEP_LINE_ENDS, 5), "ab^[");
  EXPECT_EQ(Line("ab\x9b", KEEP_LINE_ENDS, 6), "ab");
  EXPECT_EQ(Line("", NO_LINE_ENDS, 1), "");
}
