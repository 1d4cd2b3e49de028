// Text lines: the line record, the chain links, character access, navigation, paragraph queries,
// text extraction and the change flags.
#include "text/zptline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/zpvisual.h"
#include "fonts/zptextunicode.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpbidi.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlstyle.h"
#include "document/zpdoc_state.h"
#include "text/zpdoclayout.h"
#include "text/zppagegalleys.h"

namespace {

ZPText* charAt(ZPTLine* line, int32_t index) {
  if (!line || !line->chars || index < 0 || index >= line->count) return nullptr;
  return zpVisualAsText(line->chars[index]);
}

int32_t clampIndex(ZPTLine* line, int32_t index) { return index >= line->count ? line->count - 1 : index; }

bool isControl(const ZPText* t) { return t && zpFontIsSpecial(t->font); }

int32_t codeOf(const ZPText* t) { return t ? zpTextGetCode(&t->header) : -1; }

bool isControlCode(const ZPText* t, int32_t code) { return isControl(t) && codeOf(t) == code; }

// Paragraph mark, line break or soft hyphen: the characters the X steps pass over.
bool isBreakOrSoft(ZPTLine* line, int32_t index) {
  return zpTLIsBreakAt(line, index) || zpTLIsSoftHyphen(line, index);
}

bool isListLabel(const ZPText* t) { return t && (t->flags & ZPTEXT_LIST_LABEL); }

bool isSoftHyphen(const ZPText* t) { return t && zpTextIsSoftHyphen(&t->header); }

bool endsPara(ZPTLine* line) { return line && line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1); }

bool endsMarkOrBreak(ZPTLine* line) {
  return line && line->count > 0 && zpTLIsBreakAt(line, line->count - 1);
}

bool bidiOn() {
  ZPGlobal* g = zpGetGlobal();
  return g && g->bidi;
}

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

// Searches the lines from first (while keep(line)) for the character.
template <typename Keep>
ZPTLine* findIn(ZPTLine* first, ZPVisual* character, int32_t* index, Keep keep) {
  for (ZPTLine* l = first; l && keep(l); l = l->next)
    for (int32_t i = 0; l->chars && i < l->count; i++)
      if (l->chars[i] == character) {
        *index = i;
        return l;
      }
  return nullptr;
}

ZPTLine* findInPageGalleys(ZPPage* page, ZPVisual* character, int32_t* index) {
  for (ZPTextGalley* g = page ? page->galleys : nullptr; g; g = g->nextGalley) {
    ZPTLine* found = findIn(g->firstLine, character, index, [g](ZPTLine* l) { return l->galley == g; });
    if (found) return found;
  }
  return nullptr;
}

}  // namespace

// ---- Creation, chain and box structure ---------------------------------------------------------

ZPTLine* zpTLCreate(ZPPage* page) {
  if (!page) return nullptr;
  DVKChain* pool = page->galleyPool ? page->galleyPool : page->visPool;
  if (!pool) return nullptr;
  auto* line = static_cast<ZPTLine*>(dvkChainAlloc(pool, sizeof(ZPTLine)));
  if (!line) return nullptr;
  memset(line, 0, sizeof *line);
  // The character buffer comes with the first character: layout makes and drops many empty lines,
  // and an empty line then owns nothing that could be lost with it.
  line->page = page;
  line->bidiPending = 1;
  return line;
}

void zpTLLink(ZPTLine* a, ZPTLine* b) {
  if (a && a == b) return;
  if (a) a->next = b;
  if (b) b->prev = a;
}

ZPTLine* zpTLGetFirstLine(ZPTLine* line) {
  while (line && line->prev) line = line->prev;
  return line;
}

ZPTLine* zpTLGetLastLine(ZPTLine* line) {
  if (!line) return nullptr;
  while (line->next) line = line->next;
  while (line->count == 0 && line->prev) line = line->prev;
  return line;
}

ZPTLine* zpTLGetNextLine(ZPTLine* line) {
  for (line = line ? line->next : nullptr; line && line->count <= 0; line = line->next) {}
  return line;
}

ZPTLine* zpTLGetPrevLine(ZPTLine* line) {
  for (line = line ? line->prev : nullptr; line && line->count <= 0; line = line->prev) {}
  return line;
}

ZPTLine* zpTLGetNextLineRaw(ZPTLine* line) { return line ? line->next : nullptr; }

void zpTLDetachBox(ZPTLine* line) {
  if (!line) return;
  for (ZPTLine* l = line; l->prev; l = l->prev)
    if (l->prev->galley != l->galley) {
      l->prev->next = nullptr;
      l->prev = nullptr;
      break;
    }
  for (ZPTLine* l = line; l->next; l = l->next)
    if (l->next->galley != l->galley) {
      l->next->prev = nullptr;
      l->next = nullptr;
      break;
    }
}

ZPTLine* zpGalleyGetFirstLine(ZPTextGalley* galley) { return galley ? galley->firstLine : nullptr; }

ZPTLine* zpGalleyGetLineAt(ZPTextGalley* galley, int32_t n) {
  if (!galley || n < -1) return nullptr;
  ZPTLine* last = nullptr;
  int32_t i = 0;
  for (ZPTLine* l = galley->firstLine; l; l = l->next) {
    if (l->galley != galley) continue;
    if (i++ == n) return l;
    last = l;
  }
  return n == -1 ? last : nullptr;
}

ZPTLine* zpTLGetNextBoxLine(ZPTLine* line) {
  if (!line) return nullptr;
  ZPTLine* l = line->next;
  while (l && l->galley == line->galley) l = l->next;
  return l;
}

ZPPage* zpTLGetPage(ZPTLine* line) { return line ? line->page : nullptr; }

int32_t zpTLGetPageNum(ZPTLine* line) { return line && line->page ? line->page->index : 0; }

ZPTextGalley* zpPageGetLastTextGroup(ZPPage* page) {
  ZPTextGalley* g = page ? page->galleys : nullptr;
  while (g && g->nextGalley) g = g->nextGalley;
  return g;
}

int zpTLIsLeadingEmptyLine(ZPTLine* line) {
  if (!line || line->prev || line->count > 1) return 0;
  for (ZPTLine* l = line->next; l && l->count == 0; l = l->next)
    if (l->galley != line->galley) return 0;
  return 1;
}

int zpTLClearGalleyLines(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next) {
    // Shaped clusters live on the heap: they go with the line's hold on its characters.
    if (l->chars) zpTLFreeClusters(l);
    dvkBufferFree(l->charBuf);
    l->charBuf = nullptr;
    l->chars = nullptr;
    l->count = 0;
    l->trailer = nullptr;
    l->cache = nullptr;
  }
  return 0;
}

void zpTLStripControlChars(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l && l->next; l = l->next) {
    int32_t kept = 0;
    for (int32_t i = 0; l->chars && i < l->count; i++) {
      ZPVisual* v = l->chars[i];
      if (isControl(zpVisualAsText(v)))
        zpPageDeleteVisual(l->page, v);
      else
        l->chars[kept++] = v;
    }
    if (l->charBuf) l->charBuf->length = int64_t(kept) * int64_t(sizeof(ZPVisual*));
    if (kept != l->count) {
      l->count = kept;
      l->needsRepaint = 1;
      zpTLSetChanged(l);
    }
  }
}

int zpTLEnsureCharBuf(ZPTLine* line) {
  if (!line) return DVK_ERR_INVALID_ARG;
  if (line->charBuf) return 0;
  if (!(line->charBuf = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (line->page && !line->bufferListed) {
    ZPPageText* part = zpPageText(line->page);
    if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    line->bufferListed = 1;
    line->nextBuffered = part->bufferedLines;
    part->bufferedLines = line;
  }
  return 0;
}

void zpTLReleaseChainBuffers(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first) return;
  std::unordered_set<ZPTLine*> chain;
  for (ZPTLine* l = first; l; l = l->next) chain.insert(l);
  ZPPageText* part = first->page ? first->page->textPart : nullptr;
  if (part)
    for (ZPTLine** link = &part->bufferedLines; *link;) {
      ZPTLine* l = *link;
      if (!chain.count(l)) {
        link = &l->nextBuffered;
        continue;
      }
      *link = l->nextBuffered;
      l->nextBuffered = nullptr;
      l->bufferListed = 0;
    }
  zpTLClearGalleyLines(first);
}

void zpTLReleaseListedBuffers(ZPPage* page) {
  ZPPageText* part = page ? page->textPart : nullptr;
  if (!part) return;
  for (ZPTLine* l = part->bufferedLines; l;) {
    ZPTLine* next = l->nextBuffered;
    if (l->charBuf) {
      if (l->chars) zpTLFreeClusters(l);
      dvkBufferFree(l->charBuf);
      l->charBuf = nullptr;
      l->chars = nullptr;
      l->count = 0;
    }
    l->nextBuffered = nullptr;
    l->bufferListed = 0;
    l = next;
  }
  part->bufferedLines = nullptr;
}

int zpTLPutCharPtr(ZPTLine* line, int32_t index, ZPVisual* character) {
  if (!line || !character) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLPutCharPtr");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpTLEnsureCharBuf(line)) return rc;
  if (!dvkBufferReserve(line->charBuf, sizeof(ZPVisual*))) return DVK_ERR_NO_MEMORY;
  line->chars = reinterpret_cast<ZPVisual**>(line->charBuf->data);
  if (index < 0) index = 0;
  if (index > line->count) index = line->count;
  memmove(line->chars + index + 1, line->chars + index, size_t(line->count - index) * sizeof(ZPVisual*));
  line->chars[index] = character;
  line->count++;
  line->needsRepaint = 1;
  return 0;
}

ZPVisual* zpTLTakeCharPtr(ZPTLine* line, int32_t index) {
  if (!line || !line->chars || index < 0 || index >= line->count) return nullptr;
  ZPVisual* v = line->chars[index];
  memmove(line->chars + index, line->chars + index + 1, size_t(line->count - index - 1) * sizeof(ZPVisual*));
  line->count--;
  line->charBuf->length = int64_t(line->count) * int64_t(sizeof(ZPVisual*));
  line->needsRepaint = 1;
  return v;
}

int zpTLMoveCharPtrs(ZPTLine* from, int32_t start, ZPTLine* to, int32_t at) {
  if (!from || !to || from == to || start < 0 || start > from->count) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLMoveCharPtrs");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t n = from->count - start;
  if (n == 0) return 0;
  if (int rc = zpTLEnsureCharBuf(to)) return rc;
  if (!dvkBufferReserve(to->charBuf, size_t(n) * sizeof(ZPVisual*))) return DVK_ERR_NO_MEMORY;
  to->chars = reinterpret_cast<ZPVisual**>(to->charBuf->data);
  at = std::clamp(at, 0, to->count);
  memmove(to->chars + at + n, to->chars + at, size_t(to->count - at) * sizeof(ZPVisual*));
  memcpy(to->chars + at, from->chars + start, size_t(n) * sizeof(ZPVisual*));
  to->count += n;
  from->count = start;
  from->charBuf->length = int64_t(start) * int64_t(sizeof(ZPVisual*));
  to->needsRepaint = from->needsRepaint = 1;
  return 0;
}

// ---- Character access --------------------------------------------------------------------------

int32_t zpTLGetCharCount(ZPTLine* line) { return line ? line->count : 0; }

ZPVisual* zpTLGetChar(ZPTLine* line, int32_t index) {
  if (!line) return nullptr;
  if (line->count <= 0 || index < 0 || !line->chars) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLGetChar");
    return nullptr;
  }
  return line->chars[clampIndex(line, index)];
}

int zpTLIsControlChar(ZPTLine* line, int32_t index) { return isControl(charAt(line, index)) ? 1 : 0; }

ichar zpTLGetUnichar(ZPTLine* line, int32_t index) {
  ZPText* t = charAt(line, index);
  if (!t) return 0;
  int32_t code = codeOf(t);
  if (code < 0) return 0;
  ichar u = (t->flags & ZPTEXT_UNICODE) || code == ZPTL_BLANK ? ichar(code) : zpFontCodeToUnicode(t->font, uint32_t(code));
  return u ? u : ichar(ZPTL_BLANK);
}

ichar* zpTLGetUnicharStr(ZPTLine* line, int32_t index) {
  ZPText* t = charAt(line, index);
  int32_t code = codeOf(t);
  if (code < 0) return nullptr;
  if (t->flags & ZPTEXT_UNICODE) {
    auto* s = static_cast<ichar*>(dvkMalloc(2 * sizeof(ichar), "zpTLGetUnicharStr"));
    if (!s) return nullptr;
    s[0] = ichar(code);
    s[1] = 0;
    return s;
  }
  return zpFontCodeToUnicodeStr(t->font, uint32_t(code));
}

int zpTLIsSoftHyphen(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || line->count <= 0) return 0;
  return isSoftHyphen(charAt(line, clampIndex(line, index))) ? 1 : 0;
}

int zpTLIsBreakAt(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || line->count <= 0) return 0;
  ZPText* t = charAt(line, clampIndex(line, index));
  return isControlCode(t, ZPTL_PARA_MARK) || isControlCode(t, ZPTL_LINE_BREAK) ? 1 : 0;
}

int zpTLIsParaMarkAt(ZPTLine* line, int32_t index) {
  if (!line || index < 0 || line->count <= 0) return 0;
  return isControlCode(charAt(line, clampIndex(line, index)), ZPTL_PARA_MARK) ? 1 : 0;
}

int zpTLEndsWithHyphen(ZPTLine* line) {
  if (!line || line->count < 2) return 0;
  int32_t i = line->count - 1;
  while (i > 1 && (zpTLGetUnichar(line, i) == 0x20 || zpTLGetUnichar(line, i) == ZPTL_BLANK)) i--;
  ichar u = zpTLGetUnichar(line, i);
  return u == 0x2D || u == 0xAD ? 1 : 0;
}

uint32_t zpTLGetGlyphCount(ZPTLine* line) {
  uint32_t n = 0;
  for (int32_t i = 0; line && i < line->count; i++)
    if (ZPText* t = charAt(line, i)) n += t->chars ? uint32_t(t->chars->count) : 0;
  return n;
}

ichar* zpTLGetStr(ZPTLine* line, int32_t count) {
  if (!line) return nullptr;
  if (count > line->count) count = line->count;
  std::vector<ichar> units;
  for (int32_t i = 0; line->chars && i < count; i++) {
    ZPVisual* v = line->chars[i];
    if (!zpVisualAsText(v)) continue;
    ZPCharArray* u = zpTextGetUnicode(v);
    if (!u) {
      dvkErrorClear();
      continue;
    }
    if (u->count == 1) {
      units.push_back(u->chars[0].unicode);
    } else if (u->count > 1) {
      units.push_back(u'<');
      for (uint64_t k = 0; k < u->count; k++) units.push_back(u->chars[k].unicode);
      units.push_back(u'>');
    }
    free(u);
  }
  auto* s = static_cast<ichar*>(dvkMalloc((units.size() + 1) * sizeof(ichar), "zpTLGetStr"));
  if (!s) return nullptr;
  if (!units.empty()) memcpy(s, units.data(), units.size() * sizeof(ichar));
  s[units.size()] = 0;
  return s;
}

ichar* zpTLGetText(ZPTLine* line) { return zpTLGetStr(line, line ? line->count : 0); }

char* zpTLDebugStr(ZPTLine* line) {
  std::string out;
  if (!line) {
    out = "(NULL)";
  } else if (ichar* text = zpTLGetText(line)) {
    for (ichar* p = text; *p; p++) {
      if (*p < 0x20 || *p == 0x7F) {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", unsigned(*p));
        out += hex;
      } else if (*p < 0x80) {
        out += char(*p);
      } else {
        ichar one[2] = {*p, 0};
        char utf8[8] = {};
        istrtoUTF8(utf8, sizeof utf8, one);
        out += utf8;
      }
    }
    free(text);
  }
  auto* s = static_cast<char*>(dvkMalloc(out.size() + 1, "zpTLDebugStr"));
  if (s) memcpy(s, out.c_str(), out.size() + 1);
  return s;
}

ZPVisual* zpTLGetCharForEdit(ZPTLine* line, int32_t index) {
  ZPVisual* v = zpTLGetChar(line, index);
  if (ZPDoc* doc = docOf(line); doc && v) {
    doc->editChar = v;
    doc->editCharIndex = index == line->count ? 1 : 0;
  }
  return v;
}

ZPTLine* zpTLFindEditChar(ZPTLine* line, int32_t* index) {
  ZPDoc* doc = docOf(line);
  if (!doc || !index || !doc->editChar) return nullptr;
  ZPTLine* found = zpTLFindCharLine(line, doc->editChar, index);
  if (found && doc->editCharIndex && *index < found->count) (*index)++;
  return found;
}

ZPTLine* zpTLFindCharLine(ZPTLine* line, ZPVisual* character, int32_t* index) {
  if (!index) return nullptr;
  *index = 0;
  if (!line || !character) return nullptr;
  // Callers mostly name the character's own line; a character stands in one line, so looking
  // there first saves a walk from the start of the chain.
  ZPTLine* found = findIn(line, character, index, [line](ZPTLine* l) { return l == line; });
  if (!found) found = findIn(zpTLGetFirstLine(line), character, index, [](ZPTLine*) { return true; });
  ZPDoc* doc = docOf(line);
  for (int32_t n = 0, pages = doc ? zpDocGetPageCount(doc) : 0; !found && n < pages; n++)
    found = findInPageGalleys(zpDocGetLoadedPage(doc, n), character, index);
  if (!found) {
    *index = 0;
    return nullptr;
  }
  zpTLFixPosition(&found, index);
  return found;
}

ZPTLine* zpPageFindCharLine(ZPPage* page, ZPVisual* character, int32_t* index) {
  if (!page || !page->galleysBuilt) return nullptr;
  return zpPageFindCharLineAny(page, character, index);
}

ZPTLine* zpPageFindCharLineAny(ZPPage* page, ZPVisual* character, int32_t* index) {
  if (!index) return nullptr;
  *index = 0;
  return findInPageGalleys(page, character, index);
}

int zpTLIsOnPage(ZPTLine* line) {
  if (!line || line->count <= 0 || !line->chars) return 0;
  return zpPageHasVisual(line->page, line->chars[0]) ? 1 : 0;
}

void zpTLStampCharEdit(ZPTLine* line, int32_t index) {
  ZPText* t = charAt(line, index);
  if (t && !isControl(t)) zpTextStampChangeId(docOf(line), &t->header);
}

// ---- Paragraph queries -------------------------------------------------------------------------

ZPTLine* zpTLGetParaFirstLine(ZPTLine* line) {
  while (line && line->prev && !endsPara(line->prev)) line = line->prev;
  return line;
}

ZPTLine* zpTLGetNextPara(ZPTLine* line) {
  for (; line; line = line->next)
    if (endsPara(line)) return line->next;
  return nullptr;
}

uint32_t zpTLGetParaLineCount(ZPTLine* line) {
  uint32_t n = 0;
  for (; line; line = line->next) {
    n++;
    if (endsPara(line)) break;
  }
  return n;
}

int32_t zpTLGetParaCharCount(ZPTLine* line) {
  int32_t n = 0;
  for (; line; line = line->next) {
    n += line->count;
    if (endsPara(line)) break;
  }
  return n;
}

ZPTLine* zpTLGetBreakFirstLine(ZPTLine* line) {
  while (line && line->prev && line->prev->count > 0 && !endsMarkOrBreak(line->prev)) line = line->prev;
  return line;
}

int zpTLGetParaAlign(ZPTLine* line) {
  // The alignment may come from the paragraph's named style through its Parent chain.
  ZPObj* v = line ? zpTLGetParaAttr(zpTLGetParaFirstLine(line), "TextAlign") : nullptr;
  uint8_t code = v && v->kind == ZPOBJ_NAME ? zpStyleAlignFromName(v->payload.name) : 0;
  dvkErrorClear();
  return code ? code : 'L';
}

int zpTLGetAlignCode(ZPTLine* line) { return zpTLGetParaAlign(line); }

int zpTLSetParaAlign(ZPTLine* line, int code) {
  if (!line) return 0;
  const char* name = zpStyleAlignToName(static_cast<uint8_t>(code));
  if (code != 'L' && strcmp(name, "Start") == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSetParaAlign: no alignment %d", code);
    return DVK_ERR_INVALID_ARG;
  }
  // Through the undoable setter, which gives the mark a private dict before a shared style changes.
  ZPObj value{};
  zpObjSetName(name, &value);
  ZPTLine* first = zpTLGetParaFirstLine(line);
  if (!zpTLGetParaAttribs(first, nullptr)) {
    // A paragraph without attributes gets a dict of its own to hold them.
    ZPDict* fresh = first && first->page ? zpDictCreate(first->page->doc) : nullptr;
    if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpDictPutName(fresh, "Type", "Para")) return rc;
    if (int rc = zpTLSetParaAttribs(first, fresh)) return rc;
  }
  return zpTLSetParaAttr(first, "TextAlign", &value);
}

// ---- Navigation --------------------------------------------------------------------------------

int zpTLGotoNextChar(ZPTLine** line, int32_t* index) {
  if (!line || !*line || !index) return 0;
  if (*index < (*line)->count - 1) {
    (*index)++;
    return 1;
  }
  ZPTLine* next = zpTLGetNextLine(*line);
  if (!next) return 0;
  *line = next;
  *index = 0;
  return 1;
}

int zpTLGotoPrevChar(ZPTLine** line, int32_t* index) {
  if (!line || !*line || !index) return 0;
  ZPTLine* l = *line;
  if (*index > l->count) {
    *index = l->count > 0 && isBreakOrSoft(l, l->count - 1) ? l->count - 1 : l->count;
    return 1;
  }
  if (*index > 0) {
    (*index)--;
    return 1;
  }
  ZPTLine* prev = zpTLGetPrevLine(l);
  if (!prev) return 0;
  *line = prev;
  *index = prev->count - 1;
  return 1;
}

int zpTLGotoNextCharX(ZPTLine** line, int32_t* index) {
  int ok = zpTLGotoNextChar(line, index);
  while (ok && isBreakOrSoft(*line, *index)) ok = zpTLGotoNextChar(line, index);
  return ok;
}

int zpTLGotoPrevCharX(ZPTLine** line, int32_t* index) {
  int ok = zpTLGotoPrevChar(line, index);
  while (ok && isBreakOrSoft(*line, *index)) ok = zpTLGotoPrevChar(line, index);
  return ok;
}

int zpTLGotoAdjacentChar(ZPTLine** outLine, int32_t* outIndex, ZPTLine* line, int32_t index, int step) {
  if (!outLine || !outIndex || !bidiOn() || !line || line->count <= 0 || !line->chars) return 0;
  ZPVisual* c = zpTLGetChar(line, index);
  auto* order = static_cast<ZPVisual**>(dvkMalloc(size_t(line->count) * sizeof(ZPVisual*), "zpTLGotoAdjacentChar"));
  if (!order) return 0;
  memcpy(order, line->chars, size_t(line->count) * sizeof(ZPVisual*));
  int rc = zpTLSortVisual(line, order, line->count);
  int32_t v = -1;
  for (int32_t i = 0; rc == 0 && i < line->count; i++)
    if (order[i] == c) v = i;
  if (rc != 0 || v < 0) {
    free(order);
    return 0;
  }
  int32_t t = v + step;
  *outLine = line;
  *outIndex = index;
  int ok = 1;
  if (t >= line->count) {
    if (index == v) {
      *outIndex = v;
      ok = zpTLGotoNextChar(outLine, outIndex);
    } else {
      *outIndex = 0;
      ok = zpTLGotoPrevChar(outLine, outIndex);
      if (ok) *outIndex = zpTLGetVisualFirstChar(*outLine);
    }
  } else if (t < 0) {
    if (index == v) {
      *outIndex = 0;
      ok = zpTLGotoPrevChar(outLine, outIndex);
    } else {
      ok = zpTLGotoNextChar(outLine, outIndex);
      if (ok) *outIndex = zpTLGetVisualLastChar(*outLine);
    }
  } else {
    for (int32_t i = 0; i < line->count; i++)
      if (line->chars[i] == order[t]) *outIndex = i;
  }
  free(order);
  return ok;
}

int zpTLGotoVisualPrev(ZPTLine** line, int32_t* index) {
  if (!line || !index) return 0;
  return zpTLGotoAdjacentChar(line, index, *line, *index, -1);
}

int zpTLGotoVisualNext(ZPTLine** line, int32_t* index) {
  if (!line || !index) return 0;
  int ok = zpTLGotoAdjacentChar(line, index, *line, *index, 1);
  if (!ok) DVKLOG("zpTLGotoAdjacentChar == false\n");
  return ok;
}

int zpTLStepBackward(ZPTLine** line, int32_t* index) {
  auto step = [&] { return bidiOn() ? zpTLGotoVisualPrev(line, index) : zpTLGotoPrevChar(line, index); };
  int ok = step();
  while (ok && isListLabel(charAt(*line, *index))) ok = step();
  return ok;
}

int zpTLStepForward(ZPTLine** line, int32_t* index, int logical) {
  auto step = [&] {
    return bidiOn() && !logical ? zpTLGotoVisualNext(line, index) : zpTLGotoNextChar(line, index);
  };
  int ok = step();
  while (ok && isListLabel(charAt(*line, *index))) ok = step();
  return ok;
}

namespace {
bool wordChar(ZPTLine* line, int32_t index) {
  return icharIsAlnum(zpTLGetUnichar(line, index)) || zpTLIsSoftHyphen(line, index);
}
}  // namespace

int zpTLGotoNextWord(ZPTLine** line, int32_t* index) {
  if (!line || !*line || !index) return 0;
  while (true) {
    if (!zpTLStepForward(line, index, 0)) return 0;
    if (!wordChar(*line, *index)) break;
  }
  if (zpTLGetUnichar(*line, *index) == ZPTL_PARA_MARK) return 1;
  ZPTLine* l = *line;
  int32_t i = *index;
  if (!zpTLStepForward(&l, &i, 0)) return 0;
  *line = l;
  *index = i;
  return 1;
}

int zpTLGotoPrevWord(ZPTLine** line, int32_t* index) {
  if (!line || !*line || !index) return 0;
  if (!zpTLStepBackward(line, index)) return 1;
  while (true) {
    ZPTLine* l = *line;
    int32_t i = *index;
    if (!zpTLStepBackward(&l, &i)) return 1;
    *line = l;
    *index = i;
    if (!wordChar(l, i)) break;
  }
  zpTLStepForward(line, index, 0);
  return 1;
}

ZPTLine* zpTLGotoNearestOrdinaryChar(ZPTLine* line, int32_t* index) {
  if (!line || !index) return line;
  auto ordinary = [](ZPTLine* l, int32_t i) {
    ZPText* t = charAt(l, i);
    return t && !isControl(t) && !isListLabel(t);
  };
  ZPTLine* l = line;
  int32_t i = *index;
  while (zpTLGotoPrevChar(&l, &i)) {
    if (zpTLIsParaMarkAt(l, i)) break;
    if (ordinary(l, i)) {
      *index = i;
      return l;
    }
  }
  while (zpTLGotoNextChar(&l, &i)) {
    if (zpTLIsParaMarkAt(l, i)) break;
    if (ordinary(l, i)) {
      *index = i;
      return l;
    }
  }
  return line;
}

void zpTLFixPosition(ZPTLine** line, int32_t* index) {
  if (!line || !*line || !index) return;
  ZPTLine* start = *line;
  if (start->count == 0) {
    for (ZPTLine* l = start->next; l; l = l->next)
      if (l->count > 0) {
        *line = l;
        *index = 0;
        return;
      }
    for (ZPTLine* l = start->prev; l; l = l->prev)
      if (l->count > 0) {
        *line = l;
        *index = l->count;
        return;
      }
  } else if (*index > start->count) {
    zpTLGotoPrevChar(line, index);
  }
  if ((*line)->count != 0) return;
  // The whole chain is empty: it gets the named paragraph styles and a paragraph mark.
  ZPDoc* doc = docOf(*line);
  ZPDictEntry* styles = doc && zpDocText(doc)->namedStyles ? zpDictFind(zpDocText(doc)->namedStyles, zpNameIntern("Para")) : nullptr;
  if (styles && styles->value.kind == ZPOBJ_DICT)
      for (ZPDictEntry* e = zpDictFirstEntry(styles->value.payload.dict); e; e = zpDictNextEntry(e))
      if (e->value.kind == ZPOBJ_DICT) zpTLSetParaAttribs(*line, e->value.payload.dict);
  // The position is usable without the mark; a failure stays recorded for the caller to see.
  zpTLSetEndMark(*line, ZPTL_PARA_MARK);
  *index = 0;
}

int32_t zpTLGetEndMostChar(ZPTLine* line, int first) {
  if (!bidiOn() || !line || line->count <= 0 || !line->chars) return 0;
  auto* order = static_cast<ZPVisual**>(dvkMalloc(size_t(line->count) * sizeof(ZPVisual*), "zpTLGetEndMostChar"));
  if (!order) return 0;
  memcpy(order, line->chars, size_t(line->count) * sizeof(ZPVisual*));
  int32_t result = 0;
  if (zpTLSortVisual(line, order, line->count) == 0) {
    ZPVisual* want = first ? order[0] : order[line->count - 1];
    for (int32_t i = 0; i < line->count; i++)
      if (line->chars[i] == want) result = i;
  }
  free(order);
  return result;
}

int32_t zpTLGetVisualLastChar(ZPTLine* line) { return zpTLGetEndMostChar(line, 0); }
int32_t zpTLGetVisualFirstChar(ZPTLine* line) { return zpTLGetEndMostChar(line, 1); }

ZPVisual* zpTLGetVisibleCharAt(ZPTLine* line, int32_t index, ZPVisual** blank) {
  if (!line) return nullptr;
  if (index < line->count && index >= 0) {
    ZPTLine* l = line;
    int32_t i = index;
    do {
      ZPText* t = charAt(l, i);
      if (isControlCode(t, ZPTL_PARA_MARK)) break;
      if (t && !isControl(t) && !isListLabel(t)) return &t->header;
    } while (zpTLGotoNextChar(&l, &i));
  }
  ZPTLine* l = line;
  int32_t i = index < line->count ? index : line->count;
  ZPVisual* result = nullptr;
  ZPVisual* fallback = nullptr;
  while (zpTLGotoPrevChar(&l, &i)) {
    ZPText* t = charAt(l, i);
    if (!t || isListLabel(t)) continue;
    if (isControlCode(t, ZPTL_PARA_MARK)) {
      if (result || fallback) break;
      continue;
    }
    if (isControl(t)) continue;
    if (!zpFontIsBlankGlyph(t->font, codeOf(t)) || zpTextIsTabChar(&t->header)) return &t->header;
    if (!fallback) {
      fallback = &t->header;
      if (blank) *blank = fallback;
    }
  }
  return result ? result : fallback;
}

namespace {
// The font and "FontSize" of paragraph attributes (the font named there is loaded when needed).
ZPFont* paraFont(ZPDict* attribs, float* size) {
  if (!attribs) return nullptr;
  if (size) *size = zpStyleGetReal(attribs, "FontSize");
  return zpStyleGetFont(attribs);
}
}  // namespace

ZPFont* zpTLGetFontAt(ZPTLine* line, int32_t index, ZPTLSelect* selection, float* size) {
  if (size) *size = 0;
  if (selection && !zpTLSelectGetEnd(selection, &line, &index)) return nullptr;
  if (!line || index == -1) return nullptr;
  ZPTLine* l = line;
  int32_t i = index;
  while (zpTLGotoPrevChar(&l, &i)) {
    ZPText* t = charAt(l, i);
    if (!t) break;
    if (!isControl(t)) {
      if (size) *size = t->fontSize;
      return t->font;
    }
    int32_t code = codeOf(t);
    if (code == ZPTL_PARA_MARK) break;
    if (code == ZPTL_PROVISIONAL_MARK) return paraFont(t->paraStyle, size);
  }
  return paraFont(zpTLGetParaAttribs(line, nullptr), size);
}

// ---- Geometry ----------------------------------------------------------------------------------

ZPQuad* zpTLGetLineQuad(ZPTLine* line) { return line ? &line->quad : nullptr; }
ZPRect* zpTLGetLineBox(ZPTLine* line) { return line ? &line->box : nullptr; }
ZPQuad* zpTLGetGalleyQuad(ZPTLine* line) {
  return line && line->galley ? &line->galley->group.header.quad : nullptr;
}

float zpTLGetGalleyOffsetX(ZPTLine* line, ZPTLine* other) {
  if (!line || !other || !line->galley || !other->galley || line->galley == other->galley) return 0;
  // Line boxes and limits are in layout space, so the box edges are taken there too.
  auto leftOf = [](ZPTLine* l) {
    ZPRect r = l->galley->group.header.bbox;
    dvkQuadSpaceMapRect(l->page ? l->page->quadSpace : nullptr, &r);
    return std::min(r.left, r.right);
  };
  return leftOf(other) - leftOf(line);
}

ZPRect* zpTLGetLineRect(ZPTLine* line, ZPRect* out) {
  if (!out) return nullptr;
  *out = line ? line->box : ZPRect{};
  if (line) {
    out->left = line->left;
    out->right = line->right;
  }
  return out;
}

void zpTLGetLimits(ZPTLine* line, float* left, float* right) {
  if (left) *left = line ? line->left : 0;
  if (right) *right = line ? line->right : 0;
}

void zpTLSetLimits(ZPTLine* line, float left, float right) {
  if (!line) return;
  line->left = left;
  line->right = right;
  line->needsRepaint = 1;
  line->needsReflow = 1;
}

// ---- Change flags and finishing edits ----------------------------------------------------------

void zpTLSetChanged(ZPTLine* line) {
  if (line) line->needsReflow = 1;
}

void zpTLSetParaChanged(ZPTLine* line) { zpTLSetChanged(zpTLGetParaFirstLine(line)); }

int zpTLTakeChanged(ZPTLine* line) {
  if (!line) return 0;
  int was = line->needsReflow;
  line->needsReflow = 0;
  return was;
}

int zpTLChainNeedsRepaint(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    if (l->needsRepaint) return 1;
  return 0;
}

void zpTLChainClearRepaint(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next) l->needsRepaint = 0;
}

void zpTLSetInvisibleFlag(ZPTLine* line, int on) {
  if (!line) return;
  for (int32_t i = 0; i < line->count; i++)
    if (ZPText* t = charAt(line, i)) t->renderMode = uint8_t(on ? t->renderMode | 0x10 : t->renderMode & ~0x10);
  zpTLSetChanged(line);
}

void zpTLSetClipped(ZPTLine* line, int on) {
  if (!line) return;
  bool changed = false;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = charAt(line, i);
    if (!t || bool(t->flags & ZPTEXT_CLIPPED) == bool(on)) continue;
    t->flags = uint16_t(on ? t->flags | ZPTEXT_CLIPPED : t->flags & ~ZPTEXT_CLIPPED);
    changed = true;
  }
  if (changed) zpTLSetChanged(line);
}

int zpTLIsAllClipped(ZPTLine* line) {
  if (!line || line->count <= 0) return 0;
  for (int32_t i = 0; i < line->count; i++)
    if (!zpTextIsClipped(line->chars[i])) return 0;
  return 1;
}

int zpDocSetReflowing(ZPDoc* doc, int on) {
  if (!doc) return 0;
  int was = zpDocText(doc)->reflowing;
  zpDocText(doc)->reflowing = on ? 1 : 0;
  return was;
}

int zpDocNotReflowing(ZPDoc* doc) { return doc && !zpDocText(doc)->reflowing ? 1 : 0; }

void zpTextStampChangeId(ZPDoc* doc, ZPVisual* text) {
  ZPText* t = zpVisualAsText(text);
  if (!doc || !t || !zpDocNotReflowing(doc)) return;
  zpTextRecordUndo(doc, text);
  t->ci = zpDocChanges(doc)->changeNumber;
}

void zpTLShowInvisibles(ZPTLine* line) {
  if (!zpGetShowInvisibles()) return;
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = charAt(l, i);
      if (!isControl(t)) continue;
      zpTextSetRenderMode(&t->header, 0);
      t->renderMode |= 0x10;
      l->needsRepaint = 1;
    }
}

void zpTLHideInvisibles(ZPTLine* line) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = charAt(l, i);
      if (!isControl(t)) continue;
      zpTextSetRenderMode(&t->header, ZPTEXT_RENDER_INVISIBLE);
      t->renderMode = uint8_t(t->renderMode & ~0x10);
    }
}

void zpTLClearWordSpacing(ZPTLine* line) {
  for (int32_t i = 0; line && i < line->count; i++) {
    ZPText* t = charAt(line, i);
    if (!t || zpTLGetUnichar(line, i) == 0x20 || zpTLGetUnichar(line, i) == ZPTL_BLANK) continue;
    t->wordSpacing = 0;
  }
}

int zpTLCommitChain(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first) return 0;
  zpTLAdoptChars(first);
  ZPPage* page = first->page;
  if (!(page && page->editCount) && !zpTLChainNeedsRepaint(first)) return 0;
  if (page && !page->editCount) zpPageSetEdited(page);
  ZPTextGalley* box = nullptr;
  for (ZPTLine* l = first; l; l = l->next) {
    if (l->galley && l->galley != box && l->page) zpFormMarkModified(l->page, &l->galley->group.header);
    box = l->galley;
  }
  zpTLHideInvisibles(first);
  for (ZPTLine* l = first; l; l = l->next) zpTLClearWordSpacing(l);
  return 0;
}

namespace {
// The page's copy of the character, in the character's place when that is in the page's list.
ZPVisual* adoptVisual(ZPPage* page, ZPVisual* visual, bool onPage) {
  ZPText* t = zpVisualAsText(visual);
  if (!page || !t) return nullptr;
  ZPText* copy = zpTextCopy(page->visPool, t);
  if (!copy) return nullptr;
  copy->cluster = nullptr;
  zpVisualSetNext(&copy->header, nullptr);
  zpVisualSetPrev(&copy->header, nullptr);
  if (onPage) {
    zpPageInsertVisualAfter(page, visual, &copy->header);
    zpPageUnlinkVisual(page, visual);
  }
  return &copy->header;
}
}  // namespace

void zpTLAdoptChars(ZPTLine* line) {
  // A character linked both ways to one known to be in its page's list is in that list too: only
  // the first character of each run needs the walk of the page's list.
  ZPVisual* known = nullptr;
  ZPPage* knownPage = nullptr;
  for (ZPTLine* l = line; l; l = l->next)
    for (int32_t i = 0; l->chars && i < l->count; i++) {
      ZPVisual* v = l->chars[i];
      if (!v || !l->page) continue;
      bool follows = known && knownPage == l->page && zpVisualGetPrev(v) == known && zpVisualGetNext(known) == v;
      knownPage = l->page;
      if (zpPageOwnsMemory(l->page, v)) {
        known = follows ? v : nullptr;
        continue;
      }
      bool onPage = follows || zpPageHasVisual(l->page, v);
      if (ZPVisual* copy = adoptVisual(l->page, v, onPage)) {
        l->chars[i] = copy;
        known = onPage ? copy : nullptr;
      } else {
        dvkErrorClear();
        known = nullptr;
      }
    }
}

ZPVisual* zpPageAdoptVisual(ZPPage* page, ZPVisual* visual) {
  return adoptVisual(page, visual, page && visual && zpPageHasVisual(page, visual));
}

int zpTextLineDropWideSpaces(ZPTLine* line) {
  if (!line || line->count <= 2) return 0;
  return dvkErrorNotInVersion("zpTextLineDropWideSpaces");
}
