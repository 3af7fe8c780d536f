// testdialer.exe SECONDS STATUS: a stand-in for a dial-up program that takes a
// while and ends with a given exit status, for the host's RunDialUp. (Wine does
// not signal the end of a Linux program started from a Windows one, so the tests
// cannot use sleep.)
#include <windows.h>

#include "common/read_decimal.h"

int main(int argc, char **argv) {
  long seconds = argc > 1 ? ReadDecimal(argv[1]) : 0;
  long status = argc > 2 ? ReadDecimal(argv[2]) : 0;
  Sleep((DWORD)seconds * 1000);
  return (int)status;
}
