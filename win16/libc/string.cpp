/*
 * Plain byte-at-a-time loops for the memory and string functions, with no state between calls.
 * strcmp is strncmp without a practical limit, and the two span functions use strchr as their test
 * for membership in a set.
 */
#include <string.h>

extern "C" {

void *memcpy(void *dest, const void *src, size_t count) {
  char *d = (char *)dest;
  const char *s = (const char *)src;
  while (count--) *d++ = *s++;
  return dest;
}

void *memmove(void *dest, const void *src, size_t count) {
  char *d = (char *)dest;
  const char *s = (const char *)src;
  // When dest lies below src, copying upward reads each byte before it is overwritten; otherwise
  // the copy runs from the end down for the same reason.
  if (d < s) {
    while (count--) *d++ = *s++;
  } else {
    while (count--) d[count] = s[count];
  }
  return dest;
}

void *memset(void *dest, int value, size_t count) {
  char *d = (char *)dest;
  while (count--) *d++ = (char)value;
  return dest;
}

int memcmp(const void *a, const void *b, size_t count) {
  // Bytes compare as unsigned, so 0x80 ranks above 0x7f even where char is signed.
  const unsigned char *x = (const unsigned char *)a, *y = (const unsigned char *)b;
  for (; count; count--, x++, y++)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

void *memchr(const void *s, int value, size_t count) {
  const unsigned char *p = (const unsigned char *)s;
  for (; count; count--, p++)
    if (*p == (unsigned char)value) return (void *)p;
  return 0;
}

size_t strlen(const char *s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

size_t strnlen(const char *s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n]) n++;
  return n;
}

char *strchr(const char *s, int c) {
  for (;; s++) {
    // Testing for a match before the end lets a search for '\0' return the terminator's address.
    if (*s == (char)c) return (char *)s;
    if (*s == '\0') return 0;
  }
}

char *strrchr(const char *s, int c) {
  const char *found = 0;
  for (;; s++) {
    if (*s == (char)c) found = s;
    if (*s == '\0') return (char *)found;
  }
}

int strcmp(const char *a, const char *b) { return strncmp(a, b, (size_t)-1); }

int strncmp(const char *a, const char *b, size_t count) {
  for (; count; count--, a++, b++) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
  return 0;
}

size_t strcspn(const char *s, const char *reject) {
  size_t n = 0;
  while (s[n] && !strchr(reject, s[n])) n++;
  return n;
}

size_t strspn(const char *s, const char *accept) {
  // The s[n] test is needed to stop: strchr finds '\0' in any set, so the scan would otherwise run
  // past the end.
  size_t n = 0;
  while (s[n] && strchr(accept, s[n])) n++;
  return n;
}

}  // extern "C"
