// The frame's colour commands and the object selection's rotate, scale, opacity and extract
// commands: the dialogs run over the active page view, which applies what they chose to the object
// tool's selection (orvalounekview_objcolour.cpp).
#include <algorithm>
#include <cmath>

#include <wx/aui/auibar.h>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "document/zpdocapi.h"
#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "gui/annots/colourexchange.h"
#include "gui/annots/colourpicker.h"
#include "gui/annots/swatchlist.h"
#include "gui/annots/objtransformdlgs.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/resource.h"
#include "gui/controls/singleinstance.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

constexpr unsigned kStringExtractFailed = 2446;

// An RGB colour of 0..1 components.
ZPColour rgbColour(const float rgb[3]) {
  ZPColour c{};
  zpColourSetRGB(&c, rgb[0], rgb[1], rgb[2]);
  return c;
}

// The button's three components of a colour (0 to 255), all -1 for none.
void buttonComponents(const ZPColour& colour, int out[3]) {
  if (colour.kind == ZP_CS_BAD) {
    out[0] = out[1] = out[2] = -1;
    return;
  }
  float rgb[3] = {0, 0, 0};
  zpColourGetRGB(nullptr, rgb, &colour);
  for (int i = 0; i < 3; i++) out[i] = int(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255));
}

// Runs a dialog of the object selection over the view; the view skips the paint the dialog's
// opening would cause.
template <class Dialog>
void runSelectionDialog(CMainFrame& frame, unsigned id) {
  COrvaloUnekView* view = frame.ActiveView();
  if (!view || !view->TransformCommandState(id)) return;
  Dialog dialog(&frame);
  dialog.SetContext(view, &frame);
  RunModalOverView(dialog);
}

}  // namespace

void CMainFrame::OnRotateObject() { runSelectionDialog<CRotateObjectDialog>(*this, ID_OBJECT_ROTATESELECTION); }
void CMainFrame::OnScaleObject() { runSelectionDialog<CScaleObjectDialog>(*this, ID_OBJECT_SCALESELECTION); }
void CMainFrame::OnOpacity() { runSelectionDialog<COpacityDialog>(*this, ID_OPACITY); }

std::function<int(const std::string&)>& CMainFrame::ExtractedFileOpener() {
  static std::function<int(const std::string&)> opener = [](const std::string& path) {
    return StartNewInstance(path, 0, 0, 1, 0);
  };
  return opener;
}

void CMainFrame::OnExtractSelection() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->CanExtractSelection()) return;
  CMvFileDialog chooser(false, wxString(), view->ExtractSelectionProposal(), wxFD_OVERWRITE_PROMPT,
                        "PDF (*.pdf)|*.pdf;*.PDF|All Files (*.*)|*", this,
                        "Select filename to save extracted selection to");
  if (chooser.DoModal() != IDOK) return;
  wxString written;
  if (view->ExtractSelection(GetChosenPath(chooser), &written) != 0) {
    AfxMessageBox(LoadString(kStringExtractFailed));
    dvkErrorClear();
    return;
  }
  if (ExtractedFileOpener()(written.utf8_string()) != 0) {
    AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()));
    dvkErrorClear();
  }
}

// ---- Colours -----------------------------------------------------------------------------------

void CMainFrame::OnColour() {
  // A document that keeps to its swatches opens the dialog on them.
  OnOpenFillPalette(RestrictColours() ? 1 : 0);
}

void CMainFrame::OnOpenFillPalette(int swatches) {
  COrvaloUnekView* view = ActiveView();
  ZPGState* attributes = GetDrawingAttributes();
  if (!view || !attributes) return;
  ZPColour attrFill{}, attrLine{};
  zpvGStateGetFillColour(attributes, &attrFill);
  zpvGStateGetStrokeColour(attributes, &attrLine);
  const float attrWidth = zpvGStateGetLineWidth(attributes);

  // The selection's colours, or the drawing attributes' resolved on the current page.
  const bool selection = view->ObjectToolHasSelection();
  ColourValue fill, line;
  float width = -1;
  GetCurrentColours(view, &fill, &line, &width, nullptr, nullptr, nullptr);
  const ColourValue startFill = fill, startLine = line;
  CColourPickerLineWidth dialog(view, &line, &fill, swatches != 0, selection);
  dialog.SetLineWidth(selection ? width : attrWidth);
  if (RunModalOverView(dialog) != IDOK) {
    // Cancel: the attributes as they were.
    zpvGStateSetFillColour(attributes, &attrFill);
    zpvGStateSetStrokeColour(attributes, &attrLine);
    return;
  }
  if (dialog.IsChangeAll()) {
    // The active colour replaced throughout the document: the colour it had is the one to find,
    // which the colour dialog takes from the selection when there is one.
    const bool lineMode = dialog.IsLineActive();
    const ColourValue& chosen = lineMode ? line : fill;
    const ColourValue& old = lineMode ? startLine : startFill;
    RunFindRepColours(&chosen, selection ? nullptr : &old, false, lineMode);
    return;
  }

  ZPSelect* select = view->GetPdfDoc() ? zpDocGetSelect(view->GetPdfDoc()) : nullptr;
  const bool grouped = select && zpSelectUndoBegin(select, zpGStrTr("object attributes")) == 0;
  int shownFill[3] = {-1, -1, -1}, shownLine[3] = {-1, -1, -1};
  for (const bool isFill : {true, false}) {
    if (!(isFill ? dialog.GetFill() : dialog.GetLine()).changed) continue;
    // The colour in its own space: a CMYK choice stays CMYK, and a swatch is the document's own
    // colour record, so that a spot colour stays what it is.
    ZPColour colour{};
    bool none = false;
    const ZPColour* swatch = dialog.IsFromSwatch(isFill) ? GetSwatchColour(dialog.GetSwatchEntry(isFill)) : nullptr;
    if (swatch) {
      colour = *swatch;
      colour.useMark = -3;
    } else {
      none = !ColourValueToCoreColour(isFill ? fill : line, &colour);
    }
    int rc = 0;
    if (none) rc = isFill ? view->RemoveFillColour() : view->RemoveStrokeColour();
    else rc = isFill ? view->SetFillColour(&colour, 0) : view->SetStrokeColour(&colour, 0);
    if (rc) dvkErrorClear();
    if (isFill) zpvGStateSetFillColour(attributes, &colour);
    else zpvGStateSetStrokeColour(attributes, &colour);
    buttonComponents(colour, isFill ? shownFill : shownLine);
  }
  // Only a width the person gave: the start width is the selection's own, which may differ from
  // the attributes' without anyone asking for a change.
  const float newWidth = dialog.GetLineWidth();
  if (dialog.LineWidthChanged() && newWidth >= 0 && (selection || std::fabs(newWidth - attrWidth) >= 0.0005f)) {
    zpvGStateSetLineWidth(attributes, newWidth);
    if (view->SetOutlineWidth(newWidth) != 0) dvkErrorClear();
  }
  if (dialog.GetFill().changed || dialog.GetLine().changed)
    ShowColoursInRibbon(dialog.GetFill().changed ? shownFill : nullptr, dialog.GetLine().changed ? shownLine : nullptr);
  if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
}

void CMainFrame::SetSelectionColour(uint32_t rgb, bool none, bool fill) {
  COrvaloUnekView* view = ActiveView();
  ZPGState* attributes = GetDrawingAttributes();
  if (!view || !attributes) return;
  const float components[3] = {float(rgb & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                               float((rgb >> 16) & 0xFF) / 255.0f};
  ZPColour colour{};
  if (!none) colour = rgbColour(components);
  int rc = 0;
  if (none) {
    rc = fill ? view->RemoveFillColour() : view->RemoveStrokeColour();
  } else {
    rc = fill ? view->SetFillColour(&colour, 0) : view->SetStrokeColour(&colour, 0);
    if (fill) zpvGStateSetFillColour(attributes, &colour);
    else zpvGStateSetStrokeColour(attributes, &colour);
  }
  if (rc) dvkErrorClear();
  int shown[3] = {-1, -1, -1};
  buttonComponents(colour, shown);
  ShowColoursInRibbon(fill ? shown : nullptr, fill ? nullptr : shown);
}

void CMainFrame::ShowColoursInRibbon(const int fill[3], const int line[3]) {
  // The ribbon's colour element reads these when it draws.
  if (fill) std::copy(fill, fill + 3, m_colourButton);
  if (line) std::copy(line, line + 3, m_colourButton + 3);
  UpdateColourToolButtons();
}

void CMainFrame::UpdateColourToolButtons() {
  const int* f = m_colourButton;
  const int* l = m_colourButton + 3;
  m_colourTool.SetFill(f[0] < 0, f[0], f[1], f[2]);
  m_colourTool.SetLine(l[0] < 0, l[0], l[1], l[2]);
  for (const auto& [name, window] : m_mapBars) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(window);
    wxAuiToolBarItem* tool = bar ? bar->FindTool(CommandToWxId(CColourToolbarButton::kCommand)) : nullptr;
    if (!tool) continue;
    // A button is drawn again only when its colours change (the selection tells the frame at every
    // change, mostly with the same colours); the tool keeps which colours it shows.
    long shown = 1;
    for (int v : m_colourButton) shown = shown * 263 + (v + 1);
    if (tool->GetUserData() == shown) continue;
    tool->SetUserData(shown);
    const wxBitmap image = CommandBitmap(bar, CColourToolbarButton::kCommand);
    ToolbarButtonDraw how;
    tool->SetBitmap(m_colourTool.DrawOver(image, how));
    how.disabled = true;
    tool->SetDisabledBitmap(m_colourTool.DrawOver(image.ConvertToDisabled(), how));
    bar->Refresh(false);
  }
}

void CMainFrame::RefreshColourButtons() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  ZPColour fill{}, line{};
  int32_t fillKind = -3, lineKind = -3, stroked = 0;
  float width = -1;
  view->GetSelectionColours(&fill, &line, &fillKind, &lineKind, &width, &stroked);
  int shownFill[3] = {-1, -1, -1}, shownLine[3] = {-1, -1, -1};
  if (fillKind == ZPSELECT_COMMON) buttonComponents(fill, shownFill);
  if (lineKind == ZPSELECT_COMMON) buttonComponents(line, shownLine);
  ShowColoursInRibbon(shownFill, shownLine);
}
