// The open typing run of the in-place editor: the characters typed one after another, until a
// pause (the typing timer), a caret move or an undo ends the run. Its first character is kept
// (characters outlive the reflows that move them) so that the run can be checked, as a whole, for
// characters its font cannot show.
#pragma once

struct ZPVisual;

class TETypingRun {
 public:
  bool IsOpen() const { return m_open; }
  // A character is about to be typed and no run is open: a run opens, with no character yet.
  void Open() {
    m_open = true;
    m_first = nullptr;
  }
  void Close() { m_open = false; }
  // The document goes: the run and its character with it.
  void Forget() {
    m_open = false;
    m_first = nullptr;
  }
  // The run's first character: null until one was typed, and after the check took it.
  ZPVisual* FirstChar() const { return m_first; }
  void SetFirstChar(ZPVisual* character) { m_first = character; }
  ZPVisual* TakeFirstChar() {
    ZPVisual* first = m_first;
    m_first = nullptr;
    return first;
  }

 private:
  bool m_open = false;
  ZPVisual* m_first = nullptr;
};
