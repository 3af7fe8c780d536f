/*
 * Checks the framing of link messages: a kind byte, a four-byte length and a body whose layout
 * depends on the kind. The helpers build raw messages, with ComposeLinkHeader for the header, and
 * hand them to ParseLinkMessage, which answers message, incomplete or bad. The tests cover both
 * sides of the length limits, input cut at each byte, and bodies holding NUL or control bytes.
 * They also hold the parser to its outputs: the bytes used are reported for a whole message and
 * left alone otherwise, and a bad one comes with a reason.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "common/link_messages.h"

namespace {

// The body's length is taken from the std::string, not from a terminator, so a body may hold NUL
// bytes.
std::string Message(char kind, const std::string &body) {
  unsigned char header[LINK_HEADER_LENGTH];
  ComposeLinkHeader(header, (LinkKind)kind, (uint32_t)body.size());
  return std::string((const char *)header, sizeof header) + body;
}

// The body is one length byte, the name, then the data up to the end of the body; the data has no
// length of its own. The name must stay within 255 bytes to fit the length byte.
std::string File(const std::string &name, const std::string &data) {
  return Message('S', std::string(1, (char)name.size()) + name + data);
}

LinkParse Parse(const std::string &bytes, uint32_t maxBody, LinkMessage *m, size_t *used,
                const char **why) {
  return ParseLinkMessage((const unsigned char *)bytes.data(), bytes.size(), maxBody, m, used,
                          why);
}

}  // namespace

TEST(LinkMessages, HeaderIsKindAndBigEndianLength) {
  unsigned char header[LINK_HEADER_LENGTH];
  // Four different bytes make a wrong order visible: 0x01020304 must go out as 01 02 03 04.
  ComposeLinkHeader(header, LINK_FILE, 0x01020304u);
  EXPECT_EQ(std::string((const char *)header, 5), std::string("S\x01\x02\x03\x04", 5));
}

TEST(LinkMessages, WellFormedMessages) {
  // Two rows sit right at a limit: a name of 30 characters, and a frame of 8 + 247 = 255 bytes.
  // One byte more of either is among the bad messages below.
  struct Case {
    std::string bytes;
    LinkKind kind;
    std::string text;
  } cases[] = {
      {Message('H', "Ada Lovelace"), LINK_HELLO, "Ada Lovelace"},
      {Message('H', std::string(30, 'n')), LINK_HELLO, std::string(30, 'n')},
      {Message('H', "J\xfcrgen"), LINK_HELLO, "J\xfcrgen"},
      {Message('F', "1200202;ftp.example.org"), LINK_FRAME, "1200202;ftp.example.org"},
      {Message('F', "1200207; "), LINK_FRAME, "1200207; "},
      {Message('F', "1200201;" + std::string(247, 'x')), LINK_FRAME,
       "1200201;" + std::string(247, 'x')},
      {Message('E', ""), LINK_END, ""},
      {Message('E', "the door ended the session"), LINK_END, "the door ended the session"},
  };
  for (const Case &c : cases) {
    LinkMessage m;
    size_t used = 0;
    const char *why;
    ASSERT_EQ(Parse(c.bytes, LINK_TO_HOST_MAX, &m, &used, &why), LINK_MESSAGE) << c.bytes << why;
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(used, c.bytes.size());
    // The extra byte is for the terminating NUL, so a text of the full length still fits uncut.
    char text[LINK_TEXT_MAX + 1];
    EXPECT_TRUE(LinkBodyText(m, text, sizeof text));
    EXPECT_EQ(std::string(text), c.text);
  }
}

TEST(LinkMessages, FileCarriesNameAndAnyBytes) {
  // The explicit 6 is needed because the data begins with a NUL, which would otherwise end the
  // string at once.
  std::string data("\0\xff\xff\r\n\x1b", 6);
  std::string bytes = File("C:\\BBS\\FTP\\LIST1.CMD", data) + Message('F', "1200205;x");
  LinkMessage m;
  size_t used;
  const char *why;
  ASSERT_EQ(Parse(bytes, LINK_TO_TERMINAL_MAX, &m, &used, &why), LINK_MESSAGE) << why;
  EXPECT_EQ(std::string((const char *)m.name, m.nameLength), "C:\\BBS\\FTP\\LIST1.CMD");
  EXPECT_EQ(std::string((const char *)m.data, m.dataLength), data);
  // That is 5 + 1 + 20 + 6 = 32 bytes: header, name length, name and data.
  EXPECT_EQ(used, LINK_HEADER_LENGTH + 1 + 20 + data.size());  // the frame after it is left

  // A download for the caller has the same body under a kind of its own.
  std::string download = Message('D', std::string("\x0c" "DEMO-DAT.BIN", 13) + data);
  // The body's first byte, 0x0c, is the 12 of DEMO-DAT.BIN; its literal is split because the D
  // would otherwise be read as another hex digit.
  ASSERT_EQ(Parse(download, LINK_TO_TERMINAL_MAX, &m, &used, &why), LINK_MESSAGE) << why;
  EXPECT_EQ(m.kind, LINK_DOWNLOAD);
  EXPECT_EQ(std::string((const char *)m.name, m.nameLength), "DEMO-DAT.BIN");
  EXPECT_EQ(std::string((const char *)m.data, m.dataLength), data);
}

TEST(LinkMessages, IncompleteUntilTheLastByte) {
  std::string whole = Message('F', "1200207; ");
  // The message has 5 + 9 = 14 bytes, so the cuts run from 0 to 13; no bytes at all also counts as
  // incomplete, not as bad.
  for (size_t cut = 0; cut < whole.size(); cut++) {
    LinkMessage m;
    // 99 is a marker: a caller that drops the used bytes from its buffer must not be told to drop
    // any yet.
    size_t used = 99;
    const char *why;
    EXPECT_EQ(Parse(whole.substr(0, cut), LINK_TO_HOST_MAX, &m, &used, &why), LINK_INCOMPLETE)
        << cut;
    EXPECT_EQ(used, 99u);
  }
}

TEST(LinkMessages, BadMessagesAreRefusedAsSoonAsTheyShow) {
  struct Case {
    std::string bytes;
    // The limit is the receiver's, not the message's: in the last row the body is 1 + 9 + 1 = 11
    // bytes against a limit of 10.
    uint32_t maxBody;
  } cases[] = {
      {"X", LINK_TO_HOST_MAX},                                  // unknown kind, first byte
      {std::string("\0", 1), LINK_TO_HOST_MAX},
      {Message('H', ""), LINK_TO_HOST_MAX},                     // empty name
      {Message('H', std::string(31, 'n')), LINK_TO_HOST_MAX},   // name too long
      {Message('H', "Ada\rLovelace"), LINK_TO_HOST_MAX},        // control byte
      {Message('H', "Ada\x7f"), LINK_TO_HOST_MAX},
      {Message('F', "hello"), LINK_TO_HOST_MAX},                // no type
      {Message('F', "1200202"), LINK_TO_HOST_MAX},              // no separator
      {Message('F', std::string("1200202;a\0b", 11)), LINK_TO_HOST_MAX},
      {Message('F', "1200202;" + std::string(248, 'x')), LINK_TO_HOST_MAX},  // 256 bytes
      {Message('E', std::string("a\0", 2)), LINK_TO_HOST_MAX},
      {File("", "data"), LINK_TO_TERMINAL_MAX},                 // no name
      {Message('S', std::string("\x09" "abc", 4)), LINK_TO_TERMINAL_MAX},  // name past the body
      {File(std::string("a\0b", 3), "x"), LINK_TO_TERMINAL_MAX},
      {Message('D', ""), LINK_TO_TERMINAL_MAX},                 // a download without a name
      {File("LIST1.CMD", "x"), 10},  // longer than the receiver takes
  };
  for (const Case &c : cases) {
    LinkMessage m;
    size_t used = 99;
    // Starts as null so that the checks below prove the parser itself supplied a reason.
    const char *why = 0;
    EXPECT_EQ(Parse(c.bytes, c.maxBody, &m, &used, &why), LINK_BAD) << c.bytes;
    EXPECT_EQ(used, 99u);
    EXPECT_NE(why, nullptr);
    EXPECT_STRNE(why, "");
  }
}

TEST(LinkMessages, OversizedLengthIsRefusedBeforeItsBodyArrives) {
  // A header that announces 4 GiB must not make the receiver wait for it.
  std::string header("F\xff\xff\xff\xff", 5);
  LinkMessage m;
  size_t used;
  const char *why;
  EXPECT_EQ(Parse(header, LINK_TO_HOST_MAX, &m, &used, &why), LINK_BAD);
  // The length 0x01000101 is 16 MiB + 257. A length byte, a 255-byte name and 16 MiB of data come
  // to 0x01000100, one less.
  EXPECT_EQ(Parse(std::string("S\x01\x00\x01\x01", 5), LINK_TO_TERMINAL_MAX, &m, &used, &why),
            LINK_BAD);  // one byte past the largest file with the longest name
}

TEST(LinkMessages, BodyTextIsCutAtTheWidth) {
  std::string bytes = Message('E', "abcdef");
  LinkMessage m;
  size_t used;
  const char *why;
  ASSERT_EQ(Parse(bytes, LINK_TO_HOST_MAX, &m, &used, &why), LINK_MESSAGE);
  char text[4];
  // Four bytes hold three characters and the NUL; false reports the cut, yet the buffer still
  // holds a terminated string.
  EXPECT_FALSE(LinkBodyText(m, text, sizeof text));
  EXPECT_STREQ(text, "abc");
}
