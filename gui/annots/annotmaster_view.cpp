// The page view's requests that are annotation work: highlights of the text edited in place with
// their notes, and the layer's form-field widgets and selection as the frame's tools ask for them.
// They live with the annotation layer, whose objects they make, find and delete.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/window.h>

#include "annots/zpacroform.h"
#include "annots/zpacroform_remove.h"
#include "annots/zpformcreate.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zphighlight.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/widgetfield.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/annots/usernamedlg.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/dialog.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptlselect.h"

namespace {

constexpr unsigned kStringNoHighlight = 427;  // "Cannot create text highlight"

// The characters a highlight command works on: the editor's selection, else the word at the caret,
// made for the command and freed with it (the editor's caret and anchor then go back to the caret,
// so that the user's caret does not move).
class MarkedText {
 public:
  // restoreCaret: the user's caret and anchor are set back to the caret afterwards (what a command
  // does); a question asked while the frame updates its commands leaves them untouched, so that a
  // selection the user is making keeps its anchor.
  explicit MarkedText(CTextEditor* editor, bool restoreCaret = true) : m_editor(editor), m_restore(restoreCaret) {
    if (!editor || !editor->Cursor().CaretLine()) return;
    if (editor->Cursor().Selection()) {
      m_selection = editor->Cursor().Selection();
    } else {
      m_line = editor->Cursor().CaretLine();
      m_index = editor->Cursor().CaretIndex() < 0 ? 0 : editor->Cursor().CaretIndex();
      m_word = zpTLSelectWord(m_line, m_index);
      m_selection = m_word;
    }
  }
  ~MarkedText() {
    if (!m_word) return;
    if (!m_restore) {
      free(m_word);
      return;
    }
    m_editor->HideCaretMark();
    m_editor->Cursor().PlaceAt(m_line, m_index);
    m_editor->ShowCaretMark();
    free(m_word);
  }
  MarkedText(const MarkedText&) = delete;
  MarkedText& operator=(const MarkedText&) = delete;
  ZPTLSelect* get() const { return m_selection; }

 private:
  CTextEditor* m_editor;
  bool m_restore;
  ZPTLSelect* m_selection = nullptr;
  ZPTLSelect* m_word = nullptr;
  ZPTLine* m_line = nullptr;
  int32_t m_index = 0;
};

// The editor while it edits a block in place; null otherwise.
CTextEditor* editing(COrvaloUnekView& view) {
  CTextEditor* editor = view.FindTextEditor();
  return view.IsTextEditActive() && editor && editor->Cursor().CaretLine() ? editor : nullptr;
}

// The page's quarter turns (displayed to own); false without the page.
bool pageSpace(ZPDoc* pdf, int32_t page, DVKQuadSpace* space) {
  ZPPage* core = pdf ? zpDocGetPage(pdf, page) : nullptr;
  if (!core) return false;
  zpPageGetQuadSpace(core, space);
  zpPageRelease(core);
  return true;
}

// The centres of the marked characters on the current page, in the page's own coordinates.
std::vector<ZPPoint> markedCentres(COrvaloUnekView& view, ZPTLSelect* marked) {
  std::vector<ZPPoint> points;
  const int32_t page = view.GetCurPageNum();
  int32_t count = 0;
  ZPQuad* quads = marked ? zpTLSelectionGetCharQuads(marked, page, &count) : nullptr;
  DVKQuadSpace space{};
  if (quads && count > 0 && pageSpace(view.GetPdfDoc(), page, &space)) {
    points.reserve(size_t(count));
    for (int32_t i = 0; i < count; i++) {
      ZPPoint c;
      dvkQuadCentre(&c, &quads[i]);
      dvkQuadSpaceRotatePoint(&space, &c);
      points.push_back(c);
    }
  }
  free(quads);
  return points;
}

// The highlights under the marked characters (the caller frees the array).
CAnnotNote** highlightsUnder(COrvaloUnekView& view, int32_t* count) {
  *count = 0;
  CTextEditor* editor = editing(view);
  CAnnotMaster* layer = view.GetAnnotMaster();
  if (!editor || !layer || !view.CanComment()) return nullptr;
  const bool hidden = editor->HideCaretMark();
  CAnnotNote** found = nullptr;
  {
    MarkedText marked(editor);
    const std::vector<ZPPoint> points = markedCentres(view, marked.get());
    found = layer->GetHighlightsThatIntersectWithPts(view.GetCurPageNum(), points.data(), int32_t(points.size()), count);
  }
  if (hidden) editor->ShowCaretMark();
  return found;
}

// The highlight's text: line feeds become carriage returns, as notes keep their line ends.
std::u16string noteText(ZPTLSelect* marked) {
  ichar* text = zpTLSelectGetText(marked);
  std::u16string out = text ? std::u16string(text) : std::u16string();
  free(text);
  std::replace(out.begin(), out.end(), u'\n', u'\r');
  return out;
}

ichar* copyText(const std::u16string& text) {
  auto* out = static_cast<ichar*>(malloc((text.size() + 1) * sizeof(ichar)));
  if (!out) return nullptr;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return out;
}

constexpr const char* kLabelAddHighlight = "add highlight";

// The undo step of a new annotation. It names the annotation's dictionary, which lives as long as
// the document: undo goes by that and never by the layer's object, which its page may take along.
void recordAdd(COrvaloUnekView& view, CAnnotNote* note, ZPAnnot* annot) {
  int rc = 0;
  if (note) {
    rc = view.RecordNoteCreateUndo(&view, note, annot->dict, kLabelAddHighlight);
  } else if (ZPSelect* select = view.GetPdfDoc() ? zpDocGetSelect(view.GetPdfDoc()) : nullptr) {
    rc = zpSelectUndoSaveAnnotAdd(select, view.GetCurPageNum(), nullptr, annot->dict, kLabelAddHighlight, &annot->rect);
  }
  // The highlight is there; only its undo is missing, which the user is told.
  if (rc) ShowLastError();
}

}  // namespace

namespace {

// Undo of a field the form tools or the clipboard added: the field goes from its page. The
// record's widget dictionary is only compared until a loaded page's field record is found for it
// (the field may have gone with its page since).
int undoFieldAdd(COrvaloUnekView* view, const ZPUndoInfo* info) {
  ZPDoc* pdf = view->GetPdfDoc();
  const int32_t count = pdf ? zpDocGetPageCount(pdf) : 0;
  ZPPage* page = nullptr;
  ZPAcroForm* record = nullptr;
  for (int32_t i = 0; i < count && !record; i++) {
    page = zpDocGetLoadedPage(pdf, i);
    for (ZPAcroForm* r = page ? zpPageGetFieldList(page) : nullptr; r && !record; r = zpAcroFormGetNext(r))
      if (r->widget == info->uiObject) record = r;
  }
  dvkErrorClear();
  if (!record) return 0;  // nothing left to take back
  // Listed in the page's Annots and the form's Fields like every new field before it goes.
  if (int rc = zpDocAddNewFieldsToAcroForm(pdf)) return rc;
  const ZPRect rect = record->rect;
  const int32_t index = zpPageGetIndex(page);
  CAnnotMaster* layer = view->GetAnnotMaster();
  // The layer's object names the record or its widget (an object built from the page's Annots):
  // it goes first.
  CAnnotMovableRect* object = layer ? layer->FindFieldView(record) : nullptr;
  if (!object && layer) object = layer->FindByDict(record->widget);
  if (object) {
    object->Invalidate();
    layer->Remove(object);
  }
  if (int rc = zpPageDeleteField(page, record, 1)) return rc;
  zpPageSetEdited(page);
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  ZPRect shown = rect;
  dvkQuadSpaceMapRect(&space, &shown);
  dvkRectNormalise(&shown);
  view->RedrawEditedArea(index, shown);
  return 0;
}

}  // namespace

int UndoAnnotationLayerStep(COrvaloUnekView* view, const ZPUndoInfo* info, bool* handled) {
  if (handled) *handled = false;
  if (!view || !info) return 0;
  if (info->uiType == ZPUNDO_FIELD_VALUE) return UndoFieldValueStep(view, info, handled);
  if (info->uiType == ZPUNDO_ANNOT_PLACE) {
    if (handled) *handled = true;
    return UndoAnnotPlaceStep(view, info);
  }
  if (info->uiType == ZPUNDO_WIDGET_ADD && info->uiObject) {
    if (handled) *handled = true;
    return undoFieldAdd(view, info);
  }
  if (info->uiType == ZPUNDO_WIDGET_DELETE) {
    if (handled) *handled = true;
    CAnnotMaster* layer = view->GetAnnotMaster();
    // As for a note: the object is named only while the layer still keeps it.
    if (!layer || !layer->IsRemoved(info->uiObject)) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The deleted form element is no longer kept");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    auto* object = static_cast<CAnnotMovableRect*>(info->uiObject);
    if (object->m_nObjType != ANNOT_OBJ_WIDGET) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "The deleted object is not a form element");
      return DVK_ERR_INVALID_ARG;
    }
    return static_cast<CAnnotWidget*>(object)->Restore();
  }
  if (info->uiType == ZPUNDO_ANNOT_DELETE) {
    if (handled) *handled = true;
    CAnnotMaster* layer = view->GetAnnotMaster();
    // The record's object is used only when the layer still keeps it.
    if (!layer || !layer->IsRemoved(info->uiObject)) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "The deleted annotation is no longer kept");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    auto* object = static_cast<CAnnotMovableRect*>(info->uiObject);
    if (object->m_nObjType != ANNOT_OBJ_NOTE) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "The deleted object is not an annotation");
      return DVK_ERR_INVALID_ARG;
    }
    return static_cast<CAnnotNote*>(object)->Restore();
  }
  if (info->uiType != ZPUNDO_ANNOT_ADD || !info->uiObject2) return 0;
  if (handled) *handled = true;
  ZPDoc* pdf = view->GetPdfDoc();
  auto* dict = static_cast<ZPDict*>(info->uiObject2);
  // The page that holds it now (pages may have moved since).
  const int32_t index = pdf ? zpDocFindAnnotPage(pdf, dict) : -1;
  ZPPage* page = index >= 0 ? zpDocGetPage(pdf, index) : nullptr;
  ZPAnnot* annot = page ? zpPageFindAnnot(page, dict) : nullptr;
  if (!annot) {
    // It went with its page (deleted since) or otherwise: there is nothing left to take back, as
    // for the other records of a deleted page.
    if (page) zpPageRelease(page);
    return 0;
  }
  CAnnotMaster* layer = view->GetAnnotMaster();
  int rc = 0;
  if (layer) {
    rc = layer->RemoveForUndo(annot);
  } else {
    rc = zpAnnotDelete(page, annot);
    if (!rc) {
      zpAnnotFree(annot);
      zpPageSetEdited(page);
    }
  }
  zpPageRelease(page);
  return rc;
}

int COrvaloUnekView::TextSelectionHasHighlights(int* closedNote) {
  CTextEditor* editor = editing(*this);
  CAnnotMaster* layer = GetAnnotMaster();
  if (!editor || !layer || !CanComment()) return 0;
  MarkedText marked(editor, false);
  const std::vector<ZPPoint> points = markedCentres(*this, marked.get());
  if (points.empty()) return 0;
  if (closedNote) *closedNote = 0;
  return layer->HasHighlightAtPoints(GetCurPageNum(), points.data(), int32_t(points.size()), closedNote) ? 1 : 0;
}

CAnnotNote** COrvaloUnekView::GetTextSelectionHasHighlights(int32_t* count) {
  int32_t found = 0;
  CAnnotNote** notes = highlightsUnder(*this, &found);
  if (count) *count = found;
  return notes;
}

void COrvaloUnekView::AddHighlight() {
  CViewPresetBracket preset(this);
  CTextEditor* editor = editing(*this);
  CAnnotMaster* layer = GetAnnotMaster();
  ZPDoc* pdf = Pdf();
  if (!editor || !layer || !pdf || !CanComment()) return;
  if (!HasProfileUserName()) {
    // The name is asked first; the user gives the command again.
    CUserNameDlg dialog(GetCanvas());
    dialog.DoModal();
    return;
  }
  ichar* name = istrFromWxStringAlloc(GetProfileUserName());
  const std::u16string author = name ? std::u16string(name) : std::u16string();
  free(name);
  const int32_t page = GetCurPageNum();
  std::vector<ZPQuad> lines;
  std::u16string text;
  {
    MarkedText marked(editor);
    if (!marked.get()) return;
    int32_t count = 0;
    ZPQuad* quads = zpTLSelectionGetQuads(marked.get(), page, &count);
    if (quads && count > 0) lines.assign(quads, quads + count);
    free(quads);
    if (lines.empty()) {
      ShowMessageId(kStringNoHighlight, false, false);
      return;
    }
    text = noteText(marked.get());
  }
  DVKQuadSpace space{};
  if (!pageSpace(pdf, page, &space)) return;
  ZPQuad outline = lines[0];
  for (size_t i = 0; i < lines.size(); i++) {
    dvkQuadSpaceRotateQuad(&space, &lines[i]);
    if (i == 0) outline = lines[0];
    else dvkQuadUnionX(&outline, &outline, &lines[i]);
  }
  ZPRect bounds;
  dvkQuadBounds(&bounds, &outline);
  dvkRectNormalise(&bounds);
  const ZPRect popup = zpHighlightPopupRect(bounds);

  ZPPage* core = zpDocGetPage(pdf, page);
  if (!core) {
    ShowLastError();
    return;
  }
  ZPColour fill{};
  const float* rgb = layer->GetHighlightColour();
  zpColourSetRGB(&fill, rgb[0], rgb[1], rgb[2]);
  ViewHost* host = ViewHost::Get();
  ZPGState* attributes = host ? host->GetViewDrawingAttributes() : nullptr;
  ZPAnnot* annot = zpPageAddHighlight(core, lines.data(), int32_t(lines.size()), attributes, &fill,
                                      layer->GetHighlightOpacity(), &popup);
  int rc = annot ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  // The author and the marked text, as the note shows them.
  if (!rc) {
    const ZPRect kept = annot->rect;
    rc = zpAnnotUpdate(pdf, annot, &kept, nullptr, 0, copyText(author), copyText(text), nullptr, "");
  }
  if (!rc) rc = zpAnnotSetColour(annot->dict, rgb[0], rgb[1], rgb[2], 1);
  zpPageRelease(core);
  if (rc) {
    ShowLastError();
    return;
  }
  if (COrvaloUnekDoc* doc = GetDocument()) doc->SetModifiedFlag(true);
  // The layer's object of the new highlight; a page the layer holds no objects of gets its objects,
  // this one with them, when it is built (an object must not outlive the page its annotation is
  // on).
  if (!layer->IsPageBuilt(page)) {
    recordAdd(*this, nullptr, annot);
    return;
  }
  AnnotNoteInit init{};
  init.rect = &bounds;
  init.quad = &outline;
  init.master = layer;
  init.author = author.c_str();
  init.contents = text.c_str();
  init.popupRect = popup;
  init.view = this;
  init.annot = annot;
  init.kind = ZPANNOT_HIGHLIGHT;
  init.page = page;
  auto* note = new CAnnotNote(init);
  note->Invalidate();
  recordAdd(*this, note, annot);
}

void COrvaloUnekView::RemoveSelectionHighlights() {
  CViewPresetBracket preset(this);
  int32_t count = 0;
  CAnnotNote** notes = GetTextSelectionHasHighlights(&count);
  int rc = 0;
  // Each goes with its own undo step ("delete highlight").
  for (int32_t i = 0; i < count; i++)
    if (const int one = notes[i]->Delete(false)) rc = one;
  free(notes);
  if (rc) ShowLastError();
}

void COrvaloUnekView::ShowSelectionHighlightNotes() {
  CViewPresetBracket preset(this);
  int32_t count = 0;
  CAnnotNote** notes = GetTextSelectionHasHighlights(&count);
  for (int32_t i = 0; i < count; i++) notes[i]->ShowNoteWindow();
  free(notes);
}

void COrvaloUnekView::EditSelectionHighlights() {
  CViewPresetBracket preset(this);
  int32_t count = 0;
  CAnnotNote** notes = GetTextSelectionHasHighlights(&count);
  for (int32_t i = 0; i < count; i++) notes[i]->ShowProperties();
  free(notes);
}

CAnnotNote* COrvaloUnekView::FindAnnotNote(ZPDict* annot) const {
  CAnnotMaster* layer = GetAnnotMaster();
  if (!layer || !annot) return nullptr;
  for (CAnnotMovableRect* o = layer->GetFirstObject(); o; o = o->m_pNext)
    if (o->m_nObjType == ANNOT_OBJ_NOTE && o->m_pDict == annot) return static_cast<CAnnotNote*>(o);
  return nullptr;
}

int COrvaloUnekView::OpenAnnotNote(ZPDict* annot) {
  CViewPresetBracket preset(this);
  CAnnotMaster* layer = GetAnnotMaster();
  CAnnotNote* note = annot ? FindAnnotNote(annot) : nullptr;
  if (!annot && layer) note = dynamic_cast<CAnnotNote*>(layer->GetSelectedAnnot());
  if (!note) return 0;
  note->ShowProperties();
  return 1;
}

int COrvaloUnekView::SetAnnotNoteText(const char16_t* text, ZPDict* annot, bool useSelected) {
  CAnnotMaster* layer = GetAnnotMaster();
  CAnnotNote* note = nullptr;
  if (useSelected && layer) note = dynamic_cast<CAnnotNote*>(layer->GetSelectedAnnot());
  if (!note) note = FindAnnotNote(annot);
  if (!note) return 0;
  // The note takes the text only for its own dictionary and when it has a note window.
  if (!note->GetNoteWnd()) return 0;
  return note->SetContents(text, annot);
}

// ---- The layer's widgets and selection for the frame's tools

void COrvaloUnekView::SelectAnnotation(CAnnotMovableRect* object) {
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* active = host ? host->ActiveView() : this;
  CAnnotMaster* layer = GetAnnotMaster();
  if (active != this || !layer || m_nMouseMode < 24 || m_nMouseMode > 30) return;
  layer->SelectObject(object);
}

bool COrvaloUnekView::IsWidgetSelected() const {
  const CAnnotMaster* layer = GetAnnotMaster();
  if (!layer || m_nMouseMode < 24 || m_nMouseMode > 30) return false;
  const auto* object = dynamic_cast<const CAnnotMovableRect*>(layer->GetSelectedAnnot());
  return object && object->m_nObjType == ANNOT_OBJ_WIDGET;
}

bool COrvaloUnekView::HasCopiedFormField() const {
  const CAnnotMaster* layer = GetAnnotMaster();
  return layer && layer->HasCopiedField();
}

bool COrvaloUnekView::FieldClipboardCommand(int id) {
  CAnnotMaster* layer = GetAnnotMaster();
  if (!layer || !GetPdfDoc() || m_nMouseMode < 24 || m_nMouseMode > MOUSE_MODE_SHAPE_LAST) return false;
  int rc = 0;
  switch (id) {
    case ID_EDIT_COPY:
      if (layer->IsFieldSelected()) rc = layer->CopyField(GetCurPageNum());
      break;
    case ID_EDIT_CUT:
      if (layer->IsFieldSelected() && HasPermission(VIEW_PERM_MODIFY)) rc = layer->CutField(GetCurPageNum());
      break;
    case ID_EDIT_PASTE:
      if (layer->HasCopiedField() && HasPermission(VIEW_PERM_MODIFY) && GetCurPageNum() >= 0)
        rc = layer->PasteField(GetPdfDoc(), GetCurPageNum());
      break;
    default:
      return false;
  }
  if (rc) ShowLastError();
  return true;
}
