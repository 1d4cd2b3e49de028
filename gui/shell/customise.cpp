// The user's shortcut keys and tool bar order, their place in the profile, and the customise
// dialog.
#include "gui/shell/customise.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include "gui/controls/cmdroute.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "platform/gui/dialog.h"
#include "platform/gui/profile.h"

namespace {

// A command the user can give a key: one of the menus' commands.
bool isMenuCommand(unsigned id) {
  for (const MenuItemDef& item : GetMenuDefs())
    if (item.id == id && (item.kind == MenuItemDef::Command || item.kind == MenuItemDef::Check ||
                          item.kind == MenuItemDef::Radio))
      return true;
  return false;
}

// The command that has the key now (the built-in table or the user's), 0 none.
unsigned commandOfKey(CMainFrame& frame, int flags, int key) {
  for (const UserKey& k : GetUserKeys(frame))
    if (k.flags == flags && k.key == key) return k.id;
  for (const AccelDef& d : GetAccelDefs(1001))
    if (d.flags == flags && d.key == key) return d.id;
  return 0;
}

}  // namespace

const std::vector<UserKey>& GetUserKeys(CMainFrame& frame) {
  if (!frame.m_bUserKeysRead) {
    frame.m_bUserKeysRead = true;
    frame.m_userKeys.clear();
    for (const UserKey& k : ParseUserKeys(GetProfileString("Keyboard", "UserKeys").utf8_string()))
      if (isMenuCommand(k.id)) frame.m_userKeys.push_back(k);
  }
  return frame.m_userKeys;
}

void SaveUserKeys(CMainFrame& frame) {
  if (!frame.m_bUserKeysRead) return;
  WriteProfileString("Keyboard", "UserKeys", wxString::FromUTF8(FormatUserKeys(frame.m_userKeys)));
  ProfileFlush();
}

wxString MenuItemText(const MenuItemDef& item, const std::vector<UserKey>& keys) {
  const wxString text = wxString::FromUTF8(item.text ? item.text : "");
  // The last key given to the command is the one it answers to in the profile's order.
  const auto key = std::find_if(keys.rbegin(), keys.rend(), [&](const UserKey& k) { return k.id == item.id; });
  if (key == keys.rend()) return text;
  return text.BeforeFirst('\t') + "\t" + ShortcutText(key->flags, key->key);
}

void ShowUserKeysInMenus(CMainFrame& frame) {
  wxMenuBar* bar = frame.GetMenuBar();
  if (!bar) return;
  const std::vector<UserKey>& keys = GetUserKeys(frame);
  for (const MenuItemDef& item : GetMenuDefs()) {
    if (item.kind != MenuItemDef::Command && item.kind != MenuItemDef::Check && item.kind != MenuItemDef::Radio) continue;
    if (std::none_of(keys.begin(), keys.end(), [&](const UserKey& k) { return k.id == item.id; })) continue;
    if (wxMenuItem* shown = bar->FindItem(CommandToWxId(item.id))) shown->SetItemLabel(MenuItemText(item, keys));
  }
}

void ResetUserKeys(CMainFrame& frame) {
  std::vector<unsigned> had;
  for (const UserKey& k : GetUserKeys(frame)) had.push_back(k.id);
  frame.m_userKeys.clear();
  SaveUserKeys(frame);
  frame.ReloadAccelTable(frame.GetAccelTableId());
  wxMenuBar* bar = frame.GetMenuBar();
  if (!bar) return;
  for (const MenuItemDef& item : GetMenuDefs()) {
    if (std::find(had.begin(), had.end(), item.id) == had.end()) continue;
    if (wxMenuItem* shown = bar->FindItem(CommandToWxId(item.id))) shown->SetItemLabel(MenuItemText(item, {}));
  }
}

bool AssignShortcut(CMainFrame& frame, unsigned id, const wxString& keyText, wxString& why) {
  int flags = 0, key = 0;
  if (!isMenuCommand(id)) {
    why = "That command cannot be given a shortcut.";
    return false;
  }
  if (!ParseShortcut(keyText, flags, key)) {
    why = "\"" + keyText + "\" is not a shortcut key: use Ctrl or Alt with a key, or a function key.";
    return false;
  }
  const unsigned owner = commandOfKey(frame, flags, key);
  if (owner == id) return true;
  if (owner != 0) {
    std::string name = GetCommandName(owner);
    if (name.empty()) name = "command " + std::to_string(owner);
    why = ShortcutText(flags, key) + " is already the shortcut of " + wxString::FromUTF8(name) +
          ". Choose another key, or give that command another key first.";
    return false;
  }
  std::vector<UserKey>& keys = frame.m_userKeys;
  GetUserKeys(frame);
  std::erase_if(keys, [&](const UserKey& k) { return k.id == id; });
  keys.push_back(UserKey{flags, key, id});
  SaveUserKeys(frame);
  frame.ReloadAccelTable(frame.GetAccelTableId());
  ShowUserKeysInMenus(frame);
  return true;
}

unsigned ShortcutCommand(CMainFrame& frame, int flags, int key) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  for (const UserKey& k : GetUserKeys(frame))
    if (k.flags == flags && k.key == key) return k.id;
  if (frame.GetMenuBar()) return 0;
  const bool functionKey = key >= WXK_F1 && key <= WXK_F24;
  if (!functionKey && (flags & (wxACCEL_CTRL | wxACCEL_ALT)) == 0) return 0;
  for (const AccelDef& d : GetAccelDefs(frame.GetAccelTableId()))
    if (d.flags == flags && d.key == key) return d.id;
  return 0;
}

void InstallShortcutHook(CMainFrame& frame) {
  frame.Bind(wxEVT_CHAR_HOOK, [&frame](wxKeyEvent& event) {
    int flags = 0;
    if (event.ControlDown()) flags |= wxACCEL_CTRL;
    if (event.ShiftDown()) flags |= wxACCEL_SHIFT;
    if (event.AltDown()) flags |= wxACCEL_ALT;
    const unsigned id = ShortcutCommand(frame, flags, event.GetKeyCode());
    if (!id) {
      event.Skip();
      return;
    }
    // As the menu item of the command: the frame checks its enabling and runs it.
    wxCommandEvent command(wxEVT_MENU, CommandToWxId(id));
    command.SetEventObject(&frame);
    frame.ProcessWindowEvent(command);
  });
}

// ---- Tool bars

std::vector<unsigned> ToolBarOrder(const wxAuiToolBar* bar) {
  std::vector<unsigned> order;
  for (size_t i = 0; bar && i < bar->GetToolCount(); i++) {
    const wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
    order.push_back(item->GetKind() == wxITEM_SEPARATOR ? 0u : WxIdToCommand(item->GetId()));
  }
  return order;
}

void ReorderToolBar(wxAuiToolBar* bar, const std::vector<unsigned>& order) {
  if (!bar) return;
  std::vector<wxAuiToolBarItem> items;
  for (size_t i = 0; i < bar->GetToolCount(); i++) items.push_back(*bar->FindToolByIndex(int(i)));
  std::vector<bool> taken(items.size(), false);
  std::vector<size_t> arranged;
  for (unsigned id : order) {
    for (size_t i = 0; i < items.size(); i++) {
      const bool separator = items[i].GetKind() == wxITEM_SEPARATOR;
      if (taken[i] || (id == 0 ? !separator : separator || WxIdToCommand(items[i].GetId()) != id)) continue;
      taken[i] = true;
      arranged.push_back(i);
      break;
    }
  }
  for (size_t i = 0; i < items.size(); i++)
    if (!taken[i]) arranged.push_back(i);
  for (size_t i = 0; i < arranged.size(); i++) *bar->FindToolByIndex(int(i)) = items[arranged[i]];
  bar->Realize();
  bar->Refresh();
}

void ApplySavedToolBarOrder(wxAuiToolBar* bar, const std::string& name) {
  const wxString saved = GetProfileString("Toolbars", wxString::FromUTF8(name));
  if (!bar || saved.empty() || saved.length() > 2000) return;
  std::vector<unsigned> order;
  for (const wxString& item : wxStringTokenize(saved, ",", wxTOKEN_STRTOK)) {
    unsigned id = 0;
    const std::string text = item.utf8_string();
    if (text == "0") order.push_back(0);
    else if (ParseCommandId(text, id)) order.push_back(id);
  }
  ReorderToolBar(bar, order);
}

void ResetToolBar(CMainFrame& frame, const ToolBarDef& def) {
  auto* bar = dynamic_cast<wxAuiToolBar*>(frame.FindBarByName(def.name));
  if (!bar) return;
  ReorderToolBar(bar, std::vector<unsigned>(def.buttons.begin(), def.buttons.end()));
  // An empty order is no order: the next start builds the bar as it is built in.
  if (!GetProfileString("Toolbars", wxString::FromUTF8(def.name)).empty()) {
    WriteProfileString("Toolbars", wxString::FromUTF8(def.name), wxString());
    ProfileFlush();
  }
  frame.GetAuiManager().GetPane(bar).BestSize(bar->GetBestSize());
  frame.GetAuiManager().Update();
}

bool MoveToolBarButton(CMainFrame& frame, const std::string& barName, unsigned id, int position, wxString& why) {
  auto* bar = dynamic_cast<wxAuiToolBar*>(frame.FindBarByName(barName));
  std::vector<unsigned> order = ToolBarOrder(bar);
  const auto at = std::find(order.begin(), order.end(), id);
  if (!bar || id == 0 || at == order.end()) {
    why = "That tool bar button is not there.";
    return false;
  }
  order.erase(at);
  // Before the position-th button that stays, separators not counted.
  size_t index = order.size();
  int buttons = 0;
  for (size_t i = 0; i < order.size(); i++)
    if (order[i] != 0 && ++buttons == std::max(position, 1)) {
      index = i;
      break;
    }
  order.insert(order.begin() + long(index), id);
  ReorderToolBar(bar, order);
  std::string text;
  for (unsigned item : order) text += (text.empty() ? "" : ",") + std::to_string(item);
  WriteProfileString("Toolbars", wxString::FromUTF8(barName), wxString::FromUTF8(text));
  ProfileFlush();
  frame.GetAuiManager().GetPane(bar).BestSize(bar->GetBestSize());
  frame.GetAuiManager().Update();
  return true;
}

// ---- The dialog

namespace {

struct ButtonChoice {
  std::string bar;
  unsigned id;
};

class CCustomiseDialog : public CDialog {
 public:
  CCustomiseDialog(CMainFrame& frame) : CDialog(&frame, wxID_ANY, "Customise") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
    const int border = FromDIP(10);
    m_command = new wxChoice(this, wxID_ANY);
    m_command->Append("");
    for (const MenuItemDef& item : GetMenuDefs()) {
      if (item.kind != MenuItemDef::Command && item.kind != MenuItemDef::Check && item.kind != MenuItemDef::Radio) continue;
      if (std::find(m_commandIds.begin(), m_commandIds.end(), item.id) != m_commandIds.end()) continue;
      const std::string name = GetCommandName(item.id);
      if (name.empty() || m_command->FindString(wxString::FromUTF8(name)) != wxNOT_FOUND) continue;
      m_command->Append(wxString::FromUTF8(name));
      m_commandIds.push_back(item.id);
    }
    m_command->SetSelection(0);
    m_key = new wxTextCtrl(this, wxID_ANY);
    m_key->SetHint("Ctrl+Shift+K");
    m_button = new wxChoice(this, wxID_ANY);
    m_button->Append("");
    for (const ToolBarDef& def : GetToolBarDefs()) {
      for (unsigned id : ToolBarOrder(dynamic_cast<wxAuiToolBar*>(frame.FindBarByName(def.name)))) {
        if (id == 0 || !*GetCommandLabel(id)) continue;
        m_button->Append(wxString::FromUTF8(std::string(def.caption) + ": " + GetCommandLabel(id)));
        m_buttons.push_back(ButtonChoice{def.name, id});
      }
    }
    m_button->SetSelection(0);
    m_position = new wxTextCtrl(this, wxID_ANY);
    m_resetKeys = new wxCheckBox(this, wxID_ANY, "Reset all &shortcut keys");
    m_resetBars = new wxCheckBox(this, wxID_ANY, "Reset all &tool bars");
    grid->Add(new wxStaticText(this, wxID_ANY, "Command:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_command, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "New shortcut key:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_key, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Tool bar button:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_button, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Move to place:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_position, 1, wxEXPAND);
    grid->AddGrowableCol(1);
    sizer->Add(grid, 1, wxEXPAND | wxALL, border);
    sizer->Add(m_resetKeys, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
    sizer->Add(m_resetBars, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizerAndFit(sizer);
  }

  unsigned Command() const {
    const int n = m_command->GetSelection();
    return n > 0 && size_t(n) <= m_commandIds.size() ? m_commandIds[size_t(n - 1)] : 0;
  }
  wxString Key() const { return m_key->GetValue().Strip(wxString::both); }
  const ButtonChoice* Button() const {
    const int n = m_button->GetSelection();
    return n > 0 && size_t(n) <= m_buttons.size() ? &m_buttons[size_t(n - 1)] : nullptr;
  }
  bool ResetKeys() const { return m_resetKeys->GetValue(); }
  bool ResetBars() const { return m_resetBars->GetValue(); }
  long Position() const {
    long value = 0;
    return m_position->GetValue().Strip(wxString::both).ToLong(&value) ? value : 0;
  }

 private:
  wxChoice* m_command;
  wxTextCtrl* m_key;
  wxChoice* m_button;
  wxTextCtrl* m_position;
  wxCheckBox* m_resetKeys;
  wxCheckBox* m_resetBars;
  std::vector<unsigned> m_commandIds;
  std::vector<ButtonChoice> m_buttons;
};

}  // namespace

void RunCustomiseDialog(CMainFrame& frame) {
  // The normal table while the dialog is up: its keys are the ones being changed.
  const int previous = SetAcceleratorTable(1001);
  CCustomiseDialog dialog(frame);
  if (dialog.DoModal() == IDOK) {
    // The resets first: a key or a place given in the same dialog is kept.
    if (dialog.ResetKeys()) ResetUserKeys(frame);
    if (dialog.ResetBars())
      for (const ToolBarDef& def : GetToolBarDefs()) ResetToolBar(frame, def);
    wxString why;
    if (dialog.Command() && !dialog.Key().empty() && !AssignShortcut(frame, dialog.Command(), dialog.Key(), why))
      ShowMessageUtf8(why.utf8_str());
    if (const ButtonChoice* button = dialog.Button()) {
      if (dialog.Position() < 1) ShowMessageUtf8("The place of a tool bar button is a number from 1.");
      else if (!MoveToolBarButton(frame, button->bar, button->id, int(dialog.Position()), why))
        ShowMessageUtf8(why.utf8_str());
    }
  }
  if (frame.GetAccelTableId() == 1001) SaveUserKeys(frame);
  SetAcceleratorTable(previous);
}

void CMainFrame::OnViewCustomise() { RunCustomiseDialog(*this); }
