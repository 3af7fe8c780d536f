// The note of a kept part: written and read back, what a damaged note is, and
// its age in days.
#include <gtest/gtest.h>

#include <string>

#include "core/partial_note.h"

namespace {

// Takes one sample note through FormatPartialNote and ParsePartialNote, then varies it a little at
// a time. The changed text must be refused as a whole, and the changed dates must give the right
// age. SAMPLE_TEXT is the exact written form of this note, so the two must be changed together.
PartialNote SampleNote() {
  // The date is given as month, day, year, though the text has the year first.
  PartialNote note = {"ftp.example.org:21", "/pub/software", "demo-data.bin", "DEMO-DAT.BIN",
                      1048577, 3146139, {1, 4, 2027}};
  return note;
}

const char SAMPLE_TEXT[] =
    "Server: ftp.example.org:21\r\nDirectory: /pub/software\r\nRemote name: demo-data.bin\r\n"
    "Local name: DEMO-DAT.BIN\r\nBytes kept: 1048577\r\nRemote size: 3146139\r\n"
    "Date: 2027-01-04\r\n";

}  // namespace

TEST(PartialNote, WrittenAsPlainLinesAndReadBack) {
  char text[PARTIAL_NOTE_TEXT_WIDTH];
  FormatPartialNote(text, SampleNote());
  EXPECT_STREQ(text, SAMPLE_TEXT);
  PartialNote read;
  ASSERT_TRUE(ParsePartialNote(text, &read));
  EXPECT_STREQ(read.server, "ftp.example.org:21");
  EXPECT_STREQ(read.directory, "/pub/software");
  EXPECT_STREQ(read.remote, "demo-data.bin");
  EXPECT_STREQ(read.local, "DEMO-DAT.BIN");
  EXPECT_EQ(read.bytes, 1048577);
  EXPECT_EQ(read.size, 3146139);
  EXPECT_EQ(read.date.year, 2027);
  EXPECT_EQ(read.date.month, 1);
  EXPECT_EQ(read.date.day, 4);
  EXPECT_TRUE(NoteNamesFile(read, "ftp.example.org:21", "/pub/software", "demo-data.bin"));
  // Each of these differs from the note only by a longer port or a shorter directory, so matching
  // a beginning is not enough.
  EXPECT_FALSE(NoteNamesFile(read, "ftp.example.org:2121", "/pub/software", "demo-data.bin"));
  EXPECT_FALSE(NoteNamesFile(read, "ftp.example.org:21", "/pub", "demo-data.bin"));
}

// A size of -1 stands for unknown and must survive the round trip. The name tries to bring in a
// second "Bytes kept" line; the count read back must still be 1048577, not 1.
TEST(PartialNote, AnUnknownSizeAndALineEndInsideAName) {
  PartialNote note = SampleNote();
  note.size = -1;
  std::string remote = std::string("evil\r\nBytes kept: 1");
  snprintf(note.remote, sizeof note.remote, "%s", remote.c_str());
  char text[PARTIAL_NOTE_TEXT_WIDTH];
  FormatPartialNote(text, note);
  PartialNote read;
  ASSERT_TRUE(ParsePartialNote(text, &read));
  EXPECT_STREQ(read.remote, "evil");  // cut at its line end, no line of its own
  EXPECT_EQ(read.bytes, 1048577);
  EXPECT_EQ(read.size, -1);
}

// Each case spoils one field and leaves the rest good. The count 99999999999 is beyond a signed
// 32-bit number, and month 13 has the right form but no such month. An empty size is damage,
// unlike -1.
TEST(PartialNote, ADamagedNoteIsNone) {
  struct Case {
    const char *from, *to;
  } cases[] = {
      {"Bytes kept: 1048577", "Bytes kept: lots"},
      {"Bytes kept: 1048577", "Bytes kept: -5"},
      {"Bytes kept: 1048577", "Bytes kept: 99999999999"},
      {"Remote size: 3146139", "Remote size: "},
      {"Date: 2027-01-04", "Date: 2027-13-04"},
      {"Date: 2027-01-04", "Date: 4.1.2027"},
      {"Local name: DEMO-DAT.BIN", "Local name: "},
      {"Server: ftp.example.org:21\r\n", ""},
  };
  for (const Case &c : cases) {
    std::string text = SAMPLE_TEXT;
    // The text to replace must occur in SAMPLE_TEXT exactly, or replace throws for a position that
    // was not found.
    text.replace(text.find(c.from), strlen(c.from), c.to);
    PartialNote read;
    EXPECT_FALSE(ParsePartialNote(text.c_str(), &read)) << text;
  }
  PartialNote read;
  EXPECT_FALSE(ParsePartialNote("", &read));
}

// From February 28 to March 1 is 2 days in 2024, which has a 29th, and 1 day in 2023. The year
// 2000 is a leap year, hence 366. A note dated after today gives a negative age, not zero.
TEST(PartialNote, AgeInWholeDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    RecordDate noted, today;
    long days;
  } cases[] = {
      {{1, 4, 2027}, {1, 4, 2027}, 0},
      {{12, 28, 2026}, {1, 4, 2027}, 7},
      {{2, 28, 2024}, {3, 1, 2024}, 2},
      {{2, 28, 2023}, {3, 1, 2023}, 1},
      {{1, 1, 2000}, {1, 1, 2001}, 366},
      {{1, 5, 2027}, {1, 4, 2027}, -1},
  };
  for (const Case &c : cases) {
    PartialNote note = SampleNote();
    note.date = c.noted;
    EXPECT_EQ(NoteAgeInDays(note, c.today), c.days)
        << c.noted.year << "-" << c.noted.month << "-" << c.noted.day;
  }
}
