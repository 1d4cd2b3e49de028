// Text-line undo records: the general recorder, the recorders of character arrays, and the restorers
// the group undo runs for them.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <utility>
#include <unordered_set>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "edit/zpredact.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptllist.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"
#include "text/zptlreflow.h"
#include "text/zpstyle.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

bool recording(ZPSelect* select) { return select && select->undoSuspend <= 0; }

// A paragraph mark or line break of the control font: the line snapshot carries these.
bool isMarkOrBreak(const ZPText* t) {
  if (!t || !zpFontIsSpecial(t->font)) return false;
  int32_t code = zpTextGetCode(&t->header);
  return code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK;
}

// The visual before which a removed character goes back: walking back in display order over marks,
// breaks and blank markers of the control font, to the first other visual (NULL at the head).
ZPVisual* insertionPoint(ZPPage* page, ZPVisual* v) {
  for (ZPVisual* p = zpVisualWalkPrev(v); p && p != page->head; p = zpVisualWalkPrev(p)) {
    const ZPText* t = zpVisualAsText(p);
    if (t && (isMarkOrBreak(t) || zpTextGetCode(p) == ZPTL_BLANK)) continue;
    return p;
  }
  return nullptr;
}

void* poolCopy(ZPSelect* select, const void* data, size_t n) {
  void* copy = dvkChainAlloc(select->undoPool, n);
  if (copy) memcpy(copy, data, n);
  return copy;
}

int pushArray(ZPSelect* select, uint16_t type, const void* entries, int32_t number, size_t entrySize) {
  if (!recording(select) || !entries || number <= 0) return 0;
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, type, nullptr);
  if (!r) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  r->data = poolCopy(select, entries, entrySize * size_t(number));
  if (!r->data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  r->count = number;
  return zpSelectUndoPush(select, r);
}

// Lays a character out again from its text matrix.
void relayout(ZPText* t) {
  ZPMatrix m = t->matrix;
  zpTextComputeGlyphBoxes(t, &m);
}

int restoreGalleyRecord(ZPUndoRecord* r, ZPUndoInfo* info);
int restoreRecord(ZPUndoRecord* r, ZPUndoInfo* info);

}  // namespace

int zpTLUndoSave(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type, int32_t page) {
  if (!recording(select)) return 0;
  if (!visual) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "No Vis object array for zpTLUndoSave");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPText* t = type == ZPUNDO_TL_MATRICES ? nullptr : zpVisualAsText(visual);
  if ((type == ZPUNDO_TL_REMOVE || type == ZPUNDO_TL_ADD) && isMarkOrBreak(t)) return 0;
  ZPPage* loaded = page >= 0 ? zpDocGetLoadedPage(select->doc, page) : nullptr;
  if (type == ZPUNDO_TL_REMOVE && !loaded) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  ZPUndoRecord* r = zpSelectUndoNewRecord(select, uint16_t(type), nullptr);
  if (!r) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  r->page = page;
  r->visual = visual;
  zpSelectUndoHoldPage(r, loaded);
  if (type == ZPUNDO_TL_MATRICES) {
    // data is the caller's array of characters: each gets its text matrix saved.
    auto* chars = static_cast<ZPVisual* const*>(data);
    auto* entries = count > 0 ? static_cast<ZPUndoMatrixEntry*>(
                                    dvkChainAlloc(select->undoPool, sizeof(ZPUndoMatrixEntry) * size_t(count)))
                              : nullptr;
    if (count > 0 && !entries) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (int32_t i = 0; i < count; i++) {
      entries[i].character = chars[i];
      const ZPText* c = zpVisualAsText(chars[i]);
      entries[i].matrix = c ? c->matrix : ZPMatrix{1, 0, 0, 1, 0, 0};
    }
    r->data = entries;
    r->count = count;
    return zpSelectUndoPush(select, r);
  }
  r->rect = zpVisualGetBBox(visual);
  if (t) r->matrix = t->matrix;
  switch (type) {
    case ZPUNDO_TL_REMOVE:
      r->before = insertionPoint(loaded, visual);
      break;
    case ZPUNDO_TL_COLOURS:
      if (t) {
        r->savedPaint = int16_t(t->renderMode & ~0x10);
        r->saved[0] = t->fillColour;
        r->saved[1] = t->strokeColour;
      } else if (zpVisualGetType(visual) == ZPVISUAL_PATH) {
        auto* path = reinterpret_cast<ZPPath*>(visual);
        r->savedPaint = int16_t(path->paintType);
        r->saved[0] = path->fillColour;
        r->saved[1] = path->strokeColour;
      }
      break;
    case ZPUNDO_TL_CHANGE_ID:
      r->data = reinterpret_cast<void*>(uintptr_t(t ? t->ci : 0));
      break;
    case ZPUNDO_TL_PARA_DICT:
      r->data = t ? t->paraStyle : nullptr;
      break;
    default:
      if (data && count > 0) {
        r->data = poolCopy(select, data, size_t(count));
        if (!r->data) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        r->count = count;
      }
      break;
  }
  return zpSelectUndoPush(select, r);
}

int zpTLUndoSaveCharSpacing(ZPSelect* select, const ZPUndoSpacingEntry* entries, int32_t number) {
  return pushArray(select, ZPUNDO_TL_CHAR_SPACING, entries, number, sizeof *entries);
}

int zpTLUndoSaveHorizScale(ZPSelect* select, const ZPUndoScaleEntry* entries, int32_t number) {
  return pushArray(select, ZPUNDO_TL_HORIZ_SCALE, entries, number, sizeof *entries);
}

int zpTLUndoRestore(ZPUndoRecord* r, ZPUndoInfo* info) {
  if (!r || !info) return 0;
  // What a restorer changes through the editing operations (a box's bounds, a reflow) must not
  // be recorded again: the group undo would take the new record next and never end.
  ZPSelect* select = r->pageRecord && r->pageRecord->doc ? zpDocGetSelect(r->pageRecord->doc) : nullptr;
  zpSelectUndoSuspend(select, 1);
  const int linesCurrent = zpPageTLinesCurrent(r->pageRecord);
  int rc = restoreRecord(r, info);
  zpSelectUndoSuspend(select, 0);
  // The page's content is written again from its text by the next save only when it is marked.
  // The record put the page's lines back: they still show the page, so the next opening for
  // editing keeps them, and the older records that name their characters.
  if (rc == 0 && r->pageRecord) {
    zpPageSetEdited(r->pageRecord);
    zpPageTLinesKeepCurrent(r->pageRecord, linesCurrent);
  }
  return rc;
}

namespace {

int restoreRecord(ZPUndoRecord* r, ZPUndoInfo* info) {
  ZPText* t = zpVisualAsText(r->visual);
  ZPPage* page = r->pageRecord;
  auto saved = [&](auto& out) {
    if (r->data && size_t(r->count) >= sizeof out) memcpy(&out, r->data, sizeof out);
    return r->data && size_t(r->count) >= sizeof out;
  };
  auto common = [&](bool textChanged) {
    zpUndoRectAdd(&info->rect, &r->rect);
    info->page = r->page;
    if (textChanged) info->textChanged = 1;
  };
  switch (r->type) {
    case ZPUNDO_TL_MATRIX:
      if (!t) return 0;
      zpUndoRectAdd(&info->rect, &r->rect);
      {
        ZPRect now = zpVisualGetBBox(r->visual);
        zpUndoRectAdd(&info->rect2, &now);
      }
      t->matrix = r->matrix;
      relayout(t);
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_REMOVE:
      zpUndoRectAdd(&info->rect, &r->rect);
      if (page && !zpPageHasVisual(page, r->visual))
        zpPageInsertVisualAfter(page, r->before ? r->before : page->head, r->visual);
      if (t) {
        t->matrix = r->matrix;
        relayout(t);
        t->renderMode = uint8_t(t->renderMode & ~0x10);
      }
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_ADD:
      zpUndoRectAdd(&info->rect, &r->rect);
      // The added character leaves its page; its shaped glyphs are made again if it comes back.
      zpTextFreeCluster(zpVisualAsText(r->visual));
      if (page && zpPageHasVisual(page, r->visual)) zpPageUnlinkVisual(page, r->visual);
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_CHAR_SPACING: {
      auto* entries = static_cast<ZPUndoSpacingEntry*>(r->data);
      for (int32_t i = 0; entries && i < r->count; i++)
        if (ZPText* c = zpVisualAsText(entries[i].character)) {
          c->charSpacing = entries[i].spacing;
          c->ownCharSpacing = entries[i].spacing2;
        }
      info->textChanged = 1;
      return 0;
    }
    case ZPUNDO_TL_WORD_SPACING: {
      float pair[2];
      if (t && saved(pair)) {
        t->wordSpacing = pair[0];
        t->ownWordSpacing = pair[1];
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_FONT_SIZE: {
      float size = 0;
      if (t && saved(size) && size > 0) {
        // Both values of each spacing pair and the rendered size scale with the size.
        float factor = t->fontSize / size;
        if (factor > 0) {
          t->charSpacing /= factor;
          t->ownCharSpacing /= factor;
          t->wordSpacing /= factor;
          t->ownWordSpacing /= factor;
          t->effectiveFontSize /= factor;
        }
        t->fontSize = size;
        t->matrix = r->matrix;
        relayout(t);
        // A record made by the size setters keeps the content size after the size.
        float sizes[2];
        if (saved(sizes)) t->contentSize = sizes[1];
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_FONT: {
      ZPUndoFontState state{};
      if (t && saved(state)) {
        if (t->chars && t->chars->count > 0) {
          t->chars->chars[0].code = state.code;
          t->chars->chars[0].unicode = state.code;
        }
        t->font = state.font;
        t->flags = state.flags;
        t->matrix = state.matrix;
        t->fontSize = state.size;
        t->effectiveFontSize = state.size2;
        t->fakeBold = state.fakeBold;
        ZPMatrix m = r->matrix;
        zpTextComputeGlyphBoxes(t, &m);
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_ATTRIB: {
      ZPUndoAttribEntry entry{};
      // A paragraph mark keeps its paragraph's attributes in its paragraph dictionary.
      ZPDict** own = !t ? nullptr : zpFontIsSpecial(t->font) && t->paraStyle ? &t->paraStyle : &t->textAttribs;
      if (own && *own && saved(entry) && entry.key) {
        ZPObj old;
        memcpy(&old, entry.oldValue, sizeof old);
        if (*own == entry.dict) {
          if (old.kind == ZPOBJ_NULL)
            zpDictRemove(entry.dict, entry.key);
          else
            zpDictPut(entry.dict, entry.key, &old);
        } else {
          // The change gave the character a dictionary of its own: with only its Parent left, the
          // parent serves again.
          zpDictRemove(*own, entry.key);
          ZPDictEntry* first = zpDictFirstEntry(*own);
          if (first && !zpDictNextEntry(first) && strcmp(first->key, "Parent") == 0 &&
              first->value.kind == ZPOBJ_DICT)
            *own = first->value.payload.dict;
        }
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_RISE: {
      float rise = 0;
      if (t && saved(rise)) {
        t->rise = rise;
        t->matrix = r->matrix;
        relayout(t);
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_COLOURS:
      if (t) {
        t->fillColour = r->saved[0];
        t->strokeColour = r->saved[1];
        t->renderMode = uint8_t((t->renderMode & 0x10) | (r->savedPaint & ~0x10));
      } else if (zpVisualGetType(r->visual) == ZPVISUAL_PATH) {
        auto* path = reinterpret_cast<ZPPath*>(r->visual);
        path->fillColour = r->saved[0];
        path->strokeColour = r->saved[1];
        path->paintType = uint16_t(r->savedPaint);
      }
      {
        // Added to the area of the group's other records: a colour change records each character.
        ZPRect box = zpVisualGetBBox(r->visual);
        zpUndoRectAdd(&info->rect, &box);
      }
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_CHANGE_ID:
      if (t) t->ci = uint16_t(reinterpret_cast<uintptr_t>(r->data));
      return 0;
    case ZPUNDO_TL_PARA_DICT:
      if (t) t->paraStyle = static_cast<ZPDict*>(r->data);
      return 0;
    case ZPUNDO_TL_HORIZ_SCALE: {
      auto* entries = static_cast<ZPUndoScaleEntry*>(r->data);
      for (int32_t i = 0; entries && i < r->count; i++)
        if (ZPText* c = zpVisualAsText(entries[i].character)) {
          c->horizontalScale = entries[i].scale;
          relayout(c);
        }
      info->textChanged = 1;
      return 0;
    }
    case ZPUNDO_TL_MATRICES: {
      auto* entries = static_cast<ZPUndoMatrixEntry*>(r->data);
      for (int32_t i = 0; entries && i < r->count; i++)
        if (ZPText* c = zpVisualAsText(entries[i].character)) {
          ZPRect box = zpVisualGetBBox(entries[i].character);
          zpUndoRectAdd(&info->rect, &box);
          c->matrix = entries[i].matrix;
          relayout(c);
        }
      info->page = r->page;
      return 0;
    }
    case ZPUNDO_TL_DECORATION:
      common(true);
      return zpTDRestore(page, r->visual, r->data, size_t(r->count));
    case ZPUNDO_TL_LINES:
      return restoreGalleyRecord(r, info);
    case ZPUNDO_TL_REDACT:
      return zpTLUndoRestoreRedact(r, info);
    default:
      // A text-line kind nothing records undoes as nothing.
      return 0;
  }
}

}  // namespace

// ---- Galley-structure records ------------------------------------------------------------------

namespace {

struct LinePayload {  // kinds 3, 10, 15: then the caller's bytes
  uint8_t kind;
  ZPTLine* line;
};
struct SnapHeader {  // kind 4: then SnapLine[lines], then the characters of those lines in order
  uint8_t kind;
  ZPTLine* first;
  int32_t lines;
  int32_t chars;
  int32_t number;        // the box's snapshot number before this one
  ZPTLine* following;    // the chain's line after the box's lines
  ZPTextGalley* galley;  // NULL: a chain without boxes
};
struct SnapLine {
  ZPTLine* line;
  ZPTLine* prev;
  ZPTLine* next;
  ZPTextGalley* galley;
  int32_t count;
  float baseline;
  ZPPoint start;
};
struct SelectionPayload {  // kind 5
  uint8_t kind;
  ZPTLine* line;
  ZPTLSelect selection;
};
struct BoxPayload {  // kind 6
  uint8_t kind;
  ZPTLine* first;
  ZPTextGalley* box;
  ZPRect rect;
};
struct PairPayload {  // kinds 9, 12, 13
  uint8_t kind;
  ZPTLine* a;
  ZPTLine* b;
  int32_t aEndsBox;  // kind 9: A was the last line with characters of its box
};
struct SparePayload {  // kind 11
  uint8_t kind;
  ZPTLine* first;
  ZPTLine* last;
  ZPTLine* before;  // the chain's line before first, after last
  ZPTLine* after;
};
struct TabPayload {  // kind 16: each value a ZPObj, null when the key was absent
  uint8_t kind;
  ZPTLine* line;
  ZPDict* tab;
  ZPObj pos, type, leader, trailers, inheritsFID;
};
struct ListPayload {  // kind 20
  uint8_t kind;
  ZPTLine* line;
  int32_t type;
  int32_t level;
};
struct ReflowPayload {  // kind 1
  uint8_t kind;
  ZPTLine* line;
  ZPTLine* line2;
  ZPTLSelect selection;
  uint8_t mode;
};
struct CharEditPayload {  // kinds 2 and 3
  uint8_t kind;
  ZPTLine* line;
  int32_t index;
  ZPVisual* character;
  ZPVisual* next;
  ZPVisual* prev;
};
struct VAlignPayload {  // kind 14
  uint8_t kind;
  ZPTLine* first;
  uint8_t code;
};
struct IndentPayload {  // kind 19
  uint8_t kind;
  ZPTLine* line;
  void* unused;
  float distance;
};
struct SplitPayload {  // kind 12
  uint8_t kind;
  ZPTLine* a;
  ZPTLine* b;
  ZPRect box;  // A's box before the split
};
struct JoinPayload {  // kind 13
  uint8_t kind;
  ZPTLine* a;
  ZPTLine* b;
  ZPTextGalley* galley;  // B's box
  ZPVisual* before;      // the visual before B's box in its list (NULL: its group's first child)
  ZPVisual* parent;      // the group holding B's box (NULL: the page)
  ZPRect box;            // A's box before the join
  ZPQuad quad;           // and its quad (a turned box, a box of a turned page)
};
struct GalleyCopyPayload {  // kind 8
  uint8_t kind;
  ZPTLine* line;
  ZPTextGalley galley;
};

ZPSelect* selectOf(ZPTLine* line) {
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  return doc ? zpDocGetSelect(doc) : nullptr;
}

// The visual a galley record names: the line's first character, else the chain's first character,
// else the line's box.
ZPVisual* anchorOf(ZPTLine* line) {
  if (line->count > 0) return line->chars[0];
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    if (l->count > 0) return l->chars[0];
  return line->galley ? &line->galley->group.header : nullptr;
}

// Pushes a 0x802B record about the line. The record holds the line's own page (not the page that
// its index names now), so the lines and characters it names live as long as it does.
int pushLineRecord(ZPSelect* select, ZPTLine* line, ZPVisual* visual, const void* payload, size_t size) {
  int rc = zpTLUndoSave(select, visual, payload, int32_t(size), ZPUNDO_TL_LINES, zpTLGetPageNum(line));
  ZPUndoRecord* r = zpSelectUndoPeek(select);
  if (rc == 0 && line->page && r && r->type == ZPUNDO_TL_LINES && r->visual == visual)
    zpSelectUndoHoldPage(r, line->page);
  return rc;
}

int pushGalley(ZPTLine* line, const void* payload, size_t size) {
  ZPSelect* select = selectOf(line);
  if (!recording(select)) return 0;
  ZPVisual* anchor = anchorOf(line);
  if (!anchor) return 0;  // a chain of empty lines without a box: nothing for undo to find again
  return pushLineRecord(select, line, anchor, payload, size);
}

template <typename T>
bool payloadOf(const ZPUndoRecord* r, T* out) {
  if (!r->data || size_t(r->count) < sizeof(T)) return false;
  memcpy(out, r->data, sizeof(T));
  return true;
}

void addBox(ZPRect* to, ZPTLine* line) {
  if (line && line->galley) {
    ZPRect box = zpVisualGetBBox(&line->galley->group.header);
    zpUndoRectAdd(to, &box);
  }
}

// Moves the lines after last that belong to its box into the box's spare list, in order.
void makeSpares(ZPTLine* last) {
  ZPTextGalley* box = last->galley;
  if (!box) return;
  std::vector<ZPTLine*> run;
  for (ZPTLine* l = last->next; l && l->galley == box; l = l->next) run.push_back(l);
  if (run.empty()) return;
  zpTLLink(last, run.back()->next);
  if (!run.back()->next) last->next = nullptr;
  for (size_t i = run.size(); i-- > 0;) {
    run[i]->prev = nullptr;
    run[i]->next = box->spareLines;
    box->spareLines = run[i];
    box->spareCount++;
  }
}

// Undoes the spare run first .. last: off the box's spare list, back between before and after.
void restoreSpares(const SparePayload& p) {
  ZPTextGalley* box = p.first->galley;
  int32_t n = 1;
  for (ZPTLine* l = p.first; l != p.last && l->next; l = l->next) n++;
  if (box) {
    ZPTLine* pred = nullptr;
    for (ZPTLine* l = box->spareLines; l && l != p.first; l = l->next) pred = l;
    if (pred || box->spareLines == p.first) {
      if (pred)
        pred->next = p.last->next;
      else
        box->spareLines = p.last->next;
      if (p.last->next) p.last->next->prev = pred;
      box->spareCount = box->spareCount > n ? box->spareCount - n : 0;
    }
  }
  p.first->prev = nullptr;
  p.last->next = nullptr;
  zpTLLink(p.before, p.first);
  zpTLLink(p.last, p.after);
}

void restoreLinks(const PairPayload& p, ZPUndoInfo* info) {
  ZPTLine* a = p.a;
  ZPTLine* b = p.b;
  zpTLHideInvisibles(a);
  zpTLHideInvisibles(b);
  addBox(&info->rect, a);
  addBox(&info->rect2, b);
  if (p.aEndsBox || !a) {
    if (a) {
      ZPTLine* last = a;
      for (ZPTLine* l = a->next; l && l->galley == a->galley; l = l->next)
        if (l->count > 0) last = l;
      makeSpares(last);
      a = last;
    } else if (b && b->prev && b->galley && b->galley->firstLine == b && b->prev->galley != b->galley) {
      // Only a line that heads its box again is cut off: a join since may have made it a line
      // inside the box before it, which an undo of the join left there.
      addBox(&info->rect, b);
      b->prev->next = nullptr;
      b->prev = nullptr;
      return;
    } else if (!a) {
      return;
    }
  }
  if (!b && a && a->next) {
    addBox(&info->rect, a->next);
    a->next->prev = nullptr;
    a->next = nullptr;
  }
  zpTLLink(a, b);
}

// Puts the buffer of a line back to the recorded characters. 0 or DVK_ERR_NO_MEMORY.
int setLineChars(ZPTLine* line, ZPVisual* const* chars, int32_t count) {
  if (int rc = zpTLEnsureCharBuf(line)) return rc;
  dvkBufferClear(line->charBuf);
  if (count > 0 && dvkBufferAppend(line->charBuf, chars, sizeof(ZPVisual*) * size_t(count)) != 0)
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  line->chars = reinterpret_cast<ZPVisual**>(line->charBuf->data);
  line->count = count;
  for (int32_t i = 0; i < count; i++)
    if (ZPText* t = zpVisualAsText(chars[i])) t->line = line;
  return 0;
}

int restoreSnapshot(const ZPUndoRecord* r, ZPUndoInfo* info) {
  SnapHeader h{};
  if (!payloadOf(r, &h) || h.lines < 0 || h.chars < 0) return 0;
  size_t need = sizeof h + sizeof(SnapLine) * size_t(h.lines) + sizeof(ZPVisual*) * size_t(h.chars);
  if (size_t(r->count) < need) return 0;
  const auto* bytes = static_cast<const uint8_t*>(r->data);
  std::vector<SnapLine> lines(size_t(h.lines));
  if (h.lines > 0) memcpy(lines.data(), bytes + sizeof h, sizeof(SnapLine) * lines.size());
  std::vector<ZPVisual*> chars(size_t(h.chars));
  if (h.chars > 0) memcpy(chars.data(), bytes + sizeof h + sizeof(SnapLine) * lines.size(), sizeof(ZPVisual*) * chars.size());
  std::unordered_set<ZPTLine*> snapLines;
  for (const SnapLine& s : lines) snapLines.insert(s.line);
  // What the box holds now: characters and lines the snapshot does not know were added since.
  // A box cut out of the chain since stands in a chain of its own: every line's chain is walked.
  // Lines of other boxes are left to those boxes' snapshots of the same group.
  std::vector<ZPTLine*> nowLines;
  std::vector<ZPVisual*> nowChars;
  std::unordered_set<ZPTLine*> walked;
  auto walkChain = [&](ZPTLine* from) {
    for (ZPTLine* l = zpTLGetFirstLine(from); l && walked.insert(l).second; l = l->next) {
      if (l->galley != h.galley && !snapLines.count(l)) continue;
      nowLines.push_back(l);
      for (int32_t i = 0; i < l->count; i++) nowChars.push_back(l->chars[i]);
    }
  };
  walkChain(h.first);
  for (const SnapLine& s : lines) walkChain(s.line);
  std::unordered_set<ZPTLine*> mine(nowLines.begin(), nowLines.end());
  mine.insert(snapLines.begin(), snapLines.end());
  size_t at = 0;
  for (const SnapLine& s : lines) {
    if (s.count < 0 || at + size_t(s.count) > chars.size()) return 0;
    if (int rc = setLineChars(s.line, chars.data() + at, s.count)) return rc;
    at += size_t(s.count);
    s.line->prev = s.prev;
    s.line->next = s.next;
    s.line->galley = s.galley;
    s.line->baseline = s.baseline;
    s.line->start = s.start;
    s.line->needsRepaint = 1;
    zpTLSetChanged(s.line);
    addBox(&info->rect, s.line);
  }
  for (const SnapLine& s : lines)
    if (s.galley && (!s.prev || s.prev->galley != s.galley)) s.galley->firstLine = s.line;
  if (h.galley) h.galley->snapShots = h.number;
  std::unordered_set<ZPVisual*> known(chars.begin(), chars.end());
  for (ZPVisual* c : nowChars)
    if (!known.count(c))
      // A character added since, still in one of this box's lines (one that moved on to another
      // box is that box's). A deleted box stays out of the display list until its own undo, which
      // comes after this one: its characters are found in its group.
      if (ZPText* t = zpVisualAsText(c); t && t->line && mine.count(t->line) && t->line->page &&
          (zpPageHasVisual(t->line->page, c) ||
           (t->line->galley && zpVisualIsInside(c, &t->line->galley->group.header)))) {
        ZPRect box = zpVisualGetBBox(c);
        zpUndoRectAdd(&info->rect, &box);
        zpTextFreeCluster(t);
        zpPageDeleteVisual(t->line->page, c);
      }
  for (ZPTLine* l : nowLines) {
    if (snapLines.count(l)) continue;
    // A line made since: out of every chain, its buffer given back. A neighbour that still leads
    // to it (a line of another box, which a layout since ran on into this box) ends there: it would
    // otherwise keep this box in its chain after the undo.
    if (l->prev && l->prev->next == l && !mine.count(l->prev)) l->prev->next = nullptr;
    if (l->next && l->next->prev == l && !mine.count(l->next)) l->next->prev = nullptr;
    l->prev = l->next = nullptr;
    if (l->galley && l->galley->firstLine == l) l->galley->firstLine = nullptr;
    dvkBufferFree(l->charBuf);
    l->charBuf = nullptr;
    l->chars = nullptr;
    l->count = 0;
  }
  // The characters keep the places their matrices came back with (laying the lines out again
  // would move the text of a page opened for editing off where the page drew it); the boxes place
  // the text by their vertical alignment, which reads the lines' measured boxes, so the lines are
  // measured again first.
  for (const SnapLine& s : lines) zpTLMeasureLine(s.line);
  if (!lines.empty()) {
    zpGalleyReorderVisuals(lines.front().line);
    zpTLVerticalAlign(zpTLGetFirstLine(lines.front().line));
  }
  info->textChanged = 1;
  return 0;
}

// Whether the next older record on the stack is a 0x802B record of that kind.
bool olderIsKind(ZPTLine* line, uint8_t kind) {
  const ZPUndoRecord* older = zpSelectUndoPeek(selectOf(line));
  return older && older->type == ZPUNDO_TL_LINES && older->data && older->count > 0 &&
         *static_cast<const uint8_t*>(older->data) == kind;
}

// Lays the chain out again after characters came back or left: only the line in layout mode 1.
int reflowAfterEdit(ZPTLine* line, const ZPUndoInfo* info) {
  if (!line) return 0;
  if (info->textMode == 1) return zpTLReflowLine(line, line, zpTLGetParaAlign(line)) < 0 ? dvkErrorCodeOr(DVK_ERR_INVALID_ARG) : 0;
  return zpTLReflow(line, 0, nullptr);
}

// A deleted character goes back beside the neighbour it had.
int restoreDelete(const CharEditPayload& p, ZPUndoInfo* info) {
  if (!p.character) return 0;
  int32_t at = 0;
  if (zpTLFindCharLine(p.line, p.character, &at)) return 0;  // already back (a snapshot put it)
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (p.next && (line = zpTLFindCharLine(p.line, p.next, &index))) {
  } else if (p.prev && (line = zpTLFindCharLine(p.line, p.prev, &index))) {
    index++;
  } else if (p.line) {
    line = p.line;
    index = 0;
  } else {
    return 0;
  }
  info->textChanged = 1;
  if (ZPText* t = zpVisualAsText(p.character)) {
    info->textSelection = ZPTLSelect{line, t, t, 1};
    // The line's start is kept in page space, turned with its page already.
    t->matrix.f = line->start.y;
    if (index == 0) t->matrix.e = line->start.x;
  }
  if (int rc = zpTLInsertVisual(line, index, p.character)) return rc;
  ZPRect box = zpVisualGetBBox(p.character);
  zpUndoRectAdd(&info->rect, &box);
  return olderIsKind(line, ZPTL_UNDO_DELETE) ? 0 : reflowAfterEdit(line, info);
}

// An inserted character is taken out again.
int restoreInsert(const CharEditPayload& p, ZPUndoInfo* info) {
  int32_t index = 0;
  ZPTLine* line = p.character ? zpTLFindCharLine(p.line, p.character, &index) : nullptr;
  if (!line) return 0;
  info->textChanged = 1;
  if (int rc = zpTLRemoveCharAt(line, index)) return rc;
  // The caret goes where the character stood (before a soft hyphen there).
  ZPTLine* caretLine = p.line ? p.line : line;
  int32_t caret = index < caretLine->count ? index : caretLine->count - 1;
  if (caret > 0 && zpTLIsSoftHyphen(caretLine, caret)) caret--;
  if (caret >= 0 && caret < caretLine->count) {
    ZPRect box = zpVisualGetBBox(caretLine->chars[caret]);
    zpUndoRectAdd(&info->rect, &box);
    // A caret is a selection of no length before its character.
    ZPText* at = zpVisualAsText(caretLine->chars[caret]);
    info->textSelection = ZPTLSelect{caretLine, at, at, 0};
  }
  return olderIsKind(line, ZPTL_UNDO_INSERT) ? 0 : reflowAfterEdit(line, info);
}

// Takes the box off its page's galley list.
void leaveGalleyList(ZPPage* page, ZPTextGalley* box) {
  int64_t guard = int64_t(1) << 20;
  for (ZPTextGalley** at = &page->galleys; *at && guard-- > 0; at = &(*at)->nextGalley)
    if (*at == box) {
      *at = box->nextGalley;
      box->nextGalley = nullptr;
      return;
    }
}

bool inGalleyList(ZPPage* page, ZPTextGalley* box) {
  int64_t guard = int64_t(1) << 20;
  for (ZPTextGalley* g = page->galleys; g && guard-- > 0; g = g->nextGalley)
    if (g == box) return true;
  return false;
}

// Gives the lines from first on that belong to from to the box to, in chain order.
void moveLines(ZPTLine* first, ZPTextGalley* from, ZPTextGalley* to) {
  int64_t guard = int64_t(1) << 24;
  for (ZPTLine* l = first; l && l->galley == from && guard-- > 0; l = l->next) {
    l->galley = to;
    zpTLSetChanged(l);
  }
}

// A split box becomes one again: B's box gives its lines and characters back to A's and leaves the
// page, and A's box gets its rectangle back.
int restoreSplit(const SplitPayload& p, ZPUndoInfo* info) {
  ZPTextGalley* ga = p.a ? p.a->galley : nullptr;
  ZPPage* page = p.a ? p.a->page : nullptr;
  if (!ga || !page || !p.b) return 0;
  ZPTextGalley* gb = p.b->galley;
  zpTLLink(p.a, p.b);
  if (gb && gb != ga) {
    addBox(&info->rect, p.b);
    moveLines(p.b, gb, ga);
    gb->firstLine = nullptr;
    gb->removed = 1;
    leaveGalleyList(page, gb);
    zpGalleyReorderVisuals(p.a);
    // The box leaves without its chain, which its lines have left already.
    const auto saved = zpPageGetGroupUnlink(page);
    zpPageSetGroupUnlink(page, 0);
    if (zpPageHasVisual(page, &gb->group.header)) zpPageUnlinkVisual(page, &gb->group.header);
    zpPageSetGroupUnlink(page, saved);
  }
  info->textChanged = 1;
  if (dvkRectIsEmpty(&p.box)) return 0;
  if (int rc = zpGalleySetBounds(ga, &p.box)) return rc;
  addBox(&info->rect, p.a);
  return 0;
}

// Joined boxes are parted again: B's box comes back where it stood, with its lines and characters,
// and A's box gets its rectangle back.
int restoreJoin(const JoinPayload& p, ZPUndoInfo* info) {
  ZPTextGalley* ga = p.a ? p.a->galley : nullptr;
  ZPTextGalley* gb = p.galley;
  ZPPage* page = p.a ? p.a->page : nullptr;
  if (!ga || !gb || !page || !p.b || gb == ga) return 0;
  addBox(&info->rect, p.a);
  gb->firstLine = p.b;
  gb->removed = 0;
  moveLines(p.b, ga, gb);
  zpTLLink(p.a, p.b);
  if (!zpPageHasVisual(page, &gb->group.header)) {
    zpVisualUnlinkBoth(&gb->group.header);
    if (p.before && zpPageHasVisual(page, p.before))
      zpPageInsertVisualAfter(page, p.before, &gb->group.header);
    else if (p.parent && zpPageHasVisual(page, p.parent))
      zpGroupInsertFirstChild(p.parent, &gb->group.header);
    else
      zpPageInsertVisualAfter(page, &ga->group.header, &gb->group.header);
  }
  if (!inGalleyList(page, gb)) {
    gb->nextGalley = ga->nextGalley;
    ga->nextGalley = gb;
  }
  zpGalleyReorderVisuals(p.a);
  info->textChanged = 1;
  if (!dvkRectIsEmpty(&p.box)) {
    if (int rc = zpGalleySetBounds(ga, &p.box)) return rc;
    // Bounds alone lose the lean of a turned box: its own quad goes back too (a box that never
    // had one keeps what the bounds gave it).
    ZPRect quadBounds{};
    dvkQuadBounds(&quadBounds, &p.quad);
    if (!dvkRectIsEmpty(&quadBounds)) zpGalleySetQuad(ga, &p.quad);
  }
  addBox(&info->rect2, p.b);
  return 0;
}

// A box made (or built again) from the line goes: off the page's galley list and the display list,
// its lines emptied; a new box's paragraph mark leaves the page with it.
int restoreNewGalley(ZPTLine* line, bool isNew, ZPUndoInfo* info) {
  ZPTextGalley* galley = line->galley;
  ZPPage* page = line->page;
  if (!galley || !page) return 0;
  leaveGalleyList(page, galley);
  // The box's lines leave the chain; the lines around them join.
  std::vector<ZPTLine*> own;
  int64_t guard = int64_t(1) << 24;
  for (ZPTLine* l = line; l && l->galley == galley && guard-- > 0; l = l->next) own.push_back(l);
  ZPTLine* before = line->prev;
  ZPTLine* after = own.back()->next;
  if (before) before->next = after;
  if (after) after->prev = before;
  for (ZPTLine* l : own) l->prev = l->next = nullptr;
  if (isNew && line->count > 0) {
    ZPVisual* first = line->chars[0];
    zpTextFreeCluster(zpVisualAsText(first));
    zpPageDeleteVisual(page, first);
  }
  for (ZPTLine* l : own) zpTLClearGalleyLines(l);
  info->rect = zpVisualGetBBox(&galley->group.header);
  const auto saved = zpPageGetGroupUnlink(page);
  zpPageSetGroupUnlink(page, 0);
  if (zpPageHasVisual(page, &galley->group.header)) zpPageUnlinkVisual(page, &galley->group.header);
  zpPageSetGroupUnlink(page, saved);
  galley->firstLine = nullptr;
  galley->removed = 1;
  info->textCleared = 1;
  return 0;
}

// A line added to a chain goes: out of the chain (its neighbours join), its lone character off the
// page, and it stands alone and empty.
int restoreAddedLine(ZPTLine* line, ZPUndoInfo* info) {
  if (line->prev) line->prev->next = line->next;
  if (line->next) line->next->prev = line->prev;
  line->prev = line->next = nullptr;
  if (line->count == 1 && line->page) {
    zpTextFreeCluster(zpVisualAsText(line->chars[0]));
    zpPageDeleteVisual(line->page, line->chars[0]);
  }
  if (line->galley) {
    info->rect = zpVisualGetBBox(&line->galley->group.header);
    if (line->galley->firstLine == line) line->galley->firstLine = nullptr;
  }
  zpTLClearGalleyLines(line);
  info->textCleared = 1;
  return 0;
}

int restoreGalleyRecord(ZPUndoRecord* r, ZPUndoInfo* info) {
  uint8_t kind = r->data && r->count > 0 ? *static_cast<const uint8_t*>(r->data) : 0;
  if (DVKProgress* progress = zpGetTLocalProgress())
    dvkProgressMessage(progress, 1, zpGStrTr("Undoing %s"), zpTLUndoKindName(r->count > 0 ? r->data : nullptr));
  info->page = r->page;
  zpUndoRectAdd(&info->rect, &r->rect);
  switch (kind) {
    case ZPTL_UNDO_REFLOW: {
      ReflowPayload p{};
      if (!payloadOf(r, &p)) return 0;
      if (p.line) p.line->needsReflow = 1;
      info->textChanged = 1;
      info->textMode = p.mode;
      return 0;
    }
    case ZPTL_UNDO_DELETE: {
      CharEditPayload p{};
      return payloadOf(r, &p) ? restoreDelete(p, info) : 0;
    }
    case ZPTL_UNDO_INSERT: {
      CharEditPayload p{};
      if (size_t(r->count) >= sizeof p) {
        payloadOf(r, &p);
        return restoreInsert(p, info);
      }
      // The line form: a paragraph mark given to an empty line.
      LinePayload l{};
      if (payloadOf(r, &l) && l.line && l.line->count == 1 && zpTLEndsWithParaMark(l.line)) {
        info->textChanged = 1;
        return zpTLRemoveCharAt(l.line, 0);
      }
      return 0;
    }
    case ZPTL_UNDO_SNAPSHOT:
      return restoreSnapshot(r, info);
    case ZPTL_UNDO_SELECTION: {
      SelectionPayload p{};
      if (!payloadOf(r, &p)) return 0;
      info->textSelection = p.selection;
      info->textCleared = 0;
      info->textSelected = 1;
      if (dvkRectIsEmpty(&info->rect) && p.line) info->rect = p.line->box;
      return 0;
    }
    case ZPTL_UNDO_BOX:
    case ZPTL_UNDO_BOX_DIRECT: {
      BoxPayload p{};
      if (!payloadOf(r, &p) || !p.box) return 0;
      info->textChanged = 1;
      if (kind == ZPTL_UNDO_BOX) info->rect = p.rect;
      return zpGalleySetBounds(p.box, &p.rect);
    }
    case ZPTL_UNDO_BOX_COPY: {
      GalleyCopyPayload p{};
      if (payloadOf(r, &p) && p.line && p.line->galley) *p.line->galley = p.galley;
      return 0;
    }
    case ZPTL_UNDO_VALIGN: {
      VAlignPayload p{};
      if (!payloadOf(r, &p) || !p.first || !p.first->galley) return 0;
      zpGalleySetVAlign(p.first->galley, p.code);  // gives whether it changed, never an error
      info->rect = zpVisualGetBBox(&p.first->galley->group.header);
      info->textChanged = 1;
      return 0;
    }
    case ZPTL_UNDO_INDENT: {
      IndentPayload p{};
      if (!payloadOf(r, &p) || !p.line) return 0;
      p.line->needsReflow = 1;
      info->textChanged = 1;
      ZPDict* attribs = zpTLGetParaAttribs(p.line, nullptr);
      if (!attribs) return 0;
      return zpDictPutReal(attribs, "StartIndent", zpStyleGetReal(attribs, "StartIndent") - p.distance);
    }
    case ZPTL_UNDO_LINKS: {
      PairPayload p{};
      if (payloadOf(r, &p) && (p.a || p.b)) restoreLinks(p, info);
      return 0;
    }
    case ZPTL_UNDO_SPARES: {
      SparePayload p{};
      if (payloadOf(r, &p) && p.first && p.last) restoreSpares(p);
      info->textChanged = 1;
      return 0;
    }
    case ZPTL_UNDO_TAB: {
      TabPayload p{};
      if (!payloadOf(r, &p) || !p.tab) return 0;
      std::pair<const char*, const ZPObj*> keys[] = {{"Pos", &p.pos},
                                                     {"Type", &p.type},
                                                     {"TabLeader", &p.leader},
                                                     {"TabTrailers", &p.trailers},
                                                     {"TabInheritsFID", &p.inheritsFID}};
      for (auto& [key, value] : keys) {
        if (value->kind == ZPOBJ_NULL)
          zpDictRemove(p.tab, zpNameIntern(key));
        else if (int rc = zpDictPut(p.tab, zpNameIntern(key), value))
          return rc;
      }
      info->textChanged = 1;
      if (!p.line) return 0;
      // The stop's place and leader show only through the layout: the paragraph is laid out again
      // now, as the change itself did.
      p.line->needsReflow = 1;
      return reflowAfterEdit(p.line, info);
    }
    case ZPTL_UNDO_LIST: {
      ListPayload p{};
      if (!payloadOf(r, &p) || !p.line) return 0;
      p.line->needsReflow = 1;
      info->textChanged = 1;
      dvkErrorClear();
      zpTLSetListLevel(p.line, zpTLGetParaAttribs(p.line, nullptr), p.type, p.level);
      return dvkErrorGetCode();
    }
    case ZPTL_UNDO_NEW_GALLEY:
    case ZPTL_UNDO_REBUILD_GALLEY: {
      LinePayload p{};
      return payloadOf(r, &p) && p.line ? restoreNewGalley(p.line, kind == ZPTL_UNDO_NEW_GALLEY, info) : 0;
    }
    case ZPTL_UNDO_SPLIT: {
      SplitPayload p{};
      return payloadOf(r, &p) ? restoreSplit(p, info) : 0;
    }
    case ZPTL_UNDO_MERGE: {
      JoinPayload p{};
      return payloadOf(r, &p) ? restoreJoin(p, info) : 0;
    }
    case ZPTL_UNDO_REMOVED_GALLEY: {
      // The box was only marked removed: it is a box again.
      LinePayload p{};
      if (payloadOf(r, &p) && p.line && p.line->galley) p.line->galley->removed = 0;
      return 0;
    }
    case ZPTL_UNDO_CUT_LINE: {
      LinePayload p{};
      return payloadOf(r, &p) && p.line ? restoreAddedLine(p.line, info) : 0;
    }
    default:
      return 0;  // a kind nothing records undoes as nothing
  }
}

// Whether the open undo group already holds a snapshot of the box (of the chain that starts at
// first, for a chain without boxes).
bool groupHasSnapshot(ZPSelect* select, ZPTextGalley* galley, ZPTLine* first) {
  for (int32_t i = select->undoTop - 1; i >= 0; i--) {
    const ZPUndoRecord* r = select->undoRecords[i];
    if (r->type == ZPUNDO_BEGIN || r->type == ZPUNDO_END) return false;
    SnapHeader h{};
    if (r->type == ZPUNDO_TL_LINES && payloadOf(r, &h) && h.kind == ZPTL_UNDO_SNAPSHOT && h.galley == galley &&
        (galley || h.first == first))
      return true;
  }
  return false;
}

// When a snapshot of a box is taken: at its first change only, always, or once per undo group.
enum class SnapWhen { FirstChange, Always, OncePerGroup };

// Snapshot of the lines from first on that belong to galley (NULL: a chain without boxes).
int recordSnapshot(ZPTLine* first, ZPTextGalley* galley, SnapWhen when) {
  ZPSelect* select = selectOf(first);
  if (!recording(select)) return 0;
  // Normally only a box's first change takes one: later changes are undone by their own records
  // and the reflow after them, so a keystroke never copies the whole story.
  if (when == SnapWhen::FirstChange && (galley ? galley->snapShots > 0 : groupHasSnapshot(select, galley, first)))
    return 0;
  if (when == SnapWhen::OncePerGroup && groupHasSnapshot(select, galley, first)) return 0;
  SnapHeader h{ZPTL_UNDO_SNAPSHOT, first, 0, 0, galley ? galley->snapShots : 0, nullptr, galley};
  std::vector<SnapLine> lines;
  std::vector<ZPVisual*> chars;
  std::unordered_set<ZPTLine*> seen;
  auto take = [&](ZPTLine* l) {
    lines.push_back({l, l->prev, l->next, l->galley, l->count, l->baseline, l->start});
    chars.insert(chars.end(), l->chars, l->chars + l->count);
    h.following = l->next;
  };
  if (galley) {
    // Every line of the box, wherever it stands in the chain: undo treats a line of the box that
    // the snapshot lacks as made since.
    for (ZPTLine* l = zpTLGetFirstLine(first); l && seen.insert(l).second; l = l->next)
      if (l->galley == galley) take(l);
  } else {
    for (ZPTLine* l = first; l && !l->galley && seen.insert(l).second; l = l->next) take(l);
  }
  if (lines.empty()) return 0;
  h.first = lines.front().line;
  h.lines = int32_t(lines.size());
  h.chars = int32_t(chars.size());
  std::vector<uint8_t> payload(sizeof h + sizeof(SnapLine) * lines.size() + sizeof(ZPVisual*) * chars.size());
  memcpy(payload.data(), &h, sizeof h);
  if (!lines.empty()) memcpy(payload.data() + sizeof h, lines.data(), sizeof(SnapLine) * lines.size());
  if (!chars.empty())
    memcpy(payload.data() + sizeof h + sizeof(SnapLine) * lines.size(), chars.data(), sizeof(ZPVisual*) * chars.size());
  if (int rc = pushGalley(first, payload.data(), payload.size())) return rc;
  for (const SnapLine& s : lines)
    if (s.count > 0)
      if (int rc = zpTLUndoSave(select, s.line->chars[0], s.line->chars, s.count, ZPUNDO_TL_MATRICES,
                                zpTLGetPageNum(s.line)))
        return rc;
  if (galley) galley->snapShots++;
  return 0;
}

// Snapshots of each box of the line's chain, in chain order.
int recordChainSnapshots(ZPTLine* line, SnapWhen when) {
  ZPTLine* first = zpTLGetFirstLine(line);
  std::unordered_set<ZPTextGalley*> done;
  int64_t guard = int64_t(1) << 24;
  for (ZPTLine* l = first; l && guard-- > 0; l = l->next) {
    if (l != first && l->prev && l->galley == l->prev->galley) continue;
    if (l->galley && !done.insert(l->galley).second) continue;
    if (int rc = recordSnapshot(l, l->galley, when)) return rc;
  }
  return 0;
}

}  // namespace

int zpTLUndoSaveGalley(int kind, ZPTLine* line, int32_t count, const void* data) {
  if (!line || !recording(selectOf(line))) return 0;
  LinePayload p{uint8_t(kind), line};
  std::vector<uint8_t> bytes(sizeof p + size_t(count > 0 && data ? count : 0));
  memcpy(bytes.data(), &p, sizeof p);
  if (bytes.size() > sizeof p) memcpy(bytes.data() + sizeof p, data, bytes.size() - sizeof p);
  return pushGalley(line, bytes.data(), bytes.size());
}

int zpTLSaveMakeSpares(ZPTLine* first, ZPTLine* last) {
  if (!first) return 0;
  if (!last) last = first;
  SparePayload p{ZPTL_UNDO_SPARES, first, last, first->prev, last->next};
  return pushGalley(first, &p, sizeof p);
}

int zpTLSaveSplitGalleys(ZPTLine* a, ZPTLine* b) {
  if (!a) return 0;
  SplitPayload p{ZPTL_UNDO_SPLIT, a, b, {}};
  if (a->galley) p.box = zpVisualGetBBox(&a->galley->group.header);
  return pushGalley(a, &p, sizeof p);
}

int zpTLSaveJoinGalleys(ZPTLine* line) {
  if (!line || !line->next) return 0;
  ZPTextGalley* gb = line->next->galley;
  JoinPayload p{ZPTL_UNDO_MERGE, line, line->next, gb, nullptr, nullptr, {}, {}};
  if (gb) {
    p.before = zpVisualGetPrev(&gb->group.header);
    p.parent = zpVisualGetParent(&gb->group.header);
    // A first child's previous link is its group.
    if (p.before && (p.before == p.parent || (p.parent && zpGroupGetFirstChild(p.parent) == &gb->group.header)))
      p.before = nullptr;
  }
  if (line->galley) {
    p.box = zpVisualGetBBox(&line->galley->group.header);
    p.quad = line->galley->group.header.quad;
  }
  return pushGalley(line, &p, sizeof p);
}

int zpTLSaveGalleyLink(ZPTLine* line, ZPTLine* other) {
  ZPTLine* a = line;
  while (a && a->count == 0) a = a->prev;
  if (!a && !other) return 0;
  int32_t endsBox = 0;
  if (a) {
    endsBox = 1;
    for (ZPTLine* l = a->next; l && l->galley == a->galley; l = l->next)
      if (l->count > 0) endsBox = 0;
  }
  PairPayload p{ZPTL_UNDO_LINKS, a, other, endsBox};
  return pushGalley(a ? a : other, &p, sizeof p);
}

int zpTLSaveTabStop(ZPTLine* line, ZPDict* tab) {
  if (!line || !tab) return 0;
  TabPayload p{ZPTL_UNDO_TAB, line, tab, {}, {}, {}, {}, {}};
  // The keys the stop's setters write (text/zptltab.h).
  if (ZPObj* v = zpDictProbe(tab, "Pos")) p.pos = *v;
  if (ZPObj* v = zpDictProbe(tab, "Type")) p.type = *v;
  if (ZPObj* v = zpDictProbe(tab, "TabLeader")) p.leader = *v;
  if (ZPObj* v = zpDictProbe(tab, "TabTrailers")) p.trailers = *v;
  if (ZPObj* v = zpDictProbe(tab, "TabInheritsFID")) p.inheritsFID = *v;
  dvkErrorClear();
  return pushGalley(line, &p, sizeof p);
}

int zpTLSaveListLevel(ZPTLine* line, int32_t oldLevel, int32_t oldType) {
  ZPTLine* first = zpTLGetParaFirstLine(line);
  if (!first) return 0;
  ListPayload p{ZPTL_UNDO_LIST, first, oldType, oldLevel};
  return pushGalley(first, &p, sizeof p);
}

int zpGalleySaveBBox(ZPTextGalley* box) {
  return box ? zpSelectUndoSaveBox(selectOf(box->firstLine), box) : 0;
}

int zpTLSaveVAlign(ZPTextGalley* box) {
  ZPTLine* first = box ? box->firstLine : nullptr;
  if (!first || first->count == 0) return 0;
  VAlignPayload p{ZPTL_UNDO_VALIGN, first, box->vAlign};
  return pushGalley(first, &p, sizeof p);
}

int zpTLRecordSnapShot(ZPTextGalley* box, int force) {
  if (!box || !box->firstLine) return 0;
  return recordSnapshot(box->firstLine, box, force ? SnapWhen::Always : SnapWhen::FirstChange);
}

int zpSelectUndoSaveBox(ZPSelect* select, ZPTextGalley* box) {
  if (!box || !recording(select)) return 0;
  BoxPayload p{ZPTL_UNDO_BOX, box->firstLine, box, zpVisualGetBBox(&box->group.header)};
  return zpTLUndoSave(select, &box->group.header, &p, int32_t(sizeof p), ZPUNDO_TL_LINES,
                      box->firstLine ? zpTLGetPageNum(box->firstLine) : -1);
}

int zpTLSaveChainSnapShots(ZPTLine* line) { return line ? recordChainSnapshots(line, SnapWhen::FirstChange) : 0; }

int zpTLSaveChainSnapShotsForced(ZPTLine* line) { return line ? recordChainSnapshots(line, SnapWhen::Always) : 0; }

int zpTLSaveChainSnapShotsInGroup(ZPTLine* line) {
  return line ? recordChainSnapshots(line, SnapWhen::OncePerGroup) : 0;
}

int zpTLSelectSaveUndo(ZPTLSelect* selection) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!selection || !zpTLSelectGetStart(selection, &line, &index)) return 0;
  SelectionPayload p{ZPTL_UNDO_SELECTION, line, *selection};
  return pushGalley(line, &p, sizeof p);
}

int zpTLSaveUndoAt(ZPTLine* line, int32_t index) {
  if (!line || !recording(selectOf(line))) return 0;
  ZPTLSelect* at = zpTLSelectRange(line, index, line, index);
  if (!at) {
    dvkErrorClear();  // no character there: nothing to select again
    return 0;
  }
  int rc = zpTLSelectSaveUndo(at);
  free(at);
  return rc;
}

int zpTLSaveLineUndo(ZPTLine* line) {
  if (!line) return 0;
  ZPText* first = line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  ReflowPayload p{ZPTL_UNDO_REFLOW, line, line, {line, first, first, 0}, 0};
  return pushGalley(line, &p, sizeof p);
}

int zpTLSelectSaveLayoutUndo(ZPTLSelect* selection, int mode) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!selection || !zpTLSelectGetStart(selection, &line, &index)) return 0;
  ReflowPayload p{ZPTL_UNDO_REFLOW, line, line, *selection, uint8_t(mode)};
  return pushGalley(line, &p, sizeof p);
}

int zpTLSaveCharEdit(int kind, ZPTLine* line, int32_t index, ZPVisual* character) {
  if (kind != ZPTL_UNDO_DELETE && kind != ZPTL_UNDO_INSERT) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLSaveCharEdit: kind %d", kind);
    return DVK_ERR_INVALID_ARG;
  }
  if (!line || index < 0 || index > line->count) return 0;
  ZPSelect* select = selectOf(line);
  if (!recording(select)) return 0;
  if (!character && index < line->count) character = line->chars[index];
  if (!character) return 0;
  CharEditPayload p{uint8_t(kind), line, index, character, nullptr, nullptr};
  ZPTLine* l = line;
  int32_t i = index;
  if (zpTLGotoPrevChar(&l, &i)) {
    if (zpTLIsSoftHyphen(l, i) && !zpTLGotoPrevChar(&l, &i)) l = nullptr;
    p.prev = l ? l->chars[i] : nullptr;
  }
  l = line;
  i = index;
  if (zpTLGotoNextChar(&l, &i)) {
    if (zpTLIsSoftHyphen(l, i) && !zpTLGotoNextChar(&l, &i)) l = nullptr;
    p.next = l ? l->chars[i] : nullptr;
  }
  return pushLineRecord(select, line, character, &p, sizeof p);
}

int zpTLSaveIndentUndo(ZPTLine* line, float distance) {
  if (!line) return 0;
  IndentPayload p{ZPTL_UNDO_INDENT, line, nullptr, distance};
  return pushGalley(line, &p, sizeof p);
}

const char* zpTLUndoKindName(const void* payload) {
  if (!payload) return "<NULL>";
  static constexpr const char* names[] = {nullptr,          "reflow",        "delete",        "insert",
                                          "snap-shot",      "selection",     "galley-bbox",   nullptr,
                                          "galley-snapshot", "galley-link",  "new-galley",    "make spares",
                                          "split-galleys",  "join-galleys",  nullptr,         nullptr,
                                          nullptr,          nullptr,         "rebuild-galley", "indent"};
  uint8_t kind = *static_cast<const uint8_t*>(payload);
  const char* name = kind < std::size(names) ? names[kind] : nullptr;
  return name ? name : "<unknown>";
}
