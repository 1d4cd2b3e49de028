// The shortcut list: the keys of the text format commands that work while text is edited, read
// from the frame's accelerator table of text editing, so the list shows the keys that really work.
#pragma once
#include <span>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

struct AccelDef;

struct ShortcutRow {
  wxString keys;       // "Ctrl + Shift + ;"
  wxString operation;  // "Decrease Line Space"
};

// "Ctrl + Shift + ;" for the accelerator's modifiers and key.
wxString ShortcutKeyText(const AccelDef& accel);
// The rows as the list shows them, from the top: the text spacing and size commands that table
// binds, the last of them first. A command the table does not bind is left out.
std::vector<ShortcutRow> ShortcutRows(std::span<const AccelDef> table);

class CShortcuts : public CBCGPDialogStyled {
 public:
  explicit CShortcuts(wxWindow* parent = nullptr);
  wxListCtrl* GetList() const { return m_pList; }

 private:
  wxListCtrl* m_pList = nullptr;
};
