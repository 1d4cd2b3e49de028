// The small value dialogs of text formatting: text rise, horizontal scale, letter and word
// spacing, paragraph space after and an other font size. Each shows the value the text has in
// common (an empty field when the text is mixed), and on OK applies a changed value through the
// in-place editor, or hands it to its caller. The rules of showing and reading the fields are
// plain functions below, so that tests reach them without a display.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class CTextEditor;
class wxTextCtrl;
struct ZPDict;
struct ZPTLSelect;
class wxCheckBox;

// ---- Rules

// The initial values that stand for a value the selection does not have in common.
constexpr float kNotCommonValue = -10000;      // text scale, text rise, space after
constexpr float kNotCommonSpacing = 1000000;   // letter and word spacing

// What a field holds: nothing, a number, or text that is no number (which the dialog refuses).
struct FieldNumber {
  enum Kind { Empty, Number, Invalid } kind = Empty;
  double value = 0;
};
// The whole field, spaces around it aside, read as a decimal number (locale-free).
FieldNumber ReadNumberField(std::string_view text);
// Whether a new value differs from the shown one enough to be applied: by 0.0005 or more.
bool ValueChanged(double before, double after);

// The fields' first texts. Rise: rise (a fraction of the letter height) as a percentage, "%.2f";
// scale: the percentage rounded to an integer; spacing: thousandths of an em, "%0.2f"; space after:
// points rounded half away from zero to a tenth, "%.1f"; font size as the size box writes it. The
// not-common values (and a font size not above 0) give an empty field.
std::string RiseFieldText(float rise);
std::string ScaleFieldText(float scale);
std::string SpacingFieldText(float spacing);
std::string SpaceAfterFieldText(float points);
std::string FontSizeFieldText(float points);

// Letter and word spacing as read on OK: a field changes its value when it is not empty and its
// number differs from the initial one by 0.0005 or more.
struct SpacingChange {
  bool letterChanged = false, wordChanged = false;
  float letter = 0, word = 0;
  bool invalid = false;  // a field holds text that is no number
};
SpacingChange ReadSpacingFields(std::string_view letter, std::string_view word, float initialLetter, float initialWord);

// The tab options' leader field: the leader character as text ("" for none), and the first
// character of the field as the leader (0 for an empty field).
std::string TabLeaderFieldText(int32_t leader);
int32_t TabLeaderOfField(std::string_view utf8);

// The common values of a selection as the dialogs show them (the not-common values without one).
float CommonTextRise(ZPTLSelect* selection);
float CommonHorizScale(ZPTLSelect* selection);
float CommonLetterSpacing(ZPTLSelect* selection);
float CommonWordSpacing(ZPTLSelect* selection);
// The space after the dialog starts from: the selection's common "SpaceAfter" (-10000 when its
// paragraphs differ), else that of the caret line's paragraph.
float CurrentSpaceAfter(ZPTLSelect* selection, struct ZPTLine* caretLine);

// ---- Dialogs

// What the text dialogs share: the editor's selection, or the word at the caret made for the
// dialog (freed when it closes), one or two right-aligned number fields, and the saved position.
class CTextValueDlg : public CBCGPDialogStyled {
 public:
  ~CTextValueDlg() override;
  int DoModal() override;
  // The buttons; OK may keep the dialog open (a field that is no number).
  virtual void OnOK() = 0;
  void OnCancel();
  // The fields, for the caller and tests.
  wxTextCtrl* Field(int n) const { return n == 0 ? m_pField : m_pField2; }
  void SetFieldText(int n, const wxString& text);
  wxString FieldText(int n) const;
  // The text the dialog works on (null: none found; OK applies nothing then).
  ZPTLSelect* Selection() const { return m_pSel; }

 protected:
  // positionKey: the "Window Positions" value name; empty keeps no position.
  CTextValueDlg(COrvaloUnekView* view, const wxString& caption, const wxString& positionKey);
  // Takes the editor's selection or the word at the caret.
  void TakeSelection();
  // Adds a labelled field with its unit; digitsOnly filters the keys.
  wxTextCtrl* AddField(const wxString& label, const wxString& unit, bool digitsOnly);
  void AddNote(const wxString& text);
  // The buttons row and the layout; help adds a Help button that does nothing.
  void FinishLayout(bool help = false);
  // Ends the dialog (also when it was not shown modally, as under a test's hook).
  void Finish(int code);
  void FreeWordSelection();
  // The field's number, or a refusal shown to the user (false).
  bool CheckNumber(const wxString& text, double* value);

  COrvaloUnekView* m_pView = nullptr;
  CTextEditor* m_pEditor = nullptr;
  ZPTLSelect* m_pSel = nullptr;
  ZPTLSelect* m_pWordSel = nullptr;  // owned: the word at the caret, when there was no selection
  wxString m_positionKey;
  wxTextCtrl* m_pField = nullptr;
  wxTextCtrl* m_pField2 = nullptr;
  class wxFlexGridSizer* m_pGrid = nullptr;
  class wxBoxSizer* m_pMain = nullptr;
};

// "Text Rise": the rise of the selection in per cent of the letter height; OK applies a changed
// rise as one undo step.
class CTextRiseDlg : public CTextValueDlg {
 public:
  explicit CTextRiseDlg(COrvaloUnekView* view);
  void OnOK() override;
  float Initial() const { return m_initial; }

 private:
  float m_initial = kNotCommonValue;
};

// "Text Scale": the horizontal scale in whole per cent; OK applies a changed scale.
class CHorizScaleDlg : public CTextValueDlg {
 public:
  explicit CHorizScaleDlg(COrvaloUnekView* view);
  void OnOK() override;

 private:
  float m_initial = kNotCommonValue;
};

// "Letter Spacing": letter and word spacing in thousandths of an em; OK keeps the changed ones,
// which the caller applies.
class CLetterSpaceDlg : public CTextValueDlg {
 public:
  explicit CLetterSpaceDlg(COrvaloUnekView* view);
  void OnOK() override;
  const SpacingChange& Result() const { return m_result; }

 private:
  float m_initialLetter = kNotCommonSpacing, m_initialWord = kNotCommonSpacing;
  SpacingChange m_result;
};

// "Paragraph Spacing": the space after the paragraphs in points; the caller applies the result.
class CSpaceAfterDlg : public CTextValueDlg {
 public:
  CSpaceAfterDlg(float points, COrvaloUnekView* view);
  void OnOK() override;
  float Result() const { return m_result; }

 private:
  float m_result;
};

// "Font Size": an other size in points for the size box; the caller applies the result.
class CFontSizeDlg : public CTextValueDlg {
 public:
  CFontSizeDlg(float points, COrvaloUnekView* view);
  void OnOK() override;
  float Result() const { return m_result; }

 private:
  float m_result;
};

// "Tab Options": one tab stop's leader character, whether its leaders trail and whether it can be part
// of a text field. OK keeps the choice; the caller applies it to the stop (one undo step).
class CTabOptions : public CBCGPDialogStyled {
 public:
  CTabOptions(ZPDict* tab, wxWindow* parent);
  int DoModal() override;
  void OnOK();
  void OnCancel();
  // After OK: the leader (0 none), trailing leaders and text-field membership (each 0 or 1).
  int32_t Leader() const { return m_leader; }
  int32_t Trailers() const { return m_trailers; }
  int32_t InheritsFID() const { return m_inheritsFID; }
  wxTextCtrl* LeaderField() const { return m_pLeader; }
  wxCheckBox* TrailersBox() const { return m_pTrailers; }
  wxCheckBox* TextFieldBox() const { return m_pTextField; }

 private:
  void Finish(int code);
  wxTextCtrl* m_pLeader = nullptr;
  wxCheckBox* m_pTrailers = nullptr;
  wxCheckBox* m_pTextField = nullptr;
  int32_t m_leader = 0, m_trailers = 0, m_inheritsFID = 1;
};
