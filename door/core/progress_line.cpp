#include "core/progress_line.h"

#include "common/fixed_text.h"

namespace {

enum { RATE_WIDTH = 16, DURATION_WIDTH = 16 };

// Bytes a second in binary units with one decimal: "512 B/s", "12.3 MiB/s".
void FormatRate(char (&text)[RATE_WIDTH], uint64_t bytesPerSecond) {
  static const char *const UNITS[] = {"KiB", "MiB", "GiB"};
  if (bytesPerSecond < 1024) {
    FormatText(text, sizeof text, "%u B/s", (unsigned)bytesPerSecond);
    return;
  }
  uint64_t scale = 1024;
  int unit = 0;
  while (unit < 2 && bytesPerSecond >= scale * 1024) {
    scale *= 1024;
    unit++;
  }
  uint64_t tenths = (bytesPerSecond * 10 + scale / 2) / scale;
  FormatText(text, sizeof text, "%u.%u %s/s", (unsigned)(tenths / 10), (unsigned)(tenths % 10),
             UNITS[unit]);
}

// "0:04", "12:34", "1:02:03".
void FormatDuration(char (&text)[DURATION_WIDTH], uint64_t seconds) {
  if (seconds >= 360000) seconds = 359999;  // 99:59:59 at most
  unsigned hours = (unsigned)(seconds / 3600), minutes = (unsigned)(seconds / 60 % 60),
           rest = (unsigned)(seconds % 60);
  if (hours > 0)
    FormatText(text, sizeof text, "%u:%02u:%02u", hours, minutes, rest);
  else
    FormatText(text, sizeof text, "%u:%02u", minutes, rest);
}

uint64_t BytesPerSecond(int32_t bytes, uint32_t elapsedMs) {
  return (uint64_t)bytes * 1000 / elapsedMs;
}

}  // namespace

void FormatProgressLine(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes, int32_t size,
                        uint32_t elapsedMs) {
  if (size >= 0) {
    // A server may send more than it named: the percent stops at 100.
    unsigned percent = size == 0 || bytes >= size ? 100 : (unsigned)((int64_t)bytes * 100 / size);
    FormatText(text, sizeof text, "%ld of %ld bytes (%u%%)", (long)bytes, (long)size, percent);
  } else {
    FormatText(text, sizeof text, "%ld bytes", (long)bytes);
  }
  if (elapsedMs == 0 || bytes <= 0) return;
  uint64_t rate = BytesPerSecond(bytes, elapsedMs);
  char rateText[RATE_WIDTH];
  FormatRate(rateText, rate);
  AppendText(text, " ");
  AppendText(text, rateText);
  if (size < 0 || bytes >= size || rate == 0) return;
  char left[DURATION_WIDTH];
  FormatDuration(left, ((uint64_t)(size - bytes) + rate - 1) / rate);
  AppendText(text, ", ");
  AppendText(text, left);
  AppendText(text, " left");
}

void FormatProgressTotal(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes, uint32_t elapsedMs) {
  char took[DURATION_WIDTH];
  FormatDuration(took, elapsedMs / 1000);
  FormatText(text, sizeof text, "%ld bytes in %s", (long)bytes, took);
  if (elapsedMs == 0) return;
  char rateText[RATE_WIDTH];
  FormatRate(rateText, BytesPerSecond(bytes, elapsedMs));
  AppendText(text, ", ");
  AppendText(text, rateText);
}

void FormatProgressCancelled(char (&text)[PROGRESS_LINE_WIDTH], int32_t bytes) {
  FormatText(text, sizeof text, "cancelled at %ld bytes", (long)bytes);
}
