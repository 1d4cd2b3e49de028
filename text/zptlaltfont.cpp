// Another font of the same face for a typed character.
#include "text/zptlaltfont.h"

#include <cstring>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "text/zptline.h"

namespace {

constexpr size_t kNameSize = 256;

// The buffer out must hold kNameSize bytes; it is emptied before the tidy call, so it is a valid
// string even if that call writes nothing.
void tidiedNameOf(ZPFont* font, char* out) {
  char name[kNameSize] = {0};
  zpFontGetName(font, name, sizeof name);
  out[0] = 0;
  zpFontNameTidy(font, out, name, nullptr, 1);
}

// A null font or one without a dict counts as not having the key. The error state is cleared
// because a failed probe is an expected answer here; an error pending from before is cleared with
// it.
bool hasKey(ZPFont* font, const char* key) {
  bool found = font && font->dict && zpDictProbe(font->dict, key);
  dvkErrorClear();
  return found;
}

}  // namespace

ZPFont* zpTLCharMatchesFont(ZPTLine* line, int32_t index, ichar ch, const char* tidiedName) {
  if (!line || !tidiedName || index < 0 || index >= line->count) return nullptr;
  ZPText* t = zpVisualAsText(line->chars[index]);
  if (!t || !t->font || zpFontIsSpecial(t->font) || zpTLGetUnichar(line, index) != ch) return nullptr;
  char name[kNameSize];
  tidiedNameOf(t->font, name);
  if (strcmp(name, tidiedName) != 0) return nullptr;
  // Typing ch in this font finds the code this character already uses.
  if (!(t->flags & ZPTEXT_UNICODE)) zpMappedUnicodeLutSet(t->font, ch, zpTextGetCode(&t->header));
  dvkErrorClear();
  return t->font;
}

ZPFont* zpTLFindAltFont(ZPTLine* line, ZPFont* font, ichar ch) {
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  if (!doc || !font || hasKey(font, "DravikFont") || hasKey(font, "OffDisc") || doc->resourcePageCount <= 0)
    return font;
  ZPFontListEntry* list = zpDocFontListGet(doc);
  const int32_t count = list ? zpDocFontListCount(doc) : 0;
  dvkErrorClear();
  char name[kNameSize] = {0};
  zpFontGetName(font, name, sizeof name);
  // The whole list is checked for the font itself before names are compared, so a resource font
  // stays as it is even when another entry of the same name comes earlier.
  for (int32_t i = 0; i < count; i++)
    if (list[i].resourcePageFont && list[i].font == font) return font;
  for (int32_t i = 0; i < count; i++)
    if (list[i].resourcePageFont && list[i].font && strcmp(list[i].name, name) == 0) return list[i].font;
  char tidied[kNameSize];
  tidiedNameOf(font, tidied);
  // The starting line is skipped on the way back, as the forward pass covers it from its first
  // character; a match further back therefore wins over one in the line itself.
  for (ZPTLine* l = line; l; l = l->prev) {
    for (int32_t i = l == line ? -1 : l->count - 1; i >= 0; i--)
      if (ZPFont* f = zpTLCharMatchesFont(l, i, ch, tidied)) return f;
  }
  for (ZPTLine* l = line; l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (ZPFont* f = zpTLCharMatchesFont(l, i, ch, tidied)) return f;
  return font;
}
