// A real main frame (the application object without its start-up) with one document window whose
// view shows a PDF file, for window tests of frame commands on a loaded document. Made and taken
// down in the order the program does; message boxes answer OK and are kept.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "gui/controls/orvalounekgui.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "pdf_testutil.h"
#include "platform/appfolders.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "testutil.h"

class FrameWithDocument {
 public:
  // Starts the application and the frame; Open then shows a file.
  FrameWithDocument() {
    char name[] = "gui_shell_tests";
    char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new COrvaloUnekApp);
    started_ = wxEntryStart(argc, argv);
    if (!started_) return;
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      shown.push_back(text.utf8_string());
      return answer;
    });
    int loaded = 0;
    initOrvaloPreferences(&loaded);
    frame = new CMainFrame;
    frame->LoadFrame();
    frame->SetStartupShown();
    frame->ActivateFrame(true);
  }
  // The file in a document window of its own, active; false (with the reason) when it cannot be shown.
  bool Open(const std::string& file, const char* title) {
    if (!started_ || !frame) return false;
    window = new COEMChildFrame;
    if (!window->Create(frame, title)) return false;
    GetViewAppState()->m_bStartupDone = true;
    doc = new COrvaloUnekDoc;
    view = new COrvaloUnekView;
    view->SetDocument(doc);
    if (!doc->OnOpenDocument(wxString::FromUTF8(file))) {
      ADD_FAILURE() << dvkErrorGetMessage();
      return false;
    }
    view->ResetToolsForDocument(-1, 0);
    window->SetActiveViewNow(view);
    InstallActiveDocAccess();
    return true;
  }
  ~FrameWithDocument() {
    if (window) window->SetActiveViewNow(nullptr);
    if (doc && view) doc->OnCloseDocument();
    delete view;  // takes the document with it
    // The document window and the frame go here: the view that closes them is gone already.
    if (window) window->Destroy();
    FreeDocumentEngine();
    SetActiveDocPathProvider(nullptr);
    if (frame) {
      PumpUntil([this] { return frame->GetWindowTitles().empty(); }, 10);
      frame->Destroy();
      PumpUntil([] { return GetMainFrame() == nullptr; }, 10);
    }
    SetMessageBoxHook(nullptr);
    FreeAppPrefs();
    if (started_) wxEntryCleanup();
  }
  FrameWithDocument(const FrameWithDocument&) = delete;
  FrameWithDocument& operator=(const FrameWithDocument&) = delete;

  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::vector<std::string> shown;
  unsigned answer = IDOK;
  CMainFrame* frame = nullptr;
  COEMChildFrame* window = nullptr;
  COrvaloUnekDoc* doc = nullptr;
  COrvaloUnekView* view = nullptr;

 private:
  bool started_ = false;
};
