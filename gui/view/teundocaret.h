// The in-place editor's caret across an undo. The undone step rebuilds the lines the editor points
// into, so before it the caret is remembered by what outlives the step: the first character of its
// chain (characters outlive the steps that remove them), its place in the chain's text, and its
// page point. After the step (the view's idle processing) the caret is found again in the chain,
// its place less what the step took away.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPTLine;
struct ZPVisual;

class TEUndoCaret {
 public:
  // Before the undo: the caret at index of line, at point (the page's own orientation) of page.
  void Remember(ZPTLine* line, int32_t index, int32_t page, const ZPPoint& point);
  // A caret waits to be found again: its page and point, once (the wait ends).
  bool TakePending(int32_t* page, ZPPoint* point);
  // The caret in the chain on the page after the undo; false when the chain is not there. The
  // chain is looked for once.
  bool FindInChain(ZPPage* page, ZPTLine** line, int32_t* index);
  // The document goes: nothing is looked for any more.
  void Forget();

 private:
  ZPVisual* m_chainChar = nullptr;
  int64_t m_offset = 0, m_chainLength = 0;
  bool m_pending = false;
  int32_t m_page = -1;
  ZPPoint m_point{0, 0};
};
