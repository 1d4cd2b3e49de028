// The user interface's texts by number: English is built in; other languages are tables in the
// data folder, one UTF-8 file per language.
#pragma once
#include <wx/string.h>

// The text of id in the current language, else English; false when neither has it.
bool LoadString(unsigned id, wxString& text);
// The text of id, empty when there is none.
wxString LoadString(unsigned id);
// Makes code (three letters, "eng" built in) the current language; false when its table is missing.
bool SetStringLanguage(const wxString& code);
wxString GetStringLanguage();
