#pragma once

#include "platform/WinTypes.h"

// The program's helpers for everything it does with files outside the database.

// True when a directory entry matches the path; "*" and "?" in it are wildcards, and a folder
// counts as much as a file. The empty path is false.
bool FileExists(CString path);

// Stores the process's current directory in g_appDirectory (empty when it cannot be read).
void CaptureWorkingDirectory();

// The file's text with every line followed by CR LF. LF and CR LF end lines alike; a Ctrl+Z byte
// ends the file. Throws CFileException with the system's error text when it cannot be read.
CString ReadTextFile(CString path);

// Writes the text's bytes as they are. The new text goes to a file beside the target first and is
// then moved into place, so that a failed or interrupted save never leaves the old file truncated;
// the old file's permissions are kept and a symbolic link is written through to its target.
// Throws CFileException with the system's error text when the file cannot be written.
void WriteTextFile(CString path, CString text);

// Lets the user choose a file. `filter` is "description|pattern|...||", several patterns in one
// entry separated by ";". Answers the full path, or "Cancel".
CString ChooseFile(CString filter, CString title);

// Lets the user choose a file to write, in a save dialog that asks before replacing an existing
// file. Answers the full path, or "Cancel".
CString ChooseSaveFile(CString filter, CString title);

// The value of `key` in `section` of the settings file, cut to 1023 characters; "SNF" when the
// section or key is not there or the file is not read (see ProfileFile::Problem), "FNF" when the
// file is missing.
CString ReadSetting(CString section, CString key, CString file);
