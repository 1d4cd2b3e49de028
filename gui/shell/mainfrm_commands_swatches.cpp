// The document's swatches at the frame: the Swatches command (Ctrl+T, the colour dialog on its
// Swatches tab), a catalogue colour applied to the selection and the drawing attributes, and the
// catalogue as RGB values for colour buttons.
#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/utils.h>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

// The catalogue of a document, built under the wait cursor the first time. Null (the error
// cleared: an empty catalogue is no failure of the command) when there is none.
const ZPColourEntry* catalogueOf(ZPDoc* pdf, int32_t* count) {
  *count = 0;
  if (!pdf) return nullptr;
  std::unique_ptr<wxBusyCursor> busy(OnGuiThread() && !zpDocHasColourCatalogue(pdf) ? new wxBusyCursor : nullptr);
  const ZPColourEntry* entries = zpDocGetColourCatalogue(pdf, count);
  if (!entries) dvkErrorClear();
  return entries;
}

}  // namespace

uint32_t CMainFrame::GetDocColourRGB(ZPDoc* pdf, const ZPColour& colour) {
  ZPPage* page = pdf ? zpDocGetPage(pdf, 0) : nullptr;
  if (pdf && !page) dvkErrorClear();
  float rgb[3] = {0, 0, 0};
  zpColourGetRGB(page, rgb, &colour);
  if (page) zpPageRelease(page);
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return byte(rgb[0]) | byte(rgb[1]) << 8 | byte(rgb[2]) << 16;
}

int CMainFrame::GetDocumentSwatches(int** colours, char** flags) {
  if (!colours || !flags) return 0;
  *colours = nullptr;
  *flags = nullptr;
  COrvaloUnekView* view = ActiveView();
  ZPDoc* pdf = view && view->GetPdfDoc() ? view->GetPdfDoc() : GetDocPdf(GetActiveDoc());
  int32_t count = 0;
  const ZPColourEntry* entries = catalogueOf(pdf, &count);
  if (!entries || count <= 0) return 0;
  *colours = new int[size_t(count)];
  *flags = new char[size_t(count)];
  for (int32_t i = 0; i < count; i++) {
    (*flags)[i] = entries[i].textFlag ? 1 : 0;
    (*colours)[i] = int(GetDocColourRGB(pdf, *entries[i].colour));
  }
  return count;
}

void CMainFrame::ApplyDocColour(int index, bool fill) {
  COrvaloUnekView* view = ActiveView();
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  ZPGState* attributes = GetDrawingAttributes();
  int32_t count = 0;
  if (!pdf || !attributes || index < 0 || !catalogueOf(pdf, &count)) return;
  ZPColour colour{};
  if (!zpDocGetCatalogueColour(&colour, pdf, index)) return;
  colour.useMark = -3;
  // The catalogue's own record goes on, so that a spot or CMYK colour stays what it is.
  const int rc = fill ? view->SetFillColour(&colour, 0) : view->SetStrokeColour(&colour, 0);
  if (rc) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()));
    dvkErrorClear();
    return;
  }
  if (fill) zpvGStateSetFillColour(attributes, &colour);
  else zpvGStateSetStrokeColour(attributes, &colour);
  const uint32_t rgb = GetDocColourRGB(pdf, colour);
  const int shown[3] = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)};
  ShowColoursInRibbon(fill ? shown : nullptr, fill ? nullptr : shown);
}

void CMainFrame::OnSwatches() { OnOpenFillPalette(1); }
