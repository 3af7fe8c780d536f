// ReadDecimal: skips leading spaces (space characters only), then reads decimal
// digits up to the first non-digit; no sign; no digits gives 0. Port numbers,
// reply codes and the numbers of a passive reply are read with it. Portable.
#pragma once

long ReadDecimal(const char *text);
