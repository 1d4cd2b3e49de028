// The frame's preference sheets: what the application's sheet asks of the program (its theme,
// recent documents, the active view and document) is given to it here.
#include <wx/filehistory.h>

#include "document/dvkspell.h"
#include "gui/controls/appprefs.h"
#include "gui/dialogs/orvaloprefs.h"
#include "gui/dialogs/pallexprefs.h"
#include "gui/shell/guilanguage.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"

// Opens one of two modal preference sheets, picked by the app flag; the export flags count only
// when app is false. The application sheet is given a context of data and callbacks built on the
// active document and its view, and acts on the program through them. The export sheet edits the
// settings object directly. Either way the sheet is destroyed before the size indicators are
// refreshed, and the result is true whichever button closed it.
bool CMainFrame::ShowPreferences(bool app, bool exportFirst, bool exportSecond) {
  return app ? ShowAppPreferences() : ShowExportPreferences(exportFirst, exportSecond);
}

// Application, document and view may each be null, so the callbacks test the pointer they
// captured. They hold plain pointers, which keep nothing alive.
bool CMainFrame::ShowAppPreferences() {
  COrvaloUnekApp* application = GetApp();
  COrvaloUnekDoc* doc = GetActiveDoc();
  COrvaloUnekView* view = GetDocView(doc);
  PallexPrefsContext context;
  context.prefs = GetAppPrefs();
  context.view = view;
  context.doc = view ? GetViewPdfDoc(view) : nullptr;
  GuiLanguages languages;
  languages.CheckInstalled();
  // The table ends at a null code. The same index i serves the code, the installed check and the
  // display name.
  for (int i = 0; GuiLanguageTable[i].code; i++)
    if (languages.IsAvailable(i))
      context.guiLanguages.push_back({wxString::FromUTF8(GuiLanguageTable[i].code), GetGuiLanguageName(i)});
  context.markModified = [doc] {
    if (doc) doc->SetModifiedFlag(true);
  };
  context.applyTheme = [application] {
    if (application) application->ApplyGuiTheme(true);
  };
  context.reflowEditedText = [view] {
    if (!view || !view->IsTextEditActive() || !view->IsTextBlockEdited()) return;
    if (CTextEditor* editor = view->FindTextEditor()) editor->ReflowAndAlign(2);
  };
  context.redrawView = [view] {
    if (!view) return;
    view->RedrawAll();
    view->InvalidateComparisonView();
  };
  context.hasRecentDocuments = [application] {
    wxFileHistory* list = application ? application->GetRecentFileList() : nullptr;
    if (!list) return false;
    // Hidden documents are only in the profile: read them for the question, then empty the list.
    const bool hidden = application->GetPrefs() && !application->GetPrefs()->showRecentFiles;
    if (hidden) application->ReloadRecentFiles();
    // Read before the list is emptied again below. A list whose first entry is an empty string
    // counts as having no documents.
    const bool any = list->GetCount() > 0 && !list->GetHistoryFile(0).empty();
    if (hidden) application->ClearRecentFiles(false);
    return any;
  };
  context.showRecentDocuments = [application](bool show) {
    if (!application) return;
    if (show) {
      application->ReloadRecentFiles();
    } else {
      // Saving comes before clearing, so that a later show can reload the same entries.
      application->SaveRecentFiles();
      application->ClearRecentFiles(false);
    }
    application->SetRibbonRecentFiles(show);
  };
  context.deleteRecentDocuments = [application] {
    if (application) application->ClearRecentFiles(true);
  };
  context.downloadDictionary = [](const char* package, const char* code) {
    return dvkSpellDownloadDictionary(package, code) != 0;
  };
  auto sheet = std::make_unique<CPallexPrefsSheet>(this, std::move(context));
  sheet->DoModal();
  sheet.reset();
  UpdateSizeIndicators();
  return true;
}

// DoModal's result is not looked at, so the e-book settings are forced after a cancel too. They
// are applied last, so that nothing the sheet does can overwrite them.
bool CMainFrame::ShowExportPreferences(bool noLayout, bool /*second*/) {
  AppPrefs* prefs = GetAppPrefs();
  auto sheet = std::make_unique<COrvaloPrefsSheet>(this, prefs, noLayout);
  sheet->DoModal();
  sheet.reset();
  // What an e-book needs, whatever the sheet left.
  ForceEpubExportSettings(prefs);
  UpdateSizeIndicators();
  return true;
}
