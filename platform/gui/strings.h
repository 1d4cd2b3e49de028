// The user interface's texts by number: English is built in (made at build time from the
// fragments data/lang/ui-eng/*.txt); other languages are tables "ui-<code>.txt" in the lang folder
// of the data folder, one UTF-8 file per language. A table line is "ID<TAB>text" with the escapes
// \n \t \\ \"; blank lines and lines starting with '#' are comments.
#pragma once
#include <string>

#include <wx/string.h>

// The text of id in the current language, else English; false when neither has it.
bool LoadString(unsigned id, wxString& text);
// The text of id, empty when there is none.
wxString LoadString(unsigned id);
// The text of id, or fallback (UTF-8) when there is none or it is empty.
wxString LoadStringOr(unsigned id, const char* fallback);
// The text of id as 16-bit text (the engine's undo labels), empty when there is none.
std::u16string LoadString16(unsigned id);
// Makes code the current language ("eng", "en" or empty: the built-in English only); false, the
// language unchanged, when its table is missing or the code is not 1 to 8 letters, digits or '-'.
// A translated table may lack texts: English fills them in. Malformed lines of a table are
// skipped, and of two lines with one id the first counts.
bool SetStringLanguage(const wxString& code);
wxString GetStringLanguage();
// Where the language tables are looked for (tests); empty goes back to the data folder's "lang".
void SetStringFolder(const wxString& folder);

// The short text of an engine error code from the string table: text 2087 + code for codes 0
// to 36, else "Undefined error: CODE".
wxString LoadErrorText(int code);
