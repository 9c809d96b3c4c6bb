#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SafeFile.h"

// Small disk operations shared by the engine. They work on plain files, never
// inside data archives. Text files get CR LF line ends, as the editor's tools
// expect.

inline constexpr const char* ERROR_LOG_NAME = "Game_ErrorLog.txt";
inline constexpr const char* STAGING_FOLDER_NAME = "_NetDownloadData";

// The program's own folder, ending in "/".
std::string Path_GetExeDir();

// Creates every folder named in the relative path below base (which ends in a
// separator), reusing folders that exist in another case, and returns the last
// component. ".." is deleted from the path first. The current folder is left
// at base.
std::string Path_CreateParentDirs(std::string_view relative, const std::string& base);

// The folder of the error log when no write folder is set; start-up sets it to
// the program's folder. Until then (and when empty) the current folder is used.
void File_SetErrorLogFolder(const std::string& folder);
// Where Game_ErrorLog.txt goes: the write folder (VORN_WRITE_DIR) when one is
// set, else the folder above.
std::string File_ErrorLogPath();

// A line of the error log, or of a report box, holds at most this many bytes:
// a longer one is cut (File_CutLine) and ends in "...".
inline constexpr size_t ERROR_LOG_LINE_BYTES = 512;
// The error log stops growing once it holds this many bytes: the append that
// reaches it is followed by one line that says so, and nothing after.
inline constexpr uint64_t ERROR_LOG_MAX_BYTES = uint64_t{4} << 20;

// The line whole when it has at most max bytes (max at least 3), else its
// start and "..." within max bytes, cut between characters (UTF-8) and never
// inside an escape run (0x01, L, then L - 1 bytes) of the text commands.
std::string File_CutLine(std::string_view line, size_t max = ERROR_LOG_LINE_BYTES);

// Appends the line (cut by File_CutLine) and CR LF to the error log
// (File_ErrorLogPath). When the file cannot be opened it is recreated; past
// ERROR_LOG_MAX_BYTES nothing more is appended. 1 when appended, 0 otherwise.
int File_AppendErrorLog(std::string_view line);

// Writes the text (each "\n" as CR LF) to path, replacing the file. On
// failure a message box says so and 0 is returned, else 1.
int File_WriteText(std::string_view text, const std::string& path);

// Moves every file and folder of source into target, replacing files of the
// same name (in any case); entries whose names begin with '.' stay. 1 on
// success, 0 on the first failure (what was moved stays moved).
int Path_MoveDirectory(const std::string& source, const std::string& target);

// Renames a file within its folder without ever replacing one: false when to
// exists already (*error SAFE_EXISTS) or the rename fails. Below one of the
// game's folders no link on the way is followed (GameFiles_SplitBase).
bool File_RenameNoReplace(const std::string& from, const std::string& to, SafeFileError* error = nullptr);

// Moves the staging folder _NetDownloadData of the game folder into the game
// folder, replacing files, and removes the staging folder when it is empty.
void File_MergeStagedDownloads(const std::string& gameFolder);
