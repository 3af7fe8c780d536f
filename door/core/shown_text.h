// What the door shows of an FTP server's bytes: printable text only. A server may
// send escape sequences that retitle the caller's window, write to its clipboard,
// redefine its keys, hide text or fake the door's prompts, and a binary Show fills
// the screen with control codes; so every C0 and C1 control becomes a visible
// stand-in in the style of cat -v: ^@ to ^_ for 0x00 to 0x1F (ESC is ^[), ^? for
// DEL, M-^@ to M-^_ for 0x80 to 0x9F. A stand-in is text the caller can read and
// report, where a bare "?" would hide which byte came. All other bytes, 0x20 to
// 0x7E and 0xA0 to 0xFF, pass as they are. Portable: no Windows header.
#pragma once
#include <stddef.h>

enum ShownTextLimits {
  STAND_IN_MOST = 4,           // "M-^["
  COLOUR_SEQUENCE_MOST = 32,   // ESC [ parameters m, at most this many bytes
  // Room FilterShownText keeps free before it takes the next byte: a colour
  // sequence that turns out not to be one, shown as text, or one stand-in.
  SHOWN_EMIT_MOST = COLOUR_SEQUENCE_MOST * STAND_IN_MOST,
};

// Which line ends and tabs pass: a terminal's text keeps them; a frame's text
// (a status line or the directory of a GUI session) is one line and keeps none.
enum ShownLineEnds { KEEP_LINE_ENDS, NO_LINE_ENDS };

// The state of one stream of shown bytes (a listing or a Show), across the
// blocks in which it arrives. With passColours, SGR sequences (ESC [ digits and
// semicolons m) pass whole, for ANSI art, and nothing else does: a sequence is
// held until its m, and shown as text when another byte comes first or it grows
// past COLOUR_SEQUENCE_MOST.
struct ShownTextFilter {
  bool passColours;
  size_t heldLength;
  char held[COLOUR_SEQUENCE_MOST];
};

void StartShownText(ShownTextFilter &filter, bool passColours);
// Filters the count bytes at in into out (width bytes, at least SHOWN_EMIT_MOST)
// with the line ends kept; takes bytes while out has SHOWN_EMIT_MOST bytes free.
// Returns the bytes written to out, and in used the bytes of in taken.
size_t FilterShownText(ShownTextFilter &filter, const char *in, size_t count, size_t &used,
                       char *out, size_t width);
// The end of the stream: a colour sequence still held, shown as text.
size_t FinishShownText(ShownTextFilter &filter, char *out, size_t width);

// One zero-terminated text, filtered into dest and cut at its width; a stand-in
// that does not fit whole is left out.
void MakeShownText(char *dest, size_t width, const char *text, ShownLineEnds ends);
template <size_t N>
void MakeShownText(char (&dest)[N], const char *text, ShownLineEnds ends) {
  MakeShownText(dest, N, text, ends);
}
