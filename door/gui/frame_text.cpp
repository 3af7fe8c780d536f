/*
 * Joins type, semicolon and payload; the result reports only the payload's fit.
 */
#include "frame_text.h"

#include "shell/fixed_text.h"

bool ComposeFrame(char (&frame)[FRAME_TEXT_WIDTH], const char *type, const char *payload) {
  CopyText(frame, type);
  AppendText(frame, ";");
  return AppendText(frame, payload);
}
