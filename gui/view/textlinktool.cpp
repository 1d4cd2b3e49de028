// The link-text tool of mouse mode 9: the click that links a box to the chosen chain or takes it
// out, Delete, disconnecting and splitting the chain, its numbered marks, and the undo of its steps.
#include "gui/view/textlinktool.h"

#include <algorithm>
#include <string>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "gui/controls/messagebox.h"
#include "gui/view/bandtracker.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "text/zppagetext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"
#include "platform/gui/refresh.h"

namespace {

constexpr unsigned kStringLinkText = 411;        // "Link Text"
constexpr unsigned kStringSplitBlocks = 412;     // "Split Text Blocks"
constexpr unsigned kStringStartEditError = 428;  // "Error starting edit"
constexpr unsigned kStringSplitError = 429;      // "Error splitting text blocks"
constexpr unsigned kStringDisconnect = 607;      // "Disconnect text blocks"
constexpr unsigned kStringOtherLayer = 1000;     // "You cannot link text blocks from different layers..."

// Chains come from files: every walk is bounded.
constexpr int32_t kMaxBoxes = 1 << 20;

// The label font: "Arial" 40 pixels high (fontconfig gives its metric twin).
wxFont labelFont() { return wxFont(wxFontInfo(wxSize(0, 40)).Family(wxFONTFAMILY_SWISS).FaceName("Arial")); }

// The number's label: centred on cx, its top at cy, in client pixels.
ViewRect labelRect(wxWindow* canvas, int number, const ViewRect& r) {
  int w = 0, h = 0;
  const wxFont font = labelFont();
  if (canvas) canvas->GetTextExtent(wxString::Format("%d", number), &w, &h, nullptr, nullptr, &font);
  const int32_t cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 5;
  return ViewRect{cx - w / 2, cy, cx - w / 2 + w, cy + h};
}

void refresh(wxWindow* canvas, const ViewRect& r, int32_t grow) {
  if (canvas)
    RefreshArea(canvas, wxRect(r.left - grow, r.top - grow, r.Width() + 2 * grow + 1, r.Height() + 2 * grow + 1), true);
}

// A box's bounds (own orientation) as a client rectangle of the view, grown by 2 pixels.
ViewRect markRect(COrvaloUnekView* view, int32_t page, ZPTextGalley* box) {
  ZPRect bounds{0, 0, 0, 0};
  zpGroupGetBBox(box, &bounds);
  // The layout's page space is the page as it is shown.
  COrvaloUnekDoc* doc = view->GetDocument();
  if (DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr) {
    DVKQuadSpace space;
    dvkDocGetPageQuadSpace(&space, analysis, page);
    dvkQuadSpaceMapRect(&space, &bounds);
  }
  return BandClientRect(view, page, bounds, 2);
}

// Opens an undo group of the document's selection object that returns to mode 9; false when none
// was opened (the step then goes on without one).
bool beginGroup(ZPSelect* select, unsigned labelId) {
  const std::u16string label = LoadString16(labelId);
  return select && zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_LINK_TEXT) == 0;
}

}  // namespace

TextLinkTool::~TextLinkTool() {
  // Pages of an editor document that has been replaced went with it.
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (doc && doc->GetEditorDoc() == heldFrom)
    for (DVKPage* page : held) dvkPageFree(page);
}

void TextLinkTool::Hold(DVKPage* page) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  DVKDoc* from = doc ? doc->GetEditorDoc() : nullptr;
  if (from != heldFrom) {
    held.clear();  // of a document that went: nothing of them is touched
    heldFrom = from;
  }
  if (std::find(held.begin(), held.end(), page) != held.end()) dvkPageFree(page);  // held already
  else held.push_back(page);
}

void TextLinkTool::Reset() {
  EraseNumbers();
  chain = nullptr;
}

std::vector<TextLinkMark> TextLinkTool::Marks() const {
  std::vector<TextLinkMark> marks;
  if (!chain || !view) return marks;
  const std::vector<int32_t>& visible = view->GetVisiblePages();
  int number = 0;
  for (ZPTLine* l = zpTLGetFirstLine(chain); l && number < kMaxBoxes; l = zpTLGetNextBoxLine(l)) {
    number++;
    const int32_t page = zpTLGetPageNum(l);
    if (!l->galley || std::find(visible.begin(), visible.end(), page) == visible.end()) continue;
    marks.push_back(TextLinkMark{page, number, markRect(view, page, l->galley)});
  }
  return marks;
}

int32_t TextLinkTool::BoxCount() const { return chain ? zpTLCountBoxes(zpTLGetFirstLine(chain)) + 1 : 0; }

void TextLinkTool::DrawNumbers(int invalidate, wxDC* paintDC) {
  if (!view) return;
  wxWindow* canvas = view->GetCanvas();
  const std::vector<TextLinkMark> marks = Marks();
  if (invalidate || !paintDC) {
    // The paint draws them (or, with the chain gone, the page without them).
    for (const TextLinkMark& m : marks) {
      refresh(canvas, m.rect, 1);
      refresh(canvas, labelRect(canvas, m.number, m.rect), 2);
    }
    return;
  }
  wxDC& dc = *paintDC;
  const wxFont font = labelFont();
  for (const TextLinkMark& m : marks) {
    // The box stands out darkened inside a black frame; its number sits on a red label.
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(wxBrush(wxColour(0, 0, 0, 48)));
    dc.DrawRectangle(m.rect.left, m.rect.top, m.rect.Width(), m.rect.Height());
    const wxString text = wxString::Format("%d", m.number);
    const ViewRect label = labelRect(canvas, m.number, m.rect);
    dc.SetFont(font);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
    dc.DrawRectangle(label.left, label.top, label.Width(), label.Height());
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(text, label.left, label.top);
  }
  dc.SetBrush(wxNullBrush);
  dc.SetPen(wxNullPen);
  dc.SetFont(wxNullFont);
}

void TextLinkTool::OnLButtonDown(unsigned, ViewPoint client) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr;
  const int32_t page = view ? view->GetCurPageNum() : -1;
  if (!pdf || !analysis || page < 0) return;
  COrvaloUnekViewLayout& layout = view->GetLayout();
  ZPPoint point{0, 0};
  if (layout.ScreenToPagePointOn(page, layout.ClientToView(client), &point) != 0) return;
  // The engine's boxes are in the page's own orientation.
  DVKQuadSpace space;
  dvkDocGetPageQuadSpace(&space, analysis, page);
  dvkQuadSpaceRotatePoint(&space, &point);
  EraseNumbers();
  DVKPage* analysed = nullptr;
  {
    wxBusyCursor busy;
    analysed = dvkDocGetPage(analysis, page);
    // The page's text becomes text blocks (once per page). The chain's lines are what its pages
    // show (the view's snapshot of them since is no change): they are kept. Blocks built again
    // all the same are new ones, and the chain of the old ones is gone with them.
    if (chain) zpTLChainKeepLines(chain);
    if (analysed && analysed->corePage) zpPageSetTLinesRebuilt(analysed->corePage, 0);
    if (!analysed || view->ReflowTextBlock(analysed, nullptr, 0) != 0 || !analysed->corePage) {
      if (analysed) dvkPageFree(analysed);
      ShowMessageId(kStringStartEditError, false, true);
      return;
    }
    if (zpPageGetTLinesRebuilt(analysed->corePage)) chain = nullptr;
    ZPSelect* select = zpDocGetSelect(pdf);
    const bool grouped = beginGroup(select, kStringLinkText);
    // Undo gives the chain back to the tool: its place is the step's oldest record.
    if (chain) zpTLSaveUndoAt(chain, 0);
    int32_t code = 0;
    ZPTLine* next = zpTLLinkAtPoint(chain, analysed->corePage, point.x, point.y, &code);
    if (next) {
      chain = next;
    } else if (code == ZPTL_ERR_LINK_LAYER) {
      AfxMessageBox(kStringOtherLayer, MB_OK | MB_ICONSTOP);
    } else {
      chain = nullptr;
    }
    if (chain) {
      zpTLChainTouchPages(chain);
      doc->SetModifiedFlag(true);
    }
    if (grouped) zpSelectUndoEndMark(select);
  }
  dvkErrorClear();
  // The text may have moved: the pages are drawn again, and the numbers with them.
  view->RedrawEditedPages();
  EraseNumbers();
  if (zpPageGetEditCount(analysed->corePage) > 0) Hold(analysed);
  else dvkPageFree(analysed);
}

bool TextLinkTool::OnKeyDown(int key) {
  if (key != WXK_DELETE) return false;
  DVKLOG("Delete");
  Reset();
  return true;
}

void TextLinkTool::DisconnectChain() {
  if (!chain || !view || !view->GetPdfDoc()) return;
  EraseNumbers();
  ZPSelect* select = zpDocGetSelect(view->GetPdfDoc());
  const bool grouped = beginGroup(select, kStringDisconnect);
  const int rc = zpTLGalleyUnlinkAll(chain);
  if (grouped) zpSelectUndoEndMark(select);
  chain = nullptr;
  if (rc) ShowLastError();
  if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
  view->RedrawEditedPages();
}

void TextLinkTool::SplitChain() {
  if (!chain || !view || !view->GetPdfDoc()) return;
  wxBusyCursor busy;
  EraseNumbers();
  ZPSelect* select = zpDocGetSelect(view->GetPdfDoc());
  const bool grouped = beginGroup(select, kStringSplitBlocks);
  if (zpTLSplitBlocks(chain) != 0) ShowMessageId(kStringSplitError, false, true);
  if (grouped) zpSelectUndoEndMark(select);
  if (COrvaloUnekDoc* doc = view->GetDocument()) doc->SetModifiedFlag(true);
  view->RedrawEditedPages();
  DrawNumbers(0);
}

void TextLinkTool::TakeUndoneChain(ZPTLine* line) {
  EraseNumbers();
  // The chain of the line's box: the line itself may be one that the step's snapshot replaced.
  ZPTLine* first = line && line->galley ? line->galley->firstLine : line;
  chain = first ? zpTLGetFirstLine(first) : nullptr;
  DrawNumbers(1);
}
