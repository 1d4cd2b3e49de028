// The ribbon bar built from the ribbon definition, its buttons' commands and pop-up menus, and
// the panels the active document's restrictions hide.
#include "gui/shell/ribbonbar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "gui/controls/appprefs.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"
#include "gui/annots/standardstamps.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/popupmenus.h"
#include "gui/shell/statusbar.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/activedoc.h"
#include "gui/shell/productvariant.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/strings.h"
#include "gui/shell/zoomslider.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/file.h"

// Loads the ribbon definition from the data folder, builds pages, panels and buttons from it, and
// turns clicks into the frame's commands or pop-up menus. Build makes all the windows anew and is
// run again when the document's restrictions or the touch mode change, so state that must outlast
// it lives in members it leaves alone. An idle handler keeps the restrictions, contextual tabs,
// colours and box texts in step with the frame. Choices made in the menus are sent to the frame as
// commands or box notifications. The frame's own methods at the end create the ribbon and hide the
// classic bars.
bool LoadRibbonDef(RibbonDef& def) {
  char folder[1024];
  if (platDataFolder(folder, sizeof folder) != 0) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "The program's data folder is missing");
    return false;
  }
  const std::string path = std::string(folder) + "/ribbon.txt";
  std::string text;
  if (!dvkReadWholeFile(path.c_str(), &text)) {
    DVKERR(DVK_ERR_OPEN_FAILED, "The ribbon file %s cannot be read", path.c_str());
    return false;
  }
  std::string error;
  if (!ParseRibbonDef(text, def, error)) {
    DVKERR(DVK_ERR_SYNTAX, "The ribbon file %s is not valid: %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Answers true when the open document rules the need out. UpdateRestrictions asks this at idle
// time for three needs, and Build leaves out the panels concerned.
bool DocumentForbids(CMainFrame& frame, RibbonNeed need) {
  const CommandState s = GatherCommandState(frame);
  // Without a document nothing is forbidden by one: the buttons are only disabled.
  if (!s.docLoaded) return false;
  switch (need) {
    case RibbonNeed::Edit: return !IsDocEditable(s);
    case RibbonNeed::Assemble: return !s.canAssemble;
    case RibbonNeed::Comment: return !s.docAllowsComments;
    case RibbonNeed::None: break;
  }
  return false;
}

namespace {

// The slot of a need in m_forbidden: UpdateRestrictions writes by it and Build reads by it, so
// both must go through this one mapping.
size_t needIndex(RibbonNeed need) { return need == RibbonNeed::Edit ? 0 : need == RibbonNeed::Assemble ? 1 : 2; }

// The caller owns the menu; OnDropdown deletes it after showing it. The stamps' command ids must
// run without a gap from IDB_ST_APPROVED, in the order of StandardStampLabel.
wxMenu* makeStampMenu() {
  auto* menu = new wxMenu;
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++)
    menu->AppendCheckItem(CommandToWxId(IDB_ST_APPROVED + unsigned(i)), wxString::FromUTF8(StandardStampLabel(i)));
  menu->AppendSeparator();
  // The user stamps in a menu of their own, as the classic Tools > Stamps has them.
  auto* user = new wxMenu;
  user->AppendCheckItem(CommandToWxId(IDSTAMPMENU_MIN), "Set source folder...");
  // From here the submenu belongs to the menu and is deleted with it.
  menu->AppendSubMenu(user, "&User Stamps");
  return menu;
}

wxMenu* makeSignatureMenu() {
  auto* menu = new wxMenu;
  menu->Append(CommandToWxId(ID_CREATESIGNATURE), "&Define...");
  menu->AppendSeparator();
  menu->Append(CommandToWxId(IDSIGNATURE_MIN), "No Signatures Defined");
  return menu;
}

wxMenu* makeFontMenu() {
  auto* menu = new wxMenu;
  menu->AppendCheckItem(CommandToWxId(ID_FONT_LIST_FIRST), "No fonts");
  return menu;
}

// The classic Help menu's entries.
wxMenu* makeHelpMenu() {
  // The menu definitions are one flat list in which Popup and EndPopup items bracket the entries.
  // Those two are tested before inHelp is looked at, because they are what changes it. The text
  // after a tab, a key shortcut, is cut from each label.
  auto* menu = new wxMenu;
  bool inHelp = false;
  for (const MenuItemDef& item : GetMenuDefs()) {
    if (item.kind == MenuItemDef::Popup) inHelp = std::string_view(item.text) == "&Help";
    else if (item.kind == MenuItemDef::EndPopup) inHelp = false;
    else if (!inHelp) continue;
    else if (item.kind == MenuItemDef::Separator) menu->AppendSeparator();
    else menu->Append(CommandToWxId(item.id), wxString::FromUTF8(item.text).BeforeFirst('\t'));
  }
  return menu;
}

// A square of a colour, for a colour menu's entries.
wxBitmap colourSquare(wxWindow* window, uint32_t rgb) {
  const wxSize size = window->FromDIP(wxSize(14, 14));
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  // The lowest byte is red: 0x00A5FF gives red 255, green 165 and blue 0, an orange.
  dc.SetBackground(wxBrush(wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF)));
  dc.Clear();
  // The grey outline keeps a white square visible on a light menu, and the transparent brush
  // leaves the colour inside it as it is.
  dc.SetPen(*wxGREY_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, size.x, size.y);
  // The bitmap must be out of the DC before a menu item uses it.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// Appends in menu order, a submenu's entries straight after its own label and a separator as "-".
// The list isn't emptied here, so callers clear it first.
void collectTexts(const wxMenu* menu, std::vector<wxString>& out) {
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    out.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    if (const wxMenu* sub = item->GetSubMenu()) collectTexts(sub, out);
  }
}

const char* contextName(RibbonContext context) {
  switch (context) {
    case RibbonContext::Text: return "text";
    case RibbonContext::Image: return "image";
    case RibbonContext::Object: return "object";
    case RibbonContext::Drawing: return "drawing";
    case RibbonContext::None: break;
  }
  return "";
}

std::string quotedJson(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that UTF-8 bytes from 0x80 up aren't taken for negative values and dropped
  // by the control character test. Control characters are left out rather than escaped.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) continue;
    out += char(c);
  }
  return out + "\"";
}

}  // namespace

CRibbonBar::CRibbonBar(CMainFrame* frame, const RibbonDef& def)
    : wxRibbonBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS),
      m_frame(frame) {
  const std::vector<unsigned>& denied = frame->GetNonPermittedCommands();
  // The test passed in is true for a command that may stay, that is, one not in the frame's list
  // of denied ones.
  m_def = TrimRibbonDef(def, [&](unsigned id) { return std::find(denied.begin(), denied.end(), id) == denied.end(); });
  SetName("Ribbon");
  Build();
  Bind(wxEVT_RIBBONBAR_PAGE_CHANGED, &CRibbonBar::OnPageChanged, this);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    // Other idle handlers must still get the event.
    event.Skip();
    // Restrictions come first: they may rebuild the bar, which forgets the colours and texts
    // shown, and the later steps then put them back in the same idle pass.
    UpdateRestrictions();
    m_frame->UpdateRibbonContext();
    ShowColours();
    ShowBoxTexts();
  });
}

// Menu buttons have window ids of their own, listed in m_menuIds; any other id is converted
// directly.
unsigned CRibbonBar::CommandOfWxId(int wxId) const {
  const auto menu = m_menuIds.find(wxId);
  return menu != m_menuIds.end() ? menu->second : WxIdToCommand(wxId);
}

// The pointer leads into m_def, which Build only reads, so it stays valid across a rebuild. It is
// null for an id without a button.
const RibbonButtonDef* CRibbonBar::FindButton(int wxId) const {
  const unsigned id = CommandOfWxId(wxId);
  for (const RibbonTabDef& tab : m_def.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons)
        if (button.id == id) return &button;
  return nullptr;
}

void CRibbonBar::Build() {
  // The page in front is noted before ClearPages loses it. The first build has no pages yet and
  // starts with page 0.
  const int active = m_built ? GetActivePage() : 0;
  ClearPages();
  // All of this describes the windows just removed. Emptying m_shownColours and m_boxTexts also
  // makes ShowColours and ShowBoxTexts draw again at the next idle time. The colours chosen by the
  // user, in m_colours, are kept on purpose of no reset here.
  m_menuIds.clear();
  m_pageContexts.clear();
  m_panelStates.clear();
  m_shownColours.clear();
  m_boxTexts.clear();
  m_shownLabels.clear();
  for (const RibbonTabDef& tab : m_def.tabs) {
    auto* page = new wxRibbonPage(this, wxID_ANY, wxString::FromUTF8(tab.caption));
    // One entry for each page, in page order, even if all the page's panels are left out.
    // ShowContextTabs and OnPageChanged index this list by page number.
    m_pageContexts.push_back(tab.context);
    for (const RibbonPanelDef& panel : tab.panels) {
      // A forbidden panel isn't made at all, so BarOfCommand can return null for its buttons.
      if (RibbonPanelForbidden(panel, [this](RibbonNeed need) { return m_forbidden[needIndex(need)]; })) continue;
      auto* p = new wxRibbonPanel(page, wxID_ANY, wxString::FromUTF8(panel.caption), wxNullBitmap, wxDefaultPosition,
                                  wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
      auto* buttons = new wxRibbonButtonBar(p);
      for (const RibbonButtonDef& button : panel.buttons) {
        wxBitmap bitmap = CommandBitmap(m_frame, button.id);
        // Touch mode: buttons twice the size, for a finger.
        if (m_touch && bitmap.IsOk())
          bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(bitmap.GetWidth() * 2, bitmap.GetHeight() * 2, wxIMAGE_QUALITY_HIGH));
        const wxString label = wxString::FromUTF8(button.label);
        // A menu button is no command: an id of the frame's own, which the commands' enabling
        // leaves alone.
        const int menuId = int(ID_FRAME_RIBBONMENU_FIRST + m_menuIds.size());
        // Panel and colour buttons are tested before the menu kind, as they keep their command's
        // own id and with it the update events for that command. A menu button for which the id
        // range has no room is left out.
        if (IsRibbonPanelButton(button.id)) {
          buttons->AddDropdownButton(CommandToWxId(button.id), label, bitmap, label);
        } else if (IsRibbonColourButton(button.id)) {
          // The button applies its colour; its arrow chooses another.
          buttons->AddHybridButton(CommandToWxId(button.id), label, bitmap, label);
        } else if (button.menu != RibbonMenu::None && menuId <= int(ID_FRAME_RIBBONMENU_LAST)) {
          m_menuIds[menuId] = button.id;
          buttons->AddDropdownButton(menuId, label, bitmap, label);
          // The font box keeps one width whatever name it shows.
          if (button.menu == RibbonMenu::Fonts) buttons->SetButtonTextMinWidth(menuId, "Times New Roman Bold Italic");
        } else if (button.menu != RibbonMenu::None)
          continue;
        else
          buttons->AddButton(CommandToWxId(button.id), label, bitmap, label);
      }
      buttons->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CRibbonBar::OnButton, this);
      buttons->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CRibbonBar::OnDropdown, this);
      buttons->Bind(wxEVT_UPDATE_UI, &CRibbonBar::OnButtonBarUpdate, this);
    }
  }
  Realize();
  // The page count can differ from before, so the old page is clamped: page 5 of a bar that now
  // has 4 pages becomes page 3, and -1 becomes page 0.
  if (GetPageCount() > 0) SetActivePage(size_t(std::clamp(active, 0, int(GetPageCount()) - 1)));
  m_built = true;
  // The new pages include the contextual ones, which are hidden again here unless the selection
  // calls for them. No tab is brought to the front for it.
  ShowContextTabs(false);
}

// Shows the one contextual page that fits the current kind and hides the others; ordinary pages
// aren't touched. With activate set, the page shown also comes to the front.
void CRibbonBar::ShowContextTabs(bool activate) {
  const RibbonContext show = RibbonContextOfKind(m_context.Kind());
  // The switch stays marked busy through all the page changes below, which are not the user's. Any
  // new way out of this method must clear the mark again.
  m_context.SetBusy(true);
  const int active = GetActivePage();
  int shown = -1;
  // The first page with the wanted context wins. Ordinary pages are excluded, so a selection
  // without a context leaves shown at -1 and hides every contextual page.
  for (size_t p = 0; p < m_pageContexts.size() && p < GetPageCount(); p++)
    if (m_pageContexts[p] != RibbonContext::None && m_pageContexts[p] == show && shown < 0) shown = int(p);
  // A contextual tab in front that goes: the ordinary tab the user had before.
  if (active >= 0 && size_t(active) < m_pageContexts.size() && m_pageContexts[size_t(active)] != RibbonContext::None &&
      active != shown && size_t(m_lastOrdinaryPage) < GetPageCount())
    SetActivePage(size_t(m_lastOrdinaryPage));
  // Hiding comes after the step back to the ordinary tab, so that the tab in front isn't the one
  // taken away.
  for (size_t p = 0; p < m_pageContexts.size() && p < GetPageCount(); p++)
    if (m_pageContexts[p] != RibbonContext::None) ShowPage(p, int(p) == shown);
  Realize();
  // Only now is the page shown and laid out, so that it can come to the front.
  if (activate && shown >= 0) SetActivePage(size_t(shown));
  Refresh();
  m_context.SetBusy(false);
}

void CRibbonBar::SetContextTabs(int kind) {
  // The kind is selected first, because ShowContextTabs reads it back from m_context. The step
  // also says whether the tab may come to the front.
  const RibbonContextSwitch::Step step = m_context.Select(kind);
  ShowContextTabs(step.activate);
}

// Tells the switch whether the tab now in front is contextual, and remembers the last ordinary
// one, to which ShowContextTabs returns when a contextual tab goes.
void CRibbonBar::OnPageChanged(wxRibbonBarEvent& event) {
  event.Skip();
  const int active = GetActivePage();
  if (active < 0 || size_t(active) >= m_pageContexts.size()) return;
  const bool contextual = m_pageContexts[size_t(active)] != RibbonContext::None;
  m_context.TabChosen(contextual);
  if (!contextual) m_lastOrdinaryPage = active;
  // The tab in front, for the window tests (nothing without a test state).
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

// Works out a panel button's state from its items, through two questions to
// RibbonPanelButtonUpdate: is an item enabled, and is it checked. An id that is no panel button,
// or isn't in the definition, gets the default state.
RibbonPanelButtonState CRibbonBar::PanelButtonState(unsigned id) const {
  const RibbonButtonDef* button = FindRibbonButton(m_def, id);
  if (!button || !IsRibbonPanelButton(id)) return {};
  // The items' own update handlers, as their menu items would ask them; each asked once.
  std::map<unsigned, std::pair<bool, bool>> asked;
  // Both questions share one answer for each item. The answers last for this call only, so the
  // next update asks afresh. Returning a reference works because later insertions don't move the
  // entries of a std::map.
  const auto ask = [&](unsigned item) -> const std::pair<bool, bool>& {
    auto it = asked.find(item);
    if (it == asked.end()) {
      CCmdUIState state(item);
      // Asks the frame's update handler for the item without running the command. A radio mark
      // counts as checked; the undetermined check value 2 does not.
      m_frame->OnCmdMsg(item, CN_UPDATE_COMMAND_UI, &state);
      it = asked.emplace(item, std::make_pair(state.enabled, state.check == 1 || state.radio)).first;
    }
    return it->second;
  };
  return RibbonPanelButtonUpdate(*button, [&](unsigned item) { return ask(item).first; },
                                 [&](unsigned item) { return ask(item).second; });
}

void CRibbonBar::OnButtonBarUpdate(wxUpdateUIEvent& event) {
  const unsigned id = WxIdToCommand(event.GetId());
  if (!IsRibbonPanelButton(id) || !FindRibbonButton(m_def, id)) {
    // Other buttons are left to the handlers further up.
    event.Skip();
    return;
  }
  const RibbonPanelButtonState state = PanelButtonState(id);
  event.Enable(state.enable);
  event.Check(state.check);
  // Kept for StateJson, which reports the last answer and doesn't ask again.
  m_panelStates[id] = state;
}

void CRibbonBar::ShowColours() {
  const int* fill = m_frame->GetColourButtonFill();
  const int* line = m_frame->GetColourButtonLine();
  std::string key;
  for (int i = 0; i < 3; i++) key += std::to_string(fill[i]) + "," + std::to_string(line[i]) + ";";
  // Drawn again only when the colours change: the selection reports them at every change.
  if (key == m_shownColours) return;
  m_shownColours = key;
  for (unsigned id : {ID_RIBBON_OBJECTFILL, ID_RIBBON_OUTLINE, ID_RIBBON_FILL, ID_RIBBON_LINE}) {
    wxRibbonButtonBar* bar = BarOfCommand(id);
    if (!bar) continue;
    // Starts from the command's plain image each time, so an old strip never remains under a new
    // one.
    wxBitmap bitmap = CommandBitmap(m_frame, id);
    if (!bitmap.IsOk()) continue;
    // The same doubling as in Build; without it the icon would shrink back in touch mode.
    if (m_touch) bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(bitmap.GetWidth() * 2, bitmap.GetHeight() * 2));
    const int* c = IsRibbonFillButton(id) ? fill : line;
    // The colour as a strip along the image's foot; none (mixed or no colour) leaves the image.
    if (c[0] >= 0) {
      // Going through an image gives the strip a bitmap of its own to be drawn on.
      wxBitmap drawn(bitmap.ConvertToImage());
      wxMemoryDC dc(drawn);
      // A fifth of the height, but at least 3 pixels: 6 for an image 32 high, 3 for one 12 high.
      const int strip = std::max(3, drawn.GetHeight() / 5);
      dc.SetPen(*wxGREY_PEN);
      dc.SetBrush(wxBrush(wxColour(c[0], c[1], c[2])));
      dc.DrawRectangle(0, drawn.GetHeight() - strip, drawn.GetWidth(), strip);
      dc.SelectObject(wxNullBitmap);
      bitmap = drawn;
    }
    bar->SetButtonIcon(CommandToWxId(id), bitmap);
    bar->Refresh(false);
  }
}

namespace {

// OpenChoiceMenu shows these in this order and takes the chosen text by its index.
const char* const kFontSizes[] = {"4", "6", "8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

}  // namespace

// Copies the texts of the font, size and zoom boxes to the buttons that stand for them. It runs at
// every idle time, so it compares with m_boxTexts and touches only the buttons whose text has
// changed.
void CRibbonBar::ShowBoxTexts() {
  std::map<RibbonMenu, wxString> now;
  if (const TextFontBox* box = FindTextFontBox(m_frame)) now[RibbonMenu::Fonts] = wxString::FromUTF8(box->CurrentName());
  if (const TextSizeBox* box = FindTextSizeBox(m_frame)) now[RibbonMenu::Sizes] = wxString::FromUTF8(box->CurrentText());
  // The zoom is rounded to a whole percentage: a ratio of 1.256 becomes 126%. Without a document
  // there is no entry for it.
  if (COrvaloUnekView* view = GetFrameDoc(m_frame) ? GetFrameView(m_frame) : nullptr)
    now[RibbonMenu::Zooms] = wxString::Format("%d%%", int(view->GetLayout().GetZoomRatio() * 100 + 0.5));
  if (now == m_boxTexts) return;
  for (const auto& [menuId, id] : m_menuIds) {
    const RibbonButtonDef* button = FindRibbonButton(m_def, id);
    if (!button) continue;
    const auto it = now.find(button->menu);
    // A button whose kind has no text now keeps what it shows.
    if (it == now.end()) continue;
    const auto shown = m_boxTexts.find(button->menu);
    if (shown != m_boxTexts.end() && shown->second == it->second) continue;
    // Empty (no text, or mixed fonts): the button's own label.
    const wxString text = it->second.empty() ? wxString::FromUTF8(button->label) : it->second;
    if (wxRibbonButtonBar* bar = BarOfCommand(id)) {
      // The button is addressed by its menu id, while m_shownLabels, read by StateJson, is keyed
      // by the command.
      bar->SetButtonText(menuId, text);
      m_shownLabels[id] = text;
    }
  }
  m_boxTexts = std::move(now);
}

void CRibbonBar::OpenChoiceMenu(wxRibbonButtonBar* bar, int wxId, RibbonMenu kind) {
  std::vector<wxString> choices;
  if (kind == RibbonMenu::Sizes) choices.assign(std::begin(kFontSizes), std::end(kFontSizes));
  else choices.assign(std::begin(kZoomBoxChoices), std::end(kZoomBoxChoices));
  wxMenu menu;
  // These ids are shared with the colour menu. That works because the choice is returned to the
  // caller below and not sent out as a command.
  for (size_t i = 0; i < choices.size(); i++) menu.Append(int(ID_FRAME_RIBBONCOLOUR_FIRST + i), choices[i]);
  // The texts are recorded before the menu opens, since the call that shows it returns only when
  // it has closed.
  m_frame->m_lastPopupTexts = choices;
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
  const wxRect r = bar->GetItemRect(wxId);
  // Entry 5 of the sizes is "12". A menu closed without a choice gives a negative entry and ends
  // here.
  const int entry = bar->GetPopupMenuSelectionFromUser(menu, r.GetBottomLeft()) - int(ID_FRAME_RIBBONCOLOUR_FIRST);
  if (entry < 0 || size_t(entry) >= choices.size()) return;
  // The choice goes through the boxes of the classic bars (hidden here), as if chosen there.
  if (kind == RibbonMenu::Sizes) {
    if (TextSizeBox* box = FindTextSizeBox(m_frame)) {
      // ChangeValue sends no event of its own, so the notification that a user's choice would
      // cause is sent in the next step.
      box->ChangeValue(choices[size_t(entry)]);
      m_frame->OnCmdMsg(IDC_FONTSIZE, CBN_SELENDOK, nullptr);
      // Read back from the box once the frame has handled the choice, so that the box's own text
      // is remembered.
      RememberFontSize(GetAppPrefs(), box->CurrentText());
    }
  } else if (wxComboBox* box = m_frame->GetZoomBox()) {
    box->ChangeValue(choices[size_t(entry)]);
    m_frame->OnCmdMsg(IDC_NAV_ZOOMLIST, CBN_SELENDOK, nullptr);
  }
}

// A button with no choice so far gets the default entry -1, for which RibbonColourCommand opens
// the dialog.
RibbonColourChoice CRibbonBar::ColourChoice(unsigned id) const {
  const auto it = m_colours.find(id);
  return it == m_colours.end() ? RibbonColourChoice{} : it->second;
}

void CRibbonBar::ChooseColour(unsigned id, const RibbonColourChoice& choice) {
  // Stored before the command is sent, because the frame's handler reads it back through
  // ColourChoice. A later click on the button itself finds the same choice and applies it again.
  m_colours[id] = choice;
  // The menu's choice is the button's command.
  wxCommandEvent command(wxEVT_MENU, CommandToWxId(id));
  command.SetEventObject(m_frame);
  m_frame->ProcessWindowEvent(command);
}

// Shows the items of a panel button, with id 0 standing for a separator. Unlike the choice and
// colour menus, its entries carry real command ids, so nothing is read back here.
void CRibbonBar::OpenPanelMenu(wxRibbonButtonBar* bar, const RibbonButtonDef& button) {
  wxMenu menu;
  for (const RibbonItemDef& item : button.items) {
    if (item.id == 0) menu.AppendSeparator();
    else menu.Append(CommandToWxId(item.id), wxString::FromUTF8(item.label));
  }
  // Cleared first, as collectTexts only appends.
  m_frame->m_lastPopupTexts.clear();
  collectTexts(&menu, m_frame->m_lastPopupTexts);
  const wxRect r = bar->GetItemRect(CommandToWxId(button.id));
  // The items are the frame's commands: their events go up to it as a menu item's do.
  bar->PopupMenu(&menu, r.GetBottomLeft());
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

void CRibbonBar::OpenColourMenu(wxRibbonButtonBar* bar, unsigned id) {
  wxMenu menu;
  const auto standard = RibbonStandardColours();
  for (size_t i = 0; i < standard.size(); i++) {
    auto* item = new wxMenuItem(&menu, int(ID_FRAME_RIBBONCOLOUR_FIRST + i), standard[i].name);
    // wxWidgets wants an item's bitmap set before the item is appended.
    item->SetBitmap(colourSquare(bar, standard[i].rgb));
    menu.Append(item);
  }
  // The document's own colours, under the caption of the swatches.
  int* colours = nullptr;
  char* flags = nullptr;
  const int count = m_frame->GetDocumentSwatches(&colours, &flags);
  if (count > 0) {
    wxString caption;
    if (!LoadString(50042, caption) || caption.empty()) caption = "Swatches";
    menu.AppendSeparator();
    // The caption is an entry that cannot be chosen.
    menu.Append(wxID_ANY, caption)->Enable(false);
    // How many document colours fit after the standard ones: a range of 100 ids would have room
    // for 80. Colours beyond that get no entry.
    const int room = int(ID_FRAME_RIBBONCOLOUR_LAST - ID_FRAME_RIBBONCOLOUR_FIRST) + 1 - kRibbonStandardColours;
    for (int i = 0; i < count && i < room; i++) {
      // The label puts red first, the reverse of the stored order: 0x00A5FF is shown as #FFA500.
      const uint32_t rgb = uint32_t(colours[i]);
      auto* item = new wxMenuItem(&menu, int(ID_FRAME_RIBBONCOLOUR_FIRST + kRibbonStandardColours + i),
                                  wxString::Format("#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
      item->SetBitmap(colourSquare(bar, rgb));
      menu.Append(item);
    }
  }
  m_frame->m_lastPopupTexts.clear();
  collectTexts(&menu, m_frame->m_lastPopupTexts);
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
  const wxRect r = bar->GetItemRect(CommandToWxId(id));
  const int chosen = bar->GetPopupMenuSelectionFromUser(menu, r.GetBottomLeft());
  const int entry = chosen - int(ID_FRAME_RIBBONCOLOUR_FIRST);
  // A menu closed without a choice, or an id outside the colour range, changes nothing.
  if (chosen != wxID_NONE && entry >= 0 && entry <= int(ID_FRAME_RIBBONCOLOUR_LAST - ID_FRAME_RIBBONCOLOUR_FIRST)) {
    RibbonColourChoice choice;
    // The entry number itself is kept, as RibbonColourCommand tells a document colour from a
    // standard one by it: the first document colour is entry 20.
    choice.entry = entry;
    if (entry < kRibbonStandardColours) choice.rgb = standard[size_t(entry)].rgb;
    else if (entry - kRibbonStandardColours < count) choice.rgb = uint32_t(colours[entry - kRibbonStandardColours]);
    // The choice holds a copy of the colour, so the arrays can go before ChooseColour runs the
    // command.
    delete[] colours;
    delete[] flags;
    ChooseColour(id, choice);
    return;
  }
  delete[] colours;
  delete[] flags;
}

// Finds the button bar that holds a command's button, on any page, shown or hidden. A menu button
// is known to its bar by its menu id, so the command is first translated back through m_menuIds.
// Callers must expect null for a button that wasn't built.
wxRibbonButtonBar* CRibbonBar::BarOfCommand(unsigned id) const {
  int wxId = CommandToWxId(id);
  for (const auto& [menuId, command] : m_menuIds)
    if (command == id) wxId = menuId;
  for (size_t p = 0; p < GetPageCount(); p++)
    for (wxWindow* panel : const_cast<CRibbonBar*>(this)->GetPage(int(p))->GetChildren())
      for (wxWindow* child : panel->GetChildren())
        if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(child); bar && bar->GetItemById(wxId)) return bar;
  return nullptr;
}

void CRibbonBar::OpenHelpMenu() {
  std::unique_ptr<wxMenu> menu(makeHelpMenu());
  // Tidied with the list of denied commands before the texts are collected, so that the record
  // matches the menu shown.
  TidyPopupMenu(menu.get(), m_frame->GetNonPermittedCommands());
  m_frame->m_lastPopupTexts.clear();
  collectTexts(menu.get(), m_frame->m_lastPopupTexts);
  // Without a help button in the bar, the frame shows the menu itself.
  if (wxRibbonButtonBar* bar = BarOfCommand(ID_RIBBONQUESTIONMENU)) bar->PopupMenu(menu.get());
  else m_frame->PopupMenu(menu.get());
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

// Runs at every idle time, so a rebuild takes place only when one of the three answers has
// changed.
void CRibbonBar::UpdateRestrictions() {
  std::array<bool, 3> now{};
  for (RibbonNeed need : {RibbonNeed::Edit, RibbonNeed::Assemble, RibbonNeed::Comment})
    now[needIndex(need)] = DocumentForbids(*m_frame, need);
  if (now == m_forbidden) return;
  // Stored before Build, which reads it to decide on the panels.
  m_forbidden = now;
  Build();
  if (wxWindow* parent = GetParent()) parent->Layout();
}

// A click on a button with a menu opens that menu, as its arrow would. A colour button isn't
// caught here: its click goes to the frame as a command and applies the last chosen colour.
void CRibbonBar::OnButton(wxRibbonButtonBarEvent& event) {
  const RibbonButtonDef* button = FindButton(event.GetId());
  if (!button) return;
  if (button->menu != RibbonMenu::None || IsRibbonPanelButton(button->id)) {
    OnDropdown(event);
    return;
  }
  // The menu item's own event: the frame checks the command's enabling and runs it.
  wxCommandEvent command(wxEVT_MENU, event.GetId());
  command.SetEventObject(m_frame);
  m_frame->ProcessWindowEvent(command);
}

// Chooses the menu by the button's type and then by its menu kind. The first four cases leave the
// work to methods of their own; stamps, signatures and fonts share the steps at the end.
void CRibbonBar::OnDropdown(wxRibbonButtonBarEvent& event) {
  const RibbonButtonDef* button = FindButton(event.GetId());
  if (!button) return;
  if (IsRibbonPanelButton(button->id)) {
    OpenPanelMenu(event.GetBar(), *button);
    return;
  }
  if (IsRibbonColourButton(button->id)) {
    OpenColourMenu(event.GetBar(), button->id);
    return;
  }
  if (button->menu == RibbonMenu::Help) {
    OpenHelpMenu();
    return;
  }
  if (button->menu == RibbonMenu::Sizes || button->menu == RibbonMenu::Zooms) {
    OpenChoiceMenu(event.GetBar(), event.GetId(), button->menu);
    return;
  }
  // Must come before the choice below, whose last branch would give such a button the font menu.
  if (button->menu == RibbonMenu::None) return;
  wxMenu* menu = button->menu == RibbonMenu::Stamps       ? makeStampMenu()
                 : button->menu == RibbonMenu::Signatures ? makeSignatureMenu()
                                                          : makeFontMenu();
  PreparePopupMenu(*m_frame, menu, true);
  // The menu's commands reach the frame as its menu items' do.
  menu->SetInvokingWindow(nullptr);
  event.PopupMenu(menu);
  // The menu is attached to no menu bar, so it has to be deleted here.
  delete menu;
  // What the menu showed, for the window tests (nothing without a test state).
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

// Opens a button's menu without a click, by handing OnDropdown the event that the arrow would
// send. It does nothing if the button isn't in the bar.
void CRibbonBar::OpenButtonMenu(unsigned id) {
  int wxId = CommandToWxId(id);
  for (const auto& [menuId, command] : m_menuIds)
    if (command == id) wxId = menuId;
  if (wxRibbonButtonBar* bar = BarOfCommand(id)) {
    wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, wxId, bar, bar->GetItemById(wxId));
    event.SetEventObject(bar);
    OnDropdown(event);
  }
}

// Describes the bar as JSON: tabs with their panels and buttons, rectangles, panel button states
// and box texts. A rectangle is left, top, right and bottom, measured from the frame's top left
// corner: a button at 10, 40 that is 30 wide and 50 high gives [10, 40, 40, 90].
std::string CRibbonBar::StateJson() const {
  const wxPoint frameAt = m_frame->GetScreenPosition();
  std::string tabs, rects;
  for (size_t p = 0; p < GetPageCount(); p++) {
    wxRibbonPage* page = const_cast<CRibbonBar*>(this)->GetPage(int(p));
    std::string panels;
    for (wxWindow* window : page->GetChildren()) {
      auto* panel = dynamic_cast<wxRibbonPanel*>(window);
      if (!panel) continue;
      std::string ids;
      for (wxWindow* child : panel->GetChildren()) {
        auto* bar = dynamic_cast<wxRibbonButtonBar*>(child);
        if (!bar) continue;
        for (size_t i = 0; i < bar->GetButtonCount(); i++) {
          const int wxId = bar->GetItemId(bar->GetItem(i));
          // Reported as the command, since a menu button's own id depends on the order of
          // building.
          const unsigned id = CommandOfWxId(wxId);
          ids += (ids.empty() ? "" : ", ") + std::to_string(id);
          // Every button is listed, but only those on the page in front and visible on screen get
          // a rectangle.
          if (int(p) != GetActivePage() || !bar->IsShownOnScreen()) continue;
          const wxRect r = bar->GetItemRect(wxId);
          const wxPoint at = bar->ClientToScreen(r.GetTopLeft()) - frameAt;
          rects += (rects.empty() ? "\"" : ", \"") + std::to_string(id) + "\": [" + std::to_string(at.x) + ", " +
                   std::to_string(at.y) + ", " + std::to_string(at.x + r.width) + ", " + std::to_string(at.y + r.height) + "]";
        }
      }
      panels += (panels.empty() ? "" : ", ") + std::string("{\"caption\": ") + quotedJson(panel->GetLabel().utf8_string()) +
                ", \"buttons\": [" + ids + "]}";
    }
    const RibbonContext context = p < m_pageContexts.size() ? m_pageContexts[p] : RibbonContext::None;
    tabs += (tabs.empty() ? "" : ", ") + std::string("{\"caption\": ") + quotedJson(page->GetLabel().utf8_string()) +
            ", \"shown\": " + (IsPageShown(p) ? "true" : "false") + ", \"context\": \"" + contextName(context) +
            "\", \"panels\": [" + panels + "]}";
  }
  std::string tabRects;
  for (size_t p = 0; p < m_pages.GetCount(); p++) {
    const wxRect& r = m_pages.Item(p).rect;
    const wxPoint at = ClientToScreen(r.GetTopLeft()) - frameAt;
    tabRects += (tabRects.empty() ? "[" : ", [") + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                std::to_string(at.x + r.width) + ", " + std::to_string(at.y + r.height) + "]";
  }
  std::string panelStates;
  for (const auto& [id, state] : m_panelStates)
    panelStates += (panelStates.empty() ? "\"" : ", \"") + std::to_string(id) + "\": {\"enabled\": " +
                   (state.enable ? "true" : "false") + ", \"checked\": " + (state.check ? "true" : "false") + "}";
  std::string boxes;
  for (const auto& [id, text] : m_shownLabels)
    boxes += (boxes.empty() ? "\"" : ", \"") + std::to_string(id) + "\": " + quotedJson(text.utf8_string());
  return "{\"shown\": " + std::string(IsShownOnScreen() ? "true" : "false") + ", \"active\": " +
         std::to_string(GetActivePage()) + ", \"context\": " + std::to_string(m_context.Kind()) +
         ", \"activatesTabs\": " + (m_context.ActivatesTabs() ? "true" : "false") + ", \"colours\": \"" +
         m_shownColours + "\", \"tabs\": [" + tabs +
         "], \"tabRects\": [" + tabRects + "], \"buttonRects\": {" + rects + "}, \"panelButtons\": {" + panelStates + "}, \"boxes\": {" + boxes + "}}";
}

// ---- The frame's ribbon look

bool CMainFrame::CreateRibbonBar() {
  // A second call changes nothing and reports success.
  if (m_pRibbon) return true;
  RibbonDef def;
  // Loading and adding the pane come before anything is hidden, so after a failure the classic
  // bars are still in place.
  if (!LoadRibbonDef(def)) return false;
  m_pRibbon = new CRibbonBar(this, def);
  if (!m_mgr.AddPane(m_pRibbon, wxAuiPaneInfo().Name("Ribbon").Caption("Ribbon").Top().Layer(20).CaptionVisible(false)
                                    .Floatable(false).Movable(false).Dockable(false).PaneBorder(false).Resizable(false)
                                    .BestSize(m_pRibbon->GetBestSize()).MinSize(m_pRibbon->GetBestSize()))) {
    // The pointer is reset with the window, as the frame takes a set m_pRibbon to mean that the
    // ribbon look is on.
    m_pRibbon->Destroy();
    m_pRibbon = nullptr;
    return false;
  }
  m_pZoomSlider = new CZoomSlider(this);
  m_mgr.AddPane(m_pZoomSlider, wxAuiPaneInfo().Name("ZoomSlider").Caption("Zoom").Bottom().Layer(20).CaptionVisible(false)
                                   .Floatable(false).Movable(false).Dockable(false).PaneBorder(false).Resizable(false)
                                   .BestSize(m_pZoomSlider->GetBestSize()));
  // The slider follows the active view's zoom at idle time, as the zoom box does.
  // The row follows the active view at idle time, as the zoom box does: its zoom, its page number
  // and the classic bar's panes, which the frame keeps current (hidden in this look).
  m_pZoomSlider->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) {
    // Without a document the view counts as absent, which empties the page number and the other
    // panes.
    COrvaloUnekView* view = GetFrameDoc(this) ? GetFrameView(this) : nullptr;
    if (view) m_pZoomSlider->ShowZoom(float(view->GetLayout().GetZoomRatio()));
    const int count = view ? zpActiveDocGetPageCount() : 0;
    // Page numbers start at 0 inside the program: page 0 of 12 is shown as "1 / 12".
    m_pZoomSlider->SetPaneText(3195, view && count > 0 ? wxString::Format("%d / %d", view->GetCurPageNum() + 1, count)
                                                       : wxString());
    for (unsigned pane : {STATUS_PANE_PAGE_LABEL, STATUS_PANE_OBJECT_SIZE, STATUS_PANE_PAGE_SIZE})
      m_pZoomSlider->SetPaneText(pane, m_wndStatusBar && view ? m_wndStatusBar->GetPaneText(pane) : wxString());
  });
  if (wxStatusBar* bar = GetStatusBar()) bar->Hide();
  // The ribbon takes the place of the menu bar and the tool bars; they stay made (hidden), as
  // their lists and boxes serve the ribbon's commands too.
  for (const auto& name : m_barOrder) m_mgr.GetPane(wxString(name)).Hide();
  // The pointer is kept before detaching, as GetMenuBar no longer returns the bar afterwards.
  m_pClassicMenuBar = GetMenuBar();
  if (m_pClassicMenuBar) DetachMenuBar();
  return true;
}

void CMainFrame::UpdateRibbonContext() {
  // The classic look has no contextual tabs.
  if (!m_pRibbon) return;
  const int kind = RibbonContextKind(GatherRibbonSelectionFacts(ActiveView()));
  // This is called at every idle time; the tabs are rearranged only when the kind changes.
  if (kind == m_nRibbonContext) return;
  m_nRibbonContext = kind;
  m_pRibbon->SetContextTabs(kind);
}

void CRibbonBar::SetTouchMode(bool on) {
  if (m_touch == on) return;
  m_touch = on;
  // The images get their size in Build, so a change of mode needs a rebuild.
  Build();
  if (CMainFrame* frame = m_frame) {
    // Measured after the rebuild, when the best size fits the new images. The minimum size follows
    // too, and the pane manager applies both at Update.
    frame->GetAuiManager().GetPane(this).BestSize(GetBestSize()).MinSize(GetBestSize());
    frame->GetAuiManager().Update();
  }
}

// Stores the text only if it starts with a number other than 0 and fits the field together with
// its terminator, so nothing is cut short. "12" is stored, while "abc", "0" and an empty text
// return false and leave the preferences as they were.
bool RememberFontSize(AppPrefs* prefs, const std::string& text) {
  if (!prefs) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end == text.c_str() || value == 0 || text.size() >= sizeof prefs->fontSize) return false;
  snprintf(prefs->fontSize, sizeof prefs->fontSize, "%s", text.c_str());
  return true;
}
