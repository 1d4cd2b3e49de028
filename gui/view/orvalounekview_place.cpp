// Placing pages of other PDF files, inserting pages and images from files, and watermarks, from the
// view.
#include "gui/view/orvalounekview_public.h"

#include "runtime/diag.h"

bool COrvaloUnekView::PlacePage(PagePlaceRequest*) {
  dvkErrorNotInVersion("COrvaloUnekView::PlacePage");
  return false;
}
int COrvaloUnekView::PlacePageAndSelect(PagePlaceRequest*) {
  dvkErrorNotInVersion("COrvaloUnekView::PlacePageAndSelect");
  return 0;
}
void COrvaloUnekView::InsertPagesFromFile(const char16_t*) { dvkErrorNotInVersion("COrvaloUnekView::InsertPagesFromFile"); }
void COrvaloUnekView::ReplacePagesFromFile(const char16_t*) { dvkErrorNotInVersion("COrvaloUnekView::ReplacePagesFromFile"); }
int COrvaloUnekView::InsertBlankPages() { return dvkErrorNotInVersion("COrvaloUnekView::InsertBlankPages"); }
void COrvaloUnekView::PlacePagesFromFile(const char16_t*) { dvkErrorNotInVersion("COrvaloUnekView::PlacePagesFromFile"); }
void COrvaloUnekView::AddResourcePagesFromFile(const char16_t*) {
  dvkErrorNotInVersion("COrvaloUnekView::AddResourcePagesFromFile");
}
void COrvaloUnekView::AddWatermark() { dvkErrorNotInVersion("COrvaloUnekView::AddWatermark"); }
void COrvaloUnekView::RemoveWatermarks() { dvkErrorNotInVersion("COrvaloUnekView::RemoveWatermarks"); }
void COrvaloUnekView::RemoveWatermarkOnPage(ZPDoc*, int32_t) { dvkErrorNotInVersion("COrvaloUnekView::RemoveWatermarkOnPage"); }
void COrvaloUnekView::ShowImageAttributes(ZPVisual*) { dvkErrorNotInVersion("COrvaloUnekView::ShowImageAttributes"); }
int COrvaloUnekView::CreateSignatureDocument(const char16_t*, const char16_t*) {
  return dvkErrorNotInVersion("COrvaloUnekView::CreateSignatureDocument");
}
int COrvaloUnekView::InsertImage(const char16_t*, ZPVisual*, bool, int32_t, ZPVisual** result) {
  if (result) *result = nullptr;
  return dvkErrorNotInVersion("COrvaloUnekView::InsertImage");
}
