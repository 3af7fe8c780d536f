// Telnet for the host's text callers: what the host says first, the filter that
// takes telnet commands out of what a caller types, and the encoder that turns the
// door's text into telnet output. Portable: no Windows header.
#pragma once
#include <stddef.h>

enum TelnetCode {
  TELNET_SE = 240,
  TELNET_SB = 250,
  TELNET_WILL = 251,
  TELNET_WONT = 252,
  TELNET_DO = 253,
  TELNET_DONT = 254,
  TELNET_IAC = 255,
};

enum TelnetOption {
  TELOPT_BINARY = 0,  // eight-bit data, no CR NUL: asked for only while a file is sent
  TELOPT_ECHO = 1,
  TELOPT_SGA = 3,  // suppress go-ahead
  TELOPT_NAWS = 31,  // negotiate about window size: the caller's columns and rows
};

// The host echoes and both sides suppress go-ahead: a telnet client takes that as
// character-at-a-time mode with the echo coming from the host. The host also
// asks for the caller's window size, by which it pages long files.
extern const unsigned char TELNET_GREETING[];
extern const size_t TELNET_GREETING_LENGTH;

// Binary mode in one direction, as the host asked for it and the caller answered.
enum TelnetBinary { BINARY_OFF, BINARY_ASKED, BINARY_ON, BINARY_REFUSED };

struct TelnetInput {
  int state;          // where in a telnet command the last byte left off
  TelnetBinary binaryOut;  // host to caller: the host's WILL BINARY and the caller's DO or DONT
  TelnetBinary binaryIn;   // caller to host: the host's DO BINARY and the caller's WILL or WONT
  bool afterCr;       // the last data byte was a CR: an LF or NUL after it is the same Enter
  unsigned char refusedWill[32];  // options whose WILL the host has answered DONT
  unsigned char refusedDo[32];    // options whose DO the host has answered WONT
  // The caller's window as its last NAWS report gave it; 0 where it said nothing.
  unsigned windowColumns, windowRows;
  unsigned char subOption;     // the option of the subnegotiation under way
  unsigned char subBytes[4];   // its first bytes (IAC IAC counted as one)
  unsigned subLength;          // the option and its bytes so far, counted to one past subBytes
};

void ResetTelnetInput(TelnetInput &input);

// A reply can be longer than the bytes that ask for it: the last byte of a
// command cut between two reads brings the whole three-byte refusal.
enum { TELNET_REPLY_EXTRA = 2 };

// Splits received bytes into the caller's data and the replies owed to the
// caller's negotiation. Telnet commands are removed, IAC IAC stands for one 255,
// and every Enter (CR, CR LF, CR NUL or a bare LF) becomes a single CR. The data
// is never longer than the input and the replies never longer than the input and
// TELNET_REPLY_EXTRA, so buffers of those sizes always do; smaller ones are
// filled and the rest dropped. A NAWS subnegotiation sets windowColumns and
// windowRows. A command cut between two reads goes on in the
// next call. While binaryIn is BINARY_ON the data bytes are taken as they are: no
// Enter is translated and a NUL stays.
void FilterTelnetInput(TelnetInput &input, const unsigned char *bytes, size_t length,
                       unsigned char *data, size_t dataWidth, size_t *dataLength,
                       unsigned char *reply, size_t replyWidth, size_t *replyLength);

struct TelnetOutput {
  bool afterCr;  // the last byte sent ended a line with a CR
};

// Encodes the door's text: a CR, an LF or a CR LF each end a line and go out as
// CR LF (also when the CR and the LF come in two calls), and a 255 is doubled.
// Consumes as much of text as fits in out (at most 2 * length bytes are ever
// needed) and returns the number of bytes written; *consumed tells how much of
// text went.
size_t EncodeTelnetOutput(TelnetOutput &output, const char *text, size_t length,
                          unsigned char *out, size_t outWidth, size_t *consumed);

// What the host sends to ask for binary mode in both directions.
extern const unsigned char TELNET_BINARY_START[];
extern const size_t TELNET_BINARY_LENGTH;

// Encodes bytes for a binary-mode connection: each 255 is doubled, nothing else
// changes. Consumes as much of bytes as fits in out and returns the number of
// bytes written; *consumed tells how much of bytes went.
size_t EncodeTelnetBinary(const unsigned char *bytes, size_t length, unsigned char *out,
                          size_t outWidth, size_t *consumed);
