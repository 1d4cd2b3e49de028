// The ribbon of the main window: the tabs, panels and buttons of the ribbon definition
// (gui/shell/ribbondef.h) as a wxRibbonBar. A button sends its command id as the menu item of that
// id does, through the frame's route and enabling; a menu button opens its pop-up menu, filled as
// it opens. Panels whose every command the active document forbids are hidden, and come back when
// a document that allows them is active.
#pragma once
#include <array>
#include <map>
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
  // The pop-up of the menu button of that id, opened as the user's click opens it.
  void OpenButtonMenu(unsigned id);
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
  unsigned CommandOfWxId(int wxId) const;

  CMainFrame* m_frame;
  RibbonDef m_def;
  std::array<bool, 3> m_forbidden{};  // edit, assemble, comment, as last built
  bool m_built = false;
  bool m_touch = false;
  std::map<int, unsigned> m_menuIds;  // the menu buttons' window ids -> their ids in the file
};

// Whether the document's state forbids a need (the frame's command state: loaded document only).
bool DocumentForbids(CMainFrame& frame, RibbonNeed need);
