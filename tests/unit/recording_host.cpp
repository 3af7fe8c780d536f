/*
 * Plays the host's side of the door's commands, which arrive as WM_COMMAND with the code in wParam
 * and a text buffer or number in lParam. WindowProc finds the object through the window's user
 * data and passes the command to Handle, which records it, calls onCommand, and then writes any
 * answer over the text in the sender's buffer. Yield pumps messages from inside Handle, so
 * commands can nest. The window belongs to the thread that created the object, and that thread has
 * to pump for posted commands to arrive.
 */
#include "recording_host.h"

#include <stdio.h>
#include <string.h>

#include "common/host_command_codes.h"

namespace {

const char CLASS_NAME[] = "ZenkoRecordingNode";
// Whether the command's long parameter is a text to record: Pause, ClearScreen and
// Yield pass 0.
bool SendsText(int code) { return code != HC_PAUSE && code != HC_CLEAR_SCREEN && code != HC_YIELD; }

// The search resumes behind the inserted text, so a replacement that contains the placeholder is
// not expanded again. An empty from would match for ever.
void ReplaceAll(std::string &text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

RecordingHost::RecordingHost(int nodeNumber) : nodeNumber_(nodeNumber) {
  // A window class can be registered only once per process under its name, while tests create many
  // hosts.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = CLASS_NAME;
    RegisterClassA(&windowClass);
    registered = true;
  }
  window_ = CreateWindowA(CLASS_NAME, "node", 0, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  // Until this is set, the messages sent during creation find no object and go to DefWindowProcA.
  SetWindowLongPtrA(window_, GWLP_USERDATA, (LONG_PTR)this);
}

RecordingHost::~RecordingHost() {
  // Cleared first, so that messages sent during destruction no longer reach this object.
  SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK RecordingHost::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  auto *host = (RecordingHost *)GetWindowLongPtrA(window, GWLP_USERDATA);
  if (host && message == WM_COMMAND) {
    // InSendMessage is also FALSE for a message sent from the window's own thread, so it cannot
    // mark posted commands by itself; the code is checked too.
    bool posted = InSendMessage() == FALSE && (int)wParam == HC_END_DOOR_SESSION;
    host->Handle((int)wParam, (char *)lParam, lParam, posted);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string RecordingHost::NextAnswer(int code, const std::string &fallback) {
  auto &queue = answers_[code];
  if (queue.empty()) return fallback;
  std::string answer = queue.front();
  queue.pop_front();
  return answer;
}

void RecordingHost::Handle(int code, char *data, LPARAM raw, bool posted) {
  RecordedCommand command{code, "", posted};
  // Here the long parameter is a number, so it must not be read through as a pointer.
  if (code == HC_END_DOOR_SESSION)
    command.text = std::to_string((unsigned long)raw);
  else if (data && SendsText(code))
    command.text = data;
  commands.push_back(command);
  // The callback gets the local copy, so it may call Clear() without losing the command it is
  // looking at.
  if (onCommand) onCommand(command);

  auto answer = [&](const std::string &text, size_t width) {
    snprintf(data, width, "%s", text.c_str());
  };
  switch (code) {
    case HC_GET_LINE: {
      // The buffer comes in holding the longest line allowed, in decimal, and must be read before
      // the answer overwrites it: "3" with "abcdef" queued gives "abc".
      size_t max = (size_t)strtol(data, nullptr, 10);
      std::string line = NextAnswer(code, "");
      if (line.size() > max) line.resize(max);
      answer(line, HOST_ANSWER_WIDTH);
      break;
    }
    case HC_GET_MENU_KEY: answer(NextAnswer(code, ""), HOST_ANSWER_WIDTH); break;
    case HC_GET_KEY: answer(NextAnswer(code, ""), HOST_ANSWER_WIDTH); break;
    case HC_ASK_YES_NO: answer(NextAnswer(code, "N"), HOST_FLAG_WIDTH); break;
    case HC_KEY_WAITING: answer(NextAnswer(code, "N"), HOST_FLAG_WIDTH); break;
    case HC_CALLER_GONE:
      // Once the limit is reached the queue is no longer consulted, so a scripted "N" cannot keep
      // the door waiting.
      answer(yields >= yieldLimit ? "Y" : NextAnswer(code, "N"), HOST_FLAG_WIDTH);
      break;
    case HC_EXPAND_CODES: {
      std::string text = data;
      ReplaceAll(text, "|NODE#|", std::to_string(nodeNumber_));
      ReplaceAll(text, "|NAME|", firstName + " " + lastName);
      ReplaceAll(text, "|FIRST|", firstName);
      ReplaceAll(text, "|LAST|", lastName);
      ReplaceAll(text, "@7@", displayCode);
      // The door's smallest expansion buffer is 12 bytes; a real host keeps each
      // expansion within the buffer it was given, and so does this one.
      size_t room = strlen(data) < 12 ? 12 : strlen(data) + 1;
      // For example "|NAME|" is 6 characters, so room is 12; "Ada Lovelace" needs 13 with its NUL
      // and is cut to "Ada Lovelac".
      if (text.size() >= room) text.resize(room - 1);
      memcpy(data, text.c_str(), text.size() + 1);
      break;
    }
    case HC_YIELD:
      yields++;
      Pump();
      if (onYield) onYield();
      break;
    default: break;
  }
}

std::vector<RecordedCommand> RecordingHost::Commands(int code) const {
  std::vector<RecordedCommand> found;
  for (const auto &c : commands)
    if (c.code == code) found.push_back(c);
  return found;
}

std::string RecordingHost::Screen() const {
  std::string screen;
  for (const auto &c : commands)
    if (c.code == HC_PUT_TEXT) screen += c.text;
  return screen;
}

std::vector<std::string> RecordingHost::LogLines() const {
  std::vector<std::string> lines;
  for (const auto &c : commands)
    if (c.code == HC_LOG_LINE) lines.push_back(c.text);
  return lines;
}

void RecordingHost::Pump() {
  MSG message;
  // The null window takes messages for every window of this thread, which is how the door's own
  // windows get theirs.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool RecordingHost::PumpUntil(const std::function<bool()> &done, int timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned subtraction stays right when the tick count wraps to zero.
    if ((int)(GetTickCount() - start) > timeoutMs) return false;
    Pump();
    if (done()) break;
    // Wakes for a new message, or after 20 ms at the latest, so a condition that changes without a
    // message is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

void WriteDoorIni(const char *content) {
  char path[MAX_PATH];
  GetWindowsDirectoryA(path, sizeof path);
  strncat(path, "\\ZENKO.INI", sizeof path - strlen(path) - 1);
  if (content) {
    FILE *file = fopen(path, "wb");
    fputs(content, file);
    fclose(file);
  } else {
    DeleteFileA(path);
  }
  // All NULL arguments make the profile routines drop their cached copy.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "ZENKO.INI");
}
