// Reply lines of the control connection: framing received bytes into lines, and
// what a line is. Portable.
#pragma once

// A continuation line has at least four characters and "-" as the fourth.
bool IsContinuationLine(const char *line);
// ReadDecimal of the first three characters: 0 when the line does not start with
// digits (ProFTPD's continuation lines start with a space).
int ReplyCode(const char *line);

// The size that a 150 reply names as "(N bytes)", as vsftpd, ProFTPD and others
// write it; the last such group counts, since a file name may hold one too. -1
// when the line names none, or a size above 2147483647 (the most a transfer
// counts).
long AnnouncedSize(const char *line);
// The size in a 213 reply to SIZE ("213 60000000"): the digits after the code and
// its space, and nothing after them but spaces. -1 for anything else, or a size
// above 2147483647.
long SizeReplyValue(const char *line);

typedef void (*ReplyLineHandler)(void *context);
// A CR or an LF ends the current line; a line of at least one character is
// terminated in buffer and handed to onLine, which may parse it in place; empty
// lines are skipped; an incomplete line stays for the next call. A line longer than
// width - 1 bytes keeps its first width - 1 bytes; the rest up to its line end is
// dropped, so the buffer is never overrun.
void AssembleReplyLines(char *buffer, int width, int *length, const char *bytes, int count,
                        ReplyLineHandler onLine, void *context);
