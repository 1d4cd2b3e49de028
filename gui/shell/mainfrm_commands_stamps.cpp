// The frame's stamp commands: Tools > Stamps with the standard stamps (4600 to 4622) and the user
// stamps (20000 and up, the PDF files of the user stamp folder); choosing one keeps it as the stamp
// the stamp tool places and chooses that tool.
#include <wx/menu.h>

#include "annots/zpfannot.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/standardstamps.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdui.h"
#include "platform/gui/strings.h"

namespace {

// "Set source folder..."
constexpr unsigned kStringSetSourceFolder = 604;

wxString setSourceFolderText() {
  wxString text;
  if (LoadString(kStringSetSourceFolder, text) && !text.empty()) return text;
  return "Set source folder...";
}

bool isStandardStampCommand(unsigned id) { return id >= IDB_ST_APPROVED && id <= IDB_ST_ACCEPTED_LAST; }
bool isUserStampCommand(unsigned id) { return id >= IDSTAMPMENU_MIN && id <= IDSTAMPMENU_MIN_LAST; }

}  // namespace

void CMainFrame::AppendStampMenu(wxMenu* tools) {
  if (!tools) return;
  auto* stamps = new wxMenu;
  for (int i = 0; i < STANDARD_STAMP_COUNT; i++)
    stamps->AppendCheckItem(CommandToWxId(IDB_ST_APPROVED + unsigned(i)), wxString::FromUTF8(StandardStampLabel(i)));
  stamps->AppendSeparator();
  m_pUserStampMenu = new wxMenu;
  m_pUserStampMenu->AppendCheckItem(CommandToWxId(IDSTAMPMENU_MIN), setSourceFolderText());
  stamps->AppendSubMenu(m_pUserStampMenu, "&User Stamps");
  tools->AppendSeparator();
  tools->AppendSubMenu(stamps, "&Stamps");
  // The user stamps as the folder holds them when the frame is made, and again each time the
  // Tools menu opens (the folder may have changed meanwhile), before its sub-menus show.
  LoadUserStamps();
  FillStampMenu(m_pUserStampMenu);
  Bind(wxEVT_MENU_OPEN, [this, tools](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() == tools) {
      LoadUserStamps();
      FillStampMenu(m_pUserStampMenu);
    }
  });
}

bool CMainFrame::FillStampMenu(wxMenu* popup) {
  if (!popup) return false;
  const int placeholder = CommandToWxId(IDSTAMPMENU_MIN);
  size_t at = 0;
  if (!popup->FindChildItem(placeholder, &at)) return false;
  while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
  const int count = UserStampCount();
  for (int i = 0; i < count; i++)
    popup->InsertCheckItem(at + size_t(i), CommandToWxId(IDSTAMPMENU_MIN + unsigned(i)),
                           wxString::FromUTF8(UserStampName(i)));
  if (count == 0) popup->InsertCheckItem(at, placeholder, setSourceFolderText());
  return true;
}

void CMainFrame::OnStamp(unsigned id) {
  int standard = -1, user = -1;
  if (isStandardStampCommand(id)) {
    standard = int(id - IDB_ST_APPROVED);
  } else if (isUserStampCommand(id)) {
    if (UserStampCount() == 0) {
      // The user stamp folder is chosen on the preferences' third page; the folder is read again
      // after the sheet closes.
      ShowAppPreferencesPage(2);
      LoadUserStamps();
      if (UserStampCount() == 0) return;
    }
    user = int(id - IDSTAMPMENU_MIN);
    if (user >= UserStampCount()) return;
  } else {
    return;
  }
  m_nStampIndex = standard;
  m_nUserStampIndex = user;
  OnAnnotOrFieldTool(ID_ANNOTSQUARE_LAST);
}

void CMainFrame::OnUpdateStamp(CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  pCmdUI->Enable(true);
  int standard = m_nStampIndex, user = m_nUserStampIndex;
  // The selected stamp's own stamp shows, when a stamp is selected on the page.
  COrvaloUnekView* view = GetFrameDoc(this) ? GetFrameView(this) : nullptr;
  CAnnotMaster* layer = view && view->GetPdfDoc() ? view->GetAnnotMaster() : nullptr;
  if (auto* note = layer ? dynamic_cast<CAnnotNote*>(layer->GetSelectedAnnot()) : nullptr;
      note && note->GetKind() == ZPANNOT_STAMP) {
    const std::string name = note->GetStampName();
    standard = StandardStampIndex(name.c_str());
    user = standard < 0 ? UserStampIndex(name.c_str()) : -1;
  }
  const unsigned id = pCmdUI->m_nID;
  if (isStandardStampCommand(id)) pCmdUI->SetCheck(standard == int(id - IDB_ST_APPROVED) ? 1 : 0);
  else if (isUserStampCommand(id))
    pCmdUI->SetCheck(standard < 0 && user == int(id - IDSTAMPMENU_MIN) && UserStampCount() > 0 ? 1 : 0);
}
