// How ShowFile lays a file out: line ends folded as a terminal shows them, and
// pages that leave the screen's last row to the prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_pages.h"
#include "core/screen_cursor.h"

namespace {

std::string Fold(const std::string &text, size_t piece) {
  LineEndFold fold = LineEndFold();
  std::string result;
  std::vector<char> out(piece + LINE_END_FOLD_EXTRA);
  for (size_t at = 0; at < text.size(); at += piece) {
    std::string part = text.substr(at, piece);
    result.append(out.data(), FoldLineEnds(fold, part.data(), part.size(), out.data(), false));
  }
  result.append(out.data(), FoldLineEnds(fold, "", 0, out.data(), true));
  return result;
}

struct FoldCase {
  const char *what;
  std::string in, out;
};

const FoldCase FOLD_CASES[] = {
    {"CR CR LF is one line end", "a\r\r\nb\r\r\n", "a\r\nb\r\n"},
    {"CR LF and LF pass", "a\r\nb\nc", "a\r\nb\nc"},
    {"a lone CR passes", "a\rb\r", "a\rb\r"},
    {"two CRs before a letter are two line ends", "a\r\rb", "a\r\rb"},
    {"three CRs and an LF: a lone CR, then one line end", "a\r\r\r\nb", "a\r\r\nb"},
    {"an empty line in a doubled file stays one", "a\r\r\n\r\r\nb", "a\r\n\r\nb"},
};

TEST(LineEndFold, ServersDoubledCrsAreOneLineEnd) {
  for (const FoldCase &c : FOLD_CASES) {
    EXPECT_EQ(Fold(c.in, 4096), c.out) << c.what;
    // Cut anywhere: the CRs at a piece's end wait for the next.
    EXPECT_EQ(Fold(c.in, 1), c.out) << c.what << ", byte by byte";
    EXPECT_EQ(Fold(c.in, 2), c.out) << c.what << ", two at a time";
  }
}

// The pages of text on a screen of rows x columns, each as the text it holds;
// the first begins below rowsUsed rows, the later ones on a window of
// laterRows (0: the same).
std::vector<std::string> Pages(const std::string &text, unsigned rows, unsigned columns = 80,
                               unsigned rowsUsed = 0, unsigned column = 0, unsigned laterRows = 0) {
  PageCount count;
  StartPages(count, rows, columns);
  PlaceFirstPage(count, rowsUsed, column);
  if (laterRows) rows = laterRows;
  std::vector<std::string> pages;
  size_t at = 0;
  for (;;) {
    size_t fits = FitPage(count, text.data() + at, text.size() - at);
    pages.push_back(text.substr(at, fits));
    at += fits;
    if (at == text.size()) return pages;
    if (fits == 0 && pages.size() > text.size() + 1) ADD_FAILURE() << "no progress";
    NextPage(count, rows, columns);
  }
}

std::string Lines(int first, int last, const char *end = "\r\n") {
  std::string text;
  for (int i = first; i <= last; i++) text += "line " + std::to_string(i) + end;
  return text;
}

TEST(PageCount, AScreenfulLessThePromptsRow) {
  std::vector<std::string> pages = Pages(Lines(1, 60), 30);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], Lines(1, 29));
  EXPECT_EQ(pages[1], Lines(30, 58));
  EXPECT_EQ(pages[2], Lines(59, 60));
}

TEST(PageCount, LineEndsOfEveryKindCountOnce) {
  for (const char *end : {"\r\n", "\n", "\r"}) {
    std::vector<std::string> pages = Pages(Lines(1, 30, end), 24);
    ASSERT_EQ(pages.size(), 2u) << end;
    EXPECT_EQ(pages[0], Lines(1, 23, end));
  }
}

TEST(PageCount, WhatFitsNeedsNoPrompt) {
  // 29 lines fill the page of a 30-row screen; the prompt comes only when
  // something is left for the next row.
  EXPECT_EQ(Pages(Lines(1, 29), 30).size(), 1u);
  EXPECT_EQ(Pages(Lines(1, 29) + "x", 30).size(), 2u);
  EXPECT_EQ(Pages(Lines(1, 100), 0).size(), 1u);  // no pages
  EXPECT_EQ(Pages("", 24).size(), 1u);
}

TEST(PageCount, LongLinesWrapAndSequencesTakeNoRoom) {
  // A line of 100 characters takes two rows of 80; one of exactly 80 takes one.
  std::string wide = std::string(100, 'w') + "\r\n";
  std::string full = std::string(80, 'f') + "\r\n";
  std::vector<std::string> pages = Pages(wide + wide + full + "end\r\n", 6);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], wide + wide + full);
  // Colour sequences are no characters: 79 letters and a colour fit one row.
  std::string coloured = "\x1b[1;33m" + std::string(79, 'c') + "\x1b[0m\r\n";
  EXPECT_EQ(Pages(coloured + coloured + coloured, 4).size(), 1u);
}

TEST(PageCount, TheFirstPageLeavesWhatIsAboveIt) {
  // Four header rows above a listing on 24 rows: 19 lines, then whole pages.
  std::vector<std::string> pages = Pages(Lines(1, 60), 24, 80, 4);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], Lines(1, 19));
  EXPECT_EQ(pages[1], Lines(20, 42));
  // A cursor inside its row: the first line goes on that row.
  EXPECT_EQ(Pages(Lines(1, 60), 24, 80, 4, 30)[0], Lines(1, 19));
  EXPECT_EQ(Pages(std::string(60, 'x') + Lines(1, 60), 24, 80, 4, 30)[0],
            std::string(60, 'x') + Lines(1, 18));  // it wraps there
  // One row left is a page; none left, and the file begins a whole page.
  EXPECT_EQ(Pages(Lines(1, 60), 24, 80, 22)[0], Lines(1, 1));
  EXPECT_EQ(Pages(Lines(1, 60), 24, 80, 23)[0], Lines(1, 23));
  EXPECT_EQ(Pages(Lines(1, 60), 24, 80, SCREEN_ROWS_COUNTED)[0], Lines(1, 23));
}

TEST(PageCount, AResizedWindowCountsFromTheNextPage) {
  std::vector<std::string> pages = Pages(Lines(1, 60), 24, 80, 0, 0, 10);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[0], Lines(1, 23));
  EXPECT_EQ(pages[1], Lines(24, 32));
  EXPECT_EQ(pages[2], Lines(33, 41));
}

struct CursorCase {
  const char *what;
  std::string bytes;
  unsigned row, column;
};

const CursorCase CURSOR_CASES[] = {
    {"a directory header after a clear screen",
     "old\r\n\x1b[2J\x1b[H\x1b[0;37mZENKO\r\n\r\nServer:    x\r\nDirectory: /\r\n"
     "please wait\x1b[11D           \x1b[11D",
     4, 0},
    {"a line wider than the screen wraps", std::string(81, 'x'), 1, 1},
    {"telnet commands take no room, a doubled 255 one column",
     std::string("\xff\xfb\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0" "ab\xff\xff", 16), 0, 3},
    {"a prompt erased in place", "More? \r\x1b[K", 0, 0},
    {"a row and column position", "\r\n\r\n\x1b[5;10H", 4, 0},
    {"cursor back, and back past the start", "abcdef\x1b[2Dx\b\x1b[99D", 0, 0},
    {"rows are counted up to a bound", std::string(2000, '\n'), SCREEN_ROWS_COUNTED, 0},
};

TEST(ScreenCursor, FollowsTheBytesSent) {
  for (const CursorCase &c : CURSOR_CASES) {
    ScreenCursor cursor = ScreenCursor();
    // In two pieces: a sequence cut between them goes on.
    size_t half = c.bytes.size() / 2;
    TrackScreen(cursor, (const unsigned char *)c.bytes.data(), half, 80);
    TrackScreen(cursor, (const unsigned char *)c.bytes.data() + half, c.bytes.size() - half, 80);
    EXPECT_EQ(cursor.row, c.row) << c.what;
    EXPECT_EQ(cursor.column, c.column) << c.what;
  }
}

TEST(ScreenCursor, AnAnswerMakesTheCursorsRowTheFirst) {
  ScreenCursor cursor = ScreenCursor();
  const char text[] = "menu\r\nchoice: x";
  TrackScreen(cursor, (const unsigned char *)text, sizeof text - 1, 80);
  ScreenRead(cursor);
  EXPECT_EQ(cursor.row, 0u);
  EXPECT_EQ(cursor.column, 9u);
}

TEST(PageCount, ATinyScreenStillMovesOn) {
  std::vector<std::string> pages = Pages(Lines(1, 3), 1);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2], Lines(3, 3));
}

}  // namespace
