// The engine's portable pieces: reply lines, the passive and PWD replies,
// commands, local names and the download record.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "core/download_record.h"
#include "core/ftp_commands.h"
#include "core/local_names.h"
#include "core/passive_reply.h"
#include "core/reply_lines.h"
#include "core/server_port.h"

namespace {

// Stands in for the owner of a reply buffer: it keeps the unfinished line and its length between
// feeds and collects every line that AssembleReplyLines completes.
struct LineSink {
  char buffer[16];
  int width = sizeof buffer;  // less than the array to see a write past the width
  int length = 0;
  std::vector<std::string> lines;
  // The assembler calls back through a plain function and a context pointer, so this is static and
  // the context must be the sink that Feed passed. The line is copied into lines before the buffer
  // is overwritten.
  static void OnLine(void *context) {
    auto *sink = (LineSink *)context;
    sink->lines.push_back(sink->buffer);
    // The handler parses in place; what it leaves must not leak into the next line.
    memset(sink->buffer, '?', (size_t)sink->width - 1);
  }
  // The length goes in by address because a line may end in a later call: after "22" the count has
  // to survive until "0 o" arrives. Resetting it between feeds would lose the start of such a
  // line.
  void Feed(const std::string &bytes) {
    AssembleReplyLines(buffer, width, &length, bytes.data(), (int)bytes.size(), OnLine, this);
  }
};

}  // namespace

// A dash in the fourth place marks a continuation, whether or not digits stand before it, as
// "abc-def" shows. A code is read from at most three digits, so "5501 odd" gives 550 and "12"
// gives 12, and a line that starts with none gives 0.
TEST(ReplyLines, CodesAndContinuations) {
  struct Case { const char *line; bool continuation; int code; };
  const Case cases[] = {
      {"220 ready", false, 220},   {"220-Welcome", true, 0},     {"230", false, 230},
      {"226-", true, 0},           {" Line two", false, 0},      {"250-", true, 0},
      {"abc-def", true, 0},        {"12", false, 12},            {"5501 odd", false, 550},
      {"", false, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsContinuationLine(c.line), c.continuation) << c.line;
    // The code is compared only for lines that are not continuations; the 0 in the continuation
    // rows is a filler that is never checked.
    if (!c.continuation) {
      EXPECT_EQ(ReplyCode(c.line), c.code) << c.line;
    }
  }
}

// The size a 150 reply announces, which a download's bytes must match.
TEST(ReplyLines, AnnouncedSize) {
  // A size of -1 means that no usable size was announced, which differs from 0, the size of an
  // empty file. The group must be exact: one or more digits, one space, "bytes" and the closing
  // bracket, so "(12 byte)" and "(12  bytes)" do not count.
  struct Case { const char *line; long size; };
  const Case cases[] = {
      {"150 Opening BINARY mode data connection for f.bin (1000 bytes).", 1000},
      {"150 Opening BINARY mode data connection for f.bin (0 bytes)", 0},
      {"150 Opening BINARY mode data connection.", -1},
      {"150 1.0 kbytes to download", -1},
      // A name that holds a group of its own: the last group is the size.
      {"150 Opening BINARY mode data connection for a (5 bytes).bin (77 bytes).", 77},
      {"150 Opening for b (12 bytes).txt", 12},
      {"150 Opening (bytes) (12 byte) ( 12 bytes) (12  bytes) (-1 bytes) (12 bytes", -1},
      {"150 Opening (2147483647 bytes)", 2147483647L},
      // Larger than a transfer counts: no size to hold the bytes to.
      {"150 Opening (2147483648 bytes)", -1},
      {"150 Opening (99999999999999999999 bytes)", -1},
      {"", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(AnnouncedSize(c.line), c.size) << c.line;
}

// CR and LF each end a line, and an end with nothing before it reports no line. That is why CR LF
// counts once even when the two bytes come in separate receives: the LF finds an empty line. Text
// without an end, such as "no end yet", stays pending and is not reported.
TEST(ReplyLines, FramingAcrossReceives) {
  struct Case { std::vector<std::string> receives; std::vector<std::string> lines; };
  const Case cases[] = {
      {{"220 ok\r\n"}, {"220 ok"}},
      {{"22", "0 o", "k\r", "\n"}, {"220 ok"}},
      {{"150 a\r\n226 b\r\n"}, {"150 a", "226 b"}},
      {{"\r\n\r\n", "\n\n"}, {}},
      {{"bare\nline\r"}, {"bare", "line"}},
      {{"no end yet"}, {}},
  };
  for (const Case &c : cases) {
    LineSink sink;
    for (const std::string &r : c.receives) sink.Feed(r);
    EXPECT_EQ(sink.lines, c.lines);
  }
}

TEST(ReplyLines, ByteAtATimeGivesTheSameLines) {
  LineSink whole, bytes;
  const std::string text = "230-Hi\r\n there\r\n230 ok\r\n";
  whole.Feed(text);
  // One byte per call puts a receive boundary at every possible place, including between each CR
  // and its LF. The result must equal that of the single call, with the leading blank of " there"
  // kept.
  for (char c : text) bytes.Feed(std::string(1, c));
  EXPECT_EQ(bytes.lines, whole.lines);
  EXPECT_EQ(whole.lines.size(), 3u);
}

TEST(ReplyLines, LineLongerThanTheBufferIsCutOnceNeverOverrun) {
  LineSink sink;
  sink.Feed(std::string(40, 'x'));
  // The first feed fills the 16-byte buffer with 15 characters and a terminator. The other 25 x
  // and all 40 y belong to the same line and are dropped up to its CR, after which "250 next"
  // starts from an empty buffer.
  sink.Feed(std::string(40, 'y') + "\r\n250 next\r\n");
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0], std::string(15, 'x'));
  EXPECT_EQ(sink.lines[1], "250 next");
}

TEST(ReplyLines, CutAtTheWidthGivenNotPastIt) {
  // A width of 8 in a 16-byte array: bytes 8 to 15 must never be written.
  struct Case { std::vector<std::string> receives; std::vector<std::string> lines; };
  const Case cases[] = {
      {{"1234567\r\n"}, {"1234567"}},                     // exactly width - 1
      {{"12345678\r\n"}, {"1234567"}},                    // one byte more
      {{"1234", "5678", "9abc\n", "ok\n"}, {"1234567", "ok"}},
      {{std::string(300, 'z'), "\r", "\n"}, {"zzzzzzz"}},
  };
  for (const Case &c : cases) {
    LineSink sink;
    sink.width = 8;
    // The fill makes a stray write visible. With a width of 8 the handler's own memset touches
    // only bytes 0 to 6, so a change in the upper half can come only from the assembler.
    memset(sink.buffer, '#', sizeof sink.buffer);
    for (const std::string &r : c.receives) sink.Feed(r);
    EXPECT_EQ(sink.lines, c.lines);
    // Every case here ends with a line end, so nothing may remain pending; a count left over would
    // put the next line at the wrong place in the buffer.
    EXPECT_EQ(sink.length, 0);
    EXPECT_EQ(std::string(sink.buffer + 8, 8), std::string(8, '#'));
  }
}

// The first four numbers are the address and the last two the port, high byte first: 19 * 256 +
// 137 = 5001. Each address number keeps its low 8 bits, so 300 becomes 44 and 256 becomes 0. The
// opening bracket is required, the closing one is not, and fewer than six numbers fail.
TEST(PassiveReply, ParsesSixNumbers) {
  struct Case { const char *line; bool ok; unsigned char a[4]; unsigned short port; };
  const Case cases[] = {
      {"227 Entering Passive Mode (192,168,1,2,19,137).", true, {192, 168, 1, 2}, 5001},
      {"227 Entering passive mode (127,0,0,1,78,40)", true, {127, 0, 0, 1}, 20008},
      {"227 =( 10, 0,0,1, 0,21)", true, {10, 0, 0, 1}, 21},
      {"227 (300,256,1,2,1,2)", true, {44, 0, 1, 2}, 258},
      {"227 (1,2,3,4,256,1)", true, {1, 2, 3, 4}, 1},  // 16 bits of 65537
      // Numbers past 32 bits wrap as ReadDecimal reads them, never overflow.
      {"227 (4294967488,168,1,2,19,137)", true, {192, 168, 1, 2}, 5001},
      {"227 (99999999999999999999,0,0,1,99999999999,5)", true, {255, 0, 0, 1}, 65285},
      {"227 (4294967295,0,0,1,4294967295,1)", true, {255, 0, 0, 1}, 65281},
      {"227 Entering Passive Mode 127,0,0,1,4,1", false, {}, 0},
      {"227 (127,0,0,1,4)", false, {}, 0},
      {"227 (", false, {}, 0},
  };
  for (const Case &c : cases) {
    PassiveAddress address = {};
    ASSERT_EQ(ParsePassiveReply(c.line, &address), c.ok) << c.line;
    // After a refused reply the address is not compared, so the zeros in those rows state nothing
    // about what the parser leaves there.
    if (!c.ok) continue;
    EXPECT_EQ(memcmp(address.address, c.a, 4), 0) << c.line;
    EXPECT_EQ(address.port, c.port) << c.line;
  }
}

// The directory is the text between the first two quotes. Without any quote the result is
// "unknown", while an opening quote that is never closed leaves the directory as it was. A doubled
// quote is not joined into one: the name ends at its first half, so "a""b" gives a.
TEST(PassiveReply, QuotedDirectory) {
  struct Case { const char *line; const char *before; const char *after; };
  const Case cases[] = {
      {"257 \"/pub/gnu\" is the current directory", "x", "/pub/gnu"},
      {"257 \"/\" is your current location", "x", "/"},
      {"257 /pub/gnu", "x", "unknown"},
      {"257 \"/pub/gnu", "before", "before"},
      {"257 \"a\"\"b\" doubled", "x", "a"},
      {"257 \"\"", "x", ""},
  };
  for (const Case &c : cases) {
    // A new case must fit these arrays with its terminator, since strcpy checks no width: 79
    // characters for the line and 49 for the text put in beforehand.
    char line[80], directory[50];
    strcpy(line, c.line);
    strcpy(directory, c.before);
    ParseQuotedDirectory(line, directory, sizeof directory);
    EXPECT_STREQ(directory, c.after) << c.line;
  }
  // A name of 70 characters meets a 50-byte directory, so 49 of them and the terminator are
  // stored.
  char line[120] = "257 \"";
  strcat(line, std::string(70, 'd').c_str());
  strcat(line, "\"");
  char directory[50];
  ParseQuotedDirectory(line, directory, sizeof directory);
  EXPECT_EQ(std::string(directory), std::string(49, 'd'));
}

// The port after the colon is digits or nothing is dialled: "host:abc" is not
// port 0, and a port above 65535 does not exist. The name is cut at the colon
// whatever the result.
TEST(ServerPort, ThePortAfterTheColon) {
  // The port column counts only in rows with PORT_GIVEN; in the others it is a filler. Blanks and
  // leading zeros before the digits are accepted, but nothing may follow them.
  struct Case {
    const char *typed;
    ServerPortResult result;
    long port;
  } cases[] = {
      {"ftp.example.org", PORT_GIVEN, 21},
      {"127.0.0.1:2121", PORT_GIVEN, 2121},
      {"127.0.0.1:65535", PORT_GIVEN, 65535},
      {"127.0.0.1:0", PORT_GIVEN, 0},
      {"127.0.0.1: 2121", PORT_GIVEN, 2121},
      {"127.0.0.1:000000002121", PORT_GIVEN, 2121},
      {"127.0.0.1:", PORT_NOT_A_NUMBER, 0},
      {"127.0.0.1:abc", PORT_NOT_A_NUMBER, 0},
      {"127.0.0.1:2121x", PORT_NOT_A_NUMBER, 0},
      {"127.0.0.1:-21", PORT_NOT_A_NUMBER, 0},
      {"127.0.0.1:21:22", PORT_NOT_A_NUMBER, 0},
      {"127.0.0.1:65536", PORT_ABOVE_HIGHEST, 0},
      {"127.0.0.1:99999", PORT_ABOVE_HIGHEST, 0},
      {"127.0.0.1:4294967317", PORT_ABOVE_HIGHEST, 0},  // would wrap to 21
  };
  for (const Case &c : cases) {
    char name[50];
    strcpy(name, c.typed);
    // The -1 is a value no accepted port can have, so finding it afterwards proves that a refused
    // port was not written. A fresh copy of the name is needed for each case because the split
    // cuts it in place.
    long port = -1;
    EXPECT_EQ(SplitServerPort(name, &port), c.result) << c.typed;
    EXPECT_EQ(port, c.result == PORT_GIVEN ? c.port : -1) << c.typed;
    EXPECT_EQ(strchr(name, ':'), nullptr) << c.typed;
  }
}

TEST(ServerPort, AnFtpNameGivesItsHostAndFolder) {
  struct Case {
    const char *typed;
    const char *name;
    const char *folder;
  } cases[] = {
      {"127.0.0.1:2121", "127.0.0.1:2121", ""},
      {"ftp://127.0.0.1", "127.0.0.1", ""},
      {"FTP://ftp.example.org/", "ftp.example.org", ""},
      {"ftp://127.0.0.1:2121/pub/software", "127.0.0.1:2121", "/pub/software"},
      {"ftp://host/a:b", "host", "/a:b"},  // a colon in the folder is not the port's
      {"ftp:/host", "ftp:/host", ""},
      {"host/pub", "host/pub", ""},
  };
  for (const Case &c : cases) {
    char name[50];
    strcpy(name, c.typed);
    char folder[50];
    // Old text in the folder shows that the split empties it when the name has none, so a folder
    // from an earlier call cannot remain.
    strcpy(folder, "left over");
    SplitServerUrl(name, folder, sizeof folder);
    EXPECT_STREQ(name, c.name) << c.typed;
    EXPECT_STREQ(folder, c.folder) << c.typed;
  }
  char name[50] = "ftp://h/0123456789";
  char folder[8];
  SplitServerUrl(name, folder, sizeof folder);
  EXPECT_STREQ(folder, "/012345");  // cut to its width, terminated
}

// An argument ends at its first CR or LF, so "pub\r\nDELE x" sends one command and not two. That
// cut still counts as a fit; the result is false only when the width runs out. The line end is
// kept even then: "CWD " with 93 characters and "PASS " with 92 both come to 99 with their CR LF.
TEST(FtpCommands, OneLineEachCutToFit) {
  struct Case { const char *verb; const char *argument; std::string command; bool fit; };
  const std::string long100(100, 'n');
  const Case cases[] = {
      {"PWD", nullptr, "PWD\r\n", true},
      {"CWD", "pub", "CWD pub\r\n", true},
      {"CWD", "pub\r\nDELE x", "CWD pub\r\n", true},
      {"CWD", "a\nb", "CWD a\r\n", true},
      {"CWD", long100.c_str(), "CWD " + std::string(93, 'n') + "\r\n", false},
      {"PASS", long100.c_str(), "PASS " + std::string(92, 'n') + "\r\n", false},
  };
  for (const Case &c : cases) {
    char command[COMMAND_WIDTH];
    EXPECT_EQ(BuildCommand(command, c.verb, c.argument), c.fit) << c.command;
    EXPECT_EQ(std::string(command), c.command);
  }
}

// The masked line follows the same cuts as the real command: "ab\r\ncd" shows two asterisks, and
// 120 characters show 92, the number that BuildCommand leaves for PASS. The asterisks therefore
// match the length of the password sent.
TEST(FtpCommands, PasswordIsShownAsAsterisks) {
  char shown[COMMAND_WIDTH];
  MaskedPassCommand(shown, "tavik");
  EXPECT_STREQ(shown, "PASS *****\r\n");
  MaskedPassCommand(shown, "ab\r\ncd");
  EXPECT_STREQ(shown, "PASS **\r\n");
  MaskedPassCommand(shown, std::string(120, 'p').c_str());
  EXPECT_EQ(std::string(shown), "PASS " + std::string(92, '*') + "\r\n");
}

// Equal first and last names are written once, but the comparison minds case, so "ada" and "Ada"
// give ada_Ada.
TEST(FtpCommands, AnonymousPasswordFromTheCallersNames) {
  struct Case { const char *first, *last, *domain, *password; };
  const Case cases[] = {
      {"Ada", "Lovelace", "bbs.example", "Ada_Lovelace@bbs.example"},
      {"Sysop", "Sysop", "bbs.example", "Sysop@bbs.example"},
      {"ada", "Ada", "d", "ada_Ada@d"},
  };
  for (const Case &c : cases) {
    char password[100];
    ComposeAnonymousPassword(password, sizeof password, c.first, c.last, c.domain);
    EXPECT_STREQ(password, c.password);
  }
  // Ten bytes hold nine characters and the terminator, so the text is cut inside the last name and
  // the domain is lost.
  char small[10];
  ComposeAnonymousPassword(small, sizeof small, "Ada", "Lovelace", "x");
  EXPECT_STREQ(small, "Ada_Lovel");
}

// Only what follows the last slash counts; a backslash is an ordinary character that becomes an
// underscore. Leading dots go, the base runs to the first dot left and holds at most 8 characters,
// and the extension is up to 3 characters after the last dot. So "..\\..\\evil.exe" loses its two
// leading dots, has "_" before the next dot, and ends as "_.exe". A base that names a device gets
// an underscore in front.
TEST(LocalNames, ShortNames) {
  struct Case { const char *remote; const char *local; };
  const Case cases[] = {
      {"pub/readme.txt", "readme.txt"},
      {"archive.tar.gz", "archive.gz"},
      {"page.html", "page.htm"},
      {"verylongname.txt", "verylong.txt"},
      {"my file.txt", "my_file.txt"},
      {".profile", "profile"},
      {"name.", "name."},
      {"README", "README"},
      {"a/b/c/Data.Bin", "Data.Bin"},
      {"dir\\file.txt", "dir_file.txt"},
      {"..\\..\\evil.exe", "_.exe"},
      {"c:boot.ini", "c_boot.ini"},
      {"what?.<*>", "what_.___"},
      {"tab\there", "tab_here"},
      // No control byte of either set reaches a name shown to the caller.
      {"a\x1b[2J.txt", "a_[2J.txt"},
      {"\x9b" "2J\x7f\x9f.\x85x", "_2J__._x"},
      {"caf\xe9\xa0.txt", "caf\xe9\xa0.txt"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Lpt9.log", "_Lpt9.log"},
      {"nul.", "_nul."},
      {"COM0.txt", "COM0.txt"},
      {"CONSOLE.txt", "CONSOLE.txt"},
      {"aux1", "aux1"},
      {"CONOUT$", "_CONOUT$"},
      {"conin$.txt", "_conin$.txt"},
      {"CONOUT$X", "CONOUT$X"},
      {"com\xB9.txt", "_com\xB9.txt"},  // COM with a superscript one
      {"LPT\xB3", "_LPT\xB3"},
      {"LPT\xB4", "LPT\xB4"},
  };
  for (const Case &c : cases) {
    // MakeShortName is told no width, so the array it fills must have SHORT_NAME_WIDTH bytes.
    char local[SHORT_NAME_WIDTH];
    MakeShortName(c.remote, local);
    EXPECT_STREQ(local, c.local) << c.remote;
  }
}

namespace {

// Plays the disk for the unique-name functions: a file exists when its full path is in the set.
// The comparison is exact, including case, so paths must be entered just as the functions will
// build them.
struct Folder {
  std::set<std::string> paths;
  static bool Exists(const char *path, void *context) {
    return ((Folder *)context)->paths.count(path) > 0;
  }
};

}  // namespace

// Each retry adds the next digit to the base while it has fewer than 8 characters, then replaces
// the last one: readme, readme0, readme01, readme02. A full base is replaced at once, so verylong
// becomes verylon0. Without a dot the digits pile up, as in README012. A name that ends in a dot
// first loses the dot and then takes digits from 1.
TEST(LocalNames, UniqueNames) {
  struct Case { const char *remote; std::vector<std::string> present; const char *local; };
  const Case cases[] = {
      {"pub/readme.txt", {}, "readme.txt"},
      {"pub/readme.txt", {"readme.txt"}, "readme0.txt"},
      {"readme.txt", {"readme.txt", "readme0.txt", "readme01.txt"}, "readme02.txt"},
      {"verylongname.txt", {"verylong.txt", "verylon0.txt"}, "verylon1.txt"},
      {"README", {"README"}, "README0"},
      {"README", {"README", "README0", "README01"}, "README012"},
      {"name.", {"name."}, "name"},
      {"name.", {"name.", "name"}, "name1"},
      // The counter's digits can turn a name into a device: that candidate is taken.
      {"pub/LPT.", {"LPT.", "LPT"}, "LPT12"},
      {"COM.", {"COM.", "COM"}, "COM12"},
      {"CON", {"_CON"}, "_CON0"},
  };
  for (const Case &c : cases) {
    Folder folder;
    // Exists is asked about whole paths, so the folder must stand before each name; a bare name
    // would never match and no retry would happen.
    for (const std::string &p : c.present) folder.paths.insert("C:\\x\\" + p);
    char local[SHORT_NAME_WIDTH], path[100];
    ASSERT_TRUE(MakeUniqueLocalName(c.remote, "C:\\x\\", local, path, sizeof path,
                                    Folder::Exists, &folder))
        << c.remote;
    EXPECT_STREQ(local, c.local) << c.remote;
    EXPECT_EQ(std::string(path), std::string("C:\\x\\") + c.local);
  }
}

TEST(LocalNames, NameThatWouldPass13CharactersIsRefused) {
  // A name without a dot grows by its digits on every pass.
  Folder folder;
  std::string name = "README";
  folder.paths.insert(name);
  // README0 ... README0123456 (13 characters): the next would have 14.
  for (int i = 0; i < 7; i++) folder.paths.insert(name += std::to_string(i));
  // Known text in both arrays shows that a refusal writes neither of them, so a caller keeps what
  // it had.
  char local[SHORT_NAME_WIDTH] = "before", path[100] = "before";
  EXPECT_FALSE(MakeUniqueLocalName("README", "", local, path, sizeof path, Folder::Exists,
                                   &folder));
  EXPECT_STREQ(local, "before");
  EXPECT_STREQ(path, "before");
}

TEST(LocalNames, PathThatDoesNotFitIsRefused) {
  Folder folder;
  // The folder's 95 characters and the 10 of readme.txt make 105, too many for 99 and a
  // terminator. The set is empty, so length alone causes the refusal.
  std::string longFolder(95, 'f');
  char local[SHORT_NAME_WIDTH], path[100];
  EXPECT_FALSE(MakeUniqueLocalName("readme.txt", longFolder.c_str(), local, path, sizeof path,
                                   Folder::Exists, &folder));
}

// LongNames: the remote name keeps its shape under the 8.3 name's character and
// device rules, and is made unique with digits before its last dot.
TEST(LocalNames, LongNamesKeepTheirShape) {
  // Unlike the short names, a retry puts a new digit in place of the last: demo-data0, then
  // demo-data1. Inner dots stay, so in "archive.tar.gz" the digit comes after "tar". The device
  // rule looks at the part before the first dot, which is why "con.tar.gz" gets an underscore.
  struct Case {
    const char *remote;
    std::vector<std::string> present;
    const char *local;
  } cases[] = {
      {"pub/software/demo-data.bin", {}, "demo-data.bin"},
      {"demo-data.bin", {"demo-data.bin"}, "demo-data0.bin"},
      {"demo-data.bin", {"demo-data.bin", "demo-data0.bin"}, "demo-data1.bin"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar0.gz"},
      {"..\\..\\evil.exe", {}, "_.._evil.exe"},
      {"a name with: spaces?.txt", {}, "a_name_with__spaces_.txt"},
      {"a\x1b[2J\x9b.txt", {}, "a_[2J_.txt"},
      {".hidden", {}, "hidden"},
      {"con.tar.gz", {}, "_con.tar.gz"},
      {"LPT", {"LPT"}, "LPT0"},
      {"LPT.", {"LPT"}, "LPT0"},  // the dot Windows would drop goes
      {"aux", {}, "_aux"},
      {"COM", {}, "COM"},
      {"README", {"README"}, "README0"},
  };
  for (const Case &c : cases) {
    Folder folder;
    for (const std::string &p : c.present) folder.paths.insert("C:\\x\\" + p);
    char local[50], path[100];
    ASSERT_TRUE(MakeUniqueLongName(c.remote, "C:\\x\\", local, sizeof local, path,
                                   sizeof path, Folder::Exists, &folder))
        << c.remote;
    EXPECT_STREQ(local, c.local) << c.remote;
    EXPECT_EQ(std::string(path), std::string("C:\\x\\") + c.local);
  }
}

// A long name is cut to the room its field and the folder's path leave, its
// extension kept; when not even the digits and extension fit, it is refused.
TEST(LocalNames, LongNamesAreCutToTheirRoom) {
  // The remote name has 67 characters, and the tighter of two limits decides. With a folder of 6
  // the 50-byte field leaves 49: 46 n and ".gz". With a folder of 90 the 100-byte path leaves 9: 6
  // n and ".gz", or 5 when a digit is needed. With a folder of 96 only 3 are left, which the
  // extension would fill alone, so it is dropped.
  const std::string remote = std::string(60, 'n') + ".tar.gz";
  struct Case {
    size_t folderLength;
    size_t nameWidth;
    std::vector<std::string> present;
    std::string local;
  } cases[] = {
      {6, 50, {}, std::string(46, 'n') + ".gz"},
      {90, 50, {}, std::string(6, 'n') + ".gz"},
      {90, 50, {std::string(6, 'n') + ".gz"}, std::string(5, 'n') + "0.gz"},
      {6, 8, {}, std::string(4, 'n') + ".gz"},
      {96, 50, {}, "nnn"},
  };
  // Cut before its extension, a name loses the dot Windows would drop.
  char cut[8];
  MakeLongName("ab.cdefgh", cut, 3);
  EXPECT_STREQ(cut, "ab");
  for (const Case &c : cases) {
    // The backslash is part of folderLength, hence one f less. The function joins folder and name
    // directly, so the separator must already be there.
    std::string folderPath = std::string(c.folderLength - 1, 'f') + "\\";
    Folder folder;
    for (const std::string &p : c.present) folder.paths.insert(folderPath + p);
    char local[50], path[100];
    ASSERT_TRUE(MakeUniqueLongName(remote.c_str(), folderPath.c_str(), local, c.nameWidth, path,
                                   sizeof path, Folder::Exists, &folder))
        << c.folderLength;
    EXPECT_EQ(std::string(local), c.local) << c.folderLength;
    EXPECT_LT(strlen(path), sizeof path);
  }
  Folder folder;
  char local[50] = "before", path[100] = "before";
  // A folder of 99 characters fills the path with its terminator and leaves no room for even one
  // character of a name.
  EXPECT_FALSE(MakeUniqueLongName("readme.txt", std::string(99, 'f').c_str(), local, sizeof local,
                                  path, sizeof path, Folder::Exists, &folder));
  folder.paths.insert("ffff\\a");  // "ab" in one character is taken, and no digit fits
  EXPECT_FALSE(MakeUniqueLongName("ab", "ffff\\", local, 2, path, sizeof path, Folder::Exists,
                                  &folder));
  // Checked once after both refusals: neither the missing room nor the taken name may have changed
  // the outputs.
  EXPECT_STREQ(local, "before");
  EXPECT_STREQ(path, "before");
}

TEST(DownloadRecord, ThreeLinesWithTheirColumns) {
  DownloadRecord record;
  FormatDownloadRecord(&record, "readme.txt", 12345, RecordDate{1, 31, 1998}, "readme.txt",
                       "ftp.example.org", "/pub", "Ada Lovelace");
  // The indent is the sum of the first line's columns: 12 for the local name, 9 for the count, 2
  // blanks, 8 for the date and 2 blanks make 33.
  const std::string indent(33, ' ');
  EXPECT_EQ(std::string(record.lines[0]), "readme.txt      12345  01-31-98  readme.txt\r\n");
  EXPECT_EQ(std::string(record.lines[1]), indent + "ftp.example.org/pub\r\n");
  EXPECT_EQ(std::string(record.lines[2]), indent + "Ada Lovelace\r\n");
  // The second and third lines stand under the remote name of the first.
  EXPECT_EQ(std::string(record.lines[0]).find("readme.txt", 12), 33u);
}

// The date is written as month, day and the last two digits of the year, so 2000 becomes 00. A
// count of ten digits is wider than its column of 9: it touches a 12-character name and moves the
// rest of the line by one place, but no digit is lost.
TEST(DownloadRecord, DatesAndLargeCounts) {
  DownloadRecord record;
  FormatDownloadRecord(&record, "a.bin", 0, RecordDate{12, 5, 2026}, "a.bin", "s", "/", "n");
  EXPECT_EQ(std::string(record.lines[0]), "a.bin               0  12-05-26  a.bin\r\n");
  FormatDownloadRecord(&record, "LONGNAME.EXT", 2147483647L, RecordDate{7, 4, 2000}, "x", "s",
                       "/", "n");
  EXPECT_EQ(std::string(record.lines[0]), "LONGNAME.EXT2147483647  07-04-00  x\r\n");
}

TEST(DownloadRecord, NoNameCanAddALine) {
  DownloadRecord record;
  FormatDownloadRecord(&record, "x.txt", 1, RecordDate{1, 1, 2001}, "x.txt\r\nforged line",
                       "host\nforged", "/pub\rforged", "Eve\r\nforged");
  for (const auto &line : record.lines) {
    std::string text = line;
    EXPECT_EQ(text.find("forged"), std::string::npos) << text;
    // The first CR or LF must be the second last character, so the line's own end is the only one
    // in it. Each text field stops at its first CR or LF, which drops "forged" together with the
    // break.
    EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << text;
  }
  char logText[100];
  // The log text gets no line end of its own, and the name is cut at its line break here too.
  FormatTransferredLine(logText, sizeof logText, "x.txt\nforged");
  EXPECT_STREQ(logText, "transferred: x.txt");
}

TEST(DownloadRecord, OverlongLinesKeepTheirLineEnd) {
  DownloadRecord record;
  std::string huge(400, 'h');
  FormatDownloadRecord(&record, "x", 1, RecordDate{1, 1, 2001}, huge.c_str(), huge.c_str(),
                       huge.c_str(), huge.c_str());
  for (const auto &line : record.lines) {
    std::string text = line;
    // Overlong fields are cut so that the line fills its array up to the terminator while the last
    // two characters stay CR LF. Without them the next record would run on in the same line.
    EXPECT_EQ(text.size(), (size_t)RECORD_LINE_WIDTH - 1);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  }
}
