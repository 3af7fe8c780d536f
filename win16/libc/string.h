// The string and memory functions of the 16-bit builds' small C library
// (libc/string.cpp). Near pointers into DGROUP only.
#pragma once
#include <stddef.h>

extern "C" {
void *memcpy(void *dest, const void *src, size_t count);
void *memmove(void *dest, const void *src, size_t count);
void *memset(void *dest, int value, size_t count);
int memcmp(const void *a, const void *b, size_t count);
void *memchr(const void *s, int value, size_t count);
size_t strlen(const char *s);
size_t strnlen(const char *s, size_t limit);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t count);
size_t strcspn(const char *s, const char *reject);
size_t strspn(const char *s, const char *accept);
}
