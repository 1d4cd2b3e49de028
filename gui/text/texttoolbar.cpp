/*
 * Keeps the state of the text format bar: font, size, styles, alignment, indents, line spacing and
 * rise. AttachToView binds it to a view; UpdateParaAttributes then reads the state from the caret
 * or a text selection, and UpdateFromTextBlock from selected text blocks. Both copy the font and
 * size texts into fixed fields, and ShowOnBoxes hands these to the frame's boxes. The font name
 * also goes to the preferences, where it is remembered for new text. FrameTextToolBar makes one
 * bar for a frame when first asked and finds the same one afterwards.
 */
#include "gui/text/texttoolbar.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/window.h>

#include "edit/zpselect.h"
#include "edit/zpselect_common.h"
#include "edit/zpstyledchar.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsearch.h"
#include "gui/controls/appprefs.h"
#include "gui/text/textformatboxes.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfobject.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

// Copies text into a fixed field, cut so that no UTF-8 sequence is split.
template <size_t N>
void copyCut(char (&field)[N], const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > N - 1) {
    // The cut moves back while the first byte left out is a continuation byte. With N = 4 and
    // "abé" (four bytes), n starts at 3 on the second byte of é, moves to 2, and "ab" is kept.
    n = N - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  if (n) std::memcpy(field, text, n);
  field[n] = 0;
}

std::string stringOf(unsigned id, const char* english) {
  wxString text;
  if (!LoadString(id, text) || text.empty()) return english;
  return std::string(text.utf8_str());
}

std::string selectFontText() { return stringOf(1560, "Select Font"); }

// The label's placeholders stand for no font.
bool isPlaceholder(const char* name) {
  // Compares with the texts as loaded now, so a translated placeholder is recognised as well as
  // the English one.
  return !name || !*name || NoCommonFontText() == name || stringOf(702, "Select Font") == name ||
         selectFontText() == name;
}

// The alignment code of a TextAlign value: its code when it is a name, else 0.
uint8_t alignmentOf(const ZPObj* value) {
  const ZPName* name = value ? zpObjGetName(value) : nullptr;
  return name ? zpStyleAlignFromName(name) : 0;
}

int32_t listTypeOf(const ZPObj* value) {
  // Zero stands for no common value as well as for a stored 0; callers that must tell them apart
  // test the pointer themselves.
  float number = 0;
  return value && zpObjGetFiniteNumber(value, &number) ? int32_t(number) : 0;
}

float realOf(const ZPObj* value) {
  float number = 0;
  return value && zpObjGetFiniteNumber(value, &number) ? number : 0;
}

// The selections held this way come from C-style calls and are released with free, not delete; the
// holder does it on every return path.
struct FreeSelection {
  void operator()(ZPTLSelect* s) const { free(s); }
};
using HeldSelection = std::unique_ptr<ZPTLSelect, FreeSelection>;

// The frame's bar: a hidden child window holds it so that it lives and goes with the frame.
class TextToolBarHolder : public wxWindow {
 public:
  explicit TextToolBarHolder(wxWindow* frame)
      : wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(0, 0), 0, kName), bar(frame) {
    Hide();
  }
  static constexpr const char* kName = "TextToolBar";
  TextToolBar bar;
};

}  // namespace

SpacingFlag LineSpacingOfLeading(std::string_view mode, bool hasLeading, float leading) {
  if (!hasLeading || mode != "Auto") return SpacingFlag::None;
  // Leading counts as a multiple of 1.2, matched within 0.0005 to absorb float rounding: 1.8 gives
  // 1.5 (OneAndHalf), 2.4 gives 2 (Double), 1.2 gives 1 (Single). A leading of 1.5 gives 1.25 and
  // so None.
  const double x = double(leading) / 1.2;
  if (std::fabs(x - 1.5) < 5e-4) return SpacingFlag::OneAndHalf;
  if (std::fabs(x - 2) < 5e-4) return SpacingFlag::Double;
  if (std::fabs(x - 1) < 5e-4) return SpacingFlag::Single;
  return SpacingFlag::None;
}

TextToolBar::TextToolBar(wxWindow* frame) : m_frame(frame) {}

namespace {
ViewHost* hostOf(wxWindow* frame) { return frame ? dynamic_cast<ViewHost*>(frame) : ViewHost::Get(); }
}  // namespace

int TextToolBar::AttachToView(COrvaloUnekView* to) {
  // An attached bar keeps its view, whatever view is passed; BindToView detaches first to change
  // it.
  if (attached) return 1;
  ViewHost* host = hostOf(m_frame);
  COrvaloUnekView* active = to ? to : host ? host->ActiveView() : nullptr;
  if (!active) return 0;
  view = active;
  COrvaloUnekDoc* doc = active->GetDocument();
  editorDocument = doc ? doc->GetEditorDoc() : nullptr;
  copyCut(fontName, selectFontText().c_str());
  // Forgetting the last line makes the next caret refresh run in full for the new view.
  lastLine = nullptr;
  ShowOnBoxes();
  attached = 1;
  return 1;
}

int TextToolBar::BindToView(COrvaloUnekView* to) {
  // A null view never detaches: it keeps the present binding or, when there is none, takes the
  // active view.
  if (to && view != to) Detach();
  return AttachToView(to);
}

void TextToolBar::ClearCharState() {
  alignment = 'L';
  SetLineSpacing(SpacingFlag::None);
  bold = strikeThrough = underline = italic = superscript = subscript = 0;
  listType = 0;
  pendingFormat = 0;
}

void TextToolBar::TogglePending(int& flag) {
  flag = flag ? 0 : 1;
  // The flag is told by its address, so callers must pass the bar's own member, not a copy.
  // Turning superscript on turns subscript off and the reverse; turning one off leaves the other
  // alone.
  if (flag && &flag == &superscript) subscript = 0;
  if (flag && &flag == &subscript) superscript = 0;
  // Marks the flags as chosen for text still to be typed; the next full UpdateParaAttributes or
  // ClearCharState drops the mark.
  pendingFormat = 1;
}

uint16_t TextToolBar::TypedFlags() const {
  return uint16_t(TypedCharFlags(bold, italic, strikeThrough, subscript, superscript, underline) | ZP_STYLED_EXACT);
}

void TextToolBar::Clear() {
  alignment = 0;
  listType = -1;
  startIndent = textIndent = endIndent = 0;
  // What shows next is shown again, whatever the last refresh showed.
  lastLine = nullptr;
}

void TextToolBar::SetLineSpacing(SpacingFlag spacing) {
  // At most one of the three flags is set; None clears them all.
  singleSpacing = spacing == SpacingFlag::Single;
  oneAndHalfSpacing = spacing == SpacingFlag::OneAndHalf;
  doubleSpacing = spacing == SpacingFlag::Double;
}

void TextToolBar::SetRise(bool common, float rise, int32_t kind) {
  // kNoCommonRise marks text whose rise differs, so that it is not taken for a rise of 0. Kind 1
  // is superscript and -1 subscript; both flags are off without a common rise.
  textRise = common ? rise : kNoCommonRise;
  superscript = common && kind == 1;
  subscript = common && kind == -1;
}

void TextToolBar::SetFontSizeText(float size) {
  copyCut(fontSizeText, FontSizeText(size).c_str());
  ShowOnBoxes();
}

void TextToolBar::SetFontName(const char* name) {
  if (!name || std::strcmp(name, fontName) == 0) return;
  ShowTextFont(name);
  // A placeholder is no font for new text: the last real name stays remembered.
  if (AppPrefs* prefs = GetAppPrefs(); prefs && !isPlaceholder(fontName)) copyCut(prefs->fontName, fontName);
}

void TextToolBar::ShowTextFont(const char* name) {
  copyCut(fontName, name);
  ShowOnBoxes();
}

void TextToolBar::SetStyleFromFontName(const char* name) {
  // A null name means the font now in fontName, so that field must be up to date before the call.
  const int32_t style = zpFontNameGetStyleCode(name ? name : fontName, nullptr);
  bold = zpFontStyleIsBold(style) ? 1 : 0;
  italic = zpFontStyleIsItalic(style) ? 1 : 0;
}

void TextToolBar::ShowOnBoxes() {
  if (!m_frame) return;
  if (TextFontBox* box = FindTextFontBox(m_frame)) box->ShowFontName(fontName);
  if (TextSizeBox* box = FindTextSizeBox(m_frame)) box->ShowSizeText(fontSizeText);
}

void TextToolBar::UpdateParaAttributes(ZPTLSelect* selection, ZPTLine* line, int32_t caret) {
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  // Without an editor that has a caret line there is nothing to read, and the state stays as it
  // was.
  if (caret < 0 || !line || !editor || !editor->Cursor().CaretLine()) return;
  if (!selection) {
    const int32_t undoCount = zpDocGetUndoCount(view->GetPdfDoc());
    // An edit can leave line and caret the same, so the undo count is compared too; only when all
    // three match is the work skipped.
    if (line == lastLine && caret == lastCaret && undoCount == lastUndoCount) return;
    lastLine = line;
    lastCaret = caret;
    lastUndoCount = undoCount;
  } else {
    // A selection's attributes replace the caret's, so the next caret refresh must not be skipped
    // as unchanged.
    lastLine = nullptr;
  }
  // The caret moved or the text changed: typed text follows the text around it again.
  pendingFormat = 0;
  if (caret > 0 && caret >= line->count) {
    // The caret after a line's last character shows the line's start in the Object mode only.
    if (view->GetMouseMode() != MOUSE_MODE_OBJECT) return;
    caret = 0;
  }
  // The characters and the paragraphs whose attributes show: the selection's, or the caret's.
  HeldSelection caretChar, caretPara;
  if (!selection) {
    ZPTLSelect* para = nullptr;
    // One call yields two selections, the character through the return value and the paragraph
    // through para; both are owned here until the function returns.
    caretChar.reset(editor->GetParagraphSelection(line, caret, &para));
    caretPara.reset(para);
    if (!caretChar || !caretPara) return;
  }
  ZPTLSelect* chars = selection ? selection : caretChar.get();
  ZPTLSelect* paras = selection ? selection : caretPara.get();

  // Indents (points): a run-around profile gives the line's own limits within its box.
  ZPTextGalley* box = line->galley;
  if (box && zpTLHasRunaround(line)) {
    ZPRect edges = box->group.header.bbox;
    dvkRectNormalise(&edges);
    // With box edges at 100 and 300 and a line from 120 to 270, the start indent is 20 and the end
    // indent 30. The edges are normalised first so that left and right are in order.
    startIndent = line->left - edges.left;
    endIndent = edges.right - line->right;
    textIndent = 0;
    indentsFromAttributes = 0;
  } else {
    textIndent = realOf(zpTLSelectGetCommonParaAttrib(paras, "TextIndent", nullptr));
    startIndent = realOf(zpTLSelectGetCommonParaAttrib(paras, "StartIndent", nullptr));
    endIndent = realOf(zpTLSelectGetCommonParaAttrib(paras, "EndIndent", nullptr));
    indentsFromAttributes = 1;
  }

  const ZPObj* leading = zpTLSelectGetCommonParaAttrib(paras, "Leading", "%.3f");
  const float leadingValue = realOf(leading);
  const std::string mode = NameOfValue(zpTLSelectGetCommonParaAttrib(paras, "LeadingMode", nullptr));
  // The pointer tells a missing common leading from a leading of 0, which leadingValue alone
  // cannot.
  SetLineSpacing(LineSpacingOfLeading(mode, leading != nullptr, leadingValue));
  alignment = alignmentOf(zpTLSelectGetCommonParaAttrib(paras, "TextAlign", nullptr));

  float size = -1;
  zpTLSelectGetCommonFontSize(chars, &size);
  int paragraphFont = 0;
  char* common = zpTLSelectGetCommonFontName(chars, &paragraphFont);
  const bool realName = common && *common;
  // Set before ShowTextFont, whose call of ShowOnBoxes sends both the font and the size text to
  // the boxes.
  copyCut(fontSizeText, FontSizeText(size).c_str());
  ShowTextFont(realName ? common : NoCommonFontText().c_str());
  // Freed only after ShowTextFont has copied it; realName was worked out earlier and stays usable.
  free(common);

  underline = zpTLSelectHasDecoration(chars, 0) ? 1 : 0;
  strikeThrough = zpTLSelectHasDecoration(chars, 1) ? 1 : 0;
  if (realName && paragraphFont) {
    // Null reads the style from fontName, which ShowTextFont has just filled with the common name.
    SetStyleFromFontName(nullptr);
  } else {
    bold = zpTLSelectIsBold(chars) ? 1 : 0;
    italic = zpTLSelectIsItalic(chars) ? 1 : 0;
  }
  listType = listTypeOf(zpTLSelectGetCommonParaAttrib(paras, "ListType", nullptr));
  float rise = 0;
  int32_t kind = 0;
  const bool commonRise = zpTLSelectGetTextRise(chars, &rise, &kind) != 0;
  SetRise(commonRise, rise, kind);
  // Mismatches are answers here, not failures.
  dvkErrorClear();
  view->NotifyTextChanged();
}

void TextToolBar::UpdateFromTextBlock(ZPSelect* objectSelection, int32_t page) {
  if (!objectSelection || zpSelectCount(objectSelection) == 0) return;
  {
    int32_t count = 0;
    ZPVisual** blocks = zpSelectGetGalleys(objectSelection, 0, &count);
    // Only the count matters here: with no text blocks in the selection the bar keeps its state.
    free(blocks);
    if (count <= 0) {
      dvkErrorClear();
      return;
    }
  }
  alignment = alignmentOf(zpSelectGetCommonParaAttrib(objectSelection, page, "TextAlign"));
  const float size = zpSelectGetCommonFontSize(objectSelection, page);
  copyCut(fontSizeText, FontSizeText(size).c_str());
  char* common = zpSelectGetCommonFontName(objectSelection, page);
  ShowTextFont(common && *common ? common : NoCommonFontText().c_str());
  free(common);
  underline = zpSelectGalleysHaveDecoration(objectSelection, page, 0) ? 1 : 0;
  strikeThrough = zpSelectGalleysHaveDecoration(objectSelection, page, 1) ? 1 : 0;
  bold = zpSelectGetCommonBold(objectSelection, page) ? 1 : 0;
  italic = zpSelectGetCommonItalic(objectSelection, page) ? 1 : 0;
  listType = listTypeOf(zpSelectGetCommonParaAttrib(objectSelection, page, "ListType"));
  // The rise shows when every block has one and they agree.
  struct Rise {
    bool first = true, common = true;
    float rise = 0;
    int32_t kind = 0;
  } rise;
  if (zpSelectGalleysHaveTextRise(objectSelection, page)) {
    zpSelectForEachGalley(
        objectSelection, page,
        [](ZPTLSelect* text, void* data) {
          auto* r = static_cast<Rise*>(data);
          float value = 0;
          int32_t kind = 0;
          // The first block sets the value and later ones must equal it exactly, in rise and in
          // kind; a block without a single rise ends the agreement.
          if (!zpTLSelectGetTextRise(text, &value, &kind)) r->common = false;
          else if (r->first) r->rise = value, r->kind = kind, r->first = false;
          else if (value != r->rise || kind != r->kind) r->common = false;
          return r->common ? 0 : 1;
        },
        nullptr, page, &rise);
  } else {
    rise.common = false;
  }
  // If first is still true no block was visited, and the initial 0 must not pass for a common
  // rise.
  SetRise(rise.common && !rise.first, rise.rise, rise.kind);
  dvkErrorClear();
}

float TextToolBar::GetFontSizeForNewText(float defaultSize) const {
  const AppPrefs* prefs = GetAppPrefs();
  // Zero stands for no preferences and falls below the range, so it gives defaultSize; 1 and 288
  // themselves are accepted.
  const float size = prefs ? ParseFontSizeText(prefs->fontSize) : 0;
  return size >= 1 && size <= 288 ? size : defaultSize;
}

ZPFont* TextToolBar::FindFont(const char* name) {
  // The active document's, not the bound view's: that view may be gone without a Detach.
  ViewHost* host = hostOf(m_frame);
  COrvaloUnekView* active = host ? host->ActiveView() : nullptr;
  ZPDoc* pdf = active ? active->GetPdfDoc() : nullptr;
  if (!pdf || !name) return nullptr;
  ZPFont* font = zpDocFindFont(pdf, name);
  // A name the document lacks is an ordinary answer, so the error it may leave is cleared.
  if (!font) dvkErrorClear();
  return font;
}

ZPFont* TextToolBar::SelectFontByName(const char16_t* name) {
  if (!name) return nullptr;
  char* utf8 = istrtoUTF8Alloc(name);
  if (!utf8) return nullptr;
  ZPFont* font = isPlaceholder(utf8) ? nullptr : FindFont(utf8);
  // The bar and the preference change only when the font was found; SetFontName copies the text,
  // so it can be freed next.
  if (font) SetFontName(utf8);
  free(utf8);
  return font;
}

ZPFont* TextToolBar::GetChosenFont() {
  if (isPlaceholder(fontName)) return nullptr;
  // The name is remembered before the lookup, so it is kept even when the active document has no
  // such font.
  if (AppPrefs* prefs = GetAppPrefs()) copyCut(prefs->fontName, fontName);
  return FindFont(fontName);
}

TextToolBar* FrameTextToolBar(wxWindow* frame) {
  if (!frame || frame->IsBeingDeleted()) return nullptr;
  // The holder is a direct child: no search of the frame's whole tree at every caret move.
  for (wxWindow* child : frame->GetChildren())
    if (auto* holder = dynamic_cast<TextToolBarHolder*>(child)) return &holder->bar;
  // The frame owns the new holder as its child window and deletes it with itself, so callers must
  // not delete the bar or keep it beyond the frame.
  return &(new TextToolBarHolder(frame))->bar;
}

// A host that is no window, or no host, casts to null, and the result is null.
TextToolBar* HostTextToolBar() { return FrameTextToolBar(dynamic_cast<wxWindow*>(ViewHost::Get())); }
