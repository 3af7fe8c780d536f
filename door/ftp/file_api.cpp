/*
 * Builds the constant Win32 file table and its replaceable working copy.
 */
#include "ftp/file_api.h"

const FileApi realFileApi = {
    CreateFileA, WriteFile, SetFilePointer, CloseHandle, DeleteFileA, GetFileAttributesA,
};

FileApi fileApi = realFileApi;
