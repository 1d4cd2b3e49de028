// The user interface's language: the table of languages, which of them are installed (a string
// table "data/lang/ui-<code>.txt" per language; English (UK) is built in), and the choice at
// start-up: the profile's stored code decides, else the user picks on a first start when several
// languages are installed, else the first installed language.
#pragma once
#include <functional>
#include <vector>

#include <wx/string.h>


struct GuiLanguage {
  const char* code;  // three-letter code (stored in the profile; names the table); null ends the table
  int languageId;  // primary language id
  int subLanguageId;
  int available;  // the row's table was found (row 0 always)
  const char* englishName;
  const char* isoCode;  // for online services and help
  const char* suffix;  // short code of language-dependent names
  const char* nativeName;  // UTF-8, shown in the language dialog
};

// 23 languages and the end row; available is what a row says before the installed tables are looked
// for.
extern const GuiLanguage GuiLanguageTable[];
constexpr int GUI_LANGUAGE_COUNT = 23;

const char* GetGuiLanguageCode(int index);
wxString GetGuiLanguageName(int index);

// What the last choice set: the application object copies it into its members.
struct GuiLanguageChoice {
  wxString name = "English (UK)";  // English name
  wxString code = "en";  // ISO code
  int index = 0;  // row of the table
  int langId = 2057;  // language id | sublanguage id << 10 (English, United Kingdom)
};

// Makes a language's string table current; the string tables' own loader unless a test sets another.
using GuiLanguageLoader = std::function<bool(const wxString& code)>;

// The languages installed and the one chosen, for one start-up (the application keeps the choice).
class GuiLanguages {
 public:
  // An empty loader loads through the string tables.
  explicit GuiLanguages(GuiLanguageLoader loader = nullptr);

  // Marks the rows whose string table is installed (file kind 25 with the row's code, size above
  // 0); 1 plus the number of installed rows (row 0 counted without a check).
  int CheckInstalled();
  int IsAvailable(int index) const { return available_[index]; }

  // Chooses the language for the profile's stored code (empty on a first start); the row index, or
  // -1 when the user cancelled the language dialog. The chosen row's table becomes the string
  // table of the user interface.
  int Choose(const wxString& profileName);
  const GuiLanguageChoice& Choice() const { return choice_; }

 private:
  bool Load(const wxString& code) const;

  GuiLanguageLoader loader_;
  int available_[GUI_LANGUAGE_COUNT + 1];
  GuiLanguageChoice choice_;
};

