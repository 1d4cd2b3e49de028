// Copies of a text selection's characters: making them, cutting, pasting and their plain text.
#include "edit/zptlcopy.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpcharedit.h"
#include "edit/zpselectundo.h"
#include "edit/zptext.h"
#include "edit/zptlselect_internal.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlstyle.h"

ZPTLCopy* zpTLCopy(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return nullptr;
  int32_t length = zpTLSelLengthBetween(sl, si, el, ei);
  size_t room = sizeof(ZPTLCopy) + sizeof(ZPText*) * size_t(length > 0 ? length : 0);
  auto* copy = static_cast<ZPTLCopy*>(dvkCalloc(room, "zpTLCopy"));
  if (!copy) return nullptr;
  copy->kind = 1;
  copy->copiesNeeded = 1;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++)
      if (!zpTLSelIsSoft(l, i) && copy->count < length) copy->entries[copy->count++] = zpVisualAsText(l->chars[i]);
    if (l == el || zpTLSelIsSoft(l, to) || copy->count == 0 || copy->count + 1 >= length) return 0;
    // A line that wraps after a word reads as a space there; one ending in a space, a hyphen or a
    // mark does not.
    ZPText* last = copy->entries[copy->count - 1];
    if (!last || zpFontIsSpecial(last->font)) return 0;
    ichar u = zpTLGetUnichar(l, to);
    if (u != 0 && u != ZPTL_BLANK && u != 0x20 && u != 0x2D && u != 0xAD) copy->entries[copy->count++] = nullptr;
    return 0;
  });
  return copy;
}

ZPTLCopy* zpTLSelectCut(ZPTLSelect* s) {
  ZPTLCopy* copy = zpTLCopy(s);
  if (!copy) return nullptr;
  if (zpTLSelectDeleteChars(s) != 0) {
    free(copy);
    return nullptr;
  }
  copy->copiesNeeded = 0;
  return copy;
}

int zpTLPasteCopy(ZPTLine* line, int32_t index, const ZPTLCopy* copy) {
  if (!line || index < 0 || !copy) return 0;
  ZPPage* page = line->page;
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLPasteCopy: the line has no page");
    return DVK_ERR_INVALID_ARG;
  }
  zpTLSaveChainSnapShots(line);
  int32_t at = index < line->count ? index : line->count;
  int32_t first = at;
  bool afterBreak = false;
  for (int32_t n = 0; n < copy->count; n++) {
    ZPText* c = copy->entries[n];
    int32_t before = line->count;
    if (!c) {
      if (!afterBreak)
        if (int rc = zpTLInsertChar(line, at, 32, nullptr, 0, nullptr, nullptr)) return rc;
    } else {
      ZPVisual* v = &c->header;
      if (copy->copiesNeeded || !zpPageOwnsMemory(page, c)) {
        v = zpTLMakeCharLike(line, v, zpTextGetCode(v), c->font);
        if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      if (at == 0) {
        // At a line's start the pen is the old first character's, or the line's own start.
        ZPText* t = zpVisualAsText(v);
        ZPText* head = line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
        t->matrix.e = head ? head->matrix.e : line->start.x;
        t->matrix.f = head ? head->matrix.f : line->baseline;
      }
      if (int rc = zpTLInsertVisual(line, at, v)) return rc;
      afterBreak = zpTLIsBreakAt(line, at) != 0;
    }
    at += line->count - before;
  }
  for (int32_t i = first; i < at; i++) zpTLStampCharEdit(line, i);
  zpPageSetEdited(page);
  return 0;
}

ichar* zpTLCopyToText(const ZPTLCopy* copy) {
  std::u16string text;
  for (int32_t n = 0; copy && n < copy->count; n++) {
    ZPText* c = copy->entries[n];
    if (!c) {
      text += u' ';
      continue;
    }
    if (c->textAttribs && zpStyleGetInt(c->textAttribs, "SoftHyphen") != 0) continue;
    if (zpFontIsSpecial(c->font) && zpTextGetCode(&c->header) != ZPTL_BLANK) {
      int32_t code = zpTextGetCode(&c->header);
      text += code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK ? u'\n' : u'\t';
      continue;
    }
    ichar* part = zpTextGetUnicodeStr(&c->header);
    if (part) text += reinterpret_cast<const char16_t*>(part);
    free(part);
  }
  auto* out = static_cast<ichar*>(dvkMalloc(sizeof(ichar) * (text.size() + 1), "zpTLCopyToText"));
  if (!out) return nullptr;
  memcpy(out, text.data(), sizeof(ichar) * text.size());
  out[text.size()] = 0;
  return out;
}
