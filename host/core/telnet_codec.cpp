#include "telnet_codec.h"

#include <string.h>

const unsigned char TELNET_GREETING[] = {
    TELNET_IAC, TELNET_WILL, TELOPT_ECHO,
    TELNET_IAC, TELNET_WILL, TELOPT_SGA,
    TELNET_IAC, TELNET_DO,   TELOPT_SGA,
    TELNET_IAC, TELNET_DO,   TELOPT_NAWS,
};
const size_t TELNET_GREETING_LENGTH = sizeof TELNET_GREETING;

// binaryOut and binaryIn have to be BINARY_ASKED before the answers to these arrive; from
// BINARY_OFF the filter would refuse the caller's DO BINARY and WILL BINARY.
const unsigned char TELNET_BINARY_START[] = {
    TELNET_IAC, TELNET_WILL, TELOPT_BINARY,
    TELNET_IAC, TELNET_DO,   TELOPT_BINARY,
};
const size_t TELNET_BINARY_LENGTH = sizeof TELNET_BINARY_START;

namespace {

enum FilterState {
  IN_DATA,
  AFTER_IAC,
  AFTER_WILL,
  AFTER_WONT,
  AFTER_DO,
  AFTER_DONT,
  IN_SUBNEGOTIATION,
  SUBNEGOTIATION_IAC,
};

bool TestOption(const unsigned char (&set)[32], unsigned char option) {
  return (set[option / 8] >> (option % 8)) & 1;
}

void MarkOption(unsigned char (&set)[32], unsigned char option) {
  set[option / 8] = (unsigned char)(set[option / 8] | (1 << (option % 8)));
}

struct Sink {
  unsigned char *bytes;
  size_t width;
  size_t length;
  void Put(unsigned char byte) {
    if (length < width) bytes[length++] = byte;
  }
};

// Refuses each unwanted option once. Answering only a request that would change
// something keeps two telnet programs from answering each other for ever.
void Refuse(unsigned char (&refused)[32], unsigned char verb, unsigned char option,
            Sink &reply) {
  if (TestOption(refused, option)) return;
  MarkOption(refused, option);
  reply.Put(TELNET_IAC);
  reply.Put(verb);
  reply.Put(option);
}

// CR LF gives one CR: the CR is put and sets afterCr, and the LF that finds it set puts nothing.
// That LF also clears the flag, so CR LF LF gives two CRs, one for each Enter.
void PutData(TelnetInput &input, unsigned char byte, Sink &data) {
  if (input.binaryIn == BINARY_ON) {
    data.Put(byte);
    return;
  }
  bool afterCr = input.afterCr;
  input.afterCr = false;
  if (byte == '\r') {
    input.afterCr = true;
    data.Put('\r');
  } else if (byte == '\n') {
    if (!afterCr) data.Put('\r');  // a bare LF: a client that sends only LF for Enter
  } else if (byte != 0) {
    data.Put(byte);
  }
  // A NUL is no key: telnet sends it after a CR, and otherwise it means nothing.
}

// Keeps the option and its first bytes; the count stops one past them, so that a
// body longer than they are is known as such without keeping it.
void PutSubnegotiation(TelnetInput &input, unsigned char byte) {
  if (input.subLength == 0) input.subOption = byte;
  else if (input.subLength <= sizeof input.subBytes) input.subBytes[input.subLength - 1] = byte;
  if (input.subLength <= 1 + sizeof input.subBytes) input.subLength++;
}

// NAWS: width and height, two bytes each, most significant first; a body of
// any other length is malformed and changes nothing.
void EndSubnegotiation(TelnetInput &input) {
  const unsigned char *b = input.subBytes;
  if (input.subOption == TELOPT_NAWS && input.subLength == 1 + sizeof input.subBytes) {
    // The bytes 1 and 44 make 1 * 256 + 44 = 300 columns.
    input.windowColumns = (unsigned)b[0] << 8 | b[1];
    input.windowRows = (unsigned)b[2] << 8 | b[3];
  }
  input.subLength = 0;
}

}  // namespace

// Zero must go on meaning IN_DATA and BINARY_OFF in their enums; it also stands for no option
// refused yet and a window size not reported.
void ResetTelnetInput(TelnetInput &input) { memset(&input, 0, sizeof input); }

void FilterTelnetInput(TelnetInput &input, const unsigned char *bytes, size_t length,
                       unsigned char *data, size_t dataWidth, size_t *dataLength,
                       unsigned char *reply, size_t replyWidth, size_t *replyLength) {
  Sink dataSink = {data, dataWidth, 0};
  Sink replySink = {reply, replyWidth, 0};
  for (size_t i = 0; i < length; i++) {
    unsigned char byte = bytes[i];
    switch (input.state) {
      case IN_DATA:
        if (byte == TELNET_IAC)
          input.state = AFTER_IAC;
        else
          PutData(input, byte, dataSink);
        break;
      case AFTER_IAC:
        switch (byte) {
          case TELNET_IAC:
            PutData(input, byte, dataSink);
            input.state = IN_DATA;
            break;
          case TELNET_WILL: input.state = AFTER_WILL; break;
          case TELNET_WONT: input.state = AFTER_WONT; break;
          case TELNET_DO: input.state = AFTER_DO; break;
          case TELNET_DONT: input.state = AFTER_DONT; break;
          case TELNET_SB:
            input.state = IN_SUBNEGOTIATION;
            input.subLength = 0;
            break;
          default: input.state = IN_DATA; break;  // a two-byte command: NOP, AYT, GA...
        }
        break;
      // A WILL BINARY that the host did not ask for is answered DONT BINARY, once; repeated while
      // binaryIn is BINARY_ON, it changes nothing and gets no reply.
      case AFTER_WILL:
        // The host asked for SGA and NAWS itself, and for binary mode while it
        // sends a file; it wants nothing else from the client.
        if (byte == TELOPT_BINARY && input.binaryIn == BINARY_ASKED)
          input.binaryIn = BINARY_ON;
        else if (byte != TELOPT_SGA && byte != TELOPT_NAWS && !(byte == TELOPT_BINARY && input.binaryIn == BINARY_ON))
          Refuse(input.refusedWill, TELNET_DONT, byte, replySink);
        input.state = IN_DATA;
        break;
      case AFTER_DO:
        if (byte == TELOPT_BINARY && input.binaryOut == BINARY_ASKED)
          input.binaryOut = BINARY_ON;
        else if (byte != TELOPT_ECHO && byte != TELOPT_SGA &&
                 !(byte == TELOPT_BINARY && input.binaryOut == BINARY_ON))
          Refuse(input.refusedDo, TELNET_WONT, byte, replySink);
        input.state = IN_DATA;
        break;
      case AFTER_WONT:
        // BINARY_OFF stays as it is, since nothing was asked that could be refused. From BINARY_ON
        // this brings back the translation of Enter in PutData.
        if (byte == TELOPT_BINARY && input.binaryIn != BINARY_OFF) input.binaryIn = BINARY_REFUSED;
        input.state = IN_DATA;
        break;
      case AFTER_DONT:
        if (byte == TELOPT_BINARY && input.binaryOut != BINARY_OFF) input.binaryOut = BINARY_REFUSED;
        input.state = IN_DATA;
        break;
      case IN_SUBNEGOTIATION:
        if (byte == TELNET_IAC) input.state = SUBNEGOTIATION_IAC;
        else PutSubnegotiation(input, byte);
        break;
      case SUBNEGOTIATION_IAC:
        if (byte == TELNET_SE) {
          EndSubnegotiation(input);
          input.state = IN_DATA;
        } else {
          // IAC IAC is one data byte of 255, as in a window 255 columns wide. After IAC, a byte
          // other than SE or IAC is dropped and the subnegotiation goes on.
          if (byte == TELNET_IAC) PutSubnegotiation(input, byte);
          input.state = IN_SUBNEGOTIATION;
        }
        break;
    }
  }
  *dataLength = dataSink.length;
  *replyLength = replySink.length;
}

size_t EncodeTelnetOutput(TelnetOutput &output, const char *text, size_t length,
                          unsigned char *out, size_t outWidth, size_t *consumed) {
  size_t used = 0;
  size_t i = 0;
  for (; i < length; i++) {
    unsigned char byte = (unsigned char)text[i];
    // This LF needs no room, so it is consumed even when out is already full.
    if (byte == '\n' && output.afterCr) {  // the LF of a CR LF already sent as CR LF
      output.afterCr = false;
      continue;
    }
    if (byte == '\r' || byte == '\n' || byte == TELNET_IAC) {
      // A pair goes out whole or not at all: with one byte of room the loop stops and *consumed
      // leaves this byte for the next call.
      if (outWidth - used < 2) break;
      bool doubled = byte == TELNET_IAC;
      out[used++] = doubled ? byte : (unsigned char)'\r';
      out[used++] = doubled ? byte : (unsigned char)'\n';
      // Only a CR sets the flag, so CR LF LF goes out as two line ends: the first LF is swallowed,
      // the second is a line of its own.
      output.afterCr = byte == '\r';
    } else {
      if (outWidth - used < 1) break;
      out[used++] = byte;
      output.afterCr = false;
    }
  }
  *consumed = i;
  return used;
}

size_t EncodeTelnetBinary(const unsigned char *bytes, size_t length, unsigned char *out,
                          size_t outWidth, size_t *consumed) {
  size_t used = 0;
  size_t i = 0;
  for (; i < length; i++) {
    size_t needed = bytes[i] == TELNET_IAC ? 2 : 1;
    // With outWidth 3, the bytes 1, 255, 2 go out as 1, 255, 255 and *consumed is 2: the last byte
    // finds no room.
    if (outWidth - used < needed) break;
    out[used++] = bytes[i];
    if (needed == 2) out[used++] = TELNET_IAC;
  }
  *consumed = i;
  return used;
}
