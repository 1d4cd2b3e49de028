// The swatch list of the document's colour catalogue.
#include "gui/annots/swatchlist.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/utils.h>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "runtime/diag.h"

namespace {

// The bitmap drawn for a row and the image list that takes it must have the same size, so both
// read it here, as does the width of the first column.
constexpr int kCellSize = 16;
const wxColour kMarked(0x8D, 0x8D, 0x8D);

// The document of the frame's active page view (the view whose selection the dialogs colour).
ZPDoc* activePdf() {
  // Falls through to the active document when there is no frame, no active view, or a view without
  // a document. The result can still be null, and GetSwatchCatalogue tests for that.
  ViewHost* frame = ViewHost::Get();
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  if (view && view->GetPdfDoc()) return view->GetPdfDoc();
  return GetDocPdf(GetActiveDoc());
}

// A component as the row shows it: times the factor, halves away from zero.
long scaled(float value, int factor) { return std::lround(double(value) * factor); }

// "LABEL=VALUE " for one component; the label alone for a colour without a space.
wxString componentText(const char* label, const ZPColour& c, int component, int factor) {
  if (c.kind == ZP_CS_BAD) return label;
  return wxString::Format("%s=%ld ", label, scaled(c.components[component], factor));
}

wxString labelled(const ZPColour& c, std::initializer_list<const char*> labels, int factor) {
  wxString text;
  int i = 0;
  for (const char* label : labels) text += componentText(label, c, i++, factor);
  return text;
}

wxString grayText(const ZPColour& c, const char* label) { return labelled(c, {label}, 100); }
wxString rgbText(const ZPColour& c) { return labelled(c, {"R", "G", "B"}, 255); }
wxString cmykText(const ZPColour& c) { return labelled(c, {"C", "M", "Y", "K"}, 100); }

}  // namespace

const ZPColourEntry* GetSwatchCatalogue(int32_t* count) {
  int32_t ignored = 0;
  // A null count is pointed at a local, so the code below can write through it untested. The zero
  // is stored before the first return, so a caller's loop over count entries does nothing when
  // there is no document.
  if (!count) count = &ignored;
  *count = 0;
  ZPDoc* pdf = activePdf();
  if (!pdf) return nullptr;
  // The wait cursor appears only on the GUI thread and only when the catalogue still has to be
  // built. The pointer's destructor restores the normal cursor on return.
  std::unique_ptr<wxBusyCursor> busy(OnGuiThread() && !zpDocHasColourCatalogue(pdf) ? new wxBusyCursor : nullptr);
  const ZPColourEntry* entries = zpDocGetColourCatalogue(pdf, count);
  // A catalogue that could not be built leaves an empty list, not a message per row.
  if (!entries) dvkErrorClear();
  return entries;
}

// Called for its side effect: a later fill of the list then finds the catalogue built and needs no
// wait cursor.
void EnsureSwatchCatalogue() { GetSwatchCatalogue(nullptr); }

const ZPColour* GetSwatchColour(int index) {
  int32_t count = 0;
  const ZPColourEntry* entries = GetSwatchCatalogue(&count);
  // Compares the index stored in each entry, not the entry's position, and the first match wins.
  // The lookup goes through GetSwatchCatalogue, so it can itself cause the catalogue to be built.
  for (int32_t i = 0; i < count; i++)
    if (entries[i].index == index) return entries[i].colour;
  return nullptr;
}

wxString SwatchRowText(const ZPColour* colour) {
  if (!colour || colour->kind == ZP_CS_BAD) return "No Colour";
  const ZPColour& c = *colour;
  switch (c.kind) {
    case ZP_CS_DEVICE_GRAY: return grayText(c, "Gray");
    case ZP_CS_DEVICE_RGB:
    case ZP_CS_CAL_RGB: return rgbText(c);
    case ZP_CS_DEVICE_CMYK:
    case ZP_CS_CAL_CMYK: return cmykText(c);
    case ZP_CS_CAL_GRAY: return grayText(c, "Cal Gray");
    case ZP_CS_LAB: return labelled(c, {"L", "A", "B"}, 100);
    // The number of components picks the labels: 1 reads as gray, 3 as RGB on the 255 scale, 4 as
    // CMYK. Two components of 0.25 and 0.5 give "ICC 0=25 ICC 1=50 ".
    case ZP_CS_ICC_BASED: {
      if (c.count == 1) return grayText(c, "Gray");
      if (c.count == 3) return rgbText(c);
      if (c.count == 4) return cmykText(c);
      wxString text;
      for (int i = 0; i < c.count && i < ZP_COLOUR_MAX_COMPONENTS; i++)
        text += componentText(wxString::Format("ICC %d", i).utf8_str(), c, i, 100);
      return text;
    }
    case ZP_CS_SEPARATION:
      return wxString::Format("Sep (%s) %ld", wxString::FromUTF8(c.colorantName ? c.colorantName : ""),
                              scaled(c.components[0], 100));
    // From here down only the first component is shown, so a Device N colour starting with 0.4
    // reads "Device N=40 " whatever its other components are.
    case ZP_CS_DEVICE_N: return grayText(c, "Device N");
    case ZP_CS_INDEXED: return grayText(c, "Indexed");
    case ZP_CS_PATTERN: return grayText(c, "Pattern");
    case ZP_CS_SHADE: return grayText(c, "Shade");
    default: return grayText(c, "Bad Space");
  }
}

uint32_t SwatchCellRGB(ZPPage* page, const ZPColour* colour) {
  if (!colour || colour->kind == ZP_CS_BAD) return 0xFFFFFF;
  float rgb[3] = {1, 1, 1};
  zpColourGetRGB(page, rgb, colour);
  // The cell shows what the colour paints with, truncated as a cell colour is.
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  // Red goes in the high byte: 1, 0.5 and 0 give 0xFF7F00. The 127.5 is cut to 127 here, while the
  // row text of the same RGB colour rounds it to 128.
  return byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);
}

// ---- The list ------------------------------------------------------------------------------------

CSwatchList::CSwatchList(wxWindow* parent, wxWindowID id)
    : CBCGPListCtrlStyled(parent, id, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES) {
  AppendColumn("");
  AppendColumn("");
  m_pCells = new wxImageList(kCellSize, kCellSize, false);
  // SetImageList leaves ownership with the caller, so the destructor has to delete the list.
  SetImageList(m_pCells, wxIMAGE_LIST_SMALL);
}

CSwatchList::~CSwatchList() {
  // Detached before the delete, so that the control does not hold a dangling pointer while its
  // base class is destroyed.
  SetImageList(nullptr, wxIMAGE_LIST_SMALL);
  delete m_pCells;
}

void CSwatchList::Fill(const ZPColourEntry* entries, int32_t count, bool textOnly, ZPPage* page) {
  DeleteAllItems();
  m_pCells->RemoveAll();
  // The old mark is a row number of the deleted rows; kept, it would make the next MarkRow whiten
  // an unrelated row.
  m_nMarked = -1;
  auto addRow = [&](const ZPColour* colour, long index) {
    const uint32_t rgb = SwatchCellRGB(page, colour);
    wxBitmap cell(kCellSize, kCellSize);
    {
      // The inner block ends the DC before the bitmap is used: a bitmap still selected into a
      // memory DC must not be handed to the image list.
      wxMemoryDC dc(cell);
      dc.SetBackground(wxBrush(wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
      dc.Clear();
      dc.SetPen(*wxGREY_PEN);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(0, 0, kCellSize, kCellSize);
    }
    const long row = InsertItem(GetItemCount(), "", m_pCells->Add(cell));
    SetItem(row, 1, SwatchRowText(colour));
    // Rows and entries drift apart when textOnly skips some: if only the third entry is used by
    // text, row 0 carries that entry's index. IndexOfRow and RowOfIndex therefore go by this item
    // data.
    SetItemData(row, index);
  };
  // Null entries are allowed and leave just the "No Colour" row.
  for (int32_t i = 0; entries && i < count; i++) {
    if (textOnly && !entries[i].textFlag) continue;
    addRow(entries[i].colour, entries[i].index);
  }
  addRow(nullptr, kNoColourRow);
}

long CSwatchList::IndexOfRow(long row) const {
  // -2 keeps "no such row" apart from kNoColourRow, which is -1 and a valid answer for the last
  // row.
  if (row < 0 || row >= GetItemCount()) return -2;
  return long(GetItemData(row));
}

long CSwatchList::RowOfIndex(long index) const {
  for (long row = 0; row < GetItemCount(); row++)
    if (long(GetItemData(row)) == index) return row;
  return -1;
}

void CSwatchList::MarkRow(long row) {
  // The row count is checked again because rows may have gone since the mark was set.
  if (m_nMarked >= 0 && m_nMarked < GetItemCount()) SetItemBackgroundColour(m_nMarked, *wxWHITE);
  if (row < 0 || row >= GetItemCount()) {
    m_nMarked = -1;
    return;
  }
  SetItemBackgroundColour(row, kMarked);
  // The selection highlight would otherwise cover the grey background that shows the mark.
  SetItemState(row, 0, wxLIST_STATE_SELECTED);
  m_nMarked = row;
}

void CSwatchList::AutoSizeColumns() {
  SetColumnWidth(0, kCellSize + FromDIP(15));
  SetColumnWidth(1, wxLIST_AUTOSIZE);
  // The automatic width has to be set first, since it is read back here to add the margin. It
  // measures the rows present, so call this after Fill.
  SetColumnWidth(1, GetColumnWidth(1) + FromDIP(15));
}
