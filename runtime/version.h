// The program's version: one for the window, tvtool, the update check and what saved files record
// of the program that wrote them.
#pragma once

inline constexpr int kProductVersionMajor = 5;
inline constexpr int kProductVersionMinor = 0;
inline constexpr const char* kProductVersionBuild = "0";
// "major.minor.build".
inline constexpr const char* kProductVersionText = "5.0.0";
