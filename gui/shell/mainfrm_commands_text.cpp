// The frame's text attribute commands: the character styles, the size and font boxes, alignment,
// line spacing, lists, indents and spacing steps. While a block is edited in place they go to the
// view's text editor (the selection, or the word the caret stands inside); with text blocks picked
// by the Object tool, to every picked block. The rules of when they are enabled are in
// gui/view/textattribs.h.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "document/zpdoc.h"
#include "edit/zpselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "document/zpdocapi.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpsysfonts.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/textformatboxes.h"
#include "gui/text/texttoolbar.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/unekselectobj_textattribs.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "text/zptlstyle.h"

namespace {


// The editor of the view while it edits a block in place (Text edit or Text Plus mode with a
// current text line); null otherwise.
CTextEditor* EditingEditor(COrvaloUnekView* view) {
  if (!view) return nullptr;
  const int mode = view->GetMouseMode();
  if (mode != MOUSE_MODE_TEXT_EDIT && mode != MOUSE_MODE_TEXT_PLUS) return nullptr;
  CTextEditor* editor = view->FindTextEditor();
  return editor && editor->Cursor().CaretLine() ? editor : nullptr;
}

// Whether the Object tool's selection holds a text box selected itself.
bool PickedTextBlocks(COrvaloUnekView* view) {
  if (!view || view->GetMouseMode() != MOUSE_MODE_OBJECT) return false;
  UnekSelectObj* tool = view->FindSelectObj();
  ZPSelect* select = tool ? tool->GetSelection() : nullptr;
  if (!select || zpSelectCount(select) == 0) return false;
  int32_t count = 0;
  ZPVisual** visuals = zpSelectGetVisArray(select, &count);
  bool found = false;
  for (int32_t i = 0; i < count && !found; i++) {
    OwnedSelection whole(zpTLSelectGalley(visuals[i]));
    found = whole.p != nullptr;
  }
  free(visuals);
  return found;
}

// The first picked text block's whole text (the caller frees it); null without one.
ZPTLSelect* FirstPickedBlockText(COrvaloUnekView* view) {
  UnekSelectObj* tool = view ? view->FindSelectObj() : nullptr;
  ZPSelect* select = tool ? tool->GetSelection() : nullptr;
  if (!select) return nullptr;
  int32_t count = 0;
  ZPVisual** visuals = zpSelectGetVisArray(select, &count);
  ZPTLSelect* whole = nullptr;
  for (int32_t i = 0; i < count && !whole; i++) whole = zpTLSelectGalley(visuals[i]);
  free(visuals);
  return whole;
}

// The text the character toggles change: the editor's selection, else the word the caret stands
// strictly inside (owned is set then); null when the caret is at a word's edge or outside words.
ZPTLSelect* WordAtCaret(CTextEditor* editor, OwnedSelection& owned) {
  if (editor->Cursor().Selection()) return editor->Cursor().Selection();
  owned.p = zpTLSelectWord(editor->Cursor().CaretLine(), editor->Cursor().CaretIndex());
  if (!owned.p) return nullptr;
  ZPTLine* startLine = nullptr;
  ZPTLine* endLine = nullptr;
  int32_t start = 0, end = 0;
  const bool inside = zpTLSelectGetStart(owned.p, &startLine, &start) && zpTLSelectGetEnd(owned.p, &endLine, &end) &&
                      (startLine != editor->Cursor().CaretLine() || start < editor->Cursor().CaretIndex()) &&
                      (endLine != editor->Cursor().CaretLine() || editor->Cursor().CaretIndex() < end);
  if (!inside) {
    free(owned.p);
    owned.p = nullptr;
  }
  return owned.p;
}

// The text the attributes are read from: the selection, else the character before the caret.
ZPTLSelect* AttributeText(CTextEditor* editor, OwnedSelection& owned) {
  if (editor->Cursor().Selection()) return editor->Cursor().Selection();
  const int32_t at = editor->Cursor().CaretIndex() > 0 ? editor->Cursor().CaretIndex() - 1 : 0;
  owned.p = zpTLSelectRange(editor->Cursor().CaretLine(), at, editor->Cursor().CaretLine(), at);
  return owned.p;
}


// The sizes and fonts of the text: the common ones, or "" / empty for mixed.
struct ShownFont {
  std::string size;
  std::string name;
  bool known = false;
};

ShownFont FontOfText(ZPTLSelect* text) {
  ShownFont shown;
  if (!text) return shown;
  float size = -1;
  zpTLSelectGetCommonFontSize(text, &size);
  shown.size = FontSizeText(size);
  int paragraphFont = 0;
  if (char* name = zpTLSelectGetCommonFontName(text, &paragraphFont)) {
    shown.name = name;
    free(name);
  }
  shown.known = true;
  return shown;
}

// Whether the caret's paragraph is kept from hyphenation ("NoHyphenate" set and not zero).
bool CaretNoHyphenate(CTextEditor* editor) {
  const ZPObj* value = zpTLGetParaAttr(editor->Cursor().CaretLine(), "NoHyphenate");
  if (!value) return false;
  if (zpObjGetType(value) == ZPOBJ_BOOL) return zpObjGetBool(value) != 0;
  float number = 0;
  return zpObjGetFiniteNumber(value, &number) && number != 0;
}

}  // namespace

CTextEditor* EditingTextEditor(COrvaloUnekView* view) { return EditingEditor(view); }

void InTextUndoGroup(COrvaloUnekView* view, unsigned labelId, const std::function<void()>& change) {
  ZPSelect* select = view && view->GetPdfDoc() ? zpDocGetSelect(view->GetPdfDoc()) : nullptr;
  const std::u16string label = TextUndoLabel(labelId);
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, label.c_str(), view->GetMouseMode()) == 0;
  change();
  if (grouped) zpSelectUndoEndMark(select);
}

TextCommandState GatherTextCommandState(CMainFrame& frame, unsigned id) {
  TextCommandState s;
  COrvaloUnekView* view = frame.ActiveView();
  if (!view) return s;
  s.doc = view->GetDocument() != nullptr;
  s.docLoaded = view->GetPdfDoc() != nullptr;
  s.pageView = true;
  s.currentPage = view->GetCurPage() != nullptr;
  if (view->HasPermission(VIEW_PERM_MODIFY)) s.permissions |= VIEW_PERM_MODIFY;
  if (view->HasPermission(VIEW_PERM_FILL_FORMS)) s.permissions |= VIEW_PERM_FILL_FORMS;
  s.noTextResize = view->IsNoTextResize();
  const int mode = view->GetMouseMode();
  CTextEditor* editor = view->FindTextEditor();
  s.editorActive = editor && (mode == MOUSE_MODE_TEXT_EDIT || mode == MOUSE_MODE_TEXT_PLUS);
  s.textEditing = EditingEditor(view) != nullptr;
  s.textSelection = s.textEditing && editor->Cursor().Selection();
  s.objectTextBlocks = PickedTextBlocks(view);
  s.editorHasView = editor != nullptr;
  if (!s.textEditing) return s;

  // The attributes only the checking rules read, each from the text at the caret.
  const bool all = id == 0;
  const bool styles = all || id == IDC_BOLD || id == IDC_ITALIC || id == IDC_UNDERLINE || id == IDC_STRIKETHROUGH ||
                      id == IDC_SUPERSCRIPT || id == ID_SUBSCRIPT || id == ID_TEXT_UNDERLINE ||
                      id == ID_TEXT_STRIKETHROUGH;
  if (all || id == ID_TEXT_NOHYPHENATE) s.noHyphenate = CaretNoHyphenate(editor);
  if (all || id == ID_TEXT_FIXLINEWIDTH || id == ID_TEXT_UNFIXLINEWIDTH) s.fixedLineWidth = editor->IsRunaroundOn();
  const bool paragraph = all || (id >= IDC_RADIOLEFT && id <= IDC_RADIOLEFT_LAST) || (id >= IDC_SINGLE && id <= IDC_DOUBLE) ||
                         id == ID_BULLETED_LIST || id == ID_NUMBERED_LIST;
  if (!styles && !paragraph) return s;
  OwnedSelection owned;
  ZPTLSelect* text = AttributeText(editor, owned);
  if (!text) return s;
  if (styles) {
    s.bold = zpTLSelectIsBold(text) ? 1 : 0;
    s.italic = zpTLSelectIsItalic(text) ? 1 : 0;
    s.underline = zpTLSelectHasDecoration(text, 0) ? 1 : 0;
    s.strikethrough = zpTLSelectHasDecoration(text, 1) ? 1 : 0;
    float rise = 0;
    int32_t script = 0;
    s.script = zpTLSelectGetTextRise(text, &rise, &script) ? script : 0;
    // The format bar's switches show the text at the caret.
    s.frameUnderline = s.underline == 1;
    s.frameStrikethrough = s.strikethrough == 1;
    // Switches changed for the text typed next show as they are, not as the text is.
    if (const TextToolBar* bar = HostTextToolBar(); bar && bar->view == view && bar->pendingFormat) {
      s.bold = bar->bold;
      s.italic = bar->italic;
      s.underline = s.frameUnderline = bar->underline;
      s.strikethrough = s.frameStrikethrough = bar->strikeThrough;
      s.script = bar->superscript ? 1 : bar->subscript ? -1 : 0;
    }
  }
  if (paragraph) {
    const ZPObj* align = zpTLSelectGetCommonParaAttrib(text, "TextAlign", nullptr);
    s.align = align ? NameOfValue(align) : "Start";  // no alignment is the start
    const ZPObj* leadingMode = zpTLSelectGetCommonParaAttrib(text, "LeadingMode", nullptr);
    s.leadingMode = leadingMode ? NameOfValue(leadingMode) : "Exactly";
    const ZPObj* leading = zpTLSelectGetCommonParaAttrib(text, "Leading", "%.3f");
    s.leading = leading ? zpObjGetReal(leading) : -1;
    const ZPObj* list = zpTLSelectGetCommonParaAttrib(text, "ListType", nullptr);
    s.listType = list ? zpObjGetInt(list) : 0;
  }
  return s;
}

// ---- Character styles

namespace {

// A switch for the text typed next: the switches start from what the commands show (the text
// before the caret, which typing would follow), then the one asked for flips.
void TogglePendingSwitch(CMainFrame& frame, int TextToolBar::*flag) {
  TextToolBar* bar = FrameTextToolBar(&frame);
  if (!bar) return;
  if (!bar->pendingFormat) {
    const TextCommandState s = GatherTextCommandState(frame, IDC_BOLD);
    bar->bold = s.bold == 1;
    bar->italic = s.italic == 1;
    bar->underline = s.underline == 1;
    bar->strikeThrough = s.strikethrough == 1;
    bar->superscript = s.script == 1;
    bar->subscript = s.script == -1;
  }
  bar->TogglePending(bar->*flag);
}

}  // namespace

void CMainFrame::OnBold() {
  COrvaloUnekView* view = ActiveView();
  if (CTextEditor* editor = EditingEditor(view)) {
    OwnedSelection word;
    if (ZPTLSelect* target = WordAtCaret(editor, word)) editor->ToggleBold(target);
    else TogglePendingSwitch(*this, &TextToolBar::bold);
  } else if (PickedTextBlocks(view)) {
    ToggleSelectedBlocksBold(*view);
  }
  // The keys go back to the page, as after every format command: Ctrl+Z takes the change back.
  FocusActiveView();
}

void CMainFrame::OnItalic() {
  COrvaloUnekView* view = ActiveView();
  if (CTextEditor* editor = EditingEditor(view)) {
    OwnedSelection word;
    if (ZPTLSelect* target = WordAtCaret(editor, word)) editor->ToggleItalic(target);
    else TogglePendingSwitch(*this, &TextToolBar::italic);
  } else if (PickedTextBlocks(view)) {
    ToggleSelectedBlocksItalic(*view);
  }
  // The keys go back to the page, as after every format command: Ctrl+Z takes the change back.
  FocusActiveView();
}

namespace {

void ToggleDecoration(CMainFrame& frame, COrvaloUnekView* view, int strike) {
  if (CTextEditor* editor = EditingEditor(view)) {
    OwnedSelection word;
    if (ZPTLSelect* target = WordAtCaret(editor, word)) {
      editor->SetDecoration(target, strike);
    } else {
      TogglePendingSwitch(frame, strike ? &TextToolBar::strikeThrough : &TextToolBar::underline);
      return;  // a refresh now would read the text's switches back
    }
    editor->UpdateUI();
  } else if (PickedTextBlocks(view)) {
    SetSelectedBlocksDecoration(*view, strike);
  }
}

}  // namespace

void CMainFrame::OnUnderline() {
  FocusActiveView();
  ToggleDecoration(*this, ActiveView(), 0);
}
void CMainFrame::OnStrikethrough() {
  FocusActiveView();
  ToggleDecoration(*this, ActiveView(), 1);
}

void CMainFrame::OnSuperSubscript(unsigned id) {
  const int super = id == IDC_SUPERSCRIPT ? 1 : 0;
  COrvaloUnekView* view = ActiveView();
  if (CTextEditor* editor = EditingEditor(view)) {
    if (editor->Cursor().Selection()) editor->SetScript(editor->Cursor().Selection(), super);
    else TogglePendingSwitch(*this, super ? &TextToolBar::superscript : &TextToolBar::subscript);
  } else if (PickedTextBlocks(view)) {
    SetSelectedBlocksScript(*view, super);
  }
  FocusActiveView();
}

// ---- Sizes

namespace {

// A size from the box or a preset: to the picked blocks, else to the editor's selection.
void ApplyFontSize(COrvaloUnekView* view, float size) {
  if (!view || !(size >= 1)) return;
  if (CTextEditor* editor = EditingEditor(view)) {
    if (editor->Cursor().Selection()) editor->SetFontSizeIfChanged(size);
  } else if (PickedTextBlocks(view)) {
    OwnedSelection first(FirstPickedBlockText(view));
    float common = -1;
    if (first.p) zpTLSelectGetCommonFontSize(first.p, &common);
    if (FontSizeDiffers(common, size)) SetSelectedBlocksFontSize(*view, size);
  }
}

}  // namespace

void CMainFrame::OnFontSize() {
  TextSizeBox* box = FindTextSizeBox(this);
  if (!box) return;
  COrvaloUnekView* view = ActiveView();
  if (view && !view->IsNoTextResize()) ApplyFontSize(view, ParseFontSizeText(box->CurrentText()));
  FocusActiveView();
}

void CMainFrame::OnFontSizePreset(unsigned id) {
  const float size = FontSizeOfPreset(id);
  COrvaloUnekView* view = ActiveView();
  if (size <= 0) {
    // "Specify different size": the size is asked for, starting from the one the box shows.
    if (!view || view->IsNoTextResize()) return;
    const TextSizeBox* box = FindTextSizeBox(this);
    const float shown = box ? ParseFontSizeText(box->CurrentText()) : 0;
    CFontSizeDlg dialog(shown > 0 ? shown : -1, view);
    if (dialog.DoModal() != IDOK) return;
    if (dialog.Result() >= 0) ApplyFontSize(view, dialog.Result());
    FocusActiveView();
    return;
  }
  if (view && !view->IsNoTextResize()) ApplyFontSize(view, size);
  FocusActiveView();
}

void CMainFrame::OnIncreaseFontSize() {
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = EditingEditor(view);
  if (!editor || view->IsNoTextResize()) return;
  if (editor->Cursor().Selection()) editor->GrowShrinkFont(1);
  FocusActiveView();
}

void CMainFrame::OnDecreaseFontSize() {
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = EditingEditor(view);
  if (!editor || view->IsNoTextResize()) return;
  if (editor->Cursor().Selection()) editor->GrowShrinkFont(0);
  FocusActiveView();
}

// ---- Fonts

void CMainFrame::OnChangeFont(unsigned id) {
  COrvaloUnekView* view = ActiveView();
  TextFontBox* box = FindTextFontBox(this);
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!box || !pdf || id < ID_FONT_LIST_FIRST) return;
  std::string name = box->EntryName(id - ID_FONT_LIST_FIRST);
  if (name.size() > 100) name.resize(100);
  if (name.empty()) return;
  CTextEditor* editor = EditingEditor(view);
  const bool blocks = !editor && PickedTextBlocks(view);
  if (!editor && !blocks) return;
  // Nothing changes when the name is the font the text has in common already.
  {
    OwnedSelection owned;
    ZPTLSelect* text = editor ? (editor->Cursor().Selection() ? editor->Cursor().Selection() : nullptr)
                              : (owned.p = FirstPickedBlockText(view));
    if (!text) return;
    int paragraphFont = 0;
    char* common = zpTLSelectGetCommonFontName(text, &paragraphFont);
    const bool same = common && name == common;
    free(common);
    if (same) return;
  }
  ZPFont* font = nullptr;
  {
    wxBusyCursor busy;
    font = zpDocFindFont(pdf, name.c_str());
  }
  if (!font) {
    ShowMessageUtf8(("The font " + name + " could not be loaded.").c_str(), false, true);
    return;
  }
  if (editor) editor->SetFont(font, editor->Cursor().Selection(), 0);
  else SetSelectedBlocksFont(*view, font);
  FocusActiveView();
}

// ---- Paragraphs

void CMainFrame::OnParagraphAlign(unsigned id) {
  const char* name = AlignNameOfCommand(id);
  COrvaloUnekView* view = ActiveView();
  if (!name || !view) return;
  ZPObj value;
  zpObjSetName(name, &value);
  if (CTextEditor* editor = EditingEditor(view)) {
    // Nothing when the text is aligned so already.
    const TextCommandState s = GatherTextCommandState(*this, id);
    if (s.align != name) editor->SetParaAttributeValue("TextAlign", &value);
  } else if (PickedTextBlocks(view)) {
    SetSelectedBlocksTextAlign(*view, &value);
  }
  FocusActiveView();
}

namespace {

void SetLeadingOfCommand(COrvaloUnekView* view, unsigned id) {
  const char* name = LeadingNameOfCommand(id);
  if (!name || !view) return;
  if (CTextEditor* editor = EditingEditor(view)) editor->SetLeadingByName(name);
  else if (PickedTextBlocks(view)) SetSelectedBlocksLeadingByName(*view, name);
}

}  // namespace

void CMainFrame::OnLineSpacingSingle() {
  SetLeadingOfCommand(ActiveView(), IDC_SINGLE);
  FocusActiveView();
}
void CMainFrame::OnLineSpacingOneAndHalf() {
  SetLeadingOfCommand(ActiveView(), IDC_ONEPOINT5);
  FocusActiveView();
}
void CMainFrame::OnLineSpacingDouble() {
  SetLeadingOfCommand(ActiveView(), IDC_DOUBLE);
  FocusActiveView();
}

void CMainFrame::OnIncreaseLineSpacing() {
  if (CTextEditor* editor = EditingEditor(ActiveView())) editor->StepLeading(1);
}
void CMainFrame::OnDecreaseLineSpacing() {
  if (CTextEditor* editor = EditingEditor(ActiveView())) editor->StepLeading(0);
}

namespace {

// The letter spacing steps run in one group of their own, on the view's current page.
void StepLetterSpacing(COrvaloUnekView* view, int grow) {
  CTextEditor* editor = EditingEditor(view);
  if (!editor || !editor->Cursor().Selection()) return;
  InTextUndoGroup(view, kLabelLetterSpacing, [&] { editor->StepLetterSpacing(grow); });
}

// Bullets (2) or numbers (1) on the selection or the caret's paragraph, off again when the text
// has them already.
void ToggleList(COrvaloUnekView* view, int32_t kind) {
  CTextEditor* editor = EditingEditor(view);
  if (!editor) return;
  OwnedSelection para(editor->Cursor().Selection() ? nullptr : zpTLSelectPara(editor->Cursor().CaretLine()));
  ZPTLSelect* target = editor->Cursor().Selection() ? editor->Cursor().Selection() : para.p;
  if (!target) return;
  const ZPObj* list = zpTLSelectGetCommonParaAttrib(target, "ListType", nullptr);
  const int32_t current = list ? zpObjGetInt(list) : 0;
  const std::string type = std::to_string(current == kind ? 0 : kind);
  editor->SetListType(target, type.c_str());
  if (para.p) editor->ClearSelection();
}

}  // namespace

void CMainFrame::OnIncreaseLetterSpacing() { StepLetterSpacing(ActiveView(), 1); }
void CMainFrame::OnDecreaseLetterSpacing() { StepLetterSpacing(ActiveView(), 0); }

void CMainFrame::OnBulletedList() { ToggleList(ActiveView(), 2); }
void CMainFrame::OnNumberedList() { ToggleList(ActiveView(), 1); }

void CMainFrame::OnIndentParagraphs() {
  if (CTextEditor* editor = EditingEditor(ActiveView())) editor->SetIndent(editor->Cursor().Selection(), 18);
}
void CMainFrame::OnOutdentParagraphs() {
  if (CTextEditor* editor = EditingEditor(ActiveView())) editor->SetIndent(editor->Cursor().Selection(), -18);
}

void CMainFrame::OnNoHyphenate() {
  CTextEditor* editor = EditingEditor(ActiveView());
  if (!editor) return;
  // The selection's paragraphs take the opposite of the caret paragraph's present state.
  ZPObj value;
  zpObjSetInt(CaretNoHyphenate(editor) ? 0 : 1, &value);
  editor->SetParaAttributeValue("NoHyphenate", &value);
}

void CMainFrame::OnReflowAndAlign() {
  if (CTextEditor* editor = EditingEditor(ActiveView())) editor->ReflowAndAlign(1);
}

// ---- The boxes' contents

void ShowTextFormatBoxes(CMainFrame& frame) {
  TextFontBox* fontBox = FindTextFontBox(&frame);
  TextSizeBox* sizeBox = FindTextSizeBox(&frame);
  if (!fontBox && !sizeBox) return;
  COrvaloUnekView* view = frame.ActiveView();
  ShownFont shown;
  CTextEditor* editor = EditingEditor(view);
  // Text that auto-fit scales shows the scale in place of a size.
  if (sizeBox) sizeBox->ShowFitText(editor ? AutoFitSizeText(editor->Cursor().CaretLine()->galley) : std::string());
  if (editor) {
    OwnedSelection owned;
    shown = FontOfText(AttributeText(editor, owned));
  } else if (PickedTextBlocks(view)) {
    OwnedSelection first(FirstPickedBlockText(view));
    shown = FontOfText(first.p);
  }
  if (fontBox && shown.known) fontBox->ShowFontName(shown.name);
  if (sizeBox && shown.known) sizeBox->ShowSizeText(shown.size);
}
