// The 227 reply to PASV and the 257 reply to PWD. Portable.
#pragma once

struct PassiveAddress {
  unsigned char address[4];
  unsigned short port;  // host byte order
};

// "(h1,h2,h3,h4,p1,p2": six numbers read with ReadDecimal, the first right after
// the first "(", each further one after the next "," from the previous number's
// start. Address bytes are taken modulo 256; the port is p1 * 256 + p2 in 16 bits.
// False when the "(" or a "," is missing.
bool ParsePassiveReply(const char *line, PassiveAddress *result);

// The directory between the first two double quotes, cut out of the line in place
// and cut to width. No quote gives "unknown"; a single quote leaves directory as
// it was. A doubled quote is not special: the name ends at the second quote.
void ParseQuotedDirectory(char *line, char *directory, int width);
