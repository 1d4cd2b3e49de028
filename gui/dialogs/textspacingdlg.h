// The "Text Spacing" palette: a small modeless window of the frame that shows and changes the
// spacing of the text selected in the in-place editor: letter and word spacing in thousandths of
// an em, the space after paragraphs in the user's paragraph unit, and the line spacing "At least"
// or "Exactly" a number of points or a "Multiple" of lines. A value applies when its box loses
// the focus (line spacing also when its mode changes), each change one undo group.
#pragma once
#include <string>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// ---- Rules (no display needed)

// The number at the start of a text as the C library's atof reads it, whatever the locale: 0 when
// there is none.
double ReadLeadingNumber(const wxString& text);

// "None" and "mixed" of the palette's values.
inline constexpr float kSpacingNone = -10000.0f;
inline constexpr float kLeadingNone = 1000000.0f;
// Line spacing modes in the list's order and the editor's names of them.
enum LineSpaceMode { LINESPACE_AT_LEAST = 0, LINESPACE_EXACTLY = 1, LINESPACE_MULTIPLE = 2 };
const char* LineSpaceModeName(int mode);

// A length in points shown in the paragraph unit (codes 1 inches ... 5 picas): rounded to two
// decimals first, then "%.2f" of the converted value.
wxString FormatParaSpace(double points, int unitCode);
// A typed paragraph space converted between units, "%.2f".
wxString ConvertParaSpace(const wxString& text, int fromUnit, int toUnit);
double ParaUnitsToPoints(double value, int unitCode);

// The line spacing as the palette holds and shows it, from a selection's leading (kLeadingNone when
// not common), leading mode (empty when not common) and the caret character's font size.
struct LineSpacing {
  float multiple = 0, points = 0, leading = kLeadingNone;
  std::string mode;  // "AtLeast", "Exactly", "Auto" or empty
};
LineSpacing LineSpacingFromText(float leading, const std::string& mode, float fontSize);
// What the line-spacing controls show: the edit's text, the unit label and the list's entry (-1
// none).
struct LineSpacingShown {
  wxString text, label;
  int entry;
};
LineSpacingShown ShowLineSpacing(const LineSpacing& spacing);
// A new mode chosen in the list while the edit shows boxText: the value it takes and its name.
void ChooseLineSpaceMode(LineSpacing* spacing, int entry, const wxString& boxText);
// A typed number goes into the leading and the value of the list's mode.
void TypeLineSpace(LineSpacing* spacing, int entry, const wxString& boxText);
// Whether a typed value applies: the box holds text and it differs from the last value by 0.0005
// or more.
bool SpacingValueApplies(const wxString& text, double last);

// The base of the frame's modeless tool palettes: made hidden as a child of the frame, shown for
// each use (at its stored place, or beside the frame's right edge the first time), hidden by its
// close box with its place stored, and filled again from the active view when it is activated.
class ToolPaletteDialog : public CBCGPDialogStyled {
 public:
  ToolPaletteDialog(wxWindow* frame, const wxString& title, const char* name, const char* positionName);

 protected:
  // Shows the window; firstTop is how far below the frame's top it stands the first time.
  void ShowPalette(int firstTop);
  // The frame's active view; null without one.
  static COrvaloUnekView* ActiveView();
  // The palette was activated while shown: it shows the active view's state again.
  virtual void OnActivated() = 0;

 private:
  const char* m_positionName;
};

class TextSpacingDlg : public ToolPaletteDialog {
 public:
  // The window's name among the frame's children.
  static constexpr const char* kName = "TextSpacingDlg";
  // The frame's palette, or null while none was made; the one made hidden on first use.
  static TextSpacingDlg* Find(wxWindow* frame);
  static TextSpacingDlg* Get(wxWindow* frame);

  explicit TextSpacingDlg(wxWindow* frame);
  // Shows the window and fills it from view (the frame's showing command).
  void ShowFor(COrvaloUnekView* view);
  // Refills every box from the view's text selection.
  void UpdateFromView(COrvaloUnekView* view);

  // The applying handlers (focus leaving each box; tests call them after typing).
  void ApplyParaSpace();
  void ApplyLetterSpace();
  void ApplyWordSpace();
  void ApplyLineSpace();
  void OnLineSpaceModeChanged();
  void OnLineSpaceEdited();
  void OnUnitChanged();
  void OnReset();

  wxTextCtrl* GetLetterEdit() const { return m_pLetter; }
  wxTextCtrl* GetWordEdit() const { return m_pWord; }
  wxTextCtrl* GetParaEdit() const { return m_pPara; }
  wxTextCtrl* GetLineEdit() const { return m_pLine; }
  wxChoice* GetUnitList() const { return m_pUnits; }
  wxChoice* GetLineModeList() const { return m_pLineMode; }
  wxStaticText* GetLineUnitLabel() const { return m_pLineUnit; }

  int m_bLive = 0;
  LineSpacing m_lineSpacing;
  float m_fLeadingShown = kLeadingNone;
  float m_fSpaceAfter = kSpacingNone, m_fLetterSpace = kSpacingNone, m_fWordSpace = kSpacingNone;

 private:
  // The editor when a value may apply: live, the editor active with a text line.
  class CTextEditor* Editor() const;
  void ShowLineSpacingNow();
  void OnActivated() override;

  wxTextCtrl *m_pLetter = nullptr, *m_pWord = nullptr, *m_pPara = nullptr, *m_pLine = nullptr;
  wxChoice *m_pUnits = nullptr, *m_pLineMode = nullptr;
  wxStaticText* m_pLineUnit = nullptr;
  wxButton *m_pReset = nullptr, *m_pHelp = nullptr;
};
