// Progress=1: the text-mode counter line as a caller reads it, with the size,
// the percent, the rate and the time left. Portable.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Every line made here fits 79 columns with room to spare.
enum { PROGRESS_LINE_WIDTH = 80 };

// "8287494 of 60000000 bytes (13%) 12.3 MiB/s, 0:04 left" after elapsedMs
// milliseconds of the transfer; without a size (size below 0) only the bytes and
// the rate, and before any time has passed no rate and no time left.
void FormatProgressLine(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes, int32_t size,
                        uint32_t elapsedMs);
// The line at the end: "60000000 bytes in 0:05, 11.4 MiB/s" (the mean rate).
void FormatProgressTotal(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes, uint32_t elapsedMs);
// The line of a transfer the caller cancelled: "cancelled at 8287494 bytes".
void FormatProgressCancelled(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes);
