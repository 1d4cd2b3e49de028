// Rules of the in-place text editor's special typing, without a display: the letter case of the
// change-case commands, the choice of a font for a typed character, and the text range the editor
// has selected.
#pragma once
#include <cstdint>
#include <functional>

class CTextEditor;
struct ZPFont;
struct ZPTLSelect;

// The change-case commands' kind: 0 upper (40374), 1 lower (40375), 2 title (40376), 3 any other.
int ChangeCaseOfCommand(unsigned id);
// The selection's letters in a case mode of ChangeLetterCase (1 upper, 2 lower, 3 title: upper
// after a space, the first letter counting as after one, lower elsewhere). 0, or the engine's code
// (DVK_ERR_INVALID_ARG for another mode).
int ChangeSelectionCase(ZPTLSelect* selection, int mode);

// The font for a character: characters up to 32 keep the font, as does one the font shows (has);
// otherwise the substitute found (find; null when none).
ZPFont* ChooseFontForChar(uint32_t ch, ZPFont* font, const std::function<bool(ZPFont*, uint32_t)>& has,
                          const std::function<ZPFont*()>& find);

// The characters between the editor's anchor and caret (the caller frees them); null without a
// selection.
ZPTLSelect* EditorSelectedRange(const CTextEditor& editor);
