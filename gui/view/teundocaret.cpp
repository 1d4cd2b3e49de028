/*
 * Keeps the caret as a character count over its whole chain of lines, because lines and indexes do
 * not survive the rebuild. Remember must run before the undo, while the old chain length can still
 * be measured. Afterwards TakePending and FindInChain each use up their own part of the record, so
 * one can succeed without the other.
 */
#include "gui/view/teundocaret.h"

#include <algorithm>

#include "text/zptline.h"

namespace {

// Characters of the chain before the position, and the chain's length.
int64_t chainOffset(ZPTLine* line, int32_t index) {
  int64_t n = 0;
  // The guard ends the walk if the links ever form a loop.
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && l != line && guard < 10000000; l = l->next, guard++) n += l->count;
  return n + index;
}

int64_t chainLength(ZPTLine* line) {
  int64_t n = 0;
  int32_t guard = 0;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard < 10000000; l = l->next, guard++) n += l->count;
  return n;
}

// The position offset characters into the chain (clamped to its end).
void positionAt(ZPTLine* first, int64_t offset, ZPTLine** line, int32_t* index) {
  ZPTLine* last = first;
  int32_t guard = 0;
  for (ZPTLine* l = first; l && guard < 10000000; l = l->next, guard++) {
    if (l->count > 0) last = l;
    // An offset on a boundary goes to the start of the next line: with lines of 5 and 3
    // characters, offset 5 is index 0 of the second, and offset 8 its end.
    if (offset < l->count || (offset == l->count && !l->next)) {
      *line = l;
      *index = int32_t(offset);
      return;
    }
    offset -= l->count;
  }
  *line = last;
  *index = last ? last->count : 0;
}

}  // namespace

void TEUndoCaret::Remember(ZPTLine* line, int32_t index, int32_t page, const ZPPoint& point) {
  ZPTLine* first = zpTLGetFirstLine(line);
  while (first && first->count == 0 && first->next) first = first->next;
  m_chainChar = first && first->count > 0 ? first->chars[0] : nullptr;
  m_offset = chainOffset(line, std::min(index, line->count));
  m_chainLength = chainLength(line);
  m_page = page;
  m_point = point;
  m_pending = page >= 0;
}

bool TEUndoCaret::TakePending(int32_t* page, ZPPoint* point) {
  if (!m_pending) return false;
  m_pending = false;
  *page = m_page;
  *point = m_point;
  return true;
}

bool TEUndoCaret::FindInChain(ZPPage* page, ZPTLine** line, int32_t* index) {
  int32_t at = 0;
  ZPTLine* found = m_chainChar ? zpPageFindCharLine(page, m_chainChar, &at) : nullptr;
  m_chainChar = nullptr;
  if (!found) return false;
  ZPTLine* first = zpTLGetFirstLine(found);
  // If 40 characters became 37, offset 12 moves to 9; a larger loss stops at 0.
  const int64_t offset = std::max<int64_t>(0, m_offset - (m_chainLength - chainLength(first)));
  positionAt(first, offset, line, index);
  return true;
}

void TEUndoCaret::Forget() {
  m_chainChar = nullptr;
  m_pending = false;
}
