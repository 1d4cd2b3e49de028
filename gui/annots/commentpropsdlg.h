// "Note Properties", the comment properties dialog: a note's icon from a picture list, its colour,
// its title (the subject) and author, and its modification date. The changes reach the note object
// (CAnnotNote), which writes them to the annotation, only on OK.
//
// What OK changes follows from the dialog's values alone (NoteDialogPlanFor); the icon pictures are
// drawn and tinted by plain functions too, so tests reach all of it without a display.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>

#include "gui/controls/styledwrappers.h"

class CColourButton;
class CAnnotNote;
class CNoteWnd;
class COrvaloUnekView;
class wxBitmapComboBox;
class wxButton;
class wxCommandEvent;
class wxTextCtrl;

// Dialog templates: the comment dialog, and the stamp dialog that derives from it (no colour).
enum : int { NOTEDLG_TEMPLATE_COMMENT = 4070, NOTEDLG_TEMPLATE_STAMP = 4164 };
// Control ids.
enum : int {
  NOTEDLG_ID_ICONS = 1541,
  NOTEDLG_ID_COLOUR = 1250,
  NOTEDLG_ID_TITLE = 1514,
  NOTEDLG_ID_AUTHOR = 1055,
  NOTEDLG_ID_MODIFIED = 1520,
  NOTEDLG_ID_HELP = 3153,
};

// The comment dialog's icons in list order.
enum { NOTEDLG_ICON_COUNT = 7 };
const char* NoteDialogIconName(int index);
// The index of an icon name (exact comparison); -1 for a name not in the list.
int NoteDialogIconIndex(const char* name);
// The picture of an icon (its placeholder colour pure yellow), and a copy with every pure yellow
// pixel in the colour (RGB 0..1, each times 255, truncated).
wxImage NoteDialogIconImage(int index);
wxImage NoteDialogTintIcon(const wxImage& icon, const float colour[3]);

// What OK does, from what the dialog shows.
struct NoteDialogValues {
  int initialIcon = -1;
  int chosenIcon = -1;
  bool hasColour = true;
  float initialColour[3] = {0, 0, 0};
  float currentColour[3] = {0, 0, 0};
  std::u16string subject, author;        // the annotation's texts
  std::u16string title, chosenAuthor;    // the dialog's "&Title:" and "A&uthor:"
};
struct NoteDialogPlan {
  bool setIcon = false;    // the chosen icon's name becomes the note's icon (and the next note's)
  bool setColour = false;  // the current colour becomes the note's
  bool setTexts = false;   // the title becomes the subject, the author the author; written back
  bool stampDate = false;  // the pop-up (when there is one) stamps the current date
};
NoteDialogPlan NoteDialogPlanFor(const NoteDialogValues& values);

class NoteDialog : public CBCGPDialogStyled {
 public:
  // colour: the note's colour (RGB 0..1), or null for a dialog without one (the stamp's).
  NoteDialog(int templateId, COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup, const float* colour);
  ~NoteDialog() override;
  int DoModal() override;

  // The values as the controls hold them now.
  NoteDialogValues GetValues() const;
  // The colour the colour button shows (the one OK gives the note).
  const float* GetCurrentColour() const { return m_currentColour; }
  // The colour button's choice, as the colour dialog gives it: the picture list is tinted again.
  void SetCurrentColour(const float rgb[3]);

  wxBitmapComboBox* GetIconList() const { return m_pIcons; }
  wxTextCtrl* GetTitleEdit() const { return m_pTitle; }
  wxTextCtrl* GetAuthorEdit() const { return m_pAuthor; }
  wxTextCtrl* GetModifiedEdit() const { return m_pModified; }
  CColourButton* GetColourButton() const { return m_pColour; }

  // OK: the plan's changes reach the note (see NoteDialogPlanFor).
  void ApplyChanges();

 protected:
  virtual void OnInitDialog();
  void loadIconComboBox();
  void ShowColour();
  void TintIcons();
  void FreeIconTable();

  int m_nTemplate;
  COrvaloUnekView* m_pView;
  CAnnotNote* m_pNote;
  CNoteWnd* m_pPopup;
  bool m_bHasColour;
  float m_initialColour[3] = {0, 0, 0};
  float m_currentColour[3] = {0, 0, 0};
  // The icon table: name and untinted picture of each entry.
  std::vector<std::pair<std::string, wxImage>> m_icons;
  int m_nInitialIcon = -1;

 private:
  void OnColour(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  wxBitmapComboBox* m_pIcons = nullptr;
  CColourButton* m_pColour = nullptr;
  wxTextCtrl* m_pTitle = nullptr;
  wxTextCtrl* m_pAuthor = nullptr;
  wxTextCtrl* m_pModified = nullptr;
  bool m_bApplied = false;
};
