// The view's colour, opacity, rotate, scale and extract operations on the object selection, and
// their enabling tests. The colour operations go to the object tool when it holds a selection,
// else to the characters selected in the in-place text editor, else they change nothing (0).
#include <cmath>
#include <cstring>

#include <wx/filename.h>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "edit/zpselect.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_common.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/unekselectobj.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "security/zpsecurity_save.h"

namespace {

// The tool that takes a colour command: the object tool of this view's document holding a
// selection.
UnekSelectObj* colourTarget(COrvaloUnekView& view) {
  UnekSelectObj* tool = view.FindSelectObj();
  return tool && view.ObjectToolHasSelection() ? tool : nullptr;
}

// The text editor's colour states (-3 one colour, -2 mixed, -1 none) as selection kinds.
int32_t selectionKindOfText(int state) {
  if (state == -3) return ZPSELECT_COMMON;
  return state == -2 ? ZPSELECT_MIXED : ZPSELECT_NONE;
}

}  // namespace

CTextEditor* COrvaloUnekView::EditedTextSelection() const {
  CTextEditor* editor = FindTextEditor();
  return editor && IsTextEditActive() && editor->Cursor().Selection() ? editor : nullptr;
}

int COrvaloUnekView::GetSelectionColours(ZPColour* fill, ZPColour* stroke, int32_t* fillKind, int32_t* strokeKind,
                                         float* lineWidth, int32_t* stroked) {
  ZPColour f{}, s{};
  int32_t fk = -3, sk = -3, st = 0;
  float w = -1;
  if (UnekSelectObj* tool = colourTarget(*this)) {
    tool->GetCommonPaint(&f, &s, &fk, &sk, &w, &st);
  } else if (CTextEditor* editor = EditedTextSelection()) {
    int fillState = -1, strokeState = -1;
    editor->GetSelectionColours(&f, &s, &fillState, &strokeState, &w);
    fk = selectionKindOfText(fillState);
    sk = selectionKindOfText(strokeState);
    st = sk == ZPSELECT_COMMON ? 1 : 0;
  } else if (ViewHost* host = ViewHost::Get(); host && host->GetViewDrawingAttributes()) {
    // Nothing selected: what new objects get.
    ZPGState* attributes = host->GetViewDrawingAttributes();
    zpvGStateGetFillColour(attributes, &f);
    zpvGStateGetStrokeColour(attributes, &s);
    w = zpvGStateGetLineWidth(attributes);
    fk = f.kind == ZP_CS_BAD ? ZPSELECT_NONE : ZPSELECT_COMMON;
    sk = s.kind == ZP_CS_BAD ? ZPSELECT_NONE : ZPSELECT_COMMON;
    st = sk == ZPSELECT_NONE ? 0 : 1;
  }
  if (fill) *fill = f;
  if (stroke) *stroke = s;
  if (fillKind) *fillKind = fk;
  if (strokeKind) *strokeKind = sk;
  if (lineWidth) *lineWidth = w;
  if (stroked) *stroked = st;
  return 1;
}

int COrvaloUnekView::SetFillColour(const ZPColour* colour, int flags) {
  if (UnekSelectObj* tool = colourTarget(*this)) return tool->SetFillColour(colour, flags);
  // The editor reports its own failures.
  if (CTextEditor* editor = EditedTextSelection()) editor->SetFillColour(colour, flags);
  return 0;
}

int COrvaloUnekView::SetStrokeColour(const ZPColour* colour, int flags) {
  if (UnekSelectObj* tool = colourTarget(*this)) return tool->SetLineColour(colour, flags);
  if (CTextEditor* editor = EditedTextSelection()) editor->SetStrokeColour(colour, flags);
  return 0;
}

float COrvaloUnekView::GetSelectionOpacity() const {
  const UnekSelectObj* tool = FindSelectObj();
  return tool && ObjectToolHasSelection() ? tool->GetOpacity() : 1.0f;
}

int COrvaloUnekView::SetSelectionOpacity(float opacity) {
  UnekSelectObj* tool = colourTarget(*this);
  return tool ? tool->SetOpacity(opacity) : 0;
}

int COrvaloUnekView::RotateSelection(double degrees) {
  UnekSelectObj* tool = colourTarget(*this);
  return tool ? tool->RotateBy(degrees) : 0;
}

int COrvaloUnekView::ScaleSelection(float sx, float sy) {
  UnekSelectObj* tool = colourTarget(*this);
  return tool ? tool->ScaleBy(sx, sy) : 0;
}

int COrvaloUnekView::DuplicateSelection() {
  UnekSelectObj* tool = colourTarget(*this);
  return tool ? tool->DuplicateInPlace() : 0;
}

ZPVisual* COrvaloUnekView::GetSelectedVisual() const {
  const UnekSelectObj* tool = FindSelectObj();
  return tool ? tool->GetFirstSelectedVisual() : nullptr;
}

bool COrvaloUnekView::CanShowImageProps() const {
  const UnekSelectObj* tool = FindSelectObj();
  return m_nMouseMode == MOUSE_MODE_OBJECT && ObjectToolHasSelection() &&
         zpSelectHasImage(tool->GetSelection(), 1) != 0;
}

bool COrvaloUnekView::TransformCommandState(unsigned id) const {
  if (!ObjectToolHasSelection() || IsImageTagMode() || IsTextTagMode()) return false;
  switch (id) {
    case ID_OBJECT_ROTATESELECTION: return !LockLeft();
    case ID_OBJECT_SCALESELECTION: return !LockLeft() && !IsNoTextResize();
    case ID_OPACITY: return true;
    default: return false;
  }
}

bool COrvaloUnekView::CanExtractSelection() const {
  const UnekSelectObj* tool = FindSelectObj();
  // A guide line is no page content; page assembly is what taking content out of a file needs.
  return m_nMouseMode == MOUSE_MODE_OBJECT && ObjectToolHasSelection() &&
         zpSelectGetGuideFlags(tool->GetSelection()) == 0 && Pdf() && zpDocCanAssemble(Pdf()) != 0;
}

wxString COrvaloUnekView::ExtractSelectionProposal() const {
  // The document's file, or the one the view shows while the document has no name yet.
  const COrvaloUnekDoc* doc = GetDocument();
  const std::string path = doc && !doc->GetPathName().empty() ? doc->GetPathName() : m_path;
  return "selection from " + wxFileName(wxString::FromUTF8(path)).GetFullName();
}

int COrvaloUnekView::ExtractSelection(const wxString& chosen, wxString* written) {
  UnekSelectObj* tool = FindSelectObj();
  if (!tool || !CanExtractSelection()) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Nothing selected to extract");
    return DVK_ERR_INVALID_ARG;
  }
  wxString path = chosen;
  if (!path.Lower().EndsWith(".pdf")) path += ".pdf";
  const int rc = tool->ExtractToFile(path.utf8_string().c_str());
  if (!rc && written) *written = path;
  return rc;
}
