// The door DLL as the host sees it: exactly its seven undecorated exports, and it
// loads from a folder with nothing beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Folder of the running test program, with its trailing separator, so a file name can be appended
// directly. Without a separator in the path, npos + 1 wraps to 0 and the result is empty.
std::string BinFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A module handle is the address at which the image is mapped, and e_lfanew is the offset from
// there to the NT headers. This works only on a loaded module.
const IMAGE_NT_HEADERS *Headers(HMODULE module) {
  auto base = (const BYTE *)module;
  auto dos = (const IMAGE_DOS_HEADER *)base;
  return (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
}

// Table entries are offsets from the image base, so each one needs base added before it is a
// pointer. Comparing the two counts catches a function exported by ordinal alone, which the name
// table would not reveal.
std::set<std::string> ExportNames(HMODULE module) {
  auto base = (const BYTE *)module;
  const auto &entry = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto exports = (const IMAGE_EXPORT_DIRECTORY *)(base + entry.VirtualAddress);
  auto names = (const DWORD *)(base + exports->AddressOfNames);
  std::set<std::string> found;
  for (DWORD i = 0; i < exports->NumberOfNames; i++) found.insert((const char *)(base + names[i]));
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "an export without a name";
  return found;
}

// The descriptor array carries no count; an entry whose Name is zero ends it. Names are
// lower-cased because import tables may spell the same DLL in different cases, and the caller
// compares exact strings.
std::set<std::string> ImportedDlls(HMODULE module) {
  auto base = (const BYTE *)module;
  const auto &entry = Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::set<std::string> found;
  for (auto import = (const IMAGE_IMPORT_DESCRIPTOR *)(base + entry.VirtualAddress);
       import->Name != 0; import++) {
    std::string name = (const char *)(base + import->Name);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    found.insert(name);
  }
  return found;
}

}  // namespace

TEST(DoorDll, LoadsAloneAndExportsExactlyTheSevenNames) {
  // A folder of its own, so that nothing of the build stands beside the DLL.
  char temp[MAX_PATH];
  // The path comes back with a trailing backslash, so the folder name follows without another.
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "zenko-alone";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string dll = folder + "\\zenko32.dll";
  // FALSE lets the copy replace a DLL left behind by an earlier run that stopped before its
  // clean-up.
  ASSERT_TRUE(CopyFileA((BinFolder() + "zenko32.dll").c_str(), dll.c_str(), FALSE));

  HMODULE module = LoadLibraryA(dll.c_str());
  ASSERT_NE(module, nullptr) << "LoadLibrary failed: " << GetLastError();
  std::set<std::string> expected = {"LibMain",       "ControlProc",     "POWERBBS_MAIN",
                                    "POWERBBS_END",  "POWERBBS_INFO",   "POWERBBS_DLLGUI",
                                    "POWERBBS_FRAME"};
  // Comparing whole sets fails on an extra export as well as on a lacking or decorated one.
  EXPECT_EQ(ExportNames(module), expected);
  for (const std::string &name : expected)
    EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;

  // Only the system's own libraries: no MinGW runtime DLL.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "wsock32.dll",
                                        "msvcrt.dll"};
  for (const std::string &name : ImportedDlls(module))
    EXPECT_TRUE(system.count(name)) << "imports " << name;

  // The calling convention must match the DLL's: on 32-bit Windows a WINAPI function removes its
  // own arguments from the stack.
  typedef int(WINAPI * InfoProc)(char *, char *);
  auto info = (InfoProc)GetProcAddress(module, "POWERBBS_INFO");
  char version[8] = "", name[8] = "";
  info(version, name);
  EXPECT_STREQ(version, "1.5");
  EXPECT_STREQ(name, "ZENKO");

  // Loading registered the SocketWindow class under the DLL's instance.
  WNDCLASSA windowClass;
  EXPECT_TRUE(GetClassInfoA(module, "ZENKOControl", &windowClass));
  EXPECT_EQ((void *)windowClass.lpfnWndProc, (void *)GetProcAddress(module, "ControlProc"));
  // The order matters: Windows will not delete a DLL that is still mapped, nor remove a folder
  // that still holds a file.
  FreeLibrary(module);
  DeleteFileA(dll.c_str());
  RemoveDirectoryA(folder.c_str());
}
