// The object tool's numbering modes: clicks give text fields their tab order ("TabOrder" of the
// field's dict) and give images names made of a prefix and a number, as the engine's numbering
// does (edit/zpnumbering.h). The numbers and names of the current page show as white labels on dark
// red boxes, drawn by the paint; a change only asks for the label's area to be painted again.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

#include "analysis/dvkpage.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "edit/zpnumbering.h"
#include "edit/zpselect.h"
#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlfield.h"
#include "platform/gui/refresh.h"

namespace {

// Numbers form fields and names images from clicks, and shows the results as labels over the
// current page. A change goes to the engine first; the label code then runs with a null dc, which
// only asks for the label's area to be painted again. The paint later walks the fields or images
// afresh and passes a real dc through the same code. No list of labels is kept, so what shows
// always comes from the page itself. The counters for the next field and the next image live in
// the tool and carry on from click to click.
constexpr int kTabOrderHeight = 20;
constexpr int kImageNameHeight = 16;

wxFont labelFont(int height) {
  return wxFont(wxFontInfo(wxSize(0, height)).FaceName("Arial").Family(wxFONTFAMILY_SWISS));
}

// The page's text lines built (as the editor prepares a page), so that its fields can be found;
// the analysis page is held (and with it the engine page) while the record lives.
class PreparedPage {
 public:
  // A failure at any step leaves the core page null, which callers test. The analysis page may be
  // held even then, so the destructor looks at that pointer and not at the core page.
  PreparedPage(COrvaloUnekView* view, int32_t index) {
    COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
    DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
    m_analysed = editor && index >= 0 ? dvkDocGetPage(editor, index) : nullptr;
    if (m_analysed && dvkPageBeginEdit(m_analysed, nullptr) == 0) m_core = m_analysed->corePage;
    dvkErrorClear();
  }
  ~PreparedPage() {
    if (m_analysed) dvkPageFree(m_analysed);
  }
  // A copy would release the same analysis page a second time.
  PreparedPage(const PreparedPage&) = delete;
  PreparedPage& operator=(const PreparedPage&) = delete;
  // Borrowed: valid only while this object lives, so keep the PreparedPage in scope for as long as
  // the page or its fields are used.
  ZPPage* core() const { return m_core; }

 private:
  DVKPage* m_analysed = nullptr;
  ZPPage* m_core = nullptr;
};

}  // namespace

// Example: an item from (100, 50) to (200, 100) with a text of 30 x 20 gives cx 150 and cy 60, so
// the label runs from (133, 58) to (167, 82).
ViewRect NumberLabelRect(const ViewRect& item, int w, int h) {
  const int32_t cx = item.left + item.Width() / 2;
  const int32_t cy = item.top + item.Height() / 5;
  return ViewRect{cx - w / 2 - 2, cy - 2, cx + w / 2 + 2, cy + h + 2};
}

// ---- Modes ---------------------------------------------------------------------------------------

void UnekSelectObj::StartTabOrderMode(int savedHighlight) {
  // Starting again while the mode is on keeps the preference saved first, though the numbering
  // still goes back to 1.
  if (!tabOrderMode) savedFieldHighlight = savedHighlight;
  tabOrderMode = 1;
  nextTabOrder = 1;
  ResetSelection();
}

// The saved preference is only handed back; applying it is left to the caller.
int UnekSelectObj::EndTabOrderMode() {
  tabOrderMode = 0;
  ResetSelection();
  return savedFieldHighlight;
}

void SetShowFieldsPreference(int on) {
  if (AppPrefs* prefs = GetAppPrefs()) prefs->showFields = on;
  zpSetShowFields(on);
}

// Sets the naming up without switching it on: that is the click mode's flag. Any scale other than
// 2 counts as 1.
void UnekSelectObj::StartImageNaming(const std::u16string& prefix, int32_t scale) {
  imageNamePrefix = prefix;
  imageNameCounter = 0;
  imageScaleMode = scale == 2 ? 2 : 1;
  ResetSelection();
}

// ---- Tab order -----------------------------------------------------------------------------------

void UnekSelectObj::AssignTabOrder(ZPPoint p) {
  if (!View()) return;
  const int32_t index = View()->GetCurPageNum();
  const PreparedPage prepared(View(), index);
  ZPPage* page = prepared.core();
  if (!page) return;
  ZPDict* field = nullptr;
  if (!zpPageAssignTabOrder(page, p, nextTabOrder, &field)) {
    // Outside a field, or on one numbered already: nothing, and the counter stays.
    dvkErrorClear();
    return;
  }
  // Moves on only after a field took the number, so misses leave no gaps in the order.
  nextTabOrder++;
  // The run is ours to free. The null dc makes this a repaint request, not a drawing.
  if (ZPTLSelect* run = zpDocSelectField(page, int32_t(zpFieldGetId(field)))) {
    DrawTabOrder(run, nullptr);
    free(run);
  }
  dvkErrorClear();
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
}

void UnekSelectObj::DrawTabOrder(ZPTLSelect* run, wxDC* dc) {
  // The string is allocated for the caller, so it is copied and freed before anything else can
  // return. A field without a number gets no label.
  char* number = zpFieldGetTabOrder(zpTLSelectGetFieldDict(run));
  if (!number) return;
  const std::string text = number;
  free(number);
  const int32_t onPage = View() ? View()->GetCurPageNum() : -1;
  int32_t count = 0;
  ZPRect* boxes = zpTLSelectionGetBBoxes(run, onPage, &count);
  dvkErrorClear();
  bool any = false;
  ZPRect all{0, 0, 0, 0};
  // Joins the run's boxes into one, with y up: top takes the maximum and bottom the minimum. Boxes
  // spanning 10 to 40 and 50 to 90 across give 10 to 90. Empty boxes are skipped, as they would
  // stretch the union to wherever they lie; normalising comes first so that a box with swapped
  // corners is not taken for an empty one.
  for (int32_t i = 0; i < count; i++) {
    ZPRect b = boxes[i];
    dvkRectNormalise(&b);
    if (b.right <= b.left || b.top <= b.bottom) continue;
    if (!any) all = b;
    else all = ZPRect{std::max(all.top, b.top), std::min(all.left, b.left), std::min(all.bottom, b.bottom),
                      std::max(all.right, b.right)};
    any = true;
  }
  free(boxes);
  if (any) DrawLabel(text, kTabOrderHeight, onPage, all, dc);
}

void UnekSelectObj::ShowTabOrders(wxDC& dc) {
  if (!tabOrderMode || !View()) return;
  const PreparedPage prepared(View(), View()->GetCurPageNum());
  ZPPage* page = prepared.core();
  if (!page) return;
  // The callback captures nothing and gets one user pointer, so the tool and the dc travel
  // together in this struct.
  struct Walk {
    UnekSelectObj* tool;
    wxDC* dc;
  } walk{this, &dc};
  zpPageForEachField(
      page, [](ZPTLSelect* run, void* user) { static_cast<Walk*>(user)->tool->DrawTabOrder(run, static_cast<Walk*>(user)->dc); },
      &walk);
  dvkErrorClear();
}

// ---- Image names -------------------------------------------------------------------------------

void UnekSelectObj::NameImagesInSelection() {
  if (!View() || !select) return;
  const int32_t onPage = zpSelectGetPageNum(select);
  // This page is held until the release below, after the last use of the images.
  ZPPage* page = onPage >= 0 ? zpDocGetPage(m_pdf, onPage) : nullptr;
  int32_t count = 0;
  ZPVisual** images = page ? zpSelectGetExpandedVisArray(select, 0, &count) : nullptr;
  dvkErrorClear();
  if (images && count > 0) {
    char* prefix = istrtocAlloc(imageNamePrefix.c_str());
    if (prefix) {
      // The old labels' areas and the new ones' are painted again.
      for (int32_t i = 0; i < count; i++) DrawImageName(images[i], onPage, nullptr);
      // The counter goes in by address, so numbering continues over later picks until image naming
      // is started again.
      zpPageNameImages(page, images, count, prefix, &imageNameCounter, imageScaleMode);
      for (int32_t i = 0; i < count; i++) DrawImageName(images[i], onPage, nullptr);
      free(prefix);
      if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
    }
    dvkErrorClear();
  }
  free(images);
  if (page) zpPageRelease(page);
  ClearSelection();
}

void UnekSelectObj::DrawImageName(ZPVisual* image, int32_t onPage, wxDC* dc) {
  // Unlike a field's number, this name is not freed here.
  const char* name = image ? zpImageGetName(image, 0) : nullptr;
  if (!name) return;
  DrawLabel(name, kImageNameHeight, onPage, zpVisualGetBBox(image), dc);
}

void UnekSelectObj::ShowImageNames(wxDC& dc) {
  if (!nameImages || !View()) return;
  ZPPage* page = View()->GetCurPage();
  const int32_t onPage = View()->GetCurPageNum();
  int32_t count = 0;
  ZPVisual** images = page ? zpPageGetImageArray(page, &count, 0) : nullptr;
  dvkErrorClear();
  for (int32_t i = 0; i < count; i++) DrawImageName(images[i], onPage, &dc);
  free(images);
}

// ---- Labels --------------------------------------------------------------------------------------

void UnekSelectObj::DrawLabel(const std::string& text, int height, int32_t onPage, const ZPRect& ownRect, wxDC* dc) {
  // Measuring and placing must stay the same in both branches below, or the area asked for would
  // no longer match the label painted.
  wxWindow* canvas = View() ? View()->GetCanvas() : nullptr;
  if (!canvas || onPage < 0) return;
  ZPRect shown = ownRect;
  const DVKQuadSpace space = SpaceOf(onPage);
  dvkQuadSpaceMapRect(&space, &shown);
  // Mapping onto a turned page can swap the corners, so the rectangle is put in order afterwards.
  dvkRectNormalise(&shown);
  const ViewRect item = BandClientRect(View(), onPage, shown, 0);
  const wxString label = wxString::FromUTF8(text);
  const wxFont font = labelFont(height);
  int w = 0, h = 0;
  if (dc) {
    const wxFont oldFont = dc->GetFont();
    dc->SetFont(font);
    dc->GetTextExtent(label, &w, &h);
    const ViewRect r = NumberLabelRect(item, w, h);
    const wxColour oldBack = dc->GetTextBackground(), oldFore = dc->GetTextForeground();
    const int oldMode = dc->GetBackgroundMode();
    // Without the solid mode the text background would not be filled and the red would not show.
    dc->SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc->SetTextBackground(wxColour(200, 0, 0));
    dc->SetTextForeground(*wxWHITE);
    // Taking the 2 pixel margins off leaves the text's own width, so the offset is normally 0.
    dc->DrawText(label, r.left + 2 + (r.Width() - 4 - w) / 2, r.top + 2);
    dc->SetBackgroundMode(oldMode);
    dc->SetTextBackground(oldBack);
    dc->SetTextForeground(oldFore);
    dc->SetFont(oldFont);
    return;
  }
  canvas->GetTextExtent(label, &w, &h, nullptr, nullptr, &font);
  const ViewRect r = NumberLabelRect(item, w, h);
  RefreshArea(canvas, wxRect(r.left, r.top, r.Width() + 1, r.Height() + 1), false);
}

void UnekSelectObj::PaintNumbering(wxDC& dc) {
  // Each call tests its own mode flag and draws nothing when that mode is off.
  if (!View() || View()->GetMouseMode() != MOUSE_MODE_OBJECT) return;
  ShowImageNames(dc);
  ShowTabOrders(dc);
}
