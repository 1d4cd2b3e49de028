// The page view's services for text blocks: which blocks are selected, their vertical alignment,
// preparing a page for text editing (with the reports of fonts that cannot be shaped and of text
// hidden by clips), the galley attribute dialog, splitting boxes at paragraphs and merging boxes,
// and the view following a reflow that changed the page's boxes.
//
// While a block is edited in place the services act on that block (the editor's caret line);
// otherwise on what the object tool selected.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <wx/utils.h>
#include <wx/window.h>

#include "analysis/dvkpage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkbeginedit.h"
#include "edit/zpcharedit_clip.h"
#include "edit/zpselect.h"
#include "edit/zptlblocks.h"
#include "fonts/zpfont.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/dictattributesdlg.h"
#include "gui/view/bandtracker.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textlinktool.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zpshaping.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"
#include "platform/gui/refresh.h"

namespace {

constexpr unsigned kStringGalleyTag = 345;       // "Tag (for dynamic text box adjustment)"
constexpr unsigned kStringJoinBlocks = 413;      // "Join Text Blocks"
constexpr unsigned kStringBoxAlignment = 417;    // "Text Box Alignment"
constexpr unsigned kStringJoinError = 430;       // "Error joining text blocks"
constexpr unsigned kStringJoinSome = 728;        // "Unable to join some galleys in the selection"
constexpr unsigned kStringShapingFonts = 910;    // "Some fonts in this PDF cannot be used for ..."

// The text editor's caret line while the view edits a block in place (Text edit or Text Plus
// mode): the services then act on the edited block instead of the object tool's selection.
ZPTLine* CaretLine(const COrvaloUnekView& view) {
  const CTextEditor* editor = view.FindTextEditor();
  return view.IsTextEditActive() && editor ? editor->Cursor().CaretLine() : nullptr;
}

ZPTextGalley* galleyOf(ZPVisual* block) { return reinterpret_cast<ZPTextGalley*>(block); }

// After the view changed the document's text: marked modified, the pages drawn again from the
// edited document (the current page record is taken again), the object tool's frame rebuilt.
void textEdited(COrvaloUnekView& view) {
  if (COrvaloUnekDoc* doc = view.GetDocument()) doc->SetModifiedFlag(true);
  view.RedrawEditedPages();
  view.SetCurPage(view.GetCurPageNum());
  if (UnekSelectObj* tool = view.FindSelectObj()) tool->RebuildSelectRect();
}

}  // namespace

ZPVisual** COrvaloUnekView::getSelectedTextBlocks(int32_t* count) {
  if (count) *count = 0;
  if (ZPTLine* caret = CaretLine(*this)) {
    auto* one = static_cast<ZPVisual**>(dvkMalloc(sizeof(ZPVisual*), "getSelectedTextBlocks"));
    if (!one) return nullptr;
    one[0] = zpTLGetGroup(caret);
    if (count) *count = 1;
    return one;
  }
  if (!IsObjectOrRotateMode(m_nMouseMode)) return nullptr;
  UnekSelectObj* tool = FindSelectObj();
  if (!tool || tool->GetPdf() != Pdf() || !tool->GetSelection()) return nullptr;
  return zpSelectGetGalleys(tool->GetSelection(), 0, count);
}

void COrvaloUnekView::InvalidateTextBlock(ZPVisual* block) {
  wxWindow* canvas = GetCanvas();
  if (!canvas || !block) return;
  ZPRect box{0, 0, 0, 0};
  zpGroupGetBBox(galleyOf(block), &box);
  dvkRectNormalise(&box);
  dvkRectGrow(&box, 10, 10);
  const ViewRect c = BandClientRect(this, GetCurPageNum(), box, 10);
  RefreshArea(canvas, wxRect(c.left, c.top, c.Width() + 1, c.Height() + 1), true);
}

void COrvaloUnekView::SetTextBlockVAlign(char code) {
  CViewPresetBracket preset(this);
  int32_t count = 0;
  ZPVisual** blocks = getSelectedTextBlocks(&count);
  ZPDoc* pdf = Pdf();
  if (!blocks || !pdf) {
    free(blocks);
    return;
  }
  ZPSelect* select = zpDocGetSelect(pdf);
  const std::u16string label = LoadString16(kStringBoxAlignment);
  const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), m_nMouseMode) == 0;
  for (int32_t i = 0; i < count; i++) InvalidateTextBlock(blocks[i]);
  // (The text editor would lay out its own block; without it the blocks' chains are laid out here.)
  const int rc = zpTLBlocksSetVAlign(blocks, count, uint8_t(code));
  free(blocks);
  if (grouped) zpSelectUndoEndMark(select);
  if (rc) ShowLastError();
  textEdited(*this);
}

int COrvaloUnekView::ReflowTextBlock(DVKPage* page, int* asked, int rebuild) {
  CViewPresetBracket preset(this);
  if (asked) *asked = 0;
  int32_t count = 0;
  int rc = 0;
  {
    wxBusyCursor busy;
    // (The text editor's Text Plus mode limits the build to Text Plus galleys; it comes with the
    // editor.)
    if (rebuild) {
      rc = dvkPageMakeTextLinesRetry(page, &count);
    } else {
      rc = dvkPageBeginEdit(page, &count);
      if (!rc && count > 0 && GetAppPrefs()->showTextBoxes) RedrawAll();
    }
    DVKDoc* analysis = page ? dvkPageGetDocument(page) : nullptr;
    ReportFontProblems(analysis ? dvkDocGetZPDoc(analysis) : nullptr);
    // The next attempt starts from the file.
    if (rc == DVK_ERR_CORRUPT_STRUCTURE) dvkPageDiscardEdit(page);
    const float size = analysis ? dvkDocGetBodyFontSize(analysis) : 0.0f;
    m_fTextSize = size == 0.0f ? 12.0f : size;
  }
  if (rc) return dvkErrorCodeOr(rc);
  ZPPage* core = page ? page->corePage : nullptr;
  if (core && HasPermission(VIEW_PERM_MODIFY) && count > 0 && zpPageHasClippedText(core)) {
    RedrawAll();
    HandleClippedText(core);
    if (asked) *asked = 1;
  }
  return 0;
}

void COrvaloUnekView::HandleClippedText(ZPPage* page) {
  AppPrefs* prefs = GetAppPrefs();
  const int answer = ShowDeleteTextClipTaskDialog(GetCanvas());
  if (answer == IDYES) prefs->deleteClippedText = 1;
  else if (answer == IDNO) prefs->deleteClippedText = 0;
  if (prefs->deleteClippedText) {
    zpPageDeleteTextClips(page);
    textEdited(*this);
  } else {
    zpPageAllowClippedText(page);
  }
}

wxString COrvaloUnekView::FormatFontProblems(int32_t code, const wxString& lines) {
  if (code == 1) return LoadString(kStringShapingFonts) + lines;
  return wxString::FromUTF8(zpShapeErrorName(code)) + "\n" + lines;
}

void COrvaloUnekView::ReportFontProblems(ZPDoc* pdf) {
  wxString lines;
  int32_t code = 0;
  int number = 0;
  for (ZPFontProblem* p = zpDocGetFontProblems(pdf); p; p = zpFontProblemGetNext(p)) {
    if (zpFontProblemIsReported(p)) continue;
    // A new code shows what was collected for the one before.
    if (zpFontProblemGetCode(p) != code && !lines.empty()) {
      AfxMessageBox(FormatFontProblems(code, lines), MB_OK);
      lines.clear();
      number = 0;
    }
    code = zpFontProblemGetCode(p);
    char name[128] = "";
    zpFontGetName(zpFontProblemGetFont(p), name, sizeof name);
    lines += wxString::Format("  %d. %s\n", ++number, wxString::FromUTF8(name));
    zpFontProblemSetReported(p);
  }
  if (!lines.empty()) AfxMessageBox(FormatFontProblems(code, lines), MB_OK | MB_ICONWARNING);
}

int COrvaloUnekView::SyncPageAfterReflow(ZPPage* page) {
  COrvaloUnekDoc* doc = GetDocument();
  DVKDoc* analysis = doc ? doc->GetEditorDoc() : nullptr;
  if (!page || !analysis) return 0;
  DVKPage* shown = dvkDocGetPage(analysis, zpPageGetIndex(page));
  if (!shown) return 0;
  if (dvkPageSyncBoxes(shown, page)) {
    // The page's size or turn changed: the pages are laid out again at the same zoom, and what
    // the page covered before and covers now is painted again.
    RedrawAll();
    SetZoom(GetZoomFactor(), GetZoomMode());
    CalcPageLayout();
    RedrawEditedPages();
    SetCurPage(GetCurPageNum());
    // (With the text editor its caret is brought into view here.)
  }
  dvkPageFree(shown);
  return 0;
}

bool COrvaloUnekView::EditGalleyAttributes() {
  ZPTLine* caret = CaretLine(*this);
  if (!caret) return false;
  ShowGalleyAttributes(zpTLGetGroup(caret));
  return true;
}

bool COrvaloUnekView::ShowGalleyAttributes(ZPVisual* block) {
  ZPDoc* pdf = Pdf();
  ZPDict* dict = block && pdf ? zpGalleyGetAttribs(block) : nullptr;
  if (!dict) return false;
  DictAttributesDlg dialog(pdf, dict, block, "GalleyAttributes", this, LoadString(kStringGalleyTag), GetCanvas());
  if (dialog.DoModal() != IDOK) return false;
  if (ZPPage* page = zpGalleyGetPage(galleyOf(block))) zpPageSetEdited(page);
  return true;
}

void COrvaloUnekView::SplitTextBoxes() {
  CViewPresetBracket preset(this);
  TextLinkTool* link = FindTextLinkTool();
  if (link && m_nMouseMode == MOUSE_MODE_LINK_TEXT && link->HasChain()) {
    link->SplitChain();
    link->DisconnectChain();
  } else if (CaretLine(*this)) {
    if (m_pTextEditor) m_pTextEditor->SplitTextBlocks();
  } else if (ObjectToolHasSelection()) {
    if (UnekSelectObj* tool = GetSelectObj()) tool->SplitSelectedBlocks();
    textEdited(*this);
  }
  RedrawAll();
}

void COrvaloUnekView::MergeTextBoxes() {
  CViewPresetBracket preset(this);
  TextLinkTool* link = FindTextLinkTool();
  if (link && m_nMouseMode == MOUSE_MODE_LINK_TEXT && link->HasChain()) {
    JoinGalleys(link->chain, MOUSE_MODE_LINK_TEXT);
  } else if (ZPTLine* caret = CaretLine(*this)) {
    JoinGalleys(caret, MOUSE_MODE_TEXT_EDIT);
  } else if (ObjectToolHasSelection() && GetSelectedObjectCount() > 1) {
    UnekSelectObj* tool = GetSelectObj();
    ZPSelect* select = zpDocGetSelect(Pdf());
    // Linking, joining and cutting apart again are one step for Undo.
    const std::u16string label = LoadString16(kStringJoinBlocks);
    const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), MOUSE_MODE_OBJECT) == 0;
    ZPTLine* chain = tool ? tool->LinkSelectedBlocks() : nullptr;
    JoinGalleys(chain, MOUSE_MODE_OBJECT);
    // Boxes that could not be joined stand on their own again.
    if (chain) zpTLGalleyUnlinkAll(chain);
    if (grouped) zpSelectUndoEndMark(select);
    if (tool) tool->ResetSelection();
    textEdited(*this);
  }
  RedrawAll();
}

void COrvaloUnekView::JoinGalleys(ZPTLine* chain, int mouseMode) {
  if (!chain || !Pdf()) return;
  wxBusyCursor busy;
  ZPSelect* select = zpDocGetSelect(Pdf());
  const std::u16string label = LoadString16(kStringJoinBlocks);
  const bool grouped = zpSelectUndoBeginMarkIChar(select, label.c_str(), mouseMode) == 0;
  const int rc = zpTLGalleyJoin(chain);
  if (rc) ShowMessageId(rc == ZPTL_ERR_JOIN ? kStringJoinSome : kStringJoinError, false, true);
  if (zpTLHasClippedText(chain) && GetCurPage()) {
    RedrawAll();
    HandleClippedText(GetCurPage());
  }
  if (grouped) zpSelectUndoEndMark(select);
  // (The hyphenation patterns of the chosen language are loaded again with the text editor.)
  textEdited(*this);
}
