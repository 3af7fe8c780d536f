// The host's telnet codec on any bytes from a caller and any text from the door.
//
// The input filter: received in pieces of any size it must give the same data and
// replies as in one piece; the data holds no LF and no NUL; every reply is a
// refusal (IAC DONT or IAC WONT and an option) and each option is refused at most
// once, so a caller that negotiates without end draws a bounded answer; the
// window size it reports is the same however the bytes were cut.
// The output encoder: with any room, it must make progress, never write past the
// room, and its output, read back, is the text with every line end as CR LF.
//
// Input: byte 0 chooses the piece sizes and the encoder's room, the rest is the
// caller's bytes and, the same bytes, the door's text.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "core/telnet_codec.h"

namespace {

typedef std::vector<unsigned char> Bytes;

void Filter(const Bytes &stream, size_t piece, Bytes &data, Bytes &replies, TelnetInput &input) {
  ResetTelnetInput(input);
  for (size_t at = 0; at < stream.size(); at += piece) {
    size_t length = stream.size() - at < piece ? stream.size() - at : piece;
    size_t replyWidth = length + TELNET_REPLY_EXTRA;
    Bytes outData(length + 1, CANARY), outReply(replyWidth + 1, CANARY);
    size_t dataLength = 0, replyLength = 0;
    FilterTelnetInput(input, &stream[at], length, outData.data(), length, &dataLength,
                      outReply.data(), replyWidth, &replyLength);
    FUZZ_CHECK(dataLength <= length && replyLength <= replyWidth);
    FUZZ_CHECK(outData[length] == CANARY && outReply[replyWidth] == CANARY);
    data.insert(data.end(), outData.begin(), outData.begin() + dataLength);
    replies.insert(replies.end(), outReply.begin(), outReply.begin() + replyLength);
  }
}

void CheckReplies(const Bytes &replies) {
  FUZZ_CHECK(replies.size() % 3 == 0);
  bool refusedDo[256] = {}, refusedWill[256] = {};
  for (size_t i = 0; i < replies.size(); i += 3) {
    FUZZ_CHECK(replies[i] == TELNET_IAC);
    unsigned char verb = replies[i + 1], option = replies[i + 2];
    FUZZ_CHECK(verb == TELNET_DONT || verb == TELNET_WONT);
    bool *seen = verb == TELNET_DONT ? refusedWill : refusedDo;
    FUZZ_CHECK(!seen[option]);
    seen[option] = true;
  }
}

// The text as the encoder must send it: CR, LF and CR LF as CR LF, 255 doubled.
Bytes Expected(const std::string &text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = (unsigned char)text[i];
    if (c == '\r' || c == '\n') {
      out.push_back('\r');
      out.push_back('\n');
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
    } else {
      out.push_back(c);
      if (c == TELNET_IAC) out.push_back(c);
    }
  }
  return out;
}

void CheckEncoder(const std::string &text, size_t room) {
  TelnetOutput output = {false};
  Bytes sent;
  size_t at = 0;
  while (at < text.size()) {
    Bytes out(room + 1, CANARY);
    size_t consumed = 0;
    size_t used = EncodeTelnetOutput(output, text.data() + at, text.size() - at, out.data(),
                                     room, &consumed);
    FUZZ_CHECK(used <= room && out[room] == CANARY);
    FUZZ_CHECK(consumed <= text.size() - at);
    // Two bytes of room always take at least one character.
    FUZZ_CHECK(consumed > 0);
    sent.insert(sent.end(), out.begin(), out.begin() + used);
    at += consumed;
  }
  FUZZ_CHECK(sent == Expected(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size < 1) return 0;
  size_t piece = (size_t)(bytes[0] & 15) + 1;
  size_t room = (size_t)(bytes[0] >> 4) + 2;
  Bytes stream(bytes + 1, bytes + size);

  Bytes wholeData, wholeReplies, pieceData, pieceReplies;
  TelnetInput whole, pieces;
  Filter(stream, stream.size() + 1, wholeData, wholeReplies, whole);
  Filter(stream, piece, pieceData, pieceReplies, pieces);
  FUZZ_CHECK(wholeData == pieceData && wholeReplies == pieceReplies);
  FUZZ_CHECK(whole.windowColumns == pieces.windowColumns && whole.windowRows == pieces.windowRows);
  for (unsigned char c : wholeData) FUZZ_CHECK(c != '\n' && c != 0);
  CheckReplies(wholeReplies);

  CheckEncoder(std::string(stream.begin(), stream.end()), room);
  return 0;
}
