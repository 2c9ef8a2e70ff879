#pragma once

// File and folder names shared across the application.
inline constexpr const char* projectFolderName = "Tobrelin";
inline constexpr const char* temporaryImageFileName = "__TMP.png";
inline constexpr const char* regularFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
inline constexpr const char* boldFontPath = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";
