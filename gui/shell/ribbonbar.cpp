// The ribbon bar built from the ribbon definition, its buttons' commands and pop-up menus, and
// the panels the active document's restrictions hide.
#include "gui/shell/ribbonbar.h"

#include <algorithm>
#include <map>

#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "gui/controls/cmdroute.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"
#include "gui/annots/standardstamps.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/popupmenus.h"
#include "gui/shell/zoomslider.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/folders.h"
#include "runtime/diag.h"
#include "runtime/file.h"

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

size_t needIndex(RibbonNeed need) { return need == RibbonNeed::Edit ? 0 : need == RibbonNeed::Assemble ? 1 : 2; }

wxMenu* makeStampMenu() {
  auto* menu = new wxMenu;
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++)
    menu->AppendCheckItem(CommandToWxId(IDB_ST_APPROVED + unsigned(i)), wxString::FromUTF8(StandardStampLabel(i)));
  menu->AppendSeparator();
  // The user stamps in a menu of their own, as the classic Tools > Stamps has them.
  auto* user = new wxMenu;
  user->AppendCheckItem(CommandToWxId(IDSTAMPMENU_MIN), "Set source folder...");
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
  menu->Append(CommandToWxId(ID_FONT_LIST_FIRST), "No fonts");
  return menu;
}

std::string quotedJson(const std::string& text) {
  std::string out = "\"";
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
  m_def = TrimRibbonDef(def, [&](unsigned id) { return std::find(denied.begin(), denied.end(), id) == denied.end(); });
  SetName("Ribbon");
  Build();
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    UpdateRestrictions();
  });
}

unsigned CRibbonBar::CommandOfWxId(int wxId) const {
  const auto menu = m_menuIds.find(wxId);
  return menu != m_menuIds.end() ? menu->second : WxIdToCommand(wxId);
}

const RibbonButtonDef* CRibbonBar::FindButton(int wxId) const {
  const unsigned id = CommandOfWxId(wxId);
  for (const RibbonTabDef& tab : m_def.tabs)
    for (const RibbonPanelDef& panel : tab.panels)
      for (const RibbonButtonDef& button : panel.buttons)
        if (button.id == id) return &button;
  return nullptr;
}

void CRibbonBar::Build() {
  const int active = m_built ? GetActivePage() : 0;
  ClearPages();
  m_menuIds.clear();
  for (const RibbonTabDef& tab : m_def.tabs) {
    auto* page = new wxRibbonPage(this, wxID_ANY, wxString::FromUTF8(tab.caption));
    for (const RibbonPanelDef& panel : tab.panels) {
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
        if (button.menu != RibbonMenu::None && menuId <= int(ID_FRAME_RIBBONMENU_LAST)) {
          m_menuIds[menuId] = button.id;
          buttons->AddDropdownButton(menuId, label, bitmap, label);
        } else if (button.menu != RibbonMenu::None)
          continue;
        else
          buttons->AddButton(CommandToWxId(button.id), label, bitmap, label);
      }
      buttons->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CRibbonBar::OnButton, this);
      buttons->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CRibbonBar::OnDropdown, this);
    }
  }
  Realize();
  if (GetPageCount() > 0) SetActivePage(size_t(std::clamp(active, 0, int(GetPageCount()) - 1)));
  m_built = true;
}

void CRibbonBar::UpdateRestrictions() {
  std::array<bool, 3> now{};
  for (RibbonNeed need : {RibbonNeed::Edit, RibbonNeed::Assemble, RibbonNeed::Comment})
    now[needIndex(need)] = DocumentForbids(*m_frame, need);
  if (now == m_forbidden) return;
  m_forbidden = now;
  Build();
  if (wxWindow* parent = GetParent()) parent->Layout();
}

void CRibbonBar::OnButton(wxRibbonButtonBarEvent& event) {
  const RibbonButtonDef* button = FindButton(event.GetId());
  if (!button) return;
  if (button->menu != RibbonMenu::None) {
    OnDropdown(event);
    return;
  }
  // The menu item's own event: the frame checks the command's enabling and runs it.
  wxCommandEvent command(wxEVT_MENU, event.GetId());
  command.SetEventObject(m_frame);
  m_frame->ProcessWindowEvent(command);
}

void CRibbonBar::OnDropdown(wxRibbonButtonBarEvent& event) {
  const RibbonButtonDef* button = FindButton(event.GetId());
  if (!button || button->menu == RibbonMenu::None) return;
  wxMenu* menu = button->menu == RibbonMenu::Stamps       ? makeStampMenu()
                 : button->menu == RibbonMenu::Signatures ? makeSignatureMenu()
                                                          : makeFontMenu();
  PreparePopupMenu(*m_frame, menu, true);
  // The menu's commands reach the frame as its menu items' do.
  menu->SetInvokingWindow(nullptr);
  event.PopupMenu(menu);
  delete menu;
  // What the menu showed, for the window tests (nothing without a test state).
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

void CRibbonBar::OpenButtonMenu(unsigned id) {
  int wxId = CommandToWxId(id);
  for (const auto& [menuId, command] : m_menuIds)
    if (command == id) wxId = menuId;
  for (size_t p = 0; p < GetPageCount(); p++)
    for (wxWindow* panel : GetPage(int(p))->GetChildren())
      for (wxWindow* child : panel->GetChildren())
        if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(child); bar && bar->GetItemById(wxId)) {
          wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, wxId, bar, bar->GetItemById(wxId));
          event.SetEventObject(bar);
          OnDropdown(event);
          return;
        }
}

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
          const unsigned id = CommandOfWxId(wxId);
          ids += (ids.empty() ? "" : ", ") + std::to_string(id);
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
    tabs += (tabs.empty() ? "" : ", ") + std::string("{\"caption\": ") + quotedJson(page->GetLabel().utf8_string()) +
            ", \"panels\": [" + panels + "]}";
  }
  std::string tabRects;
  for (size_t p = 0; p < m_pages.GetCount(); p++) {
    const wxRect& r = m_pages.Item(p).rect;
    const wxPoint at = ClientToScreen(r.GetTopLeft()) - frameAt;
    tabRects += (tabRects.empty() ? "[" : ", [") + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                std::to_string(at.x + r.width) + ", " + std::to_string(at.y + r.height) + "]";
  }
  return "{\"shown\": " + std::string(IsShownOnScreen() ? "true" : "false") + ", \"active\": " +
         std::to_string(GetActivePage()) + ", \"tabs\": [" + tabs + "], \"tabRects\": [" + tabRects + "], \"buttonRects\": {" + rects + "}}";
}

// ---- The frame's ribbon look

bool CMainFrame::CreateRibbonBar() {
  if (m_pRibbon) return true;
  RibbonDef def;
  if (!LoadRibbonDef(def)) return false;
  m_pRibbon = new CRibbonBar(this, def);
  if (!m_mgr.AddPane(m_pRibbon, wxAuiPaneInfo().Name("Ribbon").Caption("Ribbon").Top().Layer(20).CaptionVisible(false)
                                    .Floatable(false).Movable(false).Dockable(false).PaneBorder(false).Resizable(false)
                                    .BestSize(m_pRibbon->GetBestSize()).MinSize(m_pRibbon->GetBestSize()))) {
    m_pRibbon->Destroy();
    m_pRibbon = nullptr;
    return false;
  }
  m_pZoomSlider = new CZoomSlider(this);
  m_mgr.AddPane(m_pZoomSlider, wxAuiPaneInfo().Name("ZoomSlider").Caption("Zoom").Bottom().Layer(20).CaptionVisible(false)
                                   .Floatable(false).Movable(false).Dockable(false).PaneBorder(false).Resizable(false)
                                   .BestSize(m_pZoomSlider->GetBestSize()));
  // The slider follows the active view's zoom at idle time, as the zoom box does.
  m_pZoomSlider->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent&) {
    if (COrvaloUnekView* view = GetFrameDoc(this) ? GetFrameView(this) : nullptr)
      m_pZoomSlider->ShowZoom(float(view->GetLayout().GetZoomRatio()));
  });
  // The ribbon takes the place of the menu bar and the tool bars; they stay made (hidden), as
  // their lists and boxes serve the ribbon's commands too.
  for (const auto& name : m_barOrder) m_mgr.GetPane(wxString(name)).Hide();
  m_pClassicMenuBar = GetMenuBar();
  if (m_pClassicMenuBar) DetachMenuBar();
  return true;
}

void CRibbonBar::SetTouchMode(bool on) {
  if (m_touch == on) return;
  m_touch = on;
  Build();
  if (CMainFrame* frame = m_frame) {
    frame->GetAuiManager().GetPane(this).BestSize(GetBestSize()).MinSize(GetBestSize());
    frame->GetAuiManager().Update();
  }
}
