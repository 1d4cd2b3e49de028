// The stack of preset active windows and views: code that must act on a view that may not be the
// active one pushes it, and every look-up of the frame answers for it until the matching pop.
// Pushes nest; a window or view destroyed between push and pop is forgotten, never left dangling.
#pragma once
#include <cstdlib>

#include "runtime/dvkmalloc.h"

// Window is the document window class: it carries the view that look-ups answer for while it is
// the preset window (member m_pPresetView).
template <class Window, class View>
class CPresetStack {
 public:
  struct Record {
    Window* window;  // the preset window at the push
    View* view;      // that window's preset view at the push
    Record* next;    // the older record
  };

  ~CPresetStack() {
    while (top_) {
      Record* r = top_;
      top_ = r->next;
      free(r);
    }
  }

  // Push: remembers the current preset, then makes window (when not null) the preset window with
  // view as its preset view. A record that cannot be allocated changes no preset.
  void Push(Window* window, View* view) {
    ++depth_;
    auto* r = static_cast<Record*>(dvkMalloc(sizeof(Record), "SetResetPresetActiveMdiWindowOrView"));
    if (!r) return;
    *r = {presetWindow_, presetWindow_ ? presetWindow_->m_pPresetView : nullptr, top_};
    top_ = r;
    if (window) {
      presetWindow_ = window;
      window->m_pPresetView = view;
    }
  }

  // Pop: restores the preset of the matching push. The window that stops being the preset window
  // drops its preset view, so that its look-ups answer for its active view again.
  void Pop() {
    --depth_;
    if (!top_) return;
    Record* r = top_;
    top_ = r->next;
    if (presetWindow_) presetWindow_->m_pPresetView = nullptr;
    presetWindow_ = r->window;
    if (presetWindow_) presetWindow_->m_pPresetView = r->view;
    free(r);
  }

  // A window being destroyed: no record and no preset names it any more.
  void ForgetWindow(const Window* window) {
    for (Record* r = top_; r; r = r->next)
      if (r->window == window) r->window = nullptr;
    if (presetWindow_ == window) presetWindow_ = nullptr;
  }

  // A view being destroyed: no record and no preset window names it any more.
  void ForgetView(const View* view) {
    for (Record* r = top_; r; r = r->next)
      if (r->view == view) r->view = nullptr;
    if (presetWindow_ && presetWindow_->m_pPresetView == view) presetWindow_->m_pPresetView = nullptr;
  }

  Window* PresetWindow() const { return presetWindow_; }
  int Depth() const { return depth_; }
  const Record* Top() const { return top_; }

 private:
  int depth_ = 0;
  Window* presetWindow_ = nullptr;
  Record* top_ = nullptr;
};
