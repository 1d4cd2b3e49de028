// The application's preferences command and the small accessors the windows reach the
// application by.
#include "document/zpprivdict.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "platform/gui/profile.h"

void ShowAppPreferencesPage(int page) {
  // ShowPreferences gets no page number, so the wanted page goes through the profile and must be
  // written before the call. It stays written even if that call returns false; -1 leaves the
  // stored page alone.
  if (page != -1) WriteProfileInt("PallexPrefs", "LastPane", page);
  CMainFrame* frame = GetMainFrame();
  if (!frame || !frame->ShowPreferences(true, false, false)) return;
  // The sheet may have changed the measurement unit.
  COrvaloUnekApp* app = GetApp();
  AppPrefs* prefs = GetAppPrefs();
  if (app) app->m_nUnits = appPrefsGetUnits(prefs, 0);
  COrvaloUnekDoc* doc = GetActiveDoc();
  // A rulerUnits of 0 leaves the document's display units as they are.
  if (ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr; pdf && prefs && prefs->rulerUnits)
    zpDocSetDisplayUnits(pdf, prefs->rulerUnits);
}

void COrvaloUnekApp::ShowPreferencesPage(int page) { ShowAppPreferencesPage(page); }

void COrvaloUnekApp::OnPreferences(unsigned id) {
  // Pages count from ID_PREFS_FIRST: that id gives page 0, the id two above it page 2.
  // ID_PREFSEDIT names no page, hence -1.
  if (id != ID_PREFSEDIT) ShowPreferencesPage(int(id) - int(ID_PREFS_FIRST));
  else ShowAppPreferencesPage(-1);
}

// Points at the application's own member, not a copy; null without an application.
const wxString* GetAppExportFolder() {
  COrvaloUnekApp* app = GetApp();
  return app ? &app->m_strExportFolder : nullptr;
}

void SetAppExportFolder(const wxString* folder) {
  if (COrvaloUnekApp* app = GetApp()) app->SetExportFolder(folder);
}

const char* GetRunwayWorkPath(const COrvaloUnekApp* app) {
  AppPrefs* prefs = app ? app->GetPrefs() : nullptr;
  // The pointer is borrowed from the preferences, so callers must not free it.
  return prefs ? prefs->builtInFontsDir : nullptr;
}
