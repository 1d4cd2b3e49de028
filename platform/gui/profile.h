// The program's profile: sections of named values in one file of the per-user config folder.
#pragma once
#include <wx/string.h>

// Uses the file at path from now on (tests); by default "$XDG_CONFIG_HOME/TaveloPDF/TaveloPDF.ini".
void ProfileSetPath(const wxString& path);
wxString ProfileGetPath();
int GetProfileInt(const wxString& section, const wxString& key, int fallback);
wxString GetProfileString(const wxString& section, const wxString& key, const wxString& fallback = wxString());
bool WriteProfileInt(const wxString& section, const wxString& key, int value);
bool WriteProfileString(const wxString& section, const wxString& key, const wxString& value);
// Writes pending values to the file.
void ProfileFlush();
