// A note's properties: the dialog of its kind, and what those dialogs change on the annotation
// (colours, fill, line width, opacity, a stamp's name).
#include <algorithm>
#include <cmath>

#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpfannot_write.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/annots/annotobjects.h"
#include "gui/annots/commentpropsdlg.h"
#include "gui/annots/noteshapedlg.h"
#include "gui/annots/stampdlg.h"
#include "gui/dialogs/freetextdlg.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

float unit(int component) { return std::clamp(component, 0, 255) / 255.0f; }

}  // namespace

int CAnnotNote::ShowProperties() {
  if (!m_pView) return IDCANCEL;
  if (m_nKind == ZPANNOT_TEXT) {
    float colour[3];
    GetColour(colour);
    NoteDialog dialog(NOTEDLG_TEMPLATE_COMMENT, m_pView, this, m_pPopup, colour);
    return dialog.DoModal();
  }
  if (m_nKind == ZPANNOT_STAMP) {
    StampDialog dialog(m_pView, this, m_pPopup);
    return dialog.DoModal();
  }
  const bool shape = (m_nKind >= ZPANNOT_SQUARE && m_nKind <= ZPANNOT_POLYGON) || m_nKind == ZPANNOT_HIGHLIGHT;
  if (m_nKind != ZPANNOT_FREETEXT && !shape) return IDCANCEL;
  // The colours the appearance shows: the first filled path's fill, the stroked paths' colour and
  // width (for free text, the text's colour).
  float fill[3] = {0, 0, 0}, stroke[3] = {0, 0, 0}, width = 1;
  int hasFill = 0, hasStroke = 0;
  zpAnnotGetFillColour(m_pAnnot, fill, &hasFill);
  zpAnnotGetStrokeColour(m_pAnnot, stroke, &hasStroke, &width);
  // A highlight is its colour: one drawn by readers from its colour alone (no appearance of its
  // own here) still shows that colour as its fill, so that the dialog can change it.
  if (m_nKind == ZPANNOT_HIGHLIGHT && !hasFill && m_pAnnot) {
    GetColour(fill);
    hasFill = 1;
  }
  if (m_nKind == ZPANNOT_FREETEXT) {
    FreeTextDialog dialog(m_pView, this, m_pPopup, fill, hasFill != 0, stroke, hasStroke != 0, m_nKind, width);
    return dialog.DoModal();
  }
  NoteShapeDialog dialog(NOTESHAPEDLG_TEMPLATE, m_pView, this, m_pPopup, fill, hasFill != 0, stroke, hasStroke != 0,
                         m_nKind, width);
  return dialog.DoModal();
}

// After a change of the annotation: the note repaints and the document is to be saved.
static void changed(CAnnotNote* note) {
  note->Invalidate();
  if (COrvaloUnekDoc* doc = note->m_pView ? note->m_pView->GetDocument() : nullptr) doc->SetModifiedFlag(true);
}

int CAnnotNote::SetInteriorColour(bool filled, int red, int green, int blue) {
  const float rgb[3] = {unit(red), unit(green), unit(blue)};
  if (int rc = zpAnnotSetFillColour(m_pAnnot, filled ? 1 : 0, rgb)) return rc;
  changed(this);
  return 0;
}

int CAnnotNote::SetFillColour(int red, int green, int blue) {
  const float rgb[3] = {unit(red), unit(green), unit(blue)};
  if (int rc = zpAnnotSetInteriorColour(m_pAnnot, rgb)) return rc;
  // Free text and the text markups keep their colour in C, which is the note's colour.
  if (m_pAnnot && m_pAnnot->hasColour) std::copy(m_pAnnot->colour, m_pAnnot->colour + 3, m_colour);
  changed(this);
  return 0;
}

int CAnnotNote::SetStrokeColour(int red, int green, int blue) {
  const float rgb[3] = {unit(red), unit(green), unit(blue)};
  if (int rc = zpAnnotSetStrokeColour(m_pView ? m_pView->GetPdfDoc() : nullptr, m_pAnnot, rgb)) return rc;
  if (m_pAnnot && m_pAnnot->hasColour) std::copy(m_pAnnot->colour, m_pAnnot->colour + 3, m_colour);
  changed(this);
  return 0;
}

int CAnnotNote::SetLineWidth(float width) {
  if (int rc = zpAnnotSetLineWidth(m_pView ? m_pView->GetPdfDoc() : nullptr, m_pAnnot, width)) return rc;
  changed(this);
  return 0;
}

std::string CAnnotNote::GetStampName() const {
  char name[ZPANNOT_ICON_NAME_SIZE] = {0};
  if (m_pDict && m_nKind == ZPANNOT_STAMP) zpAnnotGetIconName(m_pDict, name, sizeof name);
  return name;
}

int CAnnotNote::SetStampName(const char* name) {
  if (m_pMaster) m_pMaster->Deselect();
  if (m_nKind != ZPANNOT_STAMP || !m_pAnnot || !m_pAnnot->dict || !name || !m_pMaster) return 0;
  ZPPage* page = LayerPage();
  if (!page) return DVK_ERR_NO_SUCH_OBJECT;
  ZPRect before = m_pAnnot->rect;
  dvkRectNormalise(&before);
  const float oldHeight = before.top - before.bottom;
  Invalidate();
  // A standard name shows its artwork; the frame's user stamp, when one is chosen, its file.
  const ViewHost* host = ViewHost::Get();
  const int userStamp = host && !zpStampNameIsStandard(name) ? host->GetUserStampIndex() : -1;
  zpAnnotSetScale(m_pAnnot, 1.0f, 1.0f);
  if (int rc = zpStampAnnotSetName(page, m_pAnnot, name, nullptr, userStamp)) return rc;
  // The new artwork comes at its own size; the stamp keeps its height, its width in proportion.
  ZPRect after = m_pAnnot->rect;
  dvkRectNormalise(&after);
  const float newHeight = after.top - after.bottom;
  if (newHeight > 0 && oldHeight > 0) {
    const float e = oldHeight / newHeight;
    if (std::fabs(e - 1.0f) >= 0.0005f) {
      m_fStampScale = e;
      zpAnnotSetScale(m_pAnnot, e, e);
      after.bottom = after.top - oldHeight;
      after.right = after.left + (after.right - after.left) * e;
      m_pAnnot->rect = after;
      if (int rc = zpAnnotSetRect(m_pAnnot->dict, &after)) return rc;
    }
  }
  m_rect = m_pAnnot->rect;
  if (int rc = UpdateAnnot()) return rc;
  m_pMaster->Select(this);
  changed(this);
  return 0;
}
