// The program's profile: sections of named values in one file of the per-user config folder.
// Section and key names are those the Parts use; numbers are written and read in the C locale's
// form whatever the user's locale. The file is made on the first write, mode 0600, in a folder of
// mode 0700; every write reaches the file before it returns.
#pragma once
#include <wx/string.h>

// Uses the file at path (absolute) from now on (tests); an empty path goes back to the default,
// "$XDG_CONFIG_HOME/TaveloPDF/TaveloPDF.ini" (XDG_CONFIG_HOME defaults to ~/.config).
void ProfileSetPath(const wxString& path);
wxString ProfileGetPath();
// A missing value, or one that is not a whole number in the int range, gives fallback.
int GetProfileInt(const wxString& section, const wxString& key, int fallback);
wxString GetProfileString(const wxString& section, const wxString& key, const wxString& fallback = wxString());
double GetProfileDouble(const wxString& section, const wxString& key, double fallback);
// False when the value could not be written to the file (or a name is empty).
bool WriteProfileInt(const wxString& section, const wxString& key, int value);
bool WriteProfileString(const wxString& section, const wxString& key, const wxString& value);
bool WriteProfileDouble(const wxString& section, const wxString& key, double value);
// Writes what the file still lacks (values whose write failed, say for a full disk).
void ProfileFlush();
