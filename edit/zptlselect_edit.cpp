// Deleting and splitting the characters of a text selection.
#include "edit/zptlselect_edit.h"

#include <vector>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptext.h"
#include "text/zptlchars.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptllist.h"
#include "text/zptlreflow.h"
#include "text/zptlselect.h"
#include "text/zptlselect_internal.h"
#include "text/zptlstyle.h"

// ---- Deleting -------------------------------------------------------------------------------

int zpTLSelectDeleteChars(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  if (int rc = zpTLSelectSaveUndo(s)) return rc;
  if (int rc = zpTLSaveChainSnapShots(sl)) return rc;
  ZPPage* page = sl->page;
  if (page && sl->count > 0) zpFormMarkModified(page, sl->chars[0]);
  int32_t wasNoMarks = zpSetNoFormMarks(1);
  // A list label deleted from a paragraph's start takes the paragraph out of its list (the label
  // itself goes with the selection). Refused while bullets are off, when there is no list to leave.
  std::vector<ZPTLine*> listStarts;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t) {
    if (from == 0 && zpTextIsListLabel(l->chars[0]) && zpTLGetParaFirstLine(l) == l) listStarts.push_back(l);
    return 0;
  });
  for (ZPTLine* l : listStarts) zpTLSetListLevel(l, zpTLGetParaAttribs(l, nullptr), 0, 0);
  // The paragraph remembers the font it starts with, so that text typed into it once it is empty
  // looks like what was there. A font preview only renders and changes nothing.
  if (!zpGetFontPreview()) zpTLSetParaFontFromFirstChar(sl);
  // A deletion that starts inside a paragraph merges the paragraphs after it into that one.
  ZPDict* kept = si > 0 || (sl->prev && !zpTLIsParaEnd(sl->prev)) ? zpTLGetParaAttribs(sl, nullptr) : nullptr;
  int rc = zpTLSelForRangeLines(sl, si, el, ei, [](ZPTLine* l, int32_t from, int32_t to) {
    // zpTLDeleteChar keeps the story's last paragraph mark and moves the caret anchor off what goes.
    for (int32_t n = to - from + 1; n > 0 && from < l->count; n--) {
      int32_t before = l->count;
      if (int rc = zpTLDeleteChar(l, from)) return rc;
      if (l->count == before) from++;  // kept: step over it
    }
    return 0;
  });
  zpSetNoFormMarks(wasNoMarks);
  if (rc) return rc;
  ZPVisual* mark = nullptr;
  ZPSelect* select = page && page->doc ? zpDocGetSelect(page->doc) : nullptr;
  if (kept && zpTLGetParaAttribs(sl, &mark) != kept && mark && !zpSelectUndoIsSuspended(select)) {
    if (int err = zpTLUndoSave(select, mark, nullptr, 0, ZPUNDO_TL_PARA_DICT, zpTLGetPageNum(sl))) return err;
    zpVisualAsText(mark)->paraStyle = kept;
  }
  if (page) zpPageSetEdited(page);
  return 0;
}

int zpTLSelectSplitChars(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // Gathered first: the insertions shift the positions of what follows.
  std::vector<ZPText*> several;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++) {
      ZPText* t = zpVisualAsText(l->chars[i]);
      if (t && t->chars && t->chars->count > 1) several.push_back(t);
    }
    return 0;
  });
  for (ZPText* t : several) {
    std::vector<ichar> rest;
    for (uint64_t k = 1; k < t->chars->count; k++) {
      const ZPChar& c = t->chars->chars[k];
      rest.push_back(c.unicode ? ichar(c.unicode) : zpFontCodeToUnicode(t->font, c.code));
    }
    t->chars->count = 1;
    int32_t index = 0;
    ZPTLine* l = zpTLFindCharLine(sl, &t->header, &index);
    if (!l) continue;
    for (size_t k = 0; k < rest.size(); k++)
      if (int rc = zpTLInsertChar(l, index + 1 + int32_t(k), rest[k], t->font, 0, nullptr, nullptr)) return rc;
  }
  return 0;
}

int zpTLSelectDelete(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  if (int rc = zpTLSelectDeleteChars(s)) return rc;
  return zpTLReflow(sl, 0, nullptr);
}

// ---- Undo snapshots ----------------------------------------------------------------------------

int zpTLSelectRecordSnapShots(ZPTLSelect* s) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (zpTLSelectGetStart(s, &line, &index)) zpTLSaveChainSnapShots(line);
  return 0;
}
