// The shortcut list: the keys of the text format commands that work while text is edited, read
// from the frame's accelerator table of text editing, so the list shows the keys that really work.
#pragma once
#include <span>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

struct ShortcutRow {
  wxString keys;       // "Ctrl + Shift + ;"
  wxString operation;  // "Decrease Line Space"
};

// "Ctrl + Shift + ;" for an accelerator's modifiers (wxACCEL_*) and key.
wxString ShortcutKeyText(int flags, int key);

// One text command of the list and its operation's name, in the order the list is filled.
struct ShortcutCommand {
  unsigned id;
  const char* operation;
};
std::span<const ShortcutCommand> GetShortcutCommands();

// The rows as the list shows them, from the top: the commands of GetShortcutCommands that table
// binds (records with flags, key and id), each added at the top, so the last comes first. A
// command the table does not bind is left out.
template <class Accel>
std::vector<ShortcutRow> ShortcutRows(std::span<const Accel> table) {
  std::vector<ShortcutRow> rows;
  for (const ShortcutCommand& command : GetShortcutCommands())
    for (const Accel& accel : table)
      if (accel.id == command.id) {
        rows.insert(rows.begin(), {ShortcutKeyText(accel.flags, accel.key), wxString::FromUTF8(command.operation)});
        break;
      }
  return rows;
}

class CShortcuts : public CBCGPDialogStyled {
 public:
  CShortcuts(wxWindow* parent, const std::vector<ShortcutRow>& rows);
  wxListCtrl* GetList() const { return m_pList; }

 private:
  wxListCtrl* m_pList = nullptr;
};
