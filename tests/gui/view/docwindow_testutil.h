// Document windows for tests on a display: a page view with a window of its own, as the real view
// has (its window goes with the view), and the document template that makes them.
#pragma once
#include <wx/docview.h>
#include <wx/frame.h>

#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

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

}  // namespace doctest
