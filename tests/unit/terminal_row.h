// The row of an ANSI terminal that a typed line is echoed on, as far as the
// host's line echo uses one: characters, backspace, the bell, cursor left and
// right (ESC [ n D, ESC [ n C), erase to the end of the row (ESC [ K) and the
// CR LF that ends the line. Column 0 is where the line begins, after its
// prompt. The unit tests and the fuzz target check the echo against it.
#pragma once
#include <stddef.h>

#include <string>

struct TerminalRow {
  std::string cells;  // what the row shows from the line's start
  size_t column = 0;
  int bells = 0;
  bool ended = false;

  // False for a byte or a sequence the echo should never send, or a move
  // before the line's start (into the prompt).
  bool Apply(const std::string &bytes) {
    for (size_t i = 0; i < bytes.size(); i++) {
      unsigned char byte = (unsigned char)bytes[i];
      if (ended) return false;
      if (byte == '\a') {
        bells++;
      } else if (byte == '\b') {
        if (column == 0) return false;
        column--;
      } else if (byte == '\r') {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') return false;
        ended = true;
        i++;
      } else if (byte == 27) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return false;
        size_t at = i + 2, count = 0;
        bool number = false;
        for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; at++, number = true)
          count = count * 10 + (size_t)(bytes[at] - '0');
        if (at >= bytes.size()) return false;
        if (!number) count = 1;
        char final = bytes[at];
        if (final == 'D') {
          if (count > column) return false;
          column -= count;
        } else if (final == 'C') {
          column += count;
        } else if (final == 'K' && !number) {
          if (cells.size() > column) cells.resize(column);
        } else {
          return false;
        }
        i = at;
      } else if (byte >= ' ') {
        if (cells.size() <= column) cells.resize(column + 1, ' ');
        cells[column++] = (char)byte;
      } else {
        return false;
      }
    }
    return true;
  }

  // The row's text without the blanks that erased what was beyond the line.
  std::string Shown() const {
    std::string shown = cells;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
};
