// The program among the desktop's applications: "tavelopdf.desktop" in $XDG_DATA_HOME/applications
// lists it for PDF files with an open and a print action, and its icon goes into the user's hicolor
// theme. The desktop's default PDF program changes only when the user asks for it
// (MakeDefaultPdfProgram), never at start-up.
#pragma once
#include <string>

inline constexpr const char* kDesktopEntryId = "tavelopdf.desktop";
inline constexpr const char* kDesktopIconName = "tavelopdf";

// One argument of an Exec line: in double quotes when it holds a reserved character, with '"',
// '`', '$' and '\' escaped inside them and every '%' doubled; then, as for any value of the file,
// each '\' is written twice.
std::string DesktopExecArgument(const std::string& argument);
// The entry's text for the program at path, shown as name.
std::string DesktopEntryText(const std::string& program, const std::string& name);
// Writes the entry and copies the icon (an SVG file; empty: none) into the user's data folder, each
// only when it differs from what is there and through a temporary file, so a reader never sees half
// a file. 0 or an errno value.
int InstallDesktopEntry(const std::string& program, const std::string& name, const std::string& iconSvg);
// Whether xdg-mime names this entry the default program for application/pdf.
bool IsDefaultPdfProgram();
// Makes the entry the default program for application/pdf (xdg-mime default). 0, or -1 when
// xdg-mime is missing or fails.
int MakeDefaultPdfProgram();
