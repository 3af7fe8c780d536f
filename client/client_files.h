// The client's few file operations, each build with its platform's own calls:
// the 32-bit file API, or the 16-bit KERNEL's OpenFile and _l* calls.
#pragma once
#include <stdint.h>

bool FileExists(const char *path);
void RemoveFile(const char *path);  // nothing happens when it is not there

// A file opened for reading: the platform's handle, NO_INPUT when it could not
// be opened.
typedef intptr_t InputFile;
const InputFile NO_INPUT = -1;
InputFile OpenInput(const char *path);
// Up to `size` bytes into buffer; 0 at the end or when the read fails.
unsigned ReadInput(InputFile file, unsigned char *buffer, unsigned size);
void CloseInput(InputFile file);
