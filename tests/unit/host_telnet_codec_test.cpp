// The host's telnet coding: what a caller's client sends is split into keys and
// negotiation replies, and the door's text goes out with CR LF line ends.
#include <gtest/gtest.h>

#include <string>

#include "core/telnet_codec.h"

namespace {

// Feeds byte strings through the telnet input filter and the two output encoders and compares the
// exact bytes that come out. TelnetInput carries the parser's place, the binary-mode states and
// the window size from one call to the next, so a case starts from ResetTelnetInput. TelnetOutput
// does the same for a line end cut between two pieces of text. The binary tests also set the asked
// state before they play the caller's answer.
struct Filtered {
  std::string data;
  std::string reply;
};

// Copies by length, not as C strings, so that NUL bytes in keys or replies survive. The filter
// reports no count of bytes taken, so the input must yield no more than 512 bytes of either kind;
// the longest here is 307 bytes in all.
Filtered Filter(TelnetInput &input, const std::string &bytes) {
  unsigned char data[512], reply[512];
  size_t dataLength, replyLength;
  FilterTelnetInput(input, (const unsigned char *)bytes.data(), bytes.size(), data, sizeof data,
                    &dataLength, reply, sizeof reply, &replyLength);
  return {std::string((char *)data, dataLength), std::string((char *)reply, replyLength)};
}

// One-byte strings rather than characters, so that + joins them into sequences.
const std::string IAC = "\xff", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string SB = "\xfa", SE = "\xf0";
const std::string ECHO_ = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";

struct FilterCase {
  const char *what;
  std::string in, data, reply;
};

// Input with a NUL inside is built with an explicit length, since a plain literal would end there.
// A literal such as "a\xff" "b" is split because b is a hex digit and would be read as part of the
// escape.
const FilterCase FILTER_CASES[] = {
    {"plain keys", "abc", "abc", ""},
    {"IAC IAC is one 255", "a" + IAC + IAC + "b", "a\xff" "b", ""},
    {"CR LF is one Enter", "x\r\ny", "x\ry", ""},
    {"CR NUL is one Enter", std::string("x\r\0y", 4), "x\ry", ""},
    {"bare LF is Enter", "x\ny", "x\ry", ""},
    {"two CRs are two Enters", "\r\r", "\r\r", ""},
    {"a lone NUL is no key", std::string("a\0b", 3), "ab", ""},
    {"two-byte commands vanish", "a" + IAC + "\xf1" + "b", "ab", ""},
    {"the answers to the host's own offers need no reply",
     IAC + DO + ECHO_ + IAC + DO + SGA + IAC + WILL + SGA + "k", "k", ""},
    {"an offered option is refused", IAC + WILL + TTYPE, "", IAC + DONT + TTYPE},
    {"a requested option is refused", IAC + DO + NAWS, "", IAC + WONT + NAWS},
    {"each refusal goes once", IAC + WILL + TTYPE + IAC + WILL + TTYPE, "", IAC + DONT + TTYPE},
    {"WONT and DONT get no reply", IAC + WONT + ECHO_ + IAC + DONT + SGA + "z", "z", ""},
    {"the window size that the host asked for needs no reply", IAC + WILL + NAWS + "k", "k", ""},
    {"subnegotiation is skipped, IAC IAC inside it too",
     "a" + IAC + SB + NAWS + "\x00\x50" + IAC + IAC + "\x18" + IAC + SE + "b", "ab", ""},
};

TEST(TelnetFilter, SplitsKeysFromNegotiation) {
  for (const FilterCase &c : FILTER_CASES) {
    TelnetInput input;
    ResetTelnetInput(input);
    Filtered all = Filter(input, c.in);
    EXPECT_EQ(all.data, c.data) << c.what;
    EXPECT_EQ(all.reply, c.reply) << c.what;

    // The same bytes one at a time, as a slow link delivers them.
    ResetTelnetInput(input);
    // Nothing may depend on a sequence arriving whole. In "x\r\ny" the LF comes in a call of its
    // own and must still be known as the second half of the CR, so that the joined pieces give one
    // Enter.
    Filtered pieces;
    for (char byte : c.in) {
      Filtered one = Filter(input, std::string(1, byte));
      pieces.data += one.data;
      pieces.reply += one.reply;
    }
    EXPECT_EQ(pieces.data, c.data) << c.what << ", byte by byte";
    EXPECT_EQ(pieces.reply, c.reply) << c.what << ", byte by byte";
  }
}

// The filter is told of 3 bytes in a buffer of 4. The 'G' in the last one shows whether it wrote
// past its limit, and a reply limit of 0 must be accepted too.
TEST(TelnetFilter, SmallBuffersAreFilledNotOverrun) {
  TelnetInput input;
  ResetTelnetInput(input);
  std::string in = "abcdef";
  unsigned char data[4] = {0, 0, 0, 'G'};
  unsigned char reply[1];
  size_t dataLength, replyLength;
  FilterTelnetInput(input, (const unsigned char *)in.data(), in.size(), data, 3, &dataLength,
                    reply, 0, &replyLength);
  EXPECT_EQ(dataLength, 3u);
  EXPECT_EQ(std::string((char *)data, 3), "abc");
  EXPECT_EQ(data[3], 'G');
}

// A size report is four bytes, columns then rows, high byte first: 0x00 0x50 is 80 and 0x00 0x1e
// is 30. In the second case the doubled 255 counts as one byte, so 0x01 0xff gives 511. A report
// of another length leaves the zeros set by the reset.
TEST(TelnetFilter, TheWindowSizeComesFromNaws) {
  struct Case {
    const char *what;
    std::string in;
    unsigned columns, rows;
  } cases[] = {
      {"80 x 30", IAC + SB + NAWS + std::string("\0\x50\0\x1e", 4) + IAC + SE, 80, 30},
      {"a 255 inside is doubled", IAC + SB + NAWS + std::string("\x01", 1) + IAC + IAC +
                                      std::string("\0\x28", 2) + IAC + SE, 511, 40},
      {"a report too short says nothing", IAC + SB + NAWS + std::string("\0\x50", 2) + IAC + SE, 0, 0},
      {"a report too long says nothing",
       IAC + SB + NAWS + std::string("\0\x50\0\x1e\0", 5) + IAC + SE, 0, 0},
      {"nor one far too long", IAC + SB + NAWS + std::string(300, '\x10') + IAC + SE, 0, 0},
      {"another option's data is no size",
       IAC + SB + TTYPE + std::string("\0\x50\0\x1e", 4) + IAC + SE, 0, 0},
  };
  for (const Case &c : cases) {
    TelnetInput input;
    ResetTelnetInput(input);
    // The keys on both sides show that no byte of the report leaks into the data and that the
    // filter is back to plain keys after SE, even after 300 bytes of report.
    EXPECT_EQ(Filter(input, "a" + c.in + "b").data, "ab") << c.what;
    EXPECT_EQ(input.windowColumns, c.columns) << c.what;
    EXPECT_EQ(input.windowRows, c.rows) << c.what;
    ResetTelnetInput(input);
    for (char byte : c.in) Filter(input, std::string(1, byte));
    EXPECT_EQ(input.windowRows, c.rows) << c.what << ", byte by byte";
  }
  // A window made smaller later: the new report counts.
  TelnetInput input;
  ResetTelnetInput(input);
  // 0x30 is 48 rows and 0x18 is 24; the second report replaces the first without a reset between
  // them.
  Filter(input, IAC + SB + NAWS + std::string("\0\x50\0\x30", 4) + IAC + SE);
  Filter(input, IAC + SB + NAWS + std::string("\0\x50\0\x18", 4) + IAC + SE);
  EXPECT_EQ(input.windowRows, 24u);
}

// Option 0 needs the count constructor: a "\0" literal would make an empty string and the option
// byte would be lost.
const std::string BINARY = std::string(1, '\0');

// The host has asked for binary mode both ways, as it does before a ZMODEM send.
TelnetInput AskedForBinary() {
  TelnetInput input;
  ResetTelnetInput(input);
  // The two directions are agreed separately: the caller's DO or DONT settles binaryOut, its WILL
  // or WONT settles binaryIn.
  input.binaryOut = input.binaryIn = BINARY_ASKED;
  return input;
}

TEST(TelnetBinary, AgreedBothWaysTheDataPassesAsItIs) {
  TelnetInput input = AskedForBinary();
  Filtered agreed = Filter(input, IAC + DO + BINARY + IAC + WILL + BINARY);
  EXPECT_EQ(agreed.reply, "");  // answers to the host's own requests
  EXPECT_EQ(input.binaryOut, BINARY_ON);
  EXPECT_EQ(input.binaryIn, BINARY_ON);
  // 14 bytes go in and 13 come out. CR NUL, LF and CR LF, which would be turned into Enters in key
  // mode, stay as they are; only the doubled 255 still becomes one.
  std::string zmodem = std::string("\r\0\n\r\n**\x18" "B01", 11) + IAC + IAC + "\x8d";
  EXPECT_EQ(Filter(input, zmodem).data, std::string("\r\0\n\r\n**\x18" "B01\xff\x8d", 13));
  // A repeated agreement changes nothing and gets no answer.
  EXPECT_EQ(Filter(input, IAC + WILL + BINARY).reply, "");
  EXPECT_EQ(input.binaryIn, BINARY_ON);
}

TEST(TelnetBinary, RefusalsAndUnaskedOffers) {
  TelnetInput input = AskedForBinary();
  Filter(input, IAC + DONT + BINARY + IAC + WONT + BINARY);
  EXPECT_EQ(input.binaryOut, BINARY_REFUSED);
  EXPECT_EQ(input.binaryIn, BINARY_REFUSED);
  // Keys stay keys: no binary input without the caller's WILL.
  EXPECT_EQ(Filter(input, "a\r\n").data, "a\r");

  // Offered without the host asking: refused, as any other option.
  ResetTelnetInput(input);
  // After the reset nothing has been asked, so the same WILL that was an agreement above now earns
  // a refusal. The states stay BINARY_OFF, which is distinct from BINARY_REFUSED, the caller's no
  // to a request.
  EXPECT_EQ(Filter(input, IAC + WILL + BINARY).reply, IAC + DONT + BINARY);
  EXPECT_EQ(Filter(input, IAC + DO + BINARY).reply, IAC + WONT + BINARY);
  EXPECT_EQ(input.binaryIn, BINARY_OFF);
  EXPECT_EQ(input.binaryOut, BINARY_OFF);
}

// Three of the seven bytes are 255, so ten go out. CR and LF get no line-end treatment here,
// unlike in EncodeTelnetOutput.
TEST(TelnetBinary, EncodingDoublesOnlyIac) {
  const unsigned char bytes[] = {0, 13, 10, 255, 255, 0x18, 255};
  unsigned char out[16];
  size_t consumed;
  size_t used = EncodeTelnetBinary(bytes, sizeof bytes, out, sizeof out, &consumed);
  EXPECT_EQ(consumed, sizeof bytes);
  EXPECT_EQ(std::string((char *)out, used), std::string("\0\r\n", 3) + IAC + IAC + IAC + IAC +
                                                "\x18" + IAC + IAC);
  // A 255 whose pair does not fit waits for the next call.
  used = EncodeTelnetBinary(bytes + 2, 2, out, 2, &consumed);
  // The two bytes are LF and 255. LF takes one of the two places, and the pair needs two where one
  // is left, so the caller must offer the 255 again.
  EXPECT_EQ(used, 1u);
  EXPECT_EQ(consumed, 1u);
}

// Passes the caller's TelnetOutput on, so consecutive calls behave as one stream. The text must
// fit whole once encoded, as the check on consumed demands, and width may not exceed the 256 bytes
// of out.
std::string Encode(TelnetOutput &output, const std::string &text, size_t width = 256) {
  unsigned char out[256];
  size_t consumed;
  size_t used = EncodeTelnetOutput(output, text.data(), text.size(), out, width, &consumed);
  EXPECT_EQ(consumed, text.size());
  return std::string((char *)out, used);
}

// CR LF is one line end, but two CRs or two LFs are two. A 255 is doubled in text as well, or the
// client would take it for the start of a command.
TEST(TelnetOutputEncoding, EveryLineEndBecomesCrLf) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\rb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\nb", "a\r\nb"},
      {"a\n\nb", "a\r\n\r\nb"},
      {"a\r\rb", "a\r\n\r\nb"},
      {"\x1b[2D", "\x1b[2D"},
      {"y\xff", "y\xff\xff"},
  };
  for (const auto &c : cases) {
    TelnetOutput output = {false};
    EXPECT_EQ(Encode(output, c.in), c.out) << c.in;
  }
}

// The output state remembers that the first piece ended in CR, so the LF that opens the second
// adds no further line end.
TEST(TelnetOutputEncoding, CrAndLfInTwoPiecesAreOneLineEnd) {
  TelnetOutput output = {false};
  std::string sent = Encode(output, "one\r");
  sent += Encode(output, "\ntwo");
  EXPECT_EQ(sent, "one\r\ntwo");
}

// After "ab" one byte is left, while CR goes out as CR LF. Neither half is written, so the caller
// can go on from the CR.
TEST(TelnetOutputEncoding, StopsBeforeAPairThatDoesNotFit) {
  TelnetOutput output = {false};
  unsigned char out[3];
  size_t consumed;
  size_t used = EncodeTelnetOutput(output, "ab\rc", 4, out, sizeof out, &consumed);
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(consumed, 2u);  // the CR waits for the next call, whole
}

}  // namespace
