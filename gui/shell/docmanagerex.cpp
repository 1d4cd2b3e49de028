#include "gui/shell/docmanagerex.h"

#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/singleinstance.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "runtime/diag.h"

DocOpenAction DocOpenActionFor(int mode, bool frameActive, bool alreadyOpen) {
  if (!frameActive) return DOC_OPEN_IN_TAB;
  if (mode == DOC_OPEN_CURRENT_TAB) return alreadyOpen ? DOC_ACTIVATE_OPEN : DOC_REPLACE_ACTIVE;
  if (mode == DOC_OPEN_NEW_WINDOW) return DOC_START_INSTANCE;
  return DOC_OPEN_IN_TAB;
}

COrvaloUnekDoc* CDocManagerEx::OpenDocumentFile(const wxString& path, wxDocTemplate* docTemplate) {
  AppPrefs* prefs = GetAppPrefs();
  COrvaloUnekDoc* active = GetActiveDoc();
  COrvaloUnekDoc* same = nullptr;
  // Paths are compared as the file system does: exactly.
  for (wxDocument* document : GetDocumentsVector())
    if (auto* doc = dynamic_cast<COrvaloUnekDoc*>(document); doc && wxString::FromUTF8(doc->GetPathName()) == path)
      same = doc;
  switch (DocOpenActionFor(prefs ? prefs->openDocInNewTab : 0, active != nullptr, same != nullptr)) {
    case DOC_ACTIVATE_OPEN:
      if (wxView* view = same->GetFirstView()) view->Activate(true);
      return same;
    case DOC_START_INSTANCE:
      if (StartNewInstance(path.utf8_string(), 0, 0, 1, 0) != 0) {
        ShowMessageUtf8(dvkErrorGetMessage(), false, true);
        dvkErrorClear();
      }
      return nullptr;
    case DOC_REPLACE_ACTIVE: {
      if (!active->SaveModified()) return nullptr;
      COrvaloUnekDoc* opened = OpenDocumentWithTemplate(docTemplate, path);
      if (opened) {
        // Asked already: the replaced document closes without asking again.
        active->Modify(false);
        active->DeleteAllViews();
        if (wxView* view = opened->GetFirstView()) view->Activate(true);
      }
      return opened;
    }
    case DOC_OPEN_IN_TAB:
      break;
  }
  return OpenDocumentWithTemplate(docTemplate, path);
}
