#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/FileStreamOps.h"

// File handles over g_FileStreamOps streams: small positive integers that the
// loaders keep while they read. 0 is never a handle; a closed handle carries a
// reuse counter, so using it again is refused.
//
// The idiom: File_Open, File_GetSize, File_Read of the whole size, KitHandle_Close.

inline constexpr int FILE_MAX_HANDLES = 32768;

// The layer's start, once per run at its first use (File_Open, or a read
// through the game's lookup, which stands for it): tells the kit's log
// "ファイルアクセス処理の初期化..." and then "成功".
void File_InitLayer();

// 0 when the path cannot be opened or no handle is free.
int File_Open(const std::string& path, int async = 0);
// Bytes read (fewer at the end of the file); -1 for an invalid handle.
int64_t File_Read(void* buffer, size_t size, int handle);
// Size of the file at path through the current table; -1 when it cannot be opened.
int64_t File_GetSize(const std::string& path);
// The idiom in one call: the whole file at path into out. False (out empty)
// when it cannot be opened, reads short, or is larger than maxBytes, which is
// checked before anything is allocated.
bool File_ReadWhole(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);
// Moves the read position of a live handle to offset from the start
// (clamped to the file); 0, or -1 for an invalid handle.
int File_Seek(int handle, int64_t offset);
// The size of the file behind a live handle; -1 for an invalid handle.
int64_t File_HandleSize(int handle);
// 1 when a live handle reads a member of a data archive, 0 a file on the
// disk, -1 for an invalid handle.
int File_IsInArchive(int handle);
// 0, or -1 for an invalid handle.
int KitHandle_Close(int handle);
// The stream behind a live handle, or null.
FileStream File_HandleStream(int handle);
// "Handle:0x%08x Type:Normal    FileSize:%lld CurrentPos:%lld" for a live handle.
std::string File_DescribeHandle(int handle);
// Closes every live handle.
void File_EndLayer();
int File_LiveHandleCount();

// Folder search through the current table; the existence test of the program
// (a folder is found too). -1 when nothing matches.
int64_t File_FindFirst(const std::string& pattern, FileFindInfo* info);
int File_FindNext(int64_t search, FileFindInfo* info);
int File_FindClose(int64_t search);
// Convenience: File_FindFirst then File_FindClose.
bool File_Exists(const std::string& path);
