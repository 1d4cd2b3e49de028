// The in-place text editor's clipboard: copy, cut and paste of text, over the toolkit's clipboard.
//
// On X11 the clipboard is one offer of MIME types made at once (a second offer replaces the first):
// a copy offers its plain text (UTF-8), the HTML document of its fragment under "text/html" and this
// instance's marker together. A paste takes the editor's own copy while the marker is this
// instance's, else the clipboard's text with, when "Paste With Formatting" is on, the styled
// characters read from its rich text, else from its HTML (teclipboard_format.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zptlcopy.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/view/objclipboard.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/teclipboard_format.h"
#include "gui/view/texteditor.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/xml.h"
#include "text/zptline.h"

namespace {

constexpr unsigned kStringPaste = 390;             // "Paste"
constexpr unsigned kStringNoCopying = 2400;        // "The permissions set for this document do not allow copying"
constexpr const char* kNoCopying = "The permissions set for this document do not allow copying";

// The HTML formats of a fragment for one offer.
void addHTML(wxDataObjectComposite* offer, const std::string& fragment) {
  const std::string document = TEHTMLDocumentForFragment(fragment);
  auto* html = new wxCustomDataObject(wxDataFormat(TEHTMLFormatNames().front()));
  html->SetData(document.size(), document.data());
  offer->Add(html);
}

PasteableAnswer& keptTextAnswer();

// Gives the offer to the open clipboard, which owns it from then on.
bool offer(wxDataObjectComposite* composite) {
  const bool ok = wxTheClipboard->SetData(composite);
  // What the object tool and the editor kept about the clipboard is out of date.
  ForgetObjectClipboardAnswer();
  keptTextAnswer().Forget();
  return ok;
}

// Plain text by the names X11 programs offer it under: UTF-8 first, then Latin-1. (The toolkit's
// own text object reads what xclip and others offer wrongly.)
const std::vector<std::string> kUnicodeTextNames = {"UTF8_STRING", "text/plain;charset=utf-8"};
const std::vector<std::string> kLatin1TextNames = {"STRING", "TEXT", "text/plain"};
constexpr size_t kMaxTextBytes = 64u << 20;

// The bytes the clipboard holds under the first of the names it offers (text up to its first zero
// byte); empty for none, or for more than maxBytes.
std::string clipboardBytes(const std::vector<std::string>& names, size_t maxBytes, bool text) {
  std::string bytes;
  if (!wxTheClipboard || !wxTheClipboard->Open()) return bytes;
  for (const std::string& name : names) {
    const wxDataFormat format(name);
    if (!wxTheClipboard->IsSupported(format)) continue;
    wxCustomDataObject data(format);
    if (wxTheClipboard->GetData(data) && data.GetSize() > 0 && data.GetSize() <= maxBytes) {
      const char* at = static_cast<const char*>(data.GetData());
      bytes.assign(at, text ? strnlen(at, data.GetSize()) : data.GetSize());
    }
    break;
  }
  wxTheClipboard->Close();
  return bytes;
}

// Whether the clipboard offers one of the names for which isKind holds.
bool clipboardOffers(const std::vector<std::string>& names, bool (*isKind)(const std::string&)) {
  if (!wxTheClipboard || !wxTheClipboard->Open()) return false;
  bool found = false;
  for (const std::string& name : names)
    if (isKind(name) && wxTheClipboard->IsSupported(wxDataFormat(name))) {
      found = true;
      break;
    }
  wxTheClipboard->Close();
  return found;
}

// Whether the editor selects text: its anchor stands elsewhere than its caret.
bool selects(const CTextEditor& e) {
  return e.Cursor().CaretLine() && e.Cursor().SpansText();
}

// The pages of a selection's lines are held for the copy made of it: a page the view lets go of
// (scrolled out of sight, or saved and so no longer edited) would take the copied characters with
// it. They are held until the document closes, which lets every page go: the copy may be pasted
// for as long as the editor keeps it.
void holdPagesOf(ZPTLSelect* range) {
  ZPTLine *from = nullptr, *to = nullptr;
  int32_t fromIndex = 0, toIndex = 0;
  zpTLSelectGetStart(range, &from, &fromIndex);
  zpTLSelectGetEnd(range, &to, &toIndex);
  std::vector<ZPPage*> pages;
  for (ZPTLine* line = from; line; line = line == to ? nullptr : line->next)
    if (line->page && std::find(pages.begin(), pages.end(), line->page) == pages.end()) pages.push_back(line->page);
  for (ZPPage* page : pages) zpPageAddRef(page);
}

// Styled records pasted at the caret in place of a selection, as one "Paste" step: the records own
// their attributes, so they go in through the styled insertion rather than as typed text.
void pasteStyled(CTextEditor& e, ZPStyledChar* records) {
  COrvaloUnekView* view = e.View();
  ZPDoc* doc = view ? view->GetPdfDoc() : nullptr;
  if (!doc || !e.Cursor().CaretLine() || !view->HasPermission(VIEW_PERM_MODIFY)) {
    free(records);
    return;
  }
  ZPSelect* select = zpDocGetSelect(doc);
  const std::u16string label = LoadString16(kStringPaste);
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, label.c_str(), view->GetMouseMode()) == 0;
  if (selects(e)) e.DeleteSelectedText();
  e.ClearSelection();
  e.HideCaretMark();
  e.EraseFrameMarks(0);
  if (e.Cursor().CaretLine()) {
    ZPTLine* endLine = nullptr;
    int32_t endIndex = 0;
    const int32_t at = std::clamp(e.Cursor().CaretIndex(), int32_t{0}, e.Cursor().CaretLine()->count);
    ZPTypingScope typing(&e.Options());
    if (TEInsertStyledChars(doc, e.Cursor().CaretLine(), at, records, &endLine, &endIndex) < 0) {
      ShowLastError();
    } else if (endLine) {
      e.Cursor().PlaceCaret(endLine, endIndex);
    }
  }
  free(records);
  if (e.ReflowAndAlign(2) != 0) ShowLastError();
  if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
  e.EnsureCaretVisible();
  e.DrawFrameMarks(1);
  e.ShowCaretMark();
  e.UpdateUI();
}

}  // namespace

void TEReleaseCopiedText(CTextEditor* editor) {
  if (!editor || !editor->copiedText) return;
  free(editor->copiedText);
  editor->copiedText = nullptr;
}

void CTextEditor::Copy() {
  if (!View() || !selects(*this)) return;
  if (!View()->HasPermission(VIEW_PERM_COPY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) {
    const wxString text = LoadString(kStringNoCopying);
    ShowMessageUtf8(text.empty() ? kNoCopying : text.utf8_str().data());
    return;
  }
  TEReleaseCopiedText(this);
  ZPTLSelect* range = m_cursor.NewRangeToCaret();
  copiedText = range ? zpTLCopy(range) : nullptr;
  if (copiedText) holdPagesOf(range);
  else ShowLastError();
  free(range);
  if (!wxTheClipboard || !wxTheClipboard->Open()) return;
  auto* composite = new wxDataObjectComposite;
  TECopyData data;
  if (copiedText && TEMakeCopyData(copiedText, View()->GetPdfDoc(), &data)) {
    composite->Add(new wxTextDataObject(wxString::FromUTF8(data.text.data(), data.text.size())), true);
    addHTML(composite, data.html);
  }
  composite->Add(NewClipboardOwnMarker());
  offer(composite);
  wxTheClipboard->Close();
}

void CTextEditor::PutHTMLOnClipboard(const char* htmlUtf8) {
  if (!htmlUtf8 || !wxTheClipboard || !wxTheClipboard->IsOpened()) return;
  auto* composite = new wxDataObjectComposite;
  addHTML(composite, htmlUtf8);
  offer(composite);
}

void CTextEditor::Cut() {
  if (!View() || !selects(*this) || !View()->HasPermission(VIEW_PERM_MODIFY)) return;
  ZPSelect* select = zpDocGetSelect(View()->GetPdfDoc());
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, u"cut", View()->GetMouseMode()) == 0;
  Copy();
  HideCaretMark();
  EraseFrameMarks(0);
  // The selection runs from the anchor to the caret: deleting it leaves the caret at its start.
  DeleteSelectedText();
  if (m_cursor.CaretLine()) m_cursor.MoveCaret(zpTLFixPosition);
  ClearSelection();
  if (ReflowAndAlign(2) != 0) ShowLastError();
  if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
  DrawFrameMarks(1);
  ShowCaretMark();
}

namespace {

// Paste's enabling asks on every command update, and each question is a round trip to the clipboard's
// owner: the answer is kept for a moment, for the process's one clipboard.
PasteableAnswer& keptTextAnswer() {
  static PasteableAnswer answer;
  return answer;
}

bool askClipboardText() {
  // Open already: a paste or a question waits for the owner's answer in a loop of the window's
  // events, whose update requests ask again; the clipboard opens once (a second Open is the
  // toolkit's assertion), and the question is asked again a moment later.
  if (!wxTheClipboard || wxTheClipboard->IsOpened() || !wxTheClipboard->Open()) return false;
  bool text = false;
  for (const auto* names : {&kUnicodeTextNames, &kLatin1TextNames})
    for (const std::string& name : *names) text = text || wxTheClipboard->IsSupported(wxDataFormat(name));
  wxTheClipboard->Close();
  return text;
}

}  // namespace

bool CTextEditor::CanPaste() {
  if (!m_cursor.CaretLine()) return false;
  if (copiedText) return true;
  return keptTextAnswer().Get(PasteableAnswer::Clock::now(), askClipboardText);
}

void CTextEditor::Paste() {
  if (!View() || !View()->GetPdfDoc() || !m_cursor.CaretLine()) return;
  if (!View()->HasPermission(VIEW_PERM_MODIFY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) return;
  if (!copiedText || !IsClipboardOwn()) {
    PasteFromClipboard();
    return;
  }
  ZPSelect* select = zpDocGetSelect(View()->GetPdfDoc());
  const std::u16string label = LoadString16(kStringPaste);
  const bool grouped = select && zpSelectUndoBeginMarkIChar(select, label.c_str(), View()->GetMouseMode()) == 0;
  if (selects(*this)) DeleteSelectedText();
  HideCaretMark();
  EraseFrameMarks(0);
  if (m_cursor.CaretLine() &&
      zpTLPasteCopy(m_cursor.CaretLine(), std::max(m_cursor.CaretIndex(), int32_t{0}), copiedText) != 0)
    ShowLastError();
  if (ReflowAndAlign(2) != 0) ShowLastError();
  if (grouped && zpSelectUndoEndMark(select) != 0) dvkErrorClear();
  // The caret stands on the first pasted character: past each of them, and a soft hyphen after it.
  for (int32_t n = zpTLCopyGetCount(copiedText); n > 0 && m_cursor.CaretLine(); n--) {
    if (!m_cursor.MoveCaret(zpTLGotoNextChar)) break;
    if (m_cursor.CaretIndex() < m_cursor.CaretLine()->count &&
        zpTLIsSoftHyphen(m_cursor.CaretLine(), m_cursor.CaretIndex()))
      m_cursor.MoveCaret(zpTLGotoNextChar);
  }
  SetAnchorToCaret();
  DrawFrameMarks(1);
  ShowCaretMark();
  EnsureCaretVisible();
  UpdateUI();
}

void CTextEditor::PasteFromClipboard() {
  ichar* text = GetClipboardText();
  ZPStyledChar* records = nullptr;
  const AppPrefs* prefs = GetAppPrefs();
  if (prefs && prefs->pasteWithFormatting) {
    if (ClipboardHasRichText()) records = getRTFStyleCharsFromClipboard();
    // Rich text that gave no records leaves the HTML that most programs offer beside it.
    if (!records && ClipboardHasHTML()) records = getHTMLStyleCharsFromClipboard();
  }
  if (records) {
    free(text);
    pasteStyled(*this, records);
    return;
  }
  // InsertText owns the text from here.
  if (text) InsertText(text, nullptr);
}

ichar* CTextEditor::GetClipboardText() {
  std::string bytes = clipboardBytes(kUnicodeTextNames, kMaxTextBytes, true);
  ichar* text = nullptr;
  if (!bytes.empty()) {
    text = utf8toistrAlloc(bytes.c_str());
  } else {
    // 8-bit text is Latin-1 on X11.
    bytes = clipboardBytes(kLatin1TextNames, kMaxTextBytes, true);
    if (bytes.empty()) return nullptr;
    char* utf8 = ctoUTF8Alloc(bytes.c_str());
    text = utf8 ? utf8toistrAlloc(utf8) : nullptr;
    free(utf8);
  }
  if (!text) ShowMessageUtf8("");
  return text;
}

bool CTextEditor::ClipboardHasRichText() { return clipboardOffers(TERichTextFormatNames(), TEFormatNameIsRichText); }

bool CTextEditor::ClipboardHasHTML() { return clipboardOffers(TEHTMLFormatNames(), TEFormatNameIsHTML); }

const char* CTextEditor::GetClipboardFormatName(unsigned format) {
  // Registered formats are MIME names here, asked for by name: a number names a standard one.
  const char* name = TEStandardFormatName(format);
  return name ? name : "Unknown";
}

ZPStyledChar* CTextEditor::getRTFStyleCharsFromClipboard() {
  // The engine's own reader stands for the rich-text control: X11 has none to paste into.
  const std::string bytes = clipboardBytes(TERichTextFormatNames(), kTEClipboardMaxBytes, false);
  if (bytes.empty()) return nullptr;
  std::vector<ZPStyledChar> records;
  if (!TEClipboardRTFToStyleChars(bytes.data(), bytes.size(), View() ? View()->GetPdfDoc() : nullptr, &records))
    return nullptr;
  return TEStyleCharsDup(records);
}

ZPStyledChar* CTextEditor::getHTMLStyleCharsFromClipboard() {
  const std::string bytes = clipboardBytes(TEHTMLFormatNames(), kTEClipboardMaxBytes, false);
  if (bytes.empty()) return nullptr;
  std::vector<ZPStyledChar> records;
  if (!TEClipboardHTMLToStyleChars(bytes.data(), bytes.size(), View() ? View()->GetPdfDoc() : nullptr, &records))
    return nullptr;
  return TEStyleCharsDup(records);
}

int CTextEditor::HTMLToStyleChars(EZXml* xmlTree, ZPStyledChar** records) {
  if (!records) return DVK_ERR_INVALID_ARG;
  *records = nullptr;
  std::vector<ZPStyledChar> made;
  const int rc = TEHTMLToStyleChars(xmlTree, View() ? View()->GetPdfDoc() : nullptr, &made);
  if (rc) return rc;
  *records = TEStyleCharsDup(made);
  return *records ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

char* CTextEditor::TidyHTML(const char* html) {
  std::string cleaned;
  if (!html || !TETidyHTML(html, &cleaned)) return nullptr;
  auto* copy = static_cast<char*>(dvkMalloc(cleaned.size() + 1, "TidyHTML"));
  if (copy) memcpy(copy, cleaned.c_str(), cleaned.size() + 1);
  return copy;
}

void CTextEditor::ConvertCharFormat(ZPStyledChar* record, const void* charFormat) {
  if (charFormat) TEConvertCharFormat(record, *static_cast<const TECharFormat*>(charFormat));
}

void CTextEditor::ConvertParaFormat(ZPStyledChar* record, const void* paraFormat) {
  if (paraFormat) TEConvertParaFormat(record, *static_cast<const TEParaFormat*>(paraFormat));
}
