// The ribbon of the main window: the tabs, panels and buttons of the ribbon definition
// (gui/shell/ribbondef.h) as a wxRibbonBar. A button sends its command id as the menu item of that
// id does, through the frame's route and enabling; a menu button opens its pop-up menu, filled as
// it opens. Panels whose every command the active document forbids are hidden, and come back when
// a document that allows them is active. The contextual tabs show while their kind of object is
// selected; the panel buttons (49000 on) open a menu of their commands and are enabled while one of
// those is; the colour buttons apply the colour chosen in their menus.
#pragma once
#include <array>
#include <map>
#include <string>

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>

#include "gui/shell/productvariant.h"
#include "gui/shell/ribboncontext.h"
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
  // Shows the contextual tab of an object kind (ribboncontext.h), hiding the others.
  void SetContextTabs(int kind);
  int GetContextKind() const { return m_context.Kind(); }
  // The entry last chosen in a colour button's menu; choosing one runs the button's command.
  RibbonColourChoice ColourChoice(unsigned id) const;
  void ChooseColour(unsigned id, const RibbonColourChoice& choice);
  // The ribbon's help menu (the classic Help menu's commands) below its button.
  void OpenHelpMenu();
  // A panel button's state as its items' enabling gives it now.
  RibbonPanelButtonState PanelButtonState(unsigned id) const;

  // The tabs, panels shown and buttons, and the screen rectangles of the shown page's buttons
  // relative to the frame, as JSON for the tests' state.
  std::string StateJson() const;

 private:
  void Build();
  void OnButton(wxRibbonButtonBarEvent& event);
  void OnDropdown(wxRibbonButtonBarEvent& event);
  void OnPageChanged(wxRibbonBarEvent& event);
  void OnButtonBarUpdate(wxUpdateUIEvent& event);
  void OpenPanelMenu(wxRibbonButtonBar* bar, const RibbonButtonDef& button);
  void OpenColourMenu(wxRibbonButtonBar* bar, unsigned id);
  void ShowContextTabs(bool activate);
  // The colour buttons show the selection's fill and line colours (the frame's colour buttons').
  void ShowColours();
  // The font name, font size and zoom buttons show the current values.
  void ShowBoxTexts();
  void OpenChoiceMenu(wxRibbonButtonBar* bar, int wxId, RibbonMenu menu);
  wxRibbonButtonBar* BarOfCommand(unsigned id) const;
  const RibbonButtonDef* FindButton(int wxId) const;
  unsigned CommandOfWxId(int wxId) const;

  CMainFrame* m_frame;
  RibbonDef m_def;
  std::array<bool, 3> m_forbidden{};  // edit, assemble, comment, as last built
  bool m_built = false;
  bool m_touch = false;
  std::map<int, unsigned> m_menuIds;  // the menu buttons' window ids -> their ids in the file
  std::vector<RibbonContext> m_pageContexts;  // the pages' contexts, by page index
  RibbonContextSwitch m_context;
  int m_lastOrdinaryPage = 0;  // the ordinary tab to go back to when a contextual one hides
  std::map<unsigned, RibbonColourChoice> m_colours;
  std::map<unsigned, RibbonPanelButtonState> m_panelStates;  // as last shown
  std::map<RibbonMenu, wxString> m_boxTexts;  // the values the buttons show
  std::map<unsigned, wxString> m_shownLabels;  // the box buttons' texts, by id
  std::string m_shownColours;  // the colours the colour buttons show, as a key; empty: none drawn
};

// Whether the document's state forbids a need (the frame's command state: loaded document only).
bool DocumentForbids(CMainFrame& frame, RibbonNeed need);

struct AppPrefs;
// The size box's text becomes the preference "Font Size" when it reads as a number other than 0
// (and fits the preference's 19 bytes); true when it was taken.
bool RememberFontSize(AppPrefs* prefs, const std::string& text);
