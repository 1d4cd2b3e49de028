// Page operations of the view: deleting, inserting, moving, rotating and cropping pages, and the
// view's Undo command.
#include "gui/view/orvalounekview_public.h"

#include "runtime/diag.h"

void COrvaloUnekView::DeletePages(const int32_t*, int32_t) { dvkErrorNotInVersion("COrvaloUnekView::DeletePages"); }
void COrvaloUnekView::InsertPages(ZPDoc*, const char*, int32_t, int, int32_t, int32_t) {
  dvkErrorNotInVersion("COrvaloUnekView::InsertPages");
}
void COrvaloUnekView::InsertBlankPage(ZPDoc*, int32_t, int, int, float, float) {
  dvkErrorNotInVersion("COrvaloUnekView::InsertBlankPage");
}
void COrvaloUnekView::MovePages(ZPDoc*, int32_t, int32_t, int32_t, int) { dvkErrorNotInVersion("COrvaloUnekView::MovePages"); }
void COrvaloUnekView::DropReorderPages(const int32_t*, int32_t, int32_t) {
  dvkErrorNotInVersion("COrvaloUnekView::DropReorderPages");
}
void COrvaloUnekView::RotatePages(const int32_t*, int32_t, int, bool) { dvkErrorNotInVersion("COrvaloUnekView::RotatePages"); }
void COrvaloUnekView::CropPages(const int32_t*, int32_t, const ZPRect*, bool, bool) {
  dvkErrorNotInVersion("COrvaloUnekView::CropPages");
}
void COrvaloUnekView::SyncPageRotation(const int32_t*, int32_t, bool) {
  dvkErrorNotInVersion("COrvaloUnekView::SyncPageRotation");
}
void COrvaloUnekView::RefreshFontLists(ZPPage*, ZPVisual**, int32_t) {
  dvkErrorNotInVersion("COrvaloUnekView::RefreshFontLists");
}
void COrvaloUnekView::OnEditUndo() { dvkErrorNotInVersion("COrvaloUnekView::OnEditUndo"); }
