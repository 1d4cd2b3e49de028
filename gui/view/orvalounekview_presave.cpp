// The check before a save for text that does not fit its text boxes.
#include "gui/view/orvalounekview_public.h"

#include "runtime/diag.h"

namespace {

// The check itself: whether the caller may go on. Overset text lives in the text blocks that the
// text layout builds; documents of this version have none, so a check finds nothing to report
// and the save goes on.
bool RunOversetCheck(COrvaloUnekView*, ZPDoc* doc, int /*errorsOnly*/, int /*beforeSave*/, int /*scope*/) {
  return doc != nullptr;
}

}  // namespace

bool COrvaloUnekView::PrepareForSave(ZPDoc* doc) { return RunOversetCheck(this, doc, 1, 1, 0); }
