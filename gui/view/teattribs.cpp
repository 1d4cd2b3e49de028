// The in-place editor's character and paragraph attributes: each change works on the selection (or,
// where it may, on the character or paragraph at the caret), runs as one undo group under its own
// label, lays the block out again and puts the marks back. The rules (size steps, leading names,
// labels) are in textattribs.cpp.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_attribs.h"
#include "edit/zptlselect_para.h"
#include "edit/zptlselect_set.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "gui/view/teundo.h"
#include "gui/view/viewhost.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

// Failure messages; the engine's last error is appended when they are shown.
void ShowFailure(const char* message) { ShowMessageUtf8(message, false, true); }

// The mode handed to each undo group opened here; an editor without a view gives 0.
int32_t ModeOf(const CTextEditor* editor) { return editor->View() ? editor->View()->GetMouseMode() : 0; }

ZPSelect* UndoOf(const CTextEditor* editor) {
  ZPDoc* pdf = editor->View() ? editor->View()->GetPdfDoc() : nullptr;
  return pdf ? zpDocGetSelect(pdf) : nullptr;
}

// Stricter than ApplyToSelection, which also lets the form-filling permission through: operations
// that test this need the modify permission itself.
bool MayModify(const CTextEditor* editor) { return editor->View() && editor->View()->HasPermission(VIEW_PERM_MODIFY); }

void MarkModified(const CTextEditor* editor) {
  if (!editor->View()) return;
  if (COrvaloUnekDoc* doc = editor->View()->GetDocument()) doc->SetModifiedFlag(true);
}

// The selection after a change: its ends become the anchor and the caret, and the editor's
// selection record holds it again (hiding the selection let go of it).
void KeepSelection(CTextEditor* editor, ZPTLSelect* sel) {
  // The record is copied before the cursor's selection is touched, so its values stay good
  // whichever record sel points to.
  ZPTLSelect kept = *sel;
  editor->SetSelection(&kept);
  editor->ShowSelection();
  if (!editor->Cursor().HasSelection()) editor->Cursor().Select(kept);
}

// The common body of the operations that run inside ApplyToSelection: the reflow, with its failure
// shown.
void Reflow(CTextEditor* editor) {
  // The failure is shown but not returned, so an operation's own result code says nothing about
  // its reflow.
  if (editor->ReflowAndAlign(2) != 0) ShowLastError();
}

}  // namespace

// ---- The common frame

int CTextEditor::ApplyToSelection(ZPTLSelect* sel, TEOperation operation, TEApplyArgs& args) {
  // Answers 0 when there is nothing to work on, 1 once the operation has run, whatever code it
  // returned, and 1 as well when the permissions refuse it. A failure to build the one-character
  // selection gives an error code. A caller that needs the operation's own outcome has it stored
  // in args.result, as ToggleStyleBit does.
  if (!View() || !operation) return 0;
  if (!View()->HasPermission(VIEW_PERM_MODIFY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) return 1;
  ZPDoc* pdf = View()->GetPdfDoc();
  if (!pdf) return 0;
  args.doc = pdf;
  if (!args.view) args.view = View();
  // Without a selection: the character before the caret, for the operations that allow it.
  ZPTLSelect* temporary = nullptr;
  if (!sel) {
    if (!args.withoutSelection || !m_cursor.CaretLine()) return 0;
    // With the caret at index 5 this is character 4; at index 0 the lower bound keeps it at
    // character 0.
    const int32_t at = std::max<int32_t>(m_cursor.CaretIndex() - 1, 0);
    temporary = zpTLSelectRange(m_cursor.CaretLine(), at, m_cursor.CaretLine(), at);
    if (!temporary) return dvkErrorCodeOr(DVK_ERR_TYPE_CHECK);
    sel = temporary;
  }
  // The selection is copied: hiding it may let go of the record the pointer names.
  ZPTLSelect work = *sel;
  {
    wxBusyCursor busy;
    std::u16string label = args.undoLabel ? std::u16string(args.undoLabel) : std::u16string();
    // The group lives as long as this block, so the operation and its reflow belong to one undo
    // step, which ends before the selection and the marks are put back.
    TEUndoGroup group(zpDocGetSelect(pdf), label, ModeOf(this));
    HideSelection();
    HideCaretMark();
    EraseFrameMarks(0);
    operation(this, pdf, &work, args);
  }
  // A selection made for the caret was only a means to reach the character: its record is freed
  // and nothing is left selected. A selection that was passed in is put back from the copy, which
  // the operation may have changed.
  if (temporary) {
    free(temporary);
    ClearSelection();
  } else {
    KeepSelection(this, &work);
  }
  DrawFrameMarks(1);
  ShowCaretMark();
  MarkModified(this);
  return 1;
}

// ---- Font size

void CTextEditor::SetFontSize(float size) {
  TEApplyArgs args;
  args.value = size;
  // The label needs a named local: args holds only a pointer to its characters, which
  // ApplyToSelection reads later. The other callers keep theirs the same way.
  const std::u16string label = TextUndoLabel(kLabelFontSize);
  args.undoLabel = label.c_str();
  // The callback captures nothing, so whatever it needs travels in args; here that is the size.
  ApplyToSelection(m_cursor.Selection(), [](CTextEditor* editor, ZPDoc*, ZPTLSelect* sel, TEApplyArgs& a) {
    const int rc = zpTLSelectSetFontSize(sel, float(a.value));
    if (rc) ShowFailure("Change font size");
    Reflow(editor);
    return rc;
  }, args);
}

void CTextEditor::SetFontSizeIfChanged(float size) {
  if (!m_cursor.Selection()) return;
  // Starts at -1, which is no real font size, so a value the getter leaves untouched cannot pass
  // for the wanted size by accident.
  float common = -1;
  zpTLSelectGetCommonFontSize(m_cursor.Selection(), &common);
  if (FontSizeDiffers(common, size)) SetFontSize(size);
}

// Steps each character from its own size, so a selection that mixes sizes stays mixed, where
// SetFontSize would give it a single size. Every character gets a selection of its own for the
// change, and one reflow at the end serves them all.
void CTextEditor::GrowShrinkFont(int grow) {
  if (!View() || !m_cursor.Selection()) return;
  if (!View()->HasPermission(VIEW_PERM_MODIFY) && !View()->HasPermission(VIEW_PERM_FILL_FORMS)) return;
  // The characters are gathered first: each size change lays the lines out again.
  struct Char {
    ZPTLine* line;
    ZPVisual* character;
  };
  std::vector<Char> chars;
  zpTLSelectEnumChars(m_cursor.Selection(), [](ZPVisual* c, ZPTLine* line, int32_t, void* data) {
    // Soft hyphens are left out; a selection of nothing else gives an empty list and ends below
    // without an undo step.
    if (!zpTextIsSoftHyphen(c)) static_cast<std::vector<Char>*>(data)->push_back({line, c});
    return 0;
  }, &chars);
  if (chars.empty()) return;
  // Kept by value, because putting the marks away can let go of the cursor's record, and
  // KeepSelection needs it afterwards.
  ZPTLSelect work = *m_cursor.Selection();
  HideCaretMark();
  EraseFrameMarks(0);
  {
    wxBusyCursor busy;
    TEUndoGroup group(UndoOf(this), TextUndoLabel(kLabelFontSize), ModeOf(this));
    for (const Char& c : chars) {
      OwnedSelection one(zpTLCreateSelection(c.line, c.character, c.character));
      if (!one.p) continue;
      float size = -1;
      zpTLSelectGetCommonFontSize(one.p, &size);
      // Written as a negated test so that NaN is skipped along with the -1 that stands for no
      // size.
      if (!(size > 0)) continue;
      // The size is rounded before it is stepped. A failure ends the loop, but characters already
      // changed keep their new size and are still laid out by the reflow below.
      if (zpTLSelectSetFontSize(one.p, ::StepFontSize(RoundFontSize(size), grow != 0)) != 0) {
        ShowFailure("Change font size");
        break;
      }
    }
    Reflow(this);
  }
  KeepSelection(this, &work);
  DrawFrameMarks(1);
  ShowCaretMark();
  MarkModified(this);
}

// The leading :: is needed: without it the member would call itself instead of the rule.
float CTextEditor::StepFontSize(int size, int grow) { return ::StepFontSize(size, grow != 0); }

// ---- Decorations, script and style

void CTextEditor::SetDecoration(ZPTLSelect* sel, int strike) {
  TEApplyArgs args;
  args.ivalue = strike ? 1 : 0;
  const std::u16string label = TextUndoLabel(strike ? kLabelStrikethrough : kLabelUnderline);
  args.undoLabel = label.c_str();
  ApplyToSelection(sel ? sel : m_cursor.Selection(), [](CTextEditor* editor, ZPDoc*, ZPTLSelect* s, TEApplyArgs& a) {
    // Slot 1 is the strikethrough and slot 0 the underline, matching the label chosen above.
    const int slot = a.ivalue;
    // The present state decides for the whole selection: if the engine reports the decoration it
    // goes off everywhere, otherwise it goes on everywhere.
    const int on = zpTLSelectHasDecoration(s, slot) ? 0 : 1;
    int rc = zpTLSelectSetDecorationSlot(s, slot, on);
    // Switched on, the line takes the decoration's look (automatic offset, width and colour
    // unless set) and is laid out under the characters.
    if (rc == 0 && on) {
      // The record returned is this function's to free. When there is none, the slot simply stays
      // switched on.
      ZPTextDecoration* common = zpTLSelectGetCommonDecoration(s, slot);
      if (common) {
        rc = zpTLSelectSetDecoration(s, common, slot);
        free(common);
      }
    }
    if (rc) ShowFailure("Cannot change underline/strikethrough");
    editor->InvalidateChangedLines(s->line);
    Reflow(editor);
    return rc;
  }, args);
}

void CTextEditor::SetScript(ZPTLSelect* sel, int super) {
  ZPTLSelect* target = sel ? sel : m_cursor.Selection();
  if (!target) return;
  float rise = 0;
  int32_t current = 0;
  // When the engine cannot report a script state, the selection counts as state 0, and
  // NextScriptState goes on from there.
  if (!zpTLSelectGetTextRise(target, &rise, &current)) current = 0;
  TEApplyArgs args;
  // Worked out before ApplyToSelection rather than in the callback, because the undo label depends
  // on the new state.
  args.ivalue = NextScriptState(current, super != 0);
  const std::u16string label = ScriptUndoLabel(args.ivalue);
  args.undoLabel = label.c_str();
  ApplyToSelection(target, [](CTextEditor* editor, ZPDoc*, ZPTLSelect* s, TEApplyArgs& a) {
    const int rc = zpTLSelectSetSuperScript(s, a.ivalue);
    if (rc) ShowFailure("Make super/sub script");
    Reflow(editor);
    return rc;
  }, args);
  UpdateUI();
}

namespace {

// Bold (bit 1) or italic (bit 2) switched to the opposite of the selection's present state; the
// answer is the engine's success flag.
int ToggleStyleBit(CTextEditor* editor, ZPTLSelect* sel, int32_t bit) {
  TEApplyArgs args;
  args.ivalue = bit;
  const std::u16string label = TextUndoLabel(kLabelFontWeight);
  args.undoLabel = label.c_str();
  const int applied = editor->ApplyToSelection(sel, [](CTextEditor* ed, ZPDoc* doc, ZPTLSelect* s, TEApplyArgs& a) {
    const int32_t bitValue = a.ivalue;
    const bool on = bitValue == 1 ? zpTLSelectIsBold(s) : zpTLSelectIsItalic(s);
    int success = 1;
    // The bit is passed as the mask and, when switching on, also as the value. For italic, bit 2,
    // an upright selection gets mask 2 with value 2 and an italic one mask 2 with value 0, so bold
    // is not touched.
    const int rc = zpTLSelectApplyStyle(doc, s, bitValue, on ? 0 : bitValue, &success);
    // Both answers have to be good. The flag starts at 1, so a call that returns 0 without writing
    // it counts as a success.
    a.result = rc == 0 && success;
    Reflow(ed);
    return rc;
  }, args);
  return applied && args.result ? 1 : 0;
}

}  // namespace

void CTextEditor::ToggleBold(ZPTLSelect* sel) {
  // A missing selection also makes ToggleStyleBit answer 0; the second test keeps the message
  // about fonts from showing in that case.
  if (!ToggleStyleBit(this, sel ? sel : m_cursor.Selection(), 1) && (sel || m_cursor.Selection()))
    ShowMessageUtf8("The fonts required to produce that text style are not available.\nTry using a different font.");
}

void CTextEditor::ToggleItalic(ZPTLSelect* sel) {
  if (!ToggleStyleBit(this, sel ? sel : m_cursor.Selection(), 2) && (sel || m_cursor.Selection()))
    ShowMessageUtf8("Some Italic characters are missing from this font.\rPlease try using a different font.");
}

// ---- Font change

void CTextEditor::SetFont(ZPFont* font, ZPTLSelect* sel, int typed) {
  ZPTLSelect* target = sel ? sel : m_cursor.Selection();
  // Everything that would stop the change is tested before the question below, so the user is not
  // asked about a change that cannot happen.
  if (!View() || !font || !target || !MayModify(this)) return;
  // A font that lacks some of the characters changes them only when the user says so.
  bool force = false;
  if (!zpTLSelectCanSetFont(target, font)) {
    if (!ShowMessageUtf8("Some of the selected characters are missing from this font.\nChange the font anyway?",
                         true))
      return;
    force = true;
  }
  // Copied before HideSelection, since target may be the cursor's own record.
  ZPTLSelect work = *target;
  HideSelection();
  HideCaretMark();
  EraseFrameMarks(0);
  {
    wxBusyCursor busy;
    TEUndoGroup group(UndoOf(this), FixedUndoLabel("font change"), ModeOf(this));
    int changed = 0;
    // A failing character stops the walk with the answer still 0 and the error in the slot.
    // Forced, the codes are kept where the font has no others for them.
    dvkErrorClear();
    // Both the return code and the error slot are tested. The slot was cleared just before, so an
    // error from earlier work is not reported as a failure of this change.
    if (zpTLSelectSetFont(&work, font, force ? 1 : 0, typed ? 1 : 0, &changed) != 0 || dvkErrorGetCode() != 0)
      ShowFailure("Change font");
    Reflow(this);
  }
  if (ZPPage* current = View()->GetCurPage()) zpPageSetEdited(current);
  KeepSelection(this, &work);
  DrawFrameMarks(1);
  ShowCaretMark();
  MarkModified(this);
}

// ---- Operations with their own bracket: modify permission, undo group, reflow, marks

namespace {

// Runs op on the selection (or, when allowed, on a selection made by makeTarget) inside the
// bracket of the operations that do not use ApplyToSelection.
template <class Op>
void Bracketed(CTextEditor* editor, ZPTLSelect* sel, const std::u16string& label, bool updateUi, Op op) {
  // Differs from ApplyToSelection in needing the modify permission, in running op even without a
  // selection, and in taking op as a template argument, so that callers can capture their values.
  if (!MayModify(editor)) return;
  ZPTLSelect work{};
  bool hasWork = false;
  if (sel) {
    work = *sel;
    hasWork = true;
  }
  editor->HideCaretMark();
  editor->EraseFrameMarks(0);
  {
    wxBusyCursor busy;
    TEUndoGroup group(UndoOf(editor), label, ModeOf(editor));
    // op works on the copy, which KeepSelection later puts back with any changes op made to it.
    // Without a selection op gets null and has to work from the caret, as SetLineLimits does.
    op(hasWork ? &work : nullptr);
    Reflow(editor);
  }
  if (hasWork) KeepSelection(editor, &work);
  editor->DrawFrameMarks(1);
  editor->ShowCaretMark();
  if (updateUi) editor->UpdateUI();
  MarkModified(editor);
}

}  // namespace

void CTextEditor::SetLineLimits(float left, float right, int which) {
  // 1 moves the left limit and 2 the right one; any other value does nothing.
  if ((which != 1 && which != 2) || !MayModify(this)) return;
  // Both limits are needed even when only one will be set, because the test is about the width
  // between them.
  if (LineLimitsTooNarrow(left, right)) {
    ShowMessageUtf8("Please make the line wider.");
    return;
  }
  if (!m_cursor.Selection() && !m_cursor.CaretLine()) return;
  // Called before the change, while the lines still have their old limits.
  InvalidateChangedLinesAndRunarounds();
  Bracketed(this, m_cursor.Selection(), FixedUndoLabel("line position"), false, [&](ZPTLSelect* s) {
    if (s) {
      const int rc = which == 1 ? zpTLSelectSetLeftLimit(s, left) : zpTLSelectSetRightLimit(s, right);
      if (rc) ShowFailure("Change line position");
    } else {
      // Without a selection the caret's line is saved for undo first and then gets both limits,
      // whichever one was asked for.
      zpTLSaveUndoAt(m_cursor.CaretLine(), m_cursor.CaretIndex());
      zpTLSetLimits(m_cursor.CaretLine(), left, right);
    }
  });
}

void CTextEditor::SetTextRise(ZPTLSelect* sel, float rise) {
  ZPTLSelect* target = sel ? sel : m_cursor.Selection();
  if (!target) return;
  Bracketed(this, target, FixedUndoLabel("text rise"), false, [&](ZPTLSelect* s) {
    if (zpTLSelectSetTextRise(s, rise)) ShowFailure("Change text rise");
  });
}

void CTextEditor::SetLetterSpacing(float spacing) {
  if (!m_cursor.Selection()) return;
  Bracketed(this, m_cursor.Selection(), FixedUndoLabel("letter space"), true, [&](ZPTLSelect* s) {
    if (zpTLSelectSetCharSpace(s, spacing, 2, 0)) ShowFailure("Change letter spacing");
  });
}

void CTextEditor::StepLetterSpacing(int grow) {
  if (!m_cursor.Selection()) return;
  Bracketed(this, m_cursor.Selection(), FixedUndoLabel("letter space"), true, [&](ZPTLSelect* s) {
    // The step goes in the last argument, +5 or -5, with 0 as the spacing; SetLetterSpacing passes
    // a spacing and a step of 0.
    if (zpTLSelectSetCharSpace(s, 0, 2, grow ? 5.0f : -5.0f)) ShowFailure("Change letter spacing");
  });
}

void CTextEditor::SetWordSpacing(float spacing) {
  if (!m_cursor.Selection()) return;
  Bracketed(this, m_cursor.Selection(), FixedUndoLabel("word space"), true, [&](ZPTLSelect* s) {
    if (zpTLSelectSetWordSpace(s, spacing, 2)) ShowFailure("Change word spacing");
  });
}

void CTextEditor::SetHorizontalScale(ZPTLSelect* sel, float scale) {
  ZPTLSelect* target = sel ? sel : m_cursor.Selection();
  // The negated test refuses zero, negative scales and NaN alike.
  if (!target || !(scale > 0)) return;
  Bracketed(this, target, FixedUndoLabel("Horizontal Scale"), true, [&](ZPTLSelect* s) {
    if (zpTLSelectSetHorizScale(s, scale)) ShowFailure("Change horizontal scale");
  });
}

// ---- Leading

void CTextEditor::StepLeading(int up) {
  if (!m_cursor.Selection() && !m_cursor.CaretLine()) return;
  // The word at the caret, or the caret's character, stands for its paragraph.
  OwnedSelection atCaret(m_cursor.Selection() ? nullptr : zpTLSelectWord(m_cursor.CaretLine(), m_cursor.CaretIndex()));
  // Used when zpTLSelectWord finds no word; the range then starts and ends at the caret's index.
  // The record belongs to atCaret, so target must not outlive it.
  if (!atCaret.p && !m_cursor.Selection())
    atCaret.p =
        zpTLSelectRange(m_cursor.CaretLine(), m_cursor.CaretIndex(), m_cursor.CaretLine(), m_cursor.CaretIndex());
  ZPTLSelect* target = m_cursor.Selection() ? m_cursor.Selection() : atCaret.p;
  if (!target) return;
  Bracketed(this, target, TextUndoLabel(kLabelLeading), false, [&](ZPTLSelect* s) {
    // Each paragraph steps from its own leading: the lines are gathered before any changes.
    std::vector<ZPTLine*> lines;
    zpTLSelectEnumParaAttribs(s, [](ZPTLine* line, ZPDict*, void* data) {
      static_cast<std::vector<ZPTLine*>*>(data)->push_back(line);
      return 0;
    }, &lines);
    for (ZPTLine* line : lines) {
      std::string mode = NameOfValue(zpTLGetParaAttr(line, "LeadingMode"));
      // A paragraph without a leading mode is stepped as "Exactly". The name only picks the
      // stepping rule; the paragraph's mode is not written.
      if (mode.empty()) mode = "Exactly";
      const float leading = zpTLGetParaReal(line, "Leading");
      OwnedSelection para(zpTLSelectPara(line));
      if (!para.p) continue;
      // Each paragraph is changed through a selection of its own. On a failure the loop stops, and
      // the paragraphs before it keep their new leading.
      if (zpTLSelectSetParaReal(para.p, "Leading", StepLeadingValue(mode, leading, up != 0))) {
        ShowFailure("Change leading");
        break;
      }
    }
  });
}

void CTextEditor::SetLeadingByName(const char* name) {
  if (!name || !*name) return;
  const LeadingSetting setting = LeadingFromName(name);
  TEApplyArgs args;
  // The callback reads the setting through this pointer, so the local has to live until
  // ApplyToSelection returns.
  args.pointer = &setting;
  const std::u16string label = TextUndoLabel(kLabelLeading);
  args.undoLabel = label.c_str();
  args.withoutSelection = true;
  if (m_cursor.Selection()) {
    ApplyToSelection(m_cursor.Selection(), [](CTextEditor* editor, ZPDoc*, ZPTLSelect* s, TEApplyArgs& a) {
      const auto* set = static_cast<const LeadingSetting*>(a.pointer);
      int rc = zpTLSelectSetLeadingMode(s, set->mode.c_str());
      // The value is written only when the mode was accepted, so a failure does not leave a new
      // value under the old mode.
      if (rc == 0) rc = zpTLSelectSetParaReal(s, "Leading", set->value);
      if (rc) ShowFailure("Change leading");
      Reflow(editor);
      return rc;
    }, args);
    return;
  }
  // Without a selection the caret's paragraph changes, after a snapshot for undo.
  if (!m_cursor.CaretLine() || !MayModify(this)) return;
  {
    TEUndoGroup group(UndoOf(this), label, ModeOf(this));
    zpTLSaveUndoAt(m_cursor.CaretLine(), m_cursor.CaretIndex());
    zpTLSaveChainSnapShots(m_cursor.CaretLine());
    OwnedSelection para(zpTLSelectPara(m_cursor.CaretLine()));
    // The mode goes through a selection of the paragraph when one can be made, and straight onto
    // the caret's line otherwise.
    int rc = para.p ? zpTLSelectSetLeadingMode(para.p, setting.mode.c_str())
                    : zpTLSetLeadingMode(m_cursor.CaretLine(), setting.mode.c_str());
    if (rc) ShowFailure("Change leading");
    // Called inside the group so that mode and value are undone together. It also does the reflow
    // and redraws the marks, which this branch therefore leaves to it.
    SetParaAttribute("Leading", setting.value);
  }
  MarkModified(this);
}

void CTextEditor::SetLeading(const char* modeName, float value) {
  if (!m_cursor.CaretLine() && !m_cursor.Selection()) return;
  if (!MayModify(this)) return;
  // 1000000 is a marker, not a leading: it asks for the mode alone to change.
  const bool modeOnly = value == 1000000.0f;
  // For "Auto" the value is enlarged by a fifth, so 10 is stored as 12. The marker is recognised
  // before this, since scaling would make it unrecognisable.
  if (modeName && std::strcmp(modeName, "Auto") == 0 && !modeOnly) value *= 1.2f;
  {
    TEUndoGroup group(UndoOf(this), TextUndoLabel(kLabelLeading), ModeOf(this));
    // A null or empty name leaves the mode as it is, and only the value changes.
    if (modeName && *modeName) {
      OwnedSelection para(m_cursor.Selection() ? nullptr : zpTLSelectPara(m_cursor.CaretLine()));
      ZPTLSelect* target = m_cursor.Selection() ? m_cursor.Selection() : para.p;
      if (target && zpTLSelectSetLeadingMode(target, modeName)) ShowFailure("Change leading");
    }
    // SetParaAttribute brings its own reflow and marks; when only the mode changed, nothing calls
    // it, so the same steps are done here.
    if (modeOnly) {
      HideCaretMark();
      EraseFrameMarks(0);
      Reflow(this);
      DrawFrameMarks(1);
      ShowCaretMark();
    } else {
      SetParaAttribute("Leading", value);
    }
  }
  MarkModified(this);
}

// ---- Paragraph attributes

void CTextEditor::SetParaAttribute(const char* name, float value) {
  // Opens no undo group and does not mark the document modified. SetLeading and SetLeadingByName
  // do both around their calls, and a new caller has to do the same.
  if (!name || !m_cursor.CaretLine() || !MayModify(this)) return;
  // The selection is copied first: putting the marks away lets go of it.
  const bool selected = m_cursor.Selection() != nullptr;
  ZPTLSelect work = selected ? *m_cursor.Selection() : ZPTLSelect{nullptr, nullptr, nullptr, 0};
  HideCaretMark();
  EraseFrameMarks(0);
  if (selected) {
    if (zpTLSelectSetParaReal(&work, name, value)) ShowLastError();
    KeepSelection(this, &work);
  } else {
    // The caret's paragraph, through a selection of it so that undo restores the old value.
    OwnedSelection para(zpTLSelectPara(m_cursor.CaretLine()));
    // If no selection of the paragraph can be made, the attribute is set directly on the caret's
    // line.
    const int rc =
        para.p ? zpTLSelectSetParaReal(para.p, name, value) : zpTLSetParaRealAttr(m_cursor.CaretLine(), name, value);
    if (rc) ShowLastError();
  }
  Reflow(this);
  InvalidateChangedLines(m_cursor.CaretLine());
  DrawFrameMarks(1);
  ShowCaretMark();
}

// The value is untyped in the signature but is read as a ZPObj. Without a selection the change
// works through the character before the caret, since withoutSelection is set below.
void CTextEditor::SetParaAttributeValue(const char* name, const void* value) {
  if (!name || !value) return;
  // The :: picks the rule that returns a string of its own; the member of the same name answers
  // null for names outside its table.
  const std::u16string label = ::GetAttributeUndoLabel(name);
  TEApplyArgs args;
  args.pointer = value;
  args.undoLabel = label.c_str();
  args.withoutSelection = true;
  struct Named {
    const char* name;
    const ZPObj* value;
  } named{name, static_cast<const ZPObj*>(value)};
  // The callback receives a single pointer, so the name and the value travel together in this
  // local, which lives until ApplyToSelection returns.
  args.pointer = &named;
  ApplyToSelection(m_cursor.Selection(), [](CTextEditor* editor, ZPDoc*, ZPTLSelect* s, TEApplyArgs& a) {
    const auto* n = static_cast<const Named*>(a.pointer);
    const int rc = zpTLSelectSetParaAttr(s, n->name, n->value, 1);
    if (rc) {
      const std::string message = std::string("Change ") + n->name;
      ShowFailure(message.c_str());
    }
    Reflow(editor);
    return rc;
  }, args);
  UpdateUI();
}

const char16_t* CTextEditor::GetAttributeUndoLabel(const char* name) {
  // The table's labels as lasting texts; a name outside it labels its own step, which callers
  // take from the rule (textattribs.h) since this form cannot keep a copy.
  static const struct { const char* name; const char16_t* label; } kLabels[] = {
      {"SpaceAfter", u"space after"}, {"Font", u"font"},      {"FontSize", u"font size"},
      {"ListType", u"list"},          {"TextIndent", u"first line indent"},
      {"StartIndent", u"left indent"}, {"EndIndent", u"right indent"}, {"TextAlign", u"align"},
      {"LeadingMode", u"leading"},    {"Leading", u"leading"}, {"AtLeast", u"leading"},
      {"Exactly", u"leading"},        {"Auto", u"leading"},
  };
  if (!name) return nullptr;
  for (const auto& l : kLabels)
    if (std::strcmp(name, l.name) == 0) return l.label;
  return nullptr;
}

// ---- Lists and indents

void CTextEditor::SetListType(ZPTLSelect* sel, const char* type) {
  ZPTLSelect* given = sel ? sel : m_cursor.Selection();
  if (!given && !m_cursor.CaretLine()) return;
  int32_t listType = 0;
  // Without leading digits from_chars leaves the number alone, so a null, empty or non-numeric
  // type gives list type 0.
  if (type) std::from_chars(type, type + std::strlen(type), listType);
  if (!MayModify(this)) return;
  // Made only when there is no selection; the caret's line then stands for its paragraph, and no
  // selection is put back afterwards.
  OwnedSelection lineSelection(given ? nullptr : zpTLSelectLine(m_cursor.CaretLine()));
  ZPTLSelect* range = given ? given : lineSelection.p;
  if (!range) return;
  ZPTLSelect work = *range;
  HideCaretMark();
  EraseFrameMarks(0);
  {
    wxBusyCursor busy;
    TEUndoGroup group(UndoOf(this), FixedUndoLabel("list"), ModeOf(this));
    if (zpTLSelectSetListType(&work, listType)) ShowFailure("Change list");
    Reflow(this);
  }
  if (given) {
    // The selection is kept, widened to whole paragraphs.
    OwnedSelection widened(zpTLSelectExtendToParas(&work));
    KeepSelection(this, widened.p ? widened.p : &work);
  }
  DrawFrameMarks(1);
  ShowCaretMark();
  UpdateUI();
  MarkModified(this);
}

void CTextEditor::SetIndent(ZPTLSelect* sel, float delta) {
  ZPTLSelect* given = sel ? sel : m_cursor.Selection();
  if (!given && !m_cursor.CaretLine()) return;
  // Widened before Bracketed copies it, so the selection the user gets back covers the whole
  // paragraphs that moved.
  OwnedSelection widened(given ? zpTLSelectExtendToParas(given) : zpTLSelectPara(m_cursor.CaretLine()));
  if (!widened.p) return;
  Bracketed(this, widened.p, FixedUndoLabel("indent"), true, [&](ZPTLSelect* s) {
    if (zpTLSelectShiftIndent(s, delta)) ShowFailure("Change indent");
  });
  // Bracketed leaves its range selected; when only a caret was there, that paragraph selection is
  // dropped again.
  if (!given) ClearSelection();
}

// ---- Run-around

namespace {

// The range from the anchor to the character before the caret, or the caret line's first
// character; the caller frees it.
ZPTLSelect* RunaroundRange(CTextEditor* editor) {
  if (!editor->Cursor().CaretLine()) return nullptr;
  // The caret stands after the last character of the range: on one line, anchor 2 and caret 6 give
  // characters 2 to 5. The lower bound covers a caret at the start of a line.
  if (editor->Cursor().SpansText())
    return zpTLSelectRange(editor->Cursor().AnchorLine(), editor->Cursor().AnchorIndex(), editor->Cursor().CaretLine(),
                           std::max<int32_t>(editor->Cursor().CaretIndex() - 1, 0));
  return zpTLSelectRange(editor->Cursor().CaretLine(), 0, editor->Cursor().CaretLine(), 0);
}

}  // namespace

bool CTextEditor::IsRunaroundOn() {
  // Asks about the same range that SetRunaround changes, so the state reported and the change
  // apply to the same text.
  OwnedSelection range(RunaroundRange(this));
  return range.p && zpTLSelectHasRunaround(range.p);
}

void CTextEditor::SetRunaround(int on) {
  OwnedSelection range(RunaroundRange(this));
  if (!range.p || !MayModify(this)) return;
  HideCaretMark();
  EraseFrameMarks(0);
  if (zpTLSelectSetRunaround(range.p, on ? 1 : 0)) ShowLastError();
  UpdateUI();
  Reflow(this);
  DrawFrameMarks(1);
  ShowCaretMark();
  MarkModified(this);
}

// ---- Colours

namespace {

// The selection's lines on the current page are drawn again from the changed document.
void InvalidateSelectionBoxes(CTextEditor* editor, ZPTLSelect* sel) {
  if (!editor->View()) return;
  const int32_t onPage = editor->View()->GetCurPageNum();
  int32_t count = 0;
  // The array is this function's to free, and count starts at 0 so that the loop does nothing if
  // the call sets none.
  ZPRect* boxes = zpTLSelectionGetBBoxes(sel, onPage, &count);
  std::vector<ZPRect> rects;
  for (int32_t i = 0; i < count; i++) {
    ZPRect r = boxes[i];
    // Each box grows by 2 on every side; bottom shrinks and top grows because y points up. A box
    // from 100 to 200 is redrawn from 98 to 202.
    r.left -= 2;
    r.bottom -= 2;
    r.right += 2;
    r.top += 2;
    rects.push_back(r);
  }
  free(boxes);
  if (!rects.empty()) editor->View()->RedrawEditedArea(onPage, rects);
  // Reached even when none of the lines is on the current page, so the colour methods need no
  // MarkModified of their own.
  MarkModified(editor);
}

template <class Op>
void ColourChange(CTextEditor* editor, const char* group, Op op) {
  // There is no reflow and no hiding of marks here, unlike in the other brackets: the lines are
  // only redrawn where they stand.
  if (!editor->Cursor().Selection() || !MayModify(editor)) return;
  ZPTLSelect work = *editor->Cursor().Selection();
  int rc = 0;
  {
    // A null group name gives the undo group an empty label.
    TEUndoGroup undo(UndoOf(editor), group ? FixedUndoLabel(group) : std::u16string(), ModeOf(editor));
    rc = op(&work);
  }
  if (rc) ShowLastError();
  // Runs after a failure too, since part of the selection may already have changed.
  InvalidateSelectionBoxes(editor, &work);
}

}  // namespace

void CTextEditor::SetFillColour(const ZPColour* colour, int kind) {
  ColourChange(this, nullptr, [&](ZPTLSelect* s) { return zpTLSelectSetFillColour(s, colour, kind); });
}

void CTextEditor::SetStrokeColour(const ZPColour* colour, int kind) {
  ColourChange(this, nullptr, [&](ZPTLSelect* s) { return zpTLSelectSetStrokeColour(s, colour, kind); });
}

void CTextEditor::RemoveFillColour() {
  ColourChange(this, "change colour", [](ZPTLSelect* s) { return zpTLSelectRemoveFill(s); });
}

void CTextEditor::RemoveStrokeColour() {
  ColourChange(this, "remove colour", [](ZPTLSelect* s) { return zpTLSelectRemoveStroke(s); });
}

void CTextEditor::SetOutlineWidth(float width) {
  ColourChange(this, nullptr, [&](ZPTLSelect* s) { return zpTLSelectSetLineWidth(s, width); });
}

void CTextEditor::GetSelectionColours(ZPColour* fill, ZPColour* stroke, int* fillState, int* strokeState,
                                      float* outlineWidth) {
  // The states and the width are set to -1 first, so every early return leaves them marked as
  // unknown. The two colours have no such marker and keep whatever the caller had in them.
  if (fillState) *fillState = -1;
  if (strokeState) *strokeState = -1;
  if (outlineWidth) *outlineWidth = -1;
  if (!m_cursor.Selection() || !View() || !View()->GetCurPage()) return;
  ZPColour f{}, s{};
  int32_t fs = -1, ss = -1, strokeOn = 0;
  if (zpTLSelectGetColours(m_cursor.Selection(), &f, &s, &fs, &ss, &strokeOn) != 0) return;
  if (fillState) *fillState = fs;
  if (strokeState) *strokeState = ss;
  // A colour is handed out only under state -3, so the caller has to look at the state before
  // using it.
  if (fill && fs == -3) *fill = f;
  if (stroke && ss == -3) *stroke = s;
  float width = -1;
  if (outlineWidth && zpTLSelectGetLineWidth(m_cursor.Selection(), &width) == 0) *outlineWidth = width;
}

// ---- Export mark, paragraph selection, searches

void CTextEditor::MarkForExport() {
  if (!m_cursor.CaretLine()) return;
  // The stamp goes on the whole text box that holds the caret's line, whatever is selected in it.
  ZPTextGalley* box = m_cursor.CaretLine()->galley;
  if (!box) return;
  if (zpGalleySetAttrStamp(box, "MarkForExport", 1) != 0) {
    ShowLastError();
    return;
  }
  MarkModified(this);
}

// Returns a selection of the single visible character found from index and, through paragraph, one
// of its whole paragraph; the caller frees both. When the result is null, *paragraph is null too.
ZPTLSelect* CTextEditor::GetParagraphSelection(ZPTLine* line, int32_t index, ZPTLSelect** paragraph) {
  if (paragraph) *paragraph = nullptr;
  if (!line) return nullptr;
  ZPTLSelect* para = zpTLSelectPara(line);
  ZPVisual* blank = nullptr;
  ZPVisual* visible = zpTLGetVisibleCharAt(line, index, &blank);
  ZPTLSelect* one = nullptr;
  if (visible) {
    int32_t at = 0;
    // The character is looked up again because it need not be on the line that was passed in; the
    // range is built from the line and index where it was found.
    if (ZPTLine* where = zpTLFindCharLine(line, visible, &at)) one = zpTLSelectRange(where, at, where, at);
  }
  if (!one) {
    free(para);
    return nullptr;
  }
  // A caller that passes no place for the paragraph selection cannot free it, so it is freed here.
  if (paragraph) *paragraph = para;
  else free(para);
  return one;
}

// The find-by-size and find-by-font dialogs belong to the frame: its commands show them preset
// from this editor's selection (or the format bar's font).
void CTextEditor::OpenFontSizeSearch() {
  // Without a ViewHost the request is dropped silently.
  if (ViewHost* host = ViewHost::Get()) host->PostCommand(ID_FINDREPFONTSIZE);
}

void CTextEditor::OpenFontSearch() {
  if (ViewHost* host = ViewHost::Get()) host->PostCommand(ID_TEXT_FINDREPFONT);
}

// ---- The decoration options

bool ApplyTextDecoration(CTextEditor* editor, ZPTLSelect* sel, const ZPTextDecoration* record, int slot,
                         const std::u16string& label) {
  // Writes the record as given instead of toggling, unlike SetDecoration. False means that nothing
  // was tried; a failure inside the engine is shown to the user, but the answer is still true.
  if (!editor || !sel || !record || !MayModify(editor)) return false;
  Bracketed(editor, sel, label, false, [&](ZPTLSelect* s) {
    if (zpTLSelectSetDecoration(s, record, slot)) ShowFailure("Cannot change underline/strikethrough");
    editor->InvalidateChangedLines(s->line);
  });
  return true;
}
