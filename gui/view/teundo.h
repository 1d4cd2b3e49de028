// The undo group of one change of the in-place text editor, closed on every way out.
#pragma once
#include <string>

#include "edit/zpselect.h"
#include "edit/zpselectundo.h"

class TEUndoGroup {
 public:
  // No group without a label (an operation whose name is not known records no step of its own).
  TEUndoGroup(ZPSelect* select, const char16_t* label, int mode) : m_select(label && *label ? select : nullptr) {
    if (m_select && zpSelectUndoBeginMarkIChar(m_select, label, mode) != 0) m_select = nullptr;
  }
  TEUndoGroup(ZPSelect* select, const std::u16string& label, int mode) : TEUndoGroup(select, label.c_str(), mode) {}
  ~TEUndoGroup() { Close(); }
  // Closes the group now (before an undo of it); later calls do nothing.
  void Close() {
    if (m_select) zpSelectUndoEndMark(m_select);
    m_select = nullptr;
  }
  TEUndoGroup(const TEUndoGroup&) = delete;
  TEUndoGroup& operator=(const TEUndoGroup&) = delete;

 private:
  ZPSelect* m_select;
};
