// A NodeWindow for unit tests under Wine: its window procedure records every host
// command (code and exact text) and answers the interactive ones from a script.
// Yield dispatches pending messages, so the door's SocketWindows run as they would
// inside a real host.
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RecordedCommand {
  int code;
  std::string text;  // the text as handed over; for 10082 the long parameter in decimal
  bool posted;
};

class RecordingHost {
 public:
  explicit RecordingHost(int nodeNumber = 1);
  ~RecordingHost();
  RecordingHost(const RecordingHost &) = delete;
  RecordingHost &operator=(const RecordingHost &) = delete;

  HWND node() const { return window_; }

  // Queues the answer to the next command with this code (GetLine, AskYesNo,
  // GetMenuKey, GetKey, CallerGone, KeyWaiting).
  void Answer(int code, const std::string &text) { answers_[code].push_back(text); }
  // What the host's placeholders expand to.
  std::string firstName = "Ada", lastName = "Lovelace", displayCode = "\x1b[0m";

  // Called for every command as it arrives, before it is answered.
  std::function<void(const RecordedCommand &)> onCommand;
  // Called at every Yield, after the pending messages were dispatched.
  std::function<void()> onYield;
  // After this many yields CallerGone answers yes, so a door that waits for ever
  // ends the visit and the test fails on what it sees instead of hanging.
  int yieldLimit = 200000;
  int yields = 0;

  std::vector<RecordedCommand> commands;
  std::vector<RecordedCommand> Commands(int code) const;
  // The PutText pieces joined: what the caller's screen received.
  std::string Screen() const;
  std::vector<std::string> LogLines() const;
  void Clear() { commands.clear(); }

  // Dispatches pending messages, the posted ones to the NodeWindow among them.
  static void Pump();
  // Pumps until done() or the time runs out (milliseconds); returns done().
  static bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 10000);

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  void Handle(int code, char *data, LPARAM raw, bool posted);
  std::string NextAnswer(int code, const std::string &fallback);

  HWND window_;
  int nodeNumber_;
  std::map<int, std::deque<std::string>> answers_;
};

// Writes ZENKO.INI into the Windows directory (lines as given) or removes it
// (nullptr), and makes the profile routines forget what they cached.
void WriteDoorIni(const char *content);
