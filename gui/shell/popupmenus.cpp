// Filling the pop-up menus of stamps, signatures and fonts as they open, and tidying them.
#include "gui/shell/popupmenus.h"

#include <algorithm>

#include <wx/menu.h>

#include "gui/annots/standardstamps.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/text/textformatboxes.h"
#include "platform/gui/strings.h"

namespace {

wxString stringOr(unsigned id, const char* english) {
  wxString text;
  if (LoadString(id, text) && !text.empty()) return text;
  return english;
}

// A name as a menu shows it: "&" is not a mnemonic there.
wxString menuText(const wxString& name) {
  wxString text = name;
  text.Replace("&", "&&");
  return text;
}

// The placeholder's position in popup (or that of the first entry of its range), and the popup
// without the placeholder and the range's entries; false without either.
bool clearRange(wxMenu* popup, unsigned first, unsigned last, size_t& at) {
  if (!popup) return false;
  bool found = false;
  for (size_t i = popup->GetMenuItemCount(); i-- > 0;) {
    wxMenuItem* item = popup->FindItemByPosition(i);
    const unsigned id = item->IsSeparator() || item->GetSubMenu() ? 0 : WxIdToCommand(item->GetId());
    if (id < first || id > last) continue;
    at = i;
    found = true;
    popup->Destroy(item);
  }
  return found;
}

// The menu in the tree of menu that holds the placeholder or an entry of its range as its own
// item: a menu filled before may no longer hold the placeholder itself.
wxMenu* menuHolding(wxMenu* menu, unsigned first, unsigned last) {
  if (!menu) return nullptr;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || item->GetSubMenu()) continue;
    const unsigned id = WxIdToCommand(item->GetId());
    if (id >= first && id <= last) return menu;
  }
  for (wxMenuItem* item : menu->GetMenuItems())
    if (wxMenu* found = menuHolding(item->GetSubMenu(), first, last)) return found;
  return nullptr;
}

bool holdsRange(const wxMenu* popup, unsigned first, unsigned last) {
  for (const wxMenuItem* item : popup->GetMenuItems()) {
    if (item->IsSeparator() || item->GetSubMenu()) continue;
    const unsigned id = WxIdToCommand(item->GetId());
    if (id >= first && id <= last) return true;
  }
  return false;
}

bool isRemovable(const wxMenuItem* item, const std::vector<unsigned>& nonPermitted);

bool isEmptySubMenu(const wxMenu* menu, const std::vector<unsigned>& nonPermitted) {
  for (const wxMenuItem* item : menu->GetMenuItems())
    if (!isRemovable(item, nonPermitted)) return false;
  return true;
}

bool isRemovable(const wxMenuItem* item, const std::vector<unsigned>& nonPermitted) {
  if (item->IsSeparator()) return true;
  if (const wxMenu* sub = item->GetSubMenu()) return isEmptySubMenu(sub, nonPermitted);
  const unsigned id = WxIdToCommand(item->GetId());
  return std::find(nonPermitted.begin(), nonPermitted.end(), id) != nonPermitted.end();
}

void collectTexts(const wxMenu* menu, std::vector<wxString>& out) {
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) {
      out.push_back("-");
      continue;
    }
    out.push_back(item->GetItemLabelText());
    if (const wxMenu* sub = item->GetSubMenu()) collectTexts(sub, out);
  }
}

}  // namespace

bool FillSignaturePopup(wxMenu* popup, const std::vector<std::string>& names) {
  size_t at = 0;
  if (!clearRange(popup, IDSIGNATURE_MIN, IDSIGNATURE_MIN_LAST, at)) return false;
  size_t added = 0;
  for (size_t j = 0; j < names.size() && IDSIGNATURE_MIN + j <= IDSIGNATURE_MIN_LAST; j++) {
    if (names[j].empty()) continue;
    popup->Insert(at + added++, CommandToWxId(IDSIGNATURE_MIN + unsigned(j)), menuText(wxString::FromUTF8(names[j])));
  }
  if (added == 0) popup->Insert(at, CommandToWxId(IDSIGNATURE_MIN), stringOr(605, "No Signatures Defined"));
  return true;
}

bool FillFontPopup(wxMenu* popup, const std::vector<wxString>& entries) {
  if (!popup || !holdsRange(popup, ID_FONT_LIST_FIRST, ID_FONT_LIST_LAST)) return false;
  // The font menu is the list alone: its separators are the list's too.
  while (popup->GetMenuItemCount() > 0) popup->Destroy(popup->FindItemByPosition(0));
  const size_t at = 0;
  size_t pos = at;
  for (size_t i = 0; i < entries.size() && ID_FONT_LIST_FIRST + i <= ID_FONT_LIST_LAST; i++) {
    if (entries[i].StartsWith("-")) {
      // No separator at the top of the list.
      if (i > 0) popup->InsertSeparator(pos++);
      continue;
    }
    // A check item: the current font shows ticked (its update handler checks it).
    popup->InsertCheckItem(pos++, CommandToWxId(ID_FONT_LIST_FIRST + unsigned(i)), menuText(entries[i]));
  }
  if (pos == at) popup->InsertCheckItem(at, CommandToWxId(ID_FONT_LIST_FIRST), stringOr(216, "No fonts"));
  return true;
}

void TidyPopupMenu(wxMenu* popup, const std::vector<unsigned>& nonPermitted) {
  if (!popup) return;
  for (size_t i = popup->GetMenuItemCount(); i-- > 0;) {
    wxMenuItem* item = popup->FindItemByPosition(i);
    if (item->GetSubMenu() && isEmptySubMenu(item->GetSubMenu(), nonPermitted)) popup->Destroy(item);
  }
  for (size_t i = popup->GetMenuItemCount(); i-- > 0;) {
    wxMenuItem* item = popup->FindItemByPosition(i);
    if (!item->IsSeparator()) continue;
    const bool last = i + 1 == popup->GetMenuItemCount();
    const bool first = i == 0;
    const bool afterSeparator = i > 0 && popup->FindItemByPosition(i - 1)->IsSeparator();
    if (first || last || afterSeparator) popup->Destroy(item);
  }
}

void PreparePopupMenu(CMainFrame& frame, wxMenu* menu, bool tidyAll) {
  if (!menu) return;
  std::vector<wxMenu*> filled;
  if (wxMenu* stamps = menuHolding(menu, IDSTAMPMENU_MIN, IDSTAMPMENU_MIN_LAST)) {
    LoadUserStamps();
    frame.FillStampMenu(stamps);
    filled.push_back(stamps);
  }
  if (wxMenu* signatures = menuHolding(menu, IDSIGNATURE_MIN, IDSIGNATURE_MIN_LAST)) {
    // The folder as it is now: images may have been added or removed outside the program.
    frame.ReadSignatureImages();
    filled.push_back(signatures);
    std::vector<std::string> names;
    for (const SignatureImage& image : frame.GetSignatureImages()) names.push_back(image.name);
    FillSignaturePopup(signatures, names);
  }
  if (wxMenu* fonts = menuHolding(menu, ID_FONT_LIST_FIRST, ID_FONT_LIST_LAST)) {
    std::vector<wxString> entries;
    if (TextFontBox* box = FindTextFontBox(&frame)) {
      box->Refill();
      for (unsigned i = 0; i < box->GetCount(); i++) entries.push_back(box->GetString(i));
    }
    FillFontPopup(fonts, entries);
    filled.push_back(fonts);
  }
  std::vector<wxMenu*> menus = tidyAll ? std::vector<wxMenu*>{menu} : filled;
  for (size_t i = 0; i < menus.size(); i++) {
    TidyPopupMenu(menus[i], frame.GetNonPermittedCommands());
    if (tidyAll)
      for (wxMenuItem* item : menus[i]->GetMenuItems())
        if (item->GetSubMenu()) menus.push_back(item->GetSubMenu());
  }
  frame.m_lastPopupTexts.clear();
  collectTexts(menu, frame.m_lastPopupTexts);
  // What the menu shows, for the window tests (nothing without a test state).
  if (COrvaloUnekApp* app = GetApp()) app->WriteTestState();
}

void CMainFrame::AppendFontMenu(wxMenu* edit) {
  if (!edit) return;
  auto* fonts = new wxMenu;
  fonts->AppendCheckItem(CommandToWxId(ID_FONT_LIST_FIRST), stringOr(216, "No fonts"));
  edit->AppendSubMenu(fonts, "Fo&nt");
  // The Edit menu's opening fills it (with the signatures, mainfrm_signatures.cpp).
}
