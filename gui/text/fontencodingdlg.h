// The font remapping dialog: the character palette in its remap mode, where each glyph of a
// document font can be given the character it exports as (copying, finding and export read it),
// by typing the character's code. OK writes the changed fonts' new encodings into the document;
// Cancel throws the changes away. The rules of the code fields are plain functions below.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "gui/text/insertchardlg.h"

class wxTextCtrl;
struct ZPFont;

// ---- The "Export as" fields: the selected glyph's one exported character as decimal, octal and
// hexadecimal, or "-" in all three (and the fields off) when it has not exactly one.
enum class CodeField { Decimal, Octal, Hex };
struct ExportCodeTexts {
  std::string decimal, octal, hex;
  bool enabled = false;
};
ExportCodeTexts ExportCodeTextsFor(const char16_t* character);

// What leaving a code field does: a field holding a valid number of its base assigns that value
// when it differs from the glyph's present one (read from the hex field for the decimal field,
// from the decimal field for the others; an empty one counts as none); an empty or invalid field
// is written again from the hex field (decimal) or the decimal field (octal, hex). A value outside
// U+0001..U+FFFF is never assigned.
struct TypedCode {
  bool assign = false;
  uint32_t value = 0;
  bool rewrite = false;
  std::string text;  // the field's new text when rewrite is set
};
TypedCode TypedCodeRule(CodeField field, const std::string& decimal, const std::string& octal,
                        const std::string& hex);

// The recognition language of Auto Correct from the spelling language's display name (null:
// none): English, Portuguese for any Portuguese, the engine's language of that name, else English.
std::string AutoCorrectLanguage(const char* spellLanguageName);

class FontEncodingDlg : public InsertCharDialog {
 public:
  FontEncodingDlg(wxWindow* parent, COrvaloUnekView* view);
  bool OnInitDialog() override;

  // The palette's hooks in remap mode.
  void ShowExportCode(const char16_t* character) override;
  void MarkCurrentFontRemapped() override;
  void ShowAutoCorrect(bool show) override;
  bool RemapSelectedGlyph(uint32_t character) override { return AssignToSelected(character); }
  void OnClose(int result) override;

  // Gives the selected glyph the character (it must export as exactly one now); false when it
  // could not. Tests and the code fields call it.
  bool AssignToSelected(uint32_t value);
  // Leaving a code field (tests call it with the field's text already set).
  void OnCodeFieldDone(CodeField field);
  // "&Reset": the current font's changes go; "Reset &All": every font's changes go.
  void OnResetFont();
  void OnResetAll();
  // Recognises every glyph of the grid from its picture and gives it the character read (a glyph
  // that draws nothing: a space), after the question; the changes go as typed ones do.
  void OnAutoCorrect();

  wxTextCtrl* GetCodeField(CodeField field) const;
  const std::set<ZPFont*>& RemappedFonts() const { return m_remapped; }

 private:
  ZPFont* SelectedGlyphFont(int32_t* code) const;
  void RefreshGrid();

  wxTextCtrl* m_decimal = nullptr;
  wxTextCtrl* m_octal = nullptr;
  wxTextCtrl* m_hex = nullptr;
  wxButton* m_autoCorrect = nullptr;
  std::set<ZPFont*> m_remapped;
};
