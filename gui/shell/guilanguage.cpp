/*
 * Finds the installed interface languages and settles on one at start-up. CheckInstalled refreshes
 * the availability flags from the files on disk, and Choose builds the dialog's list from those
 * flags, then loads the first fitting table and records its row as the choice. When no table fits
 * or loads, the choice falls back to the built-in English, row 0.
 */
#include "gui/shell/guilanguage.h"

#include <string>

#include "gui/dialogs/guilangdlg.h"
#include "platform/appfolders.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

// Row order matters: without a wanted code the first table that loads wins, so "enu" is tried
// before "deu". Loops stop at the null code, and the flag array is sized by GUI_LANGUAGE_COUNT, so
// the count must change with the rows.
const GuiLanguage GuiLanguageTable[GUI_LANGUAGE_COUNT + 1] = {
    {"en", 0, 0, 1, "English (UK)", "en", "uk", "English"},
    {"enu", 9, 1, 1, "English (US)", "en", "us", "English (US)"},
    {"deu", 7, 1, 0, "German", "de", "de", "Deutsch"},
    {"CHS", 4, 2, 0, "Chinese (Simplified)", "zh-CN", "zh", "中文 (简体)"},
    {"CHT", 4, 1, 0, "Chinese (Traditional)", "zh-TW", "tc", "繁體中文"},
    {"csy", 5, 1, 1, "Czech", "cs", "cz", "Čeština"},
    {"dan", 6, 1, 0, "Danish", "da", "dk", "Dansk"},
    {"ESN", 10, 1, 0, "Spanish", "es", "es", "Español"},
    {"FIN", 11, 1, 0, "Finnish", "fi", "fi", "Suomalainen"},
    {"FRA", 12, 1, 0, "French", "fr", "fr", "Français"},
    {"HUN", 14, 1, 0, "Hungarian", "hu", "hu", "Magyar"},
    {"ITA", 16, 1, 0, "Italian", "it", "it", "Italiano"},
    {"nld", 19, 1, 0, "Dutch", "nl", "nl", "Nederlands"},
    {"PLK", 21, 1, 0, "Polish", "pl", "pl", "Polskie"},
    {"PT", 22, 2, 0, "Portuguese", "pt", "pt", "Português"},
    {"PTB", 22, 1, 0, "Portuguese (Brazil)", "pt-BR", "pb", "Português (Brasil)"},
    {"ROM", 24, 1, 0, "Romanian", "ro", "ro", "Română"},
    {"rus", 25, 1, 0, "Russian", "ru", "ru", "Русский"},
    {"SKY", 27, 1, 0, "Slovak", "sk", "sk", "slovenský"},
    {"SLV", 36, 1, 0, "Slovenian", "sl", "si", "Slovenščina"},
    {"SRM", 26, 9, 0, "Serbian", "sr-RS", "sr", "Српски"},
    {"SVE", 29, 1, 0, "Swedish", "sv", "se", "svenska"},
    {"TRK", 31, 1, 0, "Turkish", "tr", "tr", "Türk"},
    {nullptr, 0, 0, 0, "", nullptr, nullptr, ""},
};

namespace {
// The string table of a language: file kind 25 with the code in place of its "%s" (the folder
// part may hold '%' itself, so this is no format).
std::string tablePath(const char* code) {
  char path[APP_PATH_SIZE];
  std::string text = GetAppFile(APP_FILE_GUI_LANGUAGE, path);
  size_t at = text.rfind("%s");
  // An empty path makes CheckInstalled mark the row as not installed.
  if (at == std::string::npos) return std::string();
  return text.replace(at, 2, code);
}
}  // namespace

// The flags are copied per object because the table is constant; until CheckInstalled runs they
// hold the table's preset values.
GuiLanguages::GuiLanguages(GuiLanguageLoader loader) : loader_(std::move(loader)) {
  for (int i = 0; i <= GUI_LANGUAGE_COUNT; ++i) available_[i] = GuiLanguageTable[i].available;
}

bool GuiLanguages::Load(const wxString& code) const { return loader_ ? loader_(code) : SetStringLanguage(code); }

int GuiLanguages::CheckInstalled() {
  int count = 1;
  for (int i = 1; GuiLanguageTable[i].code; ++i) {
    std::string path = tablePath(GuiLanguageTable[i].code);
    available_[i] = !path.empty() && dvkFileSize(path.c_str()) > 0;
    count += available_[i];
  }
  return count;
}

// The index is not checked and must be 0 to 23; the end row, 23, gives null.
const char* GetGuiLanguageCode(int index) { return GuiLanguageTable[index].code; }
wxString GetGuiLanguageName(int index) { return wxString::FromUTF8(GuiLanguageTable[index].englishName); }

int GuiLanguages::Choose(const wxString& profileName) {
  wxString name = profileName;
  // The count includes the built-in English, so the dialog needs at least two installed tables.
  // With German alone the count is 2 and the loop below takes German without asking.
  if (name.empty() && CheckInstalled() > 2) {
    std::vector<wxString> codes, names;
    for (int i = 0; GuiLanguageTable[i].code; ++i) {
      if (!available_[i]) continue;
      codes.push_back(GuiLanguageTable[i].code);
      names.push_back(wxString::FromUTF8(GuiLanguageTable[i].nativeName));
    }
    CGUILangDlg dialog;
    dialog.m_codes = codes;
    dialog.m_names = names;
    // Cancelling leaves the previous choice untouched.
    if (dialog.DoModal() != IDOK) return -1;
    name = dialog.m_code;
    // The built-in English needs no table.
    if (name == "en") {
      choice_ = GuiLanguageChoice();
      return 0;
    }
  } else if (!name.empty()) {
    // The loop below does not read the flags, but IsAvailable reports them, so they are refreshed
    // for a stored code too.
    CheckInstalled();
  }
  // Row 0 is the built-in English: it has no table to load and falls through to the end.
  for (int i = 1; GuiLanguageTable[i].code; ++i) {
    const GuiLanguage& row = GuiLanguageTable[i];
    // An empty name lets every row try in turn. A given one matches whole codes in any case, so
    // "DEU" finds "deu"; if that table fails to load, no other language is tried and English
    // results.
    if (!name.empty() && !name.IsSameAs(row.code, false)) continue;
    // The table's own code names the file, whatever case the profile wrote.
    if (!Load(row.code)) continue;
    choice_.name = wxString::FromUTF8(row.englishName);
    choice_.code = row.isoCode;
    choice_.index = i;
    // German, 7 and 1, gives 7 + 1024 = 1031.
    choice_.langId = row.languageId | row.subLanguageId << 10;
    dvkTrace("tv\\guilanguage", __LINE__, "Loaded language DLL : %s\n", row.code);
    return i;
  }
  dvkTrace("tv\\guilanguage", __LINE__, "No language DLL loaded\n");
  // The defaults supply English's id 2057, which row 0 could not, as its ids are 0.
  choice_ = GuiLanguageChoice();
  return 0;
}
