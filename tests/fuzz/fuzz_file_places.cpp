// Where the terminal stores a file that a BBS sends, for any name the BBS gives
// it: only the server list, to the folder above, or a listing, to the very path
// named, and never through a part that goes up a folder. The rule is written out
// again here, from the parts of the name, so that a slip in the terminal's own
// walk through the name does not hide itself.
//
// Input: the name as the link carries it (no NUL).
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_places.h"
#include "fuzz_check.h"

namespace {

std::string Upper(const std::string &text) {
  std::string upper;
  for (char c : text) upper += (char)toupper((unsigned char)c);
  return upper;
}

std::vector<std::string> Parts(const std::string &name) {
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '\\' || c == '/' || c == ':')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Windows drops dots and spaces at the end of a name: "..", "..." and ".. " all
// name the folder above.
bool GoesUp(const std::string &part) {
  return part.find_first_not_of(". ") == std::string::npos &&
         std::count(part.begin(), part.end(), '.') >= 2;
}

bool IsListing(const std::string &part) {
  std::string upper = Upper(part);
  if (upper.size() < 9 || upper.compare(0, 4, "LIST") != 0 ||
      upper.compare(upper.size() - 4, 4, ".CMD") != 0)
    return false;
  std::string digits = upper.substr(4, upper.size() - 8);
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string name((const char *)data, size);
  if (name.find('\0') != std::string::npos) return 0;

  std::string expected;
  bool store = false;
  if (Upper(name) == "ZENKO2.INI") {
    expected = "..\\" + name;
    store = true;
  } else {
    std::vector<std::string> parts = Parts(name);
    store = IsListing(parts.back());
    for (const std::string &part : parts) store = store && !GoesUp(part);
    expected = name;
  }
  store = store && expected.size() < FILE_PLACE_WIDTH;

  char path[FILE_PLACE_WIDTH];
  bool stored = FilePlace(name.c_str(), path);
  FUZZ_CHECK(stored == store);
  if (stored) FUZZ_CHECK(path == expected);
  return 0;
}
