// "Stamp Properties": the comment dialog (commentpropsdlg.h) of a stamp, whose picture list holds
// the standard stamps, with the stamp's opacity. OK gives the stamp the stamp chosen (which the
// stamp tool then places next), the opacity and the title and author.
//
// What OK changes, and how the title follows the stamp chosen, are plain functions of the dialog's
// values (StampDialogPlanFor, StampTitleAfterChoice), so tests reach them without a display.
#pragma once
#include <string>

#include "gui/annots/commentpropsdlg.h"

class wxSlider;
class wxTextCtrl;

enum : int { STAMPDLG_ID_STAMPS = 1541, STAMPDLG_ID_OPACITY = 4130, STAMPDLG_ID_OPACITY_SLIDER = 4131 };

// The title after the stamp list changed from lastIndex (-1 for none) to newIndex: the new stamp's
// name when no stamp was chosen before, or when the title still is the previous stamp's name (as
// the name or as its display name, "Sign Here" for "SignHere"); else the title as the user typed it.
// A stamp's title is its display name.
std::u16string StampTitleAfterChoice(int lastIndex, int newIndex, const std::u16string& title);

struct StampDialogValues {
  int openIndex = -1;      // the stamp selected when the dialog opened (-1: not a standard one)
  int chosenIndex = -1;    // the stamp selected now (-1: none)
  int initialOpacity = 100, opacity = 100;  // percentages
  std::u16string subject, author;          // the annotation's texts
  std::u16string title, chosenAuthor;      // "&Title:" and "A&uthor:"
};
struct StampDialogPlan {
  bool setStamp = false;      // the chosen standard stamp becomes the stamp's and the stamp tool's
  bool setOpacity = false;
  bool setTexts = false;      // subject and author written back
  bool refreshPopup = false;  // only the pop-up refreshes (a stamp or opacity change, same texts)
};
StampDialogPlan StampDialogPlanFor(const StampDialogValues& values);

class StampDialog : public NoteDialog {
 public:
  StampDialog(COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup);
  int DoModal() override;

  StampDialogValues GetStampValues() const;
  wxSlider* GetOpacitySlider() const { return m_pSlider; }
  wxTextCtrl* GetOpacityEdit() const { return m_pOpacity; }
  int GetOpenIndex() const { return m_nOpenIndex; }

  // The handlers of the controls (tests call them as the events do).
  void OnStampChanged();
  void OnOpacityText();
  void OnOpacitySlider();
  // OK: the plan's changes reach the stamp.
  void ApplyStamp();

 private:
  void loadStampComboBox();
  void OnOKButton(wxCommandEvent& event);
  void OnCancelButton(wxCommandEvent& event);
  void OnHelpButton(wxCommandEvent& event);

  int m_nOpenIndex = -1;
  int m_nLastIndex = -1;
  int m_nInitialOpacity = 100;
  wxSlider* m_pSlider = nullptr;
  wxTextCtrl* m_pOpacity = nullptr;
  bool m_bStampApplied = false;
};
