// The swatch list: one row per colour of the active document's colour catalogue, so that a person
// can reuse a document colour exactly. The swatches dialog shows it, and the colour picker can
// embed it as its swatches page.
#pragma once
#include <cstdint>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

struct ZPColour;
struct ZPColourEntry;
struct ZPDoc;
struct ZPPage;
class wxImageList;

// The active document's catalogue, built under the wait cursor when it is not built yet; null
// with count 0 without an active document or when there is none.
const ZPColourEntry* GetSwatchCatalogue(int32_t* count);
void EnsureSwatchCatalogue();
// The colour of the catalogue entry with that index; null when there is none.
const ZPColour* GetSwatchColour(int index);

// The row text of a colour: its components labelled by space ("R=0 G=0 B=0 ", "Gray=50 ",
// "Sep (Spot1) 40"), "No Colour" for none.
wxString SwatchRowText(const ZPColour* colour);
// The colour cell of a row: the colour as RGB 0x00RRGGBB, resolved through the page (may be
// null) when it is not a device colour; white for none.
uint32_t SwatchCellRGB(ZPPage* page, const ZPColour* colour);

class CSwatchList : public CBCGPListCtrlStyled {
 public:
  // Item data of the last row, which takes the colour away.
  static constexpr long kNoColourRow = -1;

  CSwatchList(wxWindow* parent, wxWindowID id);
  ~CSwatchList() override;
  // Empties the list and adds a row per entry of the catalogue (only those text uses when
  // restricted), in catalogue order, then the "No Colour" row. Each row's item data is its
  // entry's index. page resolves the colour cells.
  void Fill(const ZPColourEntry* entries, int32_t count, bool textOnly, ZPPage* page);
  // The catalogue index of a row (kNoColourRow for the last row); -2 for no row.
  long IndexOfRow(long row) const;
  // The row of a catalogue index; -1 when none.
  long RowOfIndex(long index) const;
  // Marks the chosen row (grey; the previous one white again) and clears its selected state.
  void MarkRow(long row);
  long GetMarkedRow() const { return m_nMarked; }
  // Fits both columns to their content.
  void AutoSizeColumns();

 private:
  wxImageList* m_pCells = nullptr;
  long m_nMarked = -1;
};
