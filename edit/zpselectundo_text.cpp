// Text-line undo records: the general recorder, the recorders of character arrays, and the restorers
// the group undo runs for them.
#include <cstring>

#include "content/zppath.h"
#include "content/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "edit/zptext.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "text/zptext.h"
#include "text/zptline.h"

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
  for (ZPVisual* p = zpVisualWalkPrev(v); p && p != &page->head; p = zpVisualWalkPrev(p)) {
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

}  // namespace

int zpTLUndoSave(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type, int32_t page) {
  if (!recording(select)) return 0;
  if (!visual) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "No Vis object array for zpTLUndoSave");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPText* t = type == ZPUNDO_TL_MATRICES ? nullptr : zpVisualAsText(visual);
  if ((type == ZPUNDO_TL_REMOVE || type == ZPUNDO_TL_ADD) && isMarkOrBreak(t)) return 0;
  if (type == ZPUNDO_TL_DECORATION) return dvkErrorNotInVersion("zpTLUndoSave: decoration records");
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
        zpPageInsertVisualAfter(page, r->before ? r->before : &page->head, r->visual);
      if (t) {
        t->matrix = r->matrix;
        relayout(t);
        t->renderMode = uint8_t(t->renderMode & ~0x10);
      }
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_ADD:
      zpUndoRectAdd(&info->rect, &r->rect);
      if (page && zpPageHasVisual(page, r->visual)) zpPageUnlinkVisual(page, r->visual);
      info->page = r->page;
      return 0;
    case ZPUNDO_TL_CHAR_SPACING: {
      auto* entries = static_cast<ZPUndoSpacingEntry*>(r->data);
      for (int32_t i = 0; entries && i < r->count; i++)
        if (ZPText* c = zpVisualAsText(entries[i].character)) c->charSpacing = entries[i].spacing;
      info->textChanged = 1;
      return 0;
    }
    case ZPUNDO_TL_WORD_SPACING: {
      float pair[2];
      if (t && saved(pair)) t->wordSpacing = pair[0];
      common(true);
      return 0;
    }
    case ZPUNDO_TL_FONT_SIZE: {
      float size = 0;
      if (t && saved(size) && size > 0) {
        // Spacing and the rendered size scale with the size.
        float factor = t->fontSize / size;
        if (factor > 0) {
          t->charSpacing /= factor;
          t->wordSpacing /= factor;
          t->effectiveFontSize /= factor;
        }
        t->fontSize = size;
        t->matrix = r->matrix;
        relayout(t);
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
        ZPMatrix m = r->matrix;
        zpTextComputeGlyphBoxes(t, &m);
      }
      common(true);
      return 0;
    }
    case ZPUNDO_TL_ATTRIB: {
      ZPUndoAttribEntry entry{};
      if (t && t->textAttribs && saved(entry) && entry.key) {
        ZPObj old;
        memcpy(&old, entry.oldValue, sizeof old);
        if (t->textAttribs == entry.dict) {
          if (old.kind == ZPOBJ_NULL)
            zpDictRemove(entry.dict, entry.key);
          else
            zpDictPut(entry.dict, entry.key, &old);
        } else {
          // The change gave the character a dictionary of its own: with only its Parent left, the
          // parent serves again.
          zpDictRemove(t->textAttribs, entry.key);
          ZPDictEntry* first = zpDictFirstEntry(t->textAttribs);
          if (first && !zpDictNextEntry(first) && strcmp(first->key, "Parent") == 0 &&
              first->value.kind == ZPOBJ_DICT)
            t->textAttribs = first->value.payload.dict;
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
      info->rect = zpVisualGetBBox(r->visual);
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
      return dvkErrorNotInVersion("zpSelectUndo: decoration records");
    case ZPUNDO_TL_LINES:
      return dvkErrorNotInVersion("zpSelectUndo: text-line snapshots");
    case ZPUNDO_TL_REDACT:
      return dvkErrorNotInVersion("zpSelectUndo: redaction of characters");
    default:
      // A text-line kind nothing records undoes as nothing.
      return 0;
  }
}
