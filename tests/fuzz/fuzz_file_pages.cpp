// How ShowFile lays out any file a server sends.
//
// The fold: cut into pieces of any size it gives what it gives in one piece,
// never more than LINE_END_FOLD_EXTRA bytes beyond a piece, and its output
// holds CR CR LF only where the file had three CRs in a row (a lone CR, then
// CR CR LF as one line end). The pages: they always move on, taken together they are
// the text, and no page but the last is given more rows than the screen less
// the prompt's row.
//
// Input: byte 0 chooses the piece size, byte 1 the screen's rows and columns,
// the rest is the file.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "core/file_pages.h"
#include "fuzz_check.h"

namespace {

std::string Fold(const std::string &text, size_t piece) {
  LineEndFold fold = LineEndFold();
  std::string result;
  std::vector<char> out(piece + LINE_END_FOLD_EXTRA + 1, (char)CANARY);
  for (size_t at = 0; at < text.size(); at += piece) {
    size_t length = text.size() - at < piece ? text.size() - at : piece;
    size_t used = FoldLineEnds(fold, text.data() + at, length, out.data(), false);
    FUZZ_CHECK(used <= length + LINE_END_FOLD_EXTRA && out[piece + LINE_END_FOLD_EXTRA] == (char)CANARY);
    result.append(out.data(), used);
  }
  size_t used = FoldLineEnds(fold, "", 0, out.data(), true);
  FUZZ_CHECK(used <= LINE_END_FOLD_EXTRA);
  result.append(out.data(), used);
  return result;
}

// Rows a page's text ends: line ends, CR LF once, and no more (wraps come on top).
size_t LineEnds(const std::string &page) {
  size_t ends = 0;
  for (size_t i = 0; i < page.size(); i++)
    if (page[i] == '\r' || (page[i] == '\n' && (i == 0 || page[i - 1] != '\r'))) ends++;
  return ends;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  if (size < 2) return 0;
  size_t piece = (size_t)(bytes[0] & 31) + 1;
  unsigned rows = bytes[1] & 15, columns = (bytes[1] >> 4) * 8;
  std::string text((const char *)bytes + 2, size - 2);

  std::string folded = Fold(text, text.size() + 1);
  FUZZ_CHECK(folded == Fold(text, piece));
  FUZZ_CHECK(folded.find("\r\r\n") == std::string::npos || text.find("\r\r\r") != std::string::npos);

  PageCount count;
  StartPages(count, rows, columns);
  std::string shown;
  size_t at = 0;
  bool full = false;
  while (at < folded.size()) {
    size_t fits = FitPage(count, folded.data() + at, folded.size() - at);
    FUZZ_CHECK(fits <= folded.size() - at);
    FUZZ_CHECK(fits > 0 || !full);  // after the prompt, the next page takes something
    std::string page = folded.substr(at, fits);
    at += fits;
    full = at < folded.size();
    // A page ended by the prompt has at most its rows' line ends, a cut CR LF aside.
    if (full && rows > 1) FUZZ_CHECK(LineEnds(page) <= rows - 1);
    shown += page;
    if (full) NextPage(count, rows, columns);
  }
  FUZZ_CHECK(shown == folded);
  return 0;
}
