// Names that Windows opens as devices, whatever folder and extension they come
// with: the door keeps remote file names off them, the host keeps the callers'
// outbox folders off them. Portable: no Windows header.
#pragma once
#include <stddef.h>

// Whether the first length characters of base, in any case, are CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, or COM or LPT with a digit 1 to 9; Windows also takes the
// superscripts one, two and three (B9, B2 and B3 in the ANSI code page 1252) as
// such digits. The longest of them has 7 characters.
bool IsDeviceName(const char *base, size_t length);
