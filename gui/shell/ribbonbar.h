// The ribbon of the main window: the tabs, panels and buttons of the ribbon definition
// (gui/shell/ribbondef.h) as a wxRibbonBar. A button sends its command id as the menu item of that
// id does, through the frame's route and enabling; a menu button opens its pop-up menu, filled as
// it opens. Panels whose every command the active document forbids are hidden, and come back when
// a document that allows them is active.
#pragma once
#include <array>
#include <string>

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

#include "gui/shell/ribbondef.h"

class CMainFrame;

// The ribbon file of the data folder; false (error recorded) when it is missing or malformed.
bool LoadRibbonDef(RibbonDef& def);

class CRibbonBar : public wxRibbonBar {
 public:
  // The bar over frame, with def trimmed to the commands the frame permits.
  CRibbonBar(CMainFrame* frame, const RibbonDef& def);

  // Hides or shows the panels as the active document's restrictions say; rebuilds only when that
  // changed. Idle time calls it.
  void UpdateRestrictions();
  // The element id of a menu button's pop-up opened as the user opens it (tests' state).
  void OpenButtonMenu(int wxId);
  // Touch mode: the buttons at twice their size.
  void SetTouchMode(bool on);

  // The tabs, panels shown and buttons, and the screen rectangles of the shown page's buttons
  // relative to the frame, as JSON for the tests' state.
  std::string StateJson() const;

 private:
  void Build();
  void OnButton(wxRibbonButtonBarEvent& event);
  void OnDropdown(wxRibbonButtonBarEvent& event);
  const RibbonButtonDef* FindButton(int wxId) const;

  CMainFrame* m_frame;
  RibbonDef m_def;
  std::array<bool, 3> m_forbidden{};  // edit, assemble, comment, as last built
  bool m_built = false;
  bool m_touch = false;
};

// Whether the document's state forbids a need (the frame's command state: loaded document only).
bool DocumentForbids(CMainFrame& frame, RibbonNeed need);
