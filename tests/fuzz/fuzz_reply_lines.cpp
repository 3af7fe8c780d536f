// Reply line assembly against a plain model of it: the bytes are fed in random
// pieces into a buffer of random width, and the lines handed over must be those of
// the whole stream, each cut to the width, with nothing written past the width.
//
// Input: byte 0 chooses the width, byte 1 seeds the cuts, the rest is the stream.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "core/reply_lines.h"

namespace {

enum { ROOM = 80 };

struct Sink {
  char buffer[ROOM];
  int width;
  int length;
  std::vector<std::string> lines;
};

void OnLine(void *context) {
  Sink *sink = (Sink *)context;
  FUZZ_CHECK(sink->length == 0);
  const char *line = sink->buffer;
  size_t length = strnlen(line, (size_t)sink->width);
  FUZZ_CHECK(length < (size_t)sink->width);
  FUZZ_CHECK(strcspn(line, "\r\n") == length);
  int code = ReplyCode(line);
  FUZZ_CHECK(code >= 0 && code <= 999);
  FUZZ_CHECK(IsContinuationLine(line) == (length >= 4 && line[3] == '-'));
  // A size is only read from a "(N bytes)" group, and always fits a transfer's count.
  long size = AnnouncedSize(line);
  FUZZ_CHECK(size >= -1 && size <= 2147483647L);
  if (size >= 0) FUZZ_CHECK(strstr(line, " bytes)") != NULL && strchr(line, '(') != NULL);
  sink->lines.push_back(std::string(line, length));
  // The handler parses in place and may leave anything in the buffer.
  memset(sink->buffer, '\r', (size_t)sink->width);
}

// What the lines must be: split at every CR or LF, empty lines left out, each cut
// to width - 1 bytes, and read as the zero-terminated text a handler sees.
std::vector<std::string> ModelLines(const uint8_t *bytes, size_t count, int width) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < count; i++) {
    char c = (char)bytes[i];
    if (c == '\r' || c == '\n') {
      if (!current.empty()) {
        std::string cut = current.substr(0, (size_t)width - 1);
        lines.push_back(std::string(cut.c_str()));
      }
      current.clear();
    } else {
      current += c;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  Sink sink;
  sink.width = 1 + data[0] % (ROOM - 16);  // 1 to 64: room past it for the canary
  sink.length = 0;
  memset(sink.buffer, CANARY, sizeof sink.buffer);
  uint32_t cuts = data[1] * 2654435761u + 1;
  const uint8_t *stream = data + 2;
  size_t count = size - 2;

  for (size_t done = 0; done < count;) {
    cuts = cuts * 1103515245u + 12345u;
    size_t piece = 1 + (cuts >> 16) % 17;
    if (piece > count - done) piece = count - done;
    AssembleReplyLines(sink.buffer, sink.width, &sink.length, (const char *)stream + done,
                       (int)piece, OnLine, &sink);
    FUZZ_CHECK(sink.length >= 0 && sink.length <= sink.width);
    done += piece;
  }
  // A count of zero changes nothing.
  int before = sink.length;
  AssembleReplyLines(sink.buffer, sink.width, &sink.length, "", 0, OnLine, &sink);
  FUZZ_CHECK(sink.length == before);

  for (size_t i = (size_t)sink.width; i < sizeof sink.buffer; i++)
    FUZZ_CHECK((uint8_t)sink.buffer[i] == CANARY);
  FUZZ_CHECK(sink.lines == ModelLines(stream, count, sink.width));
  return 0;
}
