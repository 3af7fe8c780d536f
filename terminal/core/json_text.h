// Writing the control channel's answers: JSON texts into a fixed buffer. Each
// call appends and returns false once the buffer is full (the answer is then
// cut and must not be sent). Portable.
#pragma once
#include <stddef.h>

struct JsonText {
  char *text;
  size_t width;
  bool fits;
};

void JsonStart(JsonText &json, char *buffer, size_t width);
// Raw JSON: punctuation, numbers, true and false.
void JsonRaw(JsonText &json, const char *raw);
// A string, quoted and escaped; bytes above 127 are taken as Latin-1.
void JsonString(JsonText &json, const char *text);
void JsonNumber(JsonText &json, long number);
void JsonBool(JsonText &json, bool value);
// "name": (with a comma before it unless first).
void JsonKey(JsonText &json, const char *name, bool first = false);
