#pragma once

// File and folder names shared across the application.
inline constexpr const char* projectFolderName = "Tobrelin";
inline constexpr const char* temporaryImageFileName = "__TMP.png";
inline constexpr const char* regularFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
inline constexpr const char* boldFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";

#include <string>

// Makes the folder and each missing folder above it readable, writable and
// searchable by the owner only, whatever the umask: the program's folders
// hold the survey's files. Folders already there keep their modes. True
// when the folder is there at the end; false with errno set otherwise.
bool createPrivateFolder(const std::string& path);

// The application's folder under the writable path, "<writable>Tobrelin/":
// CSV logs, screenshots, reports and captures go there. Made when missing;
// the path comes back even when it cannot be made, so the caller's file
// operation reports the failure.
std::string appDataDirectory();

// "<writable>Tobrelin/TEMP/", made the same way: the live history database
// lives there.
std::string appTempDirectory();
