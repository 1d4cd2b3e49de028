// The engine's one-time set-up for documents: the export run context, the settings the
// preferences hold, colour, and the font folders with the list of installed fonts.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "fonts/zpsysfonts.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/spelllanguages.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkcolor.h"

namespace {

// The run context lives from the first load to the end of the program and serves every document
// of the process; its one slot is here.
Runway*& docRunway() {
  static Runway* runway = nullptr;
  return runway;
}

}  // namespace

Runway* GetDocRunway() { return docRunway(); }

void FreeDocumentEngine() {
  runwayFree(docRunway());
  docRunway() = nullptr;
}

std::vector<std::string> SystemFontFolders() {
  // The folders fontconfig reads on Debian: the system's, the local administrator's, the user's,
  // and the program's own fonts.
  std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  const char* dataHome = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (dataHome && *dataHome) folders.push_back(std::string(dataHome) + "/fonts");
  else if (home && *home) folders.push_back(std::string(home) + "/.local/share/fonts");
  char own[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_EXTRA_FONTS, own) && own[0]) folders.push_back(own);
  return folders;
}

int InitFontFolders() {
  char path[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_CMAPS, path) && path[0]) zpSetCMapFolder(path);
  // A missing Unicode-font folder is not an error here: the engine substitutes without it.
  if (GetAppFolder(APP_FOLDER_UNIFONT, path) && path[0]) zpSetUniFontPath(path);
  zpSetDefaultFont("Arial");
  if (GetAppFile(APP_FILE_LAST_OPENED, path) && path[0]) zpSetLastOpenedFile(path);
  std::vector<std::string> folders = SystemFontFolders();
  std::vector<const char*> pointers;
  for (const std::string& f : folders) pointers.push_back(f.c_str());
  zpSetSystemFontPath(pointers.data(), int32_t(pointers.size()));
  return 0;
}

int COrvaloUnekDoc::InitEngine() {
  Runway*& runway = docRunway();
  if (runway) return 0;
  runway = runwayCreate(nullptr);
  if (!runway) return dvkErrorCodeOr(4);
  AppPrefs* prefs = GetAppPrefs();
  // De-hyphenation asks the user's spell checker rather than the run's word list.
  InstallSpellCheckWord();
  runwayUseSpellChecker(runway);

  // Fonts written out of documents go to the per-user data folder.
  char work[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_USER_DATA, work) && work[0]) zpSetFontFolder(work);
  zpSetRemoveRedundantClips(prefs->removeRedundantClips);
  zpSetSubsetFonts(1);
  // The installed fonts are the engine's own list of fontconfig's fonts.
  zpSetDefaultFontListFilter(zpFontEnumInstalled);
  zpSetDetectBold(uint8_t(prefs->detectBold != 0));
  zpSetDetectTabs(uint8_t(prefs->detectTabs != 0));
  zpSetDoBullets(uint8_t(prefs->detectLists != 0));
  zpSetDetectUnderlines(uint8_t(prefs->detectUnderlines != 0));
  zpSetMakeTextLines(uint8_t(prefs->wrapSingleLineParas == 0));
  zpSetSmoothLines(uint8_t(prefs->smoothLines != 0));
  zpSetDetectTables(0);
  zpSetBidi(1);
  // The export's input character map and word maps have no preference yet: the engine keeps its own.

  char profile[APP_PATH_SIZE];
  // Without the installed CMYK profile documents still open: CMYK then converts without it.
  const char* cmyk =
      GetAppFile(APP_FILE_CMYK_PROFILE, profile) && profile[0] && access(profile, R_OK) == 0 ? profile : nullptr;
  if (int code = dvkColourInit(cmyk)) return code;

  runwaySetLimit(runway, RUNWAY_LIMIT_TABLE_SPACING, 2);
  runwaySetLimit(runway, RUNWAY_LIMIT_MIN_FONT_SIZE, 20);

  const ChangeColour& c = appPrefsChangeColour(prefs->changeColour);
  zpSetChangeCol(c.red, c.green, c.blue);

  // The settings are process-wide; InitFonts of a document without a view only sets the folders.
  int code = InitFontFolders();
  if (code) return code;
  zpSetShowInvisibles(prefs->showInvisibles);
  // Font examples are drawn by the font pane, which this version does not have.
  return 0;
}

int COrvaloUnekDoc::InitFonts() {
  // The view's own progress object arrives with the view's tools; the folders are what matters.
  return InitFontFolders();
}
