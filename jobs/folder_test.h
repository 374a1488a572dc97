// Whether a job can write into an output folder, found out before the job starts.
#pragma once

#include <string>

// Creates a new, uniquely named file exclusively in folder and removes it again. Never
// opens, truncates or deletes a file that was there before: a user's file that happens
// to carry a fixed test name must survive the check. False when no file can be made
// there (no such folder, no write access, read-only medium, folder names a file).
bool test_folder_writable(const std::string& folder);
