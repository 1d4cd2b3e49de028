// The document window: one tab of the main frame per open document. It carries the preset view of
// the frame's preset stack and, while a comparison runs, the comparison layout.
#pragma once
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>

#include "gui/controls/cmdroute.h"
#include "gui/view/viewhost.h"

class CMainFrame;
class COrvaloUnekView;

class COEMChildFrame : public wxAuiMDIChildFrame, public ViewWindow {
 public:
  COEMChildFrame();
  // Creates the window as a tab of the frame (always filling the client area, without a caption of
  // its own: the tab shows the title).
  bool Create(CMainFrame* parent, const wxString& title);
  ~COEMChildFrame() override;

  void SetTitle(const wxString& title) override;
  // A tab is a child widget, not a GTK window: the top-level window's realisation (which asks GTK
  // for the window's size grip and decorations) would be given the notebook's widget.
  void GTKHandleRealized() override;

  // The view the frame's look-ups answer for while this window is the preset window.
  COrvaloUnekView* m_pPresetView = nullptr;
  // The side-by-side comparison shown in this window while a comparison runs (a child window).
  wxWindow* m_pCompareLayout = nullptr;

  COrvaloUnekView* GetActiveView() const { return m_pActiveView; }
  // Makes view this window's active view.
  void SetActiveViewNow(COrvaloUnekView* view) { m_pActiveView = view; }
  // The window's first stops of the command route (its view, then its document); how many it wrote.
  size_t GetCmdRouteStops(CmdRouteStop* stops, size_t max);
  // The view is going away: the window and the frame's preset stack forget it.
  void ForgetView(COrvaloUnekView* view) override;

 private:
  // Closing the window closes its view (which may refuse: the document is not saved); the view's
  // document goes with its last view.
  void OnCloseWindow(wxCloseEvent& event);

  COrvaloUnekView* m_pActiveView = nullptr;
};

// The name the document template knows the window by.
using CChildFrame = COEMChildFrame;
