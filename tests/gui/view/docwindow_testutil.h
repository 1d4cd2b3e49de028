// Document windows for tests on a display: a page view with a window of its own, as the real view
// has (its window goes with the view), and the document template that makes them; the program's
// main frame for a test, a document opened into a page view, and the run of a test on the display.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include "document/zpdoccollection.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_testutil.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "testutil.h"

namespace doctest {

// The windows the test views have open.
inline int g_openWindows = 0;

class TestWindowView : public COrvaloUnekView {
 public:
  bool OnCreate(wxDocument*, long) override {
    window_ = new wxFrame(nullptr, wxID_ANY, "document");
    g_openWindows++;
    return true;
  }
  ~TestWindowView() override {
    if (window_) {
      window_->Destroy();
      g_openWindows--;
    }
  }

 private:
  wxFrame* window_ = nullptr;
};

class TestTemplate : public wxDocTemplate {
 public:
  explicit TestTemplate(wxDocManager* manager)
      : wxDocTemplate(manager, "PDF", "*.pdf", "", "pdf", "doc", "view", nullptr, nullptr) {}
  wxDocument* DoCreateDocument() override { return new COrvaloUnekDoc; }
  wxView* DoCreateView() override { return new TestWindowView; }
};

// For a test that works on a display: true in the inner run, where the caller does the work; in
// the outer run it runs this same test again under Xvfb and answers false.
inline bool OnTheDisplay(const char* variable) {
  if (IsInnerDisplayRun(variable)) return true;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ExpectPassesUnderXvfb(variable, std::string(test->test_suite_name()) + "." + test->name());
  return false;
}

// Message boxes answer OK, and what they said goes to messages.
inline void KeepMessages(std::vector<std::string>& messages) {
  SetMessageBoxHook([&messages](const wxString& text, unsigned) {
    messages.push_back(text.utf8_string());
    return IDOK;
  });
}

// The program's main frame, shown, with the engine on this thread, for one test of an inner display
// run: the application starts with it and ends with it. A message box would wait for a click: what
// it said is kept and it answers OK. Dialogs are answered by `dialog` (Cancel unless a test says).
class WindowWorld {
 public:
  ScopedGlobal global;
  ScopedZpd zpd;
  std::vector<std::string> messages;
  std::function<int(CDialog&)> dialog = [](CDialog&) { return int(IDCANCEL); };
  CMainFrame* frame = nullptr;  // null when the frame did not load

  // The frame at its own size, or at size when one is given.
  explicit WindowWorld(wxSize size = wxDefaultSize) {
    app_.SetUp();
    wxTheApp->CallOnInit();
    KeepMessages(messages);
    SetModalHook([this](CDialog& shown) { return dialog(shown); });
    auto* made = new CMainFrame;
    if (!made->LoadFrame()) return;
    frame = made;
    frame->InitialSetup();
    frame->SetStartupShown();
    frame->ActivateFrame(true);
    if (size != wxDefaultSize) frame->SetSize(size);
    PumpUntil([] { return false; }, 0.3);
  }
  ~WindowWorld() {
    if (GetMainFrame()) GetMainFrame()->Close(true);
    PumpUntil([] { return false; }, 0.2);
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
    app_.TearDown();
  }
  WindowWorld(const WindowWorld&) = delete;
  WindowWorld& operator=(const WindowWorld&) = delete;

 private:
  WxDisplayEnvironment app_{"gui_view_tests"};
};

// A file opened by a document object, as the program opens it, into a page view of that document;
// with the view's window in the main frame when `window` is set. The document and the view go with
// it, and with them the engine's state of the document.
class OpenedFile {
 public:
  COrvaloUnekDoc* doc = new COrvaloUnekDoc;
  COrvaloUnekView* view = new COrvaloUnekView;
  ZPDoc* pdf = nullptr;  // null when the file did not open (dvkErrorGetMessage says why)

  OpenedFile(const std::string& path, bool window) {
    view->SetDocument(doc);
    if (window && !view->OnCreate(doc, 0)) return;
    if (!doc->OnOpenDocument(wxString::FromUTF8(path))) return;
    view->ResetToolsForDocument(-1, 0);
    pdf = doc->GetPdfDoc();
  }
  ~OpenedFile() {
    doc->OnCloseDocument();
    delete view;  // the document and the window go with it
    FreeDocumentEngine();
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
};

// A portfolio opens on its initial member: the portfolio the file holds is that member's parent
// (or the document itself when its own pages are shown).
inline ZPDoc* PortfolioOf(const OpenedFile& opened) {
  ZPDoc* parent = opened.pdf ? zpDocGetCollectionParent(opened.pdf) : nullptr;
  return parent ? parent : opened.pdf;
}

// A document test without the main frame: the engine's contexts, a folder for the test's files that
// holds its data folder too, and the message boxes answered OK, what they said kept.
class DocumentTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.file("data").c_str()};
  std::vector<std::string> messages;
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    KeepMessages(messages);
  }
  void TearDown() override { SetMessageBoxHook(nullptr); }
};

// A window test's fixture: in the inner run, its world (a WindowWorld or one that adds to it) made
// before the test with a frame that loaded, and a folder for the test's files. The outer run makes
// no world.
template <class World>
class WorldTest : public ::testing::Test {
 protected:
  std::optional<World> world;
  TempDir dir;
  template <class... Args>
  void MakeWorld(const char* variable, Args&&... args) {
    if (!IsInnerDisplayRun(variable)) return;
    world.emplace(std::forward<Args>(args)...);
    ASSERT_NE(world->frame, nullptr);
  }
};

// Answers the toolkit's file choosers: each ask takes the next path ("" cancels) and Cancel comes
// once they are used up, or with repeatLast the last path answers every further ask. Counts the
// asks and keeps the folder each chooser started in.
class ChooserAnswers : public wxModalDialogHook {
 public:
  explicit ChooserAnswers(std::vector<std::string> paths, bool repeatLast = false)
      : m_paths(std::move(paths)), m_repeat(repeatLast) {
    Register();
  }
  ~ChooserAnswers() override { Unregister(); }
  ChooserAnswers(const ChooserAnswers&) = delete;
  ChooserAnswers& operator=(const ChooserAnswers&) = delete;
  int asked = 0;
  std::vector<wxString> folders;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (!chooser) return wxID_NONE;
    asked++;
    folders.push_back(chooser->GetDirectory());
    if (m_next >= m_paths.size()) return wxID_CANCEL;
    const std::string& path = m_paths[m_next];
    if (!m_repeat || m_next + 1 < m_paths.size()) m_next++;
    if (path.empty()) return wxID_CANCEL;
    chooser->SetPath(wxString::FromUTF8(path));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::vector<std::string> m_paths;
  size_t m_next = 0;
  bool m_repeat = false;
};

// A file opened as the program opens it (dialogs that count the document's pages see it), its
// first page shown at the zoom its opening chooses, and drawn.
struct OpenedAndShown {
  OpenedFile file;
  bool ready = false;
  explicit OpenedAndShown(const std::string& path) : file(path, true) {
    if (!file.pdf) return;
    file.view->OnInitialUpdate();
    ready = file.view->GoToPage(0, 1) &&
            PumpUntil([this] { return file.view->IsFullyDrawn() && !file.view->GetVisiblePages().empty(); });
  }
};

}  // namespace doctest
