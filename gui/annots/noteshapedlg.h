// "Note Properties" of the shape and markup comments (square, pencil, circle, line, polygon,
// highlight, strike-out) and the base of the free-text dialog: the fill and line colours, whether
// the shape is filled, the line width, the opacity, and the title and author. The changes reach the
// note object (CAnnotNote), which writes them to the annotation, only on OK; OK also hands the
// values to the annotation layer as the style of the next comment of the kind. Nothing here is an
// undo step.
//
// What the dialog shows for a kind and what OK changes follow from plain functions of its values
// (NoteShapeKindInfoFor, NoteShapePlanFor), so tests reach them without a display.
#pragma once
#include <cstdint>
#include <string>

#include "gui/controls/styledwrappers.h"

class CAnnotNote;
class CNoteWnd;
class COrvaloUnekView;
class CColourButton;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

// Dialog templates: the shape dialog's, and the free-text dialog's, which adds its text box.
enum : int { NOTESHAPEDLG_TEMPLATE = 4109, NOTESHAPEDLG_TEMPLATE_FREETEXT = 4770 };
// Control ids (a derived dialog has them under the same ids).
enum : int {
  NOTESHAPEDLG_ID_APPEARANCE = 1175,
  NOTESHAPEDLG_ID_FILLED = 1115,
  NOTESHAPEDLG_ID_FILL_LABEL = 1681,
  NOTESHAPEDLG_ID_FILL_COLOUR = 1273,
  NOTESHAPEDLG_ID_LINE_LABEL = 1683,
  NOTESHAPEDLG_ID_LINE_COLOUR = 1684,
  NOTESHAPEDLG_ID_WIDTH_LABEL = 1059,
  NOTESHAPEDLG_ID_WIDTH = 1313,
  NOTESHAPEDLG_ID_PTS = 1676,
  NOTESHAPEDLG_ID_OPACITY_LABEL = 1060,
  NOTESHAPEDLG_ID_OPACITY = 4130,
  NOTESHAPEDLG_ID_OPACITY_SLIDER = 4131,
  NOTESHAPEDLG_ID_PROPERTIES = 1176,
  NOTESHAPEDLG_ID_TITLE_LABEL = 1682,
  NOTESHAPEDLG_ID_TITLE = 1514,
  NOTESHAPEDLG_ID_AUTHOR = 1055,
  NOTESHAPEDLG_ID_MODIFIED = 1520,
  NOTESHAPEDLG_ID_HELP = 3153,
};

// The caption, help topic and the controls disabled at set-up for a kind (ZPANNOT_*), given whether
// the annotation has fill and stroke. A kind without a row keeps the caption (null) and has the
// topic "Introduction".
struct NoteShapeKindInfo {
  const char* caption = nullptr;
  const char* helpTopic = "Introduction";
  bool disableTitle = false;       // "&Title:" and its label
  bool disableFillCheck = false;   // the filled box
  bool disableFillColour = false;  // "&Fill colour:" and its button
  bool disableLine = false;        // the line colour, "Line &width:", its edit and "pts"
};
NoteShapeKindInfo NoteShapeKindInfoFor(uint8_t kind, bool hasFill, bool hasStroke);

// The opacity edit's text as a percentage: its leading decimal digits (0 without any), 100 for
// anything above; *corrected tells that the edit must show "100" instead.
int NoteShapeOpacityFromText(const std::string& text, bool* corrected);
// The width as the edit shows it ("%.2f", a point whatever the locale), and the edit's text read
// back as a decimal number (0 for a text that is not one).
std::string NoteShapeWidthText(float width);
float NoteShapeWidthFromText(const std::string& text);
// A percentage of an opacity (times 100, rounded half away from zero, kept in 0..100).
int NoteShapeOpacityPercent(float opacity);

// What the dialog shows when OK is pressed, and what OK then does.
struct NoteShapeValues {
  uint8_t kind = 0;
  bool hasFill = false, hasStroke = false;  // as the caller gave them
  bool filled = false;                      // the filled box
  float initialFill[3] = {0, 0, 0}, currentFill[3] = {0, 0, 0};
  float initialStroke[3] = {0, 0, 0}, currentStroke[3] = {0, 0, 0};
  float initialWidth = 0;
  std::string widthText;  // the width edit
  int initialOpacity = 100, opacity = 100;  // percentages (the slider's position)
  std::u16string subject, author;            // the annotation's texts
  std::u16string title, chosenAuthor;        // "&Title:" and "A&uthor:"
};
// The styles OK hands the layer: the next comment of the kind.
enum NoteShapeStyle { NOTESHAPE_STYLE_NONE, NOTESHAPE_STYLE_SQUARE, NOTESHAPE_STYLE_SCRIBBLE, NOTESHAPE_STYLE_ELLIPSE,
                      NOTESHAPE_STYLE_POLYGON, NOTESHAPE_STYLE_LINE, NOTESHAPE_STYLE_HIGHLIGHT };
struct NoteShapePlan {
  bool recolourFill = false;       // the filled parts take the current fill colour
  bool strokeTakesFill = false;    // Highlight and StrikeOut: their colour is the fill colour too
  bool setInterior = false;        // the filled box changed: fill set (with the current colour) or removed
  bool recolourStroke = false;     // the stroked parts (free text: the text) take the stroke colour
  bool setWidth = false;
  float width = 0;                 // the width edit's value (also the style's width)
  bool setOpacity = false;
  bool setTexts = false;           // title as subject, the author; the note written back
  NoteShapeStyle style = NOTESHAPE_STYLE_NONE;
  bool changed() const {
    return recolourFill || setInterior || recolourStroke || setWidth || setOpacity || setTexts;
  }
};
NoteShapePlan NoteShapePlanFor(const NoteShapeValues& values);

class NoteShapeDialog : public CBCGPDialogStyled {
 public:
  // Colours are RGB 0..1. The dialog's parent is the view's canvas.
  NoteShapeDialog(int templateId, COrvaloUnekView* view, CAnnotNote* note, CNoteWnd* popup, const float fillColour[3],
                  bool hasFill, const float strokeColour[3], bool hasStroke, uint8_t kind, float lineWidth);
  ~NoteShapeDialog() override;
  // Sets the controls up (once), then runs; IDOK applied what OK applies.
  int DoModal() override;

  NoteShapeValues GetValues() const;
  const float* GetCurrentFill() const { return m_currentFill; }
  const float* GetCurrentStroke() const { return m_currentStroke; }
  // The colour buttons' choice, as the colour dialog gives it (RGB 0..1): the button shows it.
  void SetCurrentFill(const float rgb[3]);
  void SetCurrentStroke(const float rgb[3]);

  wxCheckBox* GetFilledBox() const { return m_pFilled; }
  CColourButton* GetFillButton() const { return m_pFillButton; }
  CColourButton* GetLineButton() const { return m_pLineButton; }
  wxStaticText* GetFillLabel() const { return m_pFillLabel; }
  wxStaticText* GetLineLabel() const { return m_pLineLabel; }
  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  wxStaticText* GetWidthLabel() const { return m_pWidthLabel; }
  wxStaticText* GetPtsLabel() const { return m_pPts; }
  wxTextCtrl* GetOpacityEdit() const { return m_pOpacity; }
  wxSlider* GetOpacitySlider() const { return m_pSlider; }
  wxTextCtrl* GetTitleEdit() const { return m_pTitle; }
  wxStaticText* GetTitleLabel() const { return m_pTitleLabel; }
  wxTextCtrl* GetAuthorEdit() const { return m_pAuthor; }
  wxTextCtrl* GetModifiedEdit() const { return m_pModified; }
  const char* GetHelpTopic() const { return m_info.helpTopic; }

  // The handlers of the controls (the free-text dialog and tests call them as the events do).
  void OnFillCheck();
  void OnOpacityText();
  void OnOpacitySlider();

 protected:
  // The controls take the note's values; the derived dialog adds its own after this.
  virtual void OnInitDialog();
  // OK's changes, in the order of NoteShapePlanFor; the derived dialog does its own first.
  virtual void OnOK();
  void ShowLineWidth(float width);
  void PaintColourButtons();

  int m_nTemplate;
  COrvaloUnekView* m_pView;
  CAnnotNote* m_pNote;
  CNoteWnd* m_pPopup;
  uint8_t m_nKind;
  const float* m_pInitialFill;    // the caller's colours, kept by reference
  const float* m_pInitialStroke;
  float m_currentFill[3] = {0, 0, 0};
  float m_currentStroke[3] = {0, 0, 0};
  bool m_bHasFill;
  bool m_bHasStroke;
  float m_fLineWidth;
  int m_nInitialOpacity = 100;
  NoteShapeKindInfo m_info;
  // The Properties box: a derived template adds its fields to it.
  wxStaticBoxSizer* m_pPropertiesBox = nullptr;

 private:
  void OnFillColour(wxCommandEvent& event);
  void OnLineColour(wxCommandEvent& event);
  // The system colour dialog from the colour: true and the colour changed when it ended with OK.
  bool ChooseColour(const char* title, float rgb[3]);
  void OnHelp(wxCommandEvent& event);
  void OnOKButton(wxCommandEvent& event);
  void OnCancelButton(wxCommandEvent& event);

  wxCheckBox* m_pFilled = nullptr;
  wxStaticText* m_pFillLabel = nullptr;
  CColourButton* m_pFillButton = nullptr;
  wxStaticText* m_pLineLabel = nullptr;
  CColourButton* m_pLineButton = nullptr;
  wxStaticText* m_pWidthLabel = nullptr;
  wxTextCtrl* m_pWidth = nullptr;
  wxStaticText* m_pPts = nullptr;
  wxTextCtrl* m_pOpacity = nullptr;
  wxSlider* m_pSlider = nullptr;
  wxStaticText* m_pTitleLabel = nullptr;
  wxTextCtrl* m_pTitle = nullptr;
  wxTextCtrl* m_pAuthor = nullptr;
  wxTextCtrl* m_pModified = nullptr;
  bool m_bInitialised = false;
  bool m_bApplied = false;
};
