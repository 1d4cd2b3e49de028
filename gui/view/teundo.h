// The undo group of one change of the in-place text editor, closed on every way out.
#pragma once
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"

class TEUndoGroup {
 public:
  TEUndoGroup(ZPSelect* select, const char16_t* label, int mode) : m_select(select) {
    if (m_select && zpSelectUndoBeginMarkIChar(m_select, label, mode) != 0) m_select = nullptr;
  }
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
