// The page view's annotation layer: the objects of each page shown are built when the page comes
// into view and go when it leaves; the selection the annotation list asks for before a page is
// built waits for it; the undo steps of the layer's objects go on the document's undo stack.
#include <wx/dc.h>

#include <set>
#include <string>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselectundo_objects.h"
#include "gui/controls/resource.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/annotwidget.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

void AnnotMasterDeleter::operator()(CAnnotMaster* master) const { delete master; }

namespace {

// More annotations on one page than any real file has: the walks of the page's lists stop there.
constexpr int32_t kMaxAnnotsPerPage = 100000;

// The annotation flags that keep a widget off the screen.
bool widgetShown(ZPDict* widget) {
  ZPObj* flags = zpDictProbe(widget, "F");
  float value = 0;
  if (!flags || !zpObjGetFiniteNumber(flags, &value)) return true;
  return (static_cast<uint32_t>(zpObjGetInt64(flags)) & (ZPANNOT_FLAG_HIDDEN | ZPANNOT_FLAG_NOVIEW)) == 0;
}

// The PDF date text as 16-bit text (its bytes are ASCII).
std::u16string dateText(const char* date) {
  std::u16string out;
  for (const char* c = date; c && *c && out.size() < ZPANNOT_DATE_SIZE; c++)
    out.push_back(static_cast<unsigned char>(*c));
  return out;
}

}  // namespace

void COrvaloUnekView::CreateAnnotationLayer() {
  m_pAnnotMaster.reset(new CAnnotMaster(this));
}

CAnnotMaster* COrvaloUnekView::GetAnnotMaster() const { return m_pAnnotMaster.get(); }

void COrvaloUnekView::BuildPageAnnotations(int32_t page) {
  CViewPresetBracket preset(this);
  CAnnotMaster* master = m_pAnnotMaster.get();
  if (!master || !Pdf()) return;
  if (master->BeginPage(page) != 0) {
    dvkErrorClear();  // a page that cannot be had shows no objects; the paint reports its own failure
    return;
  }
  ZPPage* record = master->GetPages().at(page);
  int32_t n = 0;
  for (ZPAnnot* a = zpPageGetAnnotList(record); a && n < kMaxAnnotsPerPage; a = a->next, n++) {
    ZPRect rect{}, popup{};
    ichar *title = nullptr, *subject = nullptr, *contents = nullptr;
    char* date = nullptr;
    uint8_t open = 0;
    zpAnnotGetInfo(a, &rect, &title, &subject, &contents, &date, &open, &popup);
    const std::u16string date16 = dateText(date);
    ZPQuad quad{};
    zpAnnotGetQuadRects(a, &quad);
    const AnnotNoteInit init{&rect, &quad, master, subject, title, date16.c_str(), contents, open,
                             popup, this, a, a->kind, page};
    new CAnnotNote(init);  // joins the layer's list
  }
  // The form-field widgets of the page: one object per field record (its window made with it), and
  // for a widget that no record could be read for, an object that is selected and framed only.
  for (ZPAcroForm* field = zpPageGetFieldList(record); field; field = field->next) {
    // A hidden widget shows nothing and takes no input; only a choice field keeps a (hidden) window
    // that a Hide action can show.
    if (zpAcroFormIsHidden(field) && field->kind != ZPFIELD_CHOICE) continue;
    new CAnnotWidget(field, master, this, page);
  }
  const int32_t count = zpPageGetAnnotCount(record);
  for (int32_t i = 0; i < count && i < kMaxAnnotsPerPage; i++) {
    ZPDict* dict = zpPageGetAnnot(record, i);
    if (!dict || zpAnnotGetKind(dict) != ZPANNOT_WIDGET || !widgetShown(dict)) continue;
    if (zpPageFindFieldByWidget(record, dict)) continue;
    ZPRect rect{};
    if (zpAnnotGetRect(dict, &rect) != 0) continue;  // a widget without a place has nothing to show
    new CAnnotWidget(dict, rect, master, this, page);
  }
  master->NotifyFieldsLoaded();
  // Reading the page's annotations never fails the paint: what cannot be read is left out.
  dvkErrorClear();
  master->FinishPage(page);
  if (m_pPendingAnnotSelection && master->SelectByDict(m_pPendingAnnotSelection)) m_pPendingAnnotSelection = nullptr;
  if (m_nMouseMode != MOUSE_MODE_HAND) master->SetInteractive(false);
}

void COrvaloUnekView::SyncAnnotationLayer(wxDC* dc) {
  CAnnotMaster* master = m_pAnnotMaster.get();
  if (!master) return;
  if (!Pdf() || m_bClosing) {
    ClearAnnotationLayer();
    return;
  }
  const std::set<int32_t> shown(m_visiblePages.begin(), m_visiblePages.end());
  std::vector<int32_t> gone;
  for (const auto& [page, record] : master->GetPages())
    if (!shown.count(page)) gone.push_back(page);
  master->RemovePages(gone.data(), static_cast<int32_t>(gone.size()));
  for (int32_t page : shown)
    if (!master->IsPageBuilt(page)) BuildPageAnnotations(page);
  for (int32_t page : shown)
    if (!master->Draw(dc, page)) break;
}

void COrvaloUnekView::AnnotationLayerFollowsMode(int mode) {
  CAnnotMaster* master = m_pAnnotMaster.get();
  if (!master) return;
  const bool noteTool = mode == MOUSE_MODE_STICKY_NOTE || (mode >= 31 && mode <= MOUSE_MODE_ANNOT_LAST);
  // A polygon under way ends with its tool, as the Pen's shape does.
  master->FinishPolygon();
  if (mode != MOUSE_MODE_HAND && !noteTool) master->Deselect();
  master->SetInteractive(mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_TEXT_EDIT || mode == MOUSE_MODE_OBJECT);
}

bool COrvaloUnekView::AnnotationLayerTakesPress(int mode, const ViewPoint& v) {
  CAnnotMaster* master = m_pAnnotMaster.get();
  if (!master) return false;
  // A text field under the press opens for typing; any other widget's window takes its own press.
  if (master->ActivateFieldAt(v) || master->HitWidget(v) || master->OnLButtonDown(mode, v)) return true;
  master->Deselect();
  return false;
}

int COrvaloUnekView::SelectAnnotationInLayer(ZPDict* annot) {
  if (m_pAnnotMaster && m_pAnnotMaster->SelectByDict(annot)) {
    m_pPendingAnnotSelection = nullptr;
    return 1;
  }
  m_pPendingAnnotSelection = annot;
  return 0;
}

bool COrvaloUnekView::IsAnnotationInLayer(ZPDict* annot) const {
  return m_pAnnotMaster && m_pAnnotMaster->FindByDict(annot) != nullptr;
}

void COrvaloUnekView::EndAnnotationPage() {
  if (m_pAnnotMaster) m_pAnnotMaster->EndPage();
  m_pPendingAnnotSelection = nullptr;
}

void COrvaloUnekView::ClearAnnotationLayer(bool keepRemoved) {
  if (m_pAnnotMaster) m_pAnnotMaster->Clear(keepRemoved);
  m_pPendingAnnotSelection = nullptr;
}

void COrvaloUnekView::RemoveAnnotationPage(ZPPage* page) {
  if (m_pAnnotMaster) m_pAnnotMaster->RemovePage(page);
}

void COrvaloUnekView::GetAnnotationLayerState(int* out) const {
  if (out) *out = m_pAnnotMaster ? m_pAnnotMaster->GetState() : 0;
}

bool COrvaloUnekView::HasAnnotationState() const {
  int state = 0;
  GetAnnotationLayerState(&state);
  return state != 0;
}

int COrvaloUnekView::AnnotLayerCursorId(int mode) const {
  CAnnotMaster* master = m_pAnnotMaster.get();
  const bool layerMode = mode == MOUSE_MODE_HAND || mode == MOUSE_MODE_STICKY_NOTE ||
                         (mode >= 24 && mode <= MOUSE_MODE_ANNOT_LAST);
  if (!master || !layerMode || !Pdf()) return -1;
  // A handle of the frame before the object under it: the press there resizes (while the frame
  // resizes, the handle dragged).
  if (const int handle = master->GetFrameHandle(m_curViewPoint)) return HandleCursorId(handle);
  if (m_bButtonDown) {
    // A drag shows what it does, not what it passes over: the frame moving, or the hand holding a
    // note or field (the pointer may run ahead of the object); the page dragged or a new comment
    // drawn keeps the mode's cursor.
    const CUnekSelectRect* frame = master->GetSelFrame();
    const bool moving = (frame && frame->state == SELRECT_MOVING) ||
                        (mode == MOUSE_MODE_HAND && m_bAnnotLayerPress && master->GetCaptured());
    return moving ? CURSOR_SIZE_ALL : -1;
  }
  // The frame moving keeps the move cursor; an object at rest under the pointer shows the arrow.
  const CUnekSelectRect* frame = master->GetSelFrame();
  if (frame && frame->state == SELRECT_MOVING) return CURSOR_SIZE_ALL;
  return master->IsOverObject(m_curViewPoint) ? CURSOR_ARROW : -1;
}

void COrvaloUnekView::HideAnnotDragFeedback() {
  if (m_pAnnotMaster) m_pAnnotMaster->HideDragFeedback();
}

bool COrvaloUnekView::NoteTextClipboardCommandState(unsigned id) const {
  if (!HasAnnotationState()) return false;
  switch (id) {
    // Without the permission the command says why.
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: return true;
    case ID_EDIT_PASTE: return HasPermission(VIEW_PERM_MODIFY) || HasPermission(VIEW_PERM_FILL_FORMS);
    default: return false;
  }
}

bool COrvaloUnekView::NoteTextClipboardCommand(unsigned id) {
  CAnnotMaster* master = m_pAnnotMaster.get();
  if (!master || !HasAnnotationState()) return false;
  switch (id) {
    case ID_EDIT_COPY: return master->CopyInPopup();
    case ID_EDIT_CUT: return master->CutInPopup();
    case ID_EDIT_PASTE: return master->PasteInPopup();
    default: return false;
  }
}

// ---- Undo records of the layer's objects ------------------------------------------------------------

namespace {

// The undo stack of the view's document; null with the error recorded without one.
ZPSelect* undoStackOf(const COrvaloUnekView* view) {
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf && view) pdf = GetViewPdfDoc(view);
  ZPSelect* select = pdf ? zpDocGetSelect(pdf) : nullptr;
  if (!select) DVKERR(DVK_ERR_INVALID_ARG, "%s", "No document to record the change for");
  return select;
}

// Nothing to record for, or no document: the error (recorded here for a missing object).
int noRecord() {
  if (dvkErrorGetCode() == 0) DVKERR(DVK_ERR_INVALID_ARG, "%s", "No object to record the change for");
  return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
}

// The note's annotation rectangle: its engine annotation's, else the object's.
ZPRect noteRect(const CAnnotNote* note) { return note->m_pAnnot ? note->m_pAnnot->rect : note->m_rect; }

}  // namespace

int COrvaloUnekView::RecordAnnotUndo(CAnnotMovableRect* object, const char* label) {
  ZPSelect* select = object ? undoStackOf(this) : nullptr;
  if (!select) return noRecord();
  return zpSelectUndoSaveWidgetAdd(select, object, label, &object->m_rect);
}

int COrvaloUnekView::RecordWidgetUndo(CAnnotWidget* widget, const char* label) {
  ZPSelect* select = widget ? undoStackOf(this) : nullptr;
  if (!select) return noRecord();
  return zpSelectUndoSaveWidgetDelete(select, widget, label, &widget->m_rect);
}

int COrvaloUnekView::RecordNoteCreateUndo(COrvaloUnekView* view, CAnnotNote* note, void* data, const char* label) {
  ZPSelect* select = note ? undoStackOf(view) : nullptr;
  if (!select) return noRecord();
  const ZPRect rect = noteRect(note);
  return zpSelectUndoSaveAnnotAdd(select, view->GetCurPageNum(), note, data, label, &rect);
}

int COrvaloUnekView::RecordNoteUndo(CAnnotNote* note, const char* label) {
  ZPSelect* select = note ? undoStackOf(this) : nullptr;
  if (!select) return noRecord();
  const ZPRect rect = noteRect(note);
  return zpSelectUndoSaveAnnotDelete(select, GetCurPageNum(), note, label, &rect);
}

void COrvaloUnekView::SetWidgetsEnabled(bool enabled) {
  // The windows there are follow too, not only those made from now on.
  if (m_pAnnotMaster) m_pAnnotMaster->EnableFieldWindows(enabled);
}

bool COrvaloUnekView::HasPendingFieldInput() const { return m_pAnnotMaster && m_pAnnotMaster->HasPendingFieldInput(); }

void COrvaloUnekView::CommitFieldInput() {
  if (m_pAnnotMaster) m_pAnnotMaster->CommitFieldInput();
}
