// Where the in-place editor stands in the text: the caret, the selection's anchor and the
// selection, as positions (text line, character index) in the engine's lines. A value: whoever
// points the editor at other text for a while keeps a copy and puts it back afterwards.
//
// The anchor is the other end of a selection being made (null while none is); the selection is
// the range the highlight last showed, or one a caller made current, and is held in the cursor's
// own record. A check of missing characters lends that record to its dialog without making it the
// selection (KeptRange).
#pragma once
#include <cstdint>

#include "text/zptlselect.h"

struct ZPTLine;

class TETextCursor {
 public:
  // ---- The caret: its line (null while no block is edited) and its character index.
  ZPTLine* CaretLine() const { return m_caretLine; }
  int32_t CaretIndex() const { return m_caretIndex; }
  bool HasCaret() const { return m_caretLine != nullptr; }
  // The caret goes to a line and index; the anchor stays.
  void PlaceCaret(ZPTLine* line, int32_t index) {
    m_caretLine = line;
    m_caretIndex = index;
  }
  // The caret leaves its line (its index stays): no block is edited.
  void DropCaret() { m_caretLine = nullptr; }
  // The caret goes to another index on its line.
  void PlaceCaret(int32_t index) { m_caretIndex = index; }
  // The caret moved by one of the text layer's steps, which takes the line and index to change
  // (zpTLGotoNextChar, zpTLFixPosition, ...); the step's answer.
  template <class Step>
  auto MoveCaret(Step&& step) {
    return step(&m_caretLine, &m_caretIndex);
  }

  // ---- The anchor.
  ZPTLine* AnchorLine() const { return m_anchorLine; }
  int32_t AnchorIndex() const { return m_anchorIndex; }
  bool HasAnchor() const { return m_anchorLine != nullptr; }
  void PlaceAnchor(ZPTLine* line, int32_t index) {
    m_anchorLine = line;
    m_anchorIndex = index;
  }
  // The anchor where the caret stands: a selection starts there.
  void AnchorAtCaret() { PlaceAnchor(m_caretLine, m_caretIndex); }
  // No selection is being made any more (the anchor's index stays).
  void DropAnchor() { m_anchorLine = nullptr; }
  // The caret and the anchor both at a line and index, the selection as it was.
  void PlaceAt(ZPTLine* line, int32_t index) {
    PlaceCaret(line, index);
    PlaceAnchor(line, index);
  }
  // The anchor and the caret at the ends of a range of text, the anchor at its start.
  void Span(ZPTLine* anchorLine, int32_t anchorIndex, ZPTLine* caretLine, int32_t caretIndex) {
    PlaceAnchor(anchorLine, anchorIndex);
    PlaceCaret(caretLine, caretIndex);
  }
  // An anchor apart from the caret: there is text between them to select.
  bool SpansText() const {
    return m_anchorLine && (m_anchorLine != m_caretLine || m_anchorIndex != m_caretIndex);
  }

  // A new range of the characters from the anchor to the caret, in either order, which the caller
  // frees (zpTLSelectBetween).
  ZPTLSelect* NewRangeToCaret() const {
    return zpTLSelectBetween(m_anchorLine, m_anchorIndex, m_caretLine, m_caretIndex);
  }

  // ---- The selection: its record, or null while there is none.
  ZPTLSelect* Selection() { return m_selected ? &m_record : nullptr; }
  const ZPTLSelect* Selection() const { return m_selected ? &m_record : nullptr; }
  bool HasSelection() const { return m_selected; }
  // A range becomes the selection (a copy in the cursor's record).
  void Select(const ZPTLSelect& range) {
    m_record = range;
    m_selected = true;
  }
  // The selection is let go of; its record stays (KeptRange).
  void Deselect() { m_selected = false; }
  // The record, the selection or not: a range kept there for a while without selecting it.
  ZPTLSelect& KeptRange() { return m_record; }
  void KeepRange(const ZPTLSelect& range) { m_record = range; }
  // No anchor and no selection (the anchor's index back to 0, the record emptied); the caret stays.
  void ClearSelection() {
    PlaceAnchor(nullptr, 0);
    m_selected = false;
    m_record = ZPTLSelect{nullptr, nullptr, nullptr, 0};
  }

  // ---- No position any more: caret and anchor let go of (indexes 0; the selection as it was).
  void ClearPosition() { PlaceAt(nullptr, 0); }
  // The lines go: the caret at no line (index -1), no anchor and no selection.
  void Forget() {
    PlaceCaret(nullptr, -1);
    DropAnchor();
    m_selected = false;
    m_record = ZPTLSelect{nullptr, nullptr, nullptr, 0};
  }

 private:
  ZPTLine* m_caretLine = nullptr;
  int32_t m_caretIndex = -1;
  ZPTLine* m_anchorLine = nullptr;
  int32_t m_anchorIndex = 0;
  ZPTLSelect m_record{nullptr, nullptr, nullptr, 0};
  bool m_selected = false;
};
