#pragma once
#include <string>
#include <string_view>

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

// Appends the line and CR LF to the error log (File_ErrorLogPath). When the
// file cannot be opened it is recreated; 1 when appended, 0 otherwise.
int File_AppendErrorLog(std::string_view line);

// Writes the text (each "\n" as CR LF) to path, replacing the file. On
// failure a message box says so and 0 is returned, else 1.
int File_WriteText(std::string_view text, const std::string& path);

// Moves every file and folder of source into target, replacing files of the
// same name (in any case); entries whose names begin with '.' stay. 1 on
// success, 0 on the first failure (what was moved stays moved).
int Path_MoveDirectory(const std::string& source, const std::string& target);

// Renames a file without ever replacing one: false when to exists already or
// the rename fails.
bool File_RenameNoReplace(const std::string& from, const std::string& to);

// Moves the staging folder _NetDownloadData of the game folder into the game
// folder, replacing files, and removes the staging folder when it is empty.
void File_MergeStagedDownloads(const std::string& gameFolder);
