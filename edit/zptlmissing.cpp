// Characters of a text selection that their fonts cannot show (zptlmissing.h).
#include "edit/zptlmissing.h"

#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "fonts/zpunicode.h"
#include "text/zptext.h"
#include "text/zptline.h"

namespace {

struct MissingSearch {
  ichar first = 0;
};

int checkChar(ZPVisual* character, ZPTLine* line, int32_t index, void* data) {
  auto* search = static_cast<MissingSearch*>(data);
  if (zpTLIsBreakAt(line, index) || zpTLIsSoftHyphen(line, index) || zpTLIsControlChar(line, index)) return 0;
  const ichar u = zpTLGetUnichar(line, index);
  if (u < 32 || (u >= 0xD800 && u < 0xE000)) return 0;  // control characters; halves of a pair
  // Only a character kept as its Unicode value (no font showed it when it was typed) may be one
  // its font cannot show: the others are codes of their fonts.
  const ZPText* t = zpVisualAsText(character);
  if (!t || !(t->flags & ZPTEXT_UNICODE)) return 0;
  if (zpFontShowsChar(zpTextGetFont(character), u)) return 0;
  search->first = u;
  return 1;  // found: the walk stops
}

}  // namespace

int zpTLSelectHasMissingChars(ZPTLSelect* selection, ichar* first) {
  if (first) *first = 0;
  if (!selection) return 0;
  MissingSearch search;
  // The walk's answer may be an error recorded earlier: what was found is what counts.
  zpTLSelectEnumChars(selection, checkChar, &search);
  if (search.first == 0) return 0;
  if (first) *first = search.first;
  return 1;
}
