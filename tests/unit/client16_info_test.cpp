// The 16-bit client's POWERBBS_INFO through Wine's 16-bit kernel: its far
// pointer arguments reach buffers in 16-bit memory, which get the version and
// the name and nothing beyond their terminators.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "common/win16_module.h"

namespace {

std::string Client16Path() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  // build/win32/bin/, beside which build/win16/ holds the 16-bit builds
  folder = folder.substr(0, folder.find_last_of("\\/"));
  folder = folder.substr(0, folder.find_last_of("\\/"));
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "win16\\zenko2.dll";
}

const unsigned char UNTOUCHED = 0xAA;
enum { SLOT = 16 };

}  // namespace

TEST(Client16, InfoWritesTheVersionAndTheNameThroughFarPointers) {
  char error[160];
  ASSERT_TRUE(Win16Start(error, sizeof error)) << error;
  std::string path = Client16Path();
  WORD module = Win16Load(path.c_str(), error, sizeof error);
  ASSERT_NE(module, 0) << path << ": " << error;
  FarPointer info = Win16Export(module, "POWERBBS_INFO");
  ASSERT_NE(info, 0u);

  FarBlock block = Win16Alloc(2 * SLOT);
  ASSERT_NE(block.at, 0u);
  memset(block.flat, UNTOUCHED, 2 * SLOT);
  Win16Args args;
  AddLong(args, block.at);
  AddLong(args, block.at + SLOT);
  Win16Call(info, args);

  const char *version = (const char *)block.flat, *name = version + SLOT;
  EXPECT_STREQ(version, "1.5");
  EXPECT_STREQ(name, "ZENKO");
  for (int at = (int)strlen(version) + 1; at < SLOT; at++)
    EXPECT_EQ((unsigned char)version[at], UNTOUCHED) << "version byte " << at;
  for (int at = (int)strlen(name) + 1; at < SLOT; at++)
    EXPECT_EQ((unsigned char)name[at], UNTOUCHED) << "name byte " << at;
  Win16FreeBlock(block);
  Win16Free(module);
}
