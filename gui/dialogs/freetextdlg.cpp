// "Note Properties" of a free-text comment.
#include "gui/dialogs/freetextdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "annots/zpannot.h"
#include "annots/zpfannot.h"
#include "gui/annots/annotfreetext.h"
#include "gui/annots/annotobjects.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekview_public.h"
#include "runtime/diag.h"

namespace {

// "Unable to update Free Text contents."
constexpr unsigned kStringUpdateFailed = 744;

}  // namespace

FreeTextDialog::FreeTextDialog(COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup, const float fillColour[3],
                               bool hasFill, const float strokeColour[3], bool hasStroke, uint8_t kind, float lineWidth)
    : NoteShapeDialog(NOTESHAPEDLG_TEMPLATE_FREETEXT, view, note, popup, fillColour, hasFill, strokeColour, hasStroke,
                      kind, lineWidth) {
  // The text box under the title and author.
  wxWindow* box = m_pPropertiesBox->GetStaticBox();
  const int gap = FromDIP(8);
  m_pPropertiesBox->Add(new wxStaticText(box, wxID_ANY, "&Text:"), 0, wxLEFT | wxRIGHT, gap);
  m_pText = new wxTextCtrl(box, FREETEXTDLG_ID_TEXT, wxString(), wxDefaultPosition, wxSize(FromDIP(320), FromDIP(90)),
                           wxTE_MULTILINE);
  m_pPropertiesBox->Add(m_pText, 1, wxALL | wxEXPAND, gap);
}

void FreeTextDialog::OnInitDialog() {
  NoteShapeDialog::OnInitDialog();
  // The free text's text is its line colour; the box it sits in has the fill colour.
  GetFilledBox()->Disable();
  GetFillLabel()->Disable();
  GetFillLabel()->SetLabel("Line colour:");
  GetLineLabel()->SetLabel("Fill colour:");
  GetWidthEdit()->Disable();
  GetWidthLabel()->Disable();
  GetPtsLabel()->Disable();
  m_pszOrigText.reset();
  ZPAnnot* annot = m_pNote ? m_pNote->GetAnnot() : nullptr;
  if (ichar* contents = annot ? zpAnnotGetContents(zpAnnotGetDict(annot)) : nullptr) {
    m_pszOrigText = std::u16string(reinterpret_cast<const char16_t*>(contents));
    m_pText->ChangeValue(wxStringFromIstr(contents));
    free(contents);
  }
}

void FreeTextDialog::OnOK() {
  const std::u16string text = IstrFromWxString(m_pText->GetValue());
  const bool rewrite = !text.empty() && (!m_pszOrigText || text != *m_pszOrigText);
  ZPAnnot* annot = m_pNote ? m_pNote->GetAnnot() : nullptr;
  if (rewrite && annot) {
    // The appearance's galley takes the text; the note its contents and date.
    if (AnnotNoteSetFreeText(m_pNote, text) != 0) ShowMessageId(kStringUpdateFailed, false, true);
  }
  NoteShapeDialog::OnOK();
}
