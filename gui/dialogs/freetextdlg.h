// "Note Properties" of a free-text comment: the shape dialog (gui/annots/noteshapedlg.h) with a
// "&Text:" box that holds the comment's text. The text colour is the dialog's line colour and the
// box's fill its fill colour; a free text has no line width to choose. OK writes a changed text
// into the comment's text galley before the shape dialog's changes are applied.
#pragma once
#include <optional>
#include <string>

#include "gui/annots/noteshapedlg.h"

enum : int { FREETEXTDLG_ID_TEXT = 1066 };

class FreeTextDialog : public NoteShapeDialog {
 public:
  FreeTextDialog(COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup, const float fillColour[3], bool hasFill,
                 const float strokeColour[3], bool hasStroke, uint8_t kind, float lineWidth);

  wxTextCtrl* GetTextEdit() const { return m_pText; }
  // The annotation's Contents when the dialog opened; none when it had none.
  const std::optional<std::u16string>& GetOriginalText() const { return m_pszOrigText; }

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  wxTextCtrl* m_pText = nullptr;
  std::optional<std::u16string> m_pszOrigText;
};
