/*
 * Builds a JSON text piece by piece in a caller's buffer: the writers all append through JsonRaw,
 * so once an append fails, fits stays false and later pieces are dropped until JsonStart.
 */
#include "json_text.h"

#include "common/fixed_text.h"

// Only the pointer is kept, so buffer must outlive json; width must be at least 1.
void JsonStart(JsonText &json, char *buffer, size_t width) {
  json.text = buffer;
  json.width = width;
  json.fits = true;
  buffer[0] = '\0';
}

void JsonRaw(JsonText &json, const char *raw) {
  if (json.fits) json.fits = AppendText(json.text, json.width, raw);
}

void JsonString(JsonText &json, const char *text) {
  JsonRaw(json, "\"");
  for (const unsigned char *at = (const unsigned char *)text; *at != '\0' && json.fits; at++) {
    char piece[8];
    if (*at == '"' || *at == '\\')
      FormatText(piece, sizeof piece, "\\%c", *at);
    else if (*at < 32 || *at >= 127)
      FormatText(piece, sizeof piece, "\\u%04x", *at);
    else
      FormatText(piece, sizeof piece, "%c", *at);
    JsonRaw(json, piece);
  }
  JsonRaw(json, "\"");
}

void JsonNumber(JsonText &json, long number) {
  char digits[24];
  FormatText(digits, sizeof digits, "%ld", number);
  JsonRaw(json, digits);
}

void JsonBool(JsonText &json, bool value) { JsonRaw(json, value ? "true" : "false"); }

void JsonKey(JsonText &json, const char *name, bool first) {
  if (!first) JsonRaw(json, ",");
  JsonString(json, name);
  JsonRaw(json, ":");
}
