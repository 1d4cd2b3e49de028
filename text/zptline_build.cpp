// Text lines built from the text of a parsed page.
#include "text/zptline_build.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "fonts/zpfont.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"
#include "text/zpbidi.h"
#include "text/zptext.h"
#include "text/zptlfield.h"
#include "text/zptlgalley.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"
#include "fonts/zpdocfonts.h"

namespace {

// Chains come from files: every walk along them stops after this many lines.
constexpr int64_t kChainGuard = int64_t(1) << 24;
// A tab-fill count read from a file is a float; more tabs than this in one place is nonsense.
constexpr int32_t kMaxRestoredTabs = 256;

ZPPoint firstStart(const ZPText* t) {
  for (uint64_t i = 0; t->chars && i < t->chars->count; i++)
    if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetStart(&t->chars->chars[i]);
  return ZPPoint{t->matrix.e, t->matrix.f};
}

ZPPoint lastEnd(const ZPText* t) {
  for (uint64_t i = t->chars ? t->chars->count : 0; i-- > 0;)
    if (!zpCharIsUnset(&t->chars->chars[i])) return zpCharGetEnd(&t->chars->chars[i]);
  return ZPPoint{t->matrix.e, t->matrix.f};
}

bool isTabFill(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && (t->flags & ZP_TEXT_TAB);
}

bool endsWithBreak(ZPTLine* line) {
  return line && line->count > 0 && zpTextIsBreakChar(line->chars[line->count - 1]);
}

// A line that holds characters, none of which draws anything.
bool isBlankLine(ZPTLine* line) {
  if (!line || line->count <= 0) return false;
  for (int32_t i = 0; i < line->count; i++) {
    ZPVisual* c = line->chars[i];
    const ZPText* t = zpVisualAsText(c);
    if (!t) return false;
    if (t->font && zpFontIsSpecial(t->font)) continue;
    if (zpTextIsBlankMarker(c) || zpTextIsBlank(c)) continue;
    if (zpTextGetUnichar(c) == u' ') continue;
    return false;
  }
  return true;
}

void clearSpacing(ZPVisual* v) {
  if (ZPText* t = zpVisualAsText(v)) t->charSpacing = t->wordSpacing = 0;
}

void freeLineBuffer(ZPTLine* line) {
  dvkBufferFree(line->charBuf);
  line->charBuf = nullptr;
  line->chars = nullptr;
  line->count = 0;
}

void syncFromBuffer(ZPTLine* line) {
  line->chars = reinterpret_cast<ZPVisual**>(line->charBuf->data);
  line->count = int32_t(line->charBuf->length / int64_t(sizeof(ZPVisual*)));
}

// The character's own attributes without TabLeader: the dict may be shared with other characters,
// so the character gets a copy.
int dropTabLeader(ZPText* t) {
  ZPDict* own = zpDictCopy(t->textAttribs);
  if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpDictRemove(own, zpNameIntern("TabLeader"));
  t->textAttribs = own;
  return 0;
}

// Whether the visual will act as a tab in the line: a leader mark counts only while tab detection
// is on, since the line drops it otherwise.
bool willBeTabChar(const ZPVisual* v) {
  if (zpGetDetectTabs()) return zpTextIsTabChar(v);
  const ZPText* t = zpVisualAsText(v);
  return t && t->font && zpFontIsSpecial(t->font) && zpTextGetCode(v) == ZPTL_TAB;
}

bool willActAsTab(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && (willBeTabChar(v) || ((t->flags & ZP_TEXT_TAB) && t->tabWidth > 0));
}

// A blank marker wanted at the NULL entry between prev and next (d: the common gap).
bool wantsGapMarker(ZPVisual* prev, ZPVisual* next, float d, int32_t k) {
  const ZPText* n = zpVisualAsText(next);
  if (!n || !prev) return false;
  bool wanted = (n->flags & ZP_TEXT_SPACE) || (k > 0 && zpTextGapTo(prev, next) > d);
  if (!wanted) return false;
  if ((n->flags & ZP_TEXT_TAB) || willActAsTab(next) || (n->flags & ZP_TEXT_LTR)) return false;
  if (isTabFill(prev) || zpTextIsTab(prev)) return false;
  return true;
}

// Adds the text visual to the line being built: spacing cleared, a leader mark made a tab (or
// dropped), then split into one visual per character appended to the line's buffer.
int addVisual(ZPPage* page, ZPTLine* line, ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  t->charSpacing = t->wordSpacing = 0;
  t->ownCharSpacing = t->ownWordSpacing = 0;
  if (t->textAttribs && zpDictFind(t->textAttribs, zpNameIntern("TabLeader"))) {
    if (zpGetDetectTabs()) {
      if (int rc = zpTLCreateLeaderTab(page, v)) return rc;
    } else {
      DVKLOG("Ignoring existing Dravik leader tab\n");
      if (int rc = dropTabLeader(t)) return rc;
    }
  }
  if (zpPageSplitTextVisual(page, v, line->charBuf) < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  syncFromBuffer(line);
  return 0;
}

// The steps after the characters are in place; 0 or the first error.
int finishBuiltLine(ZPPage* page, ZPTLine* line) {
  ZPDoc* doc = page->doc;
  int rc = 0;
  zpDocUndoSuspend(doc, 1);
  if (zpGetBidi()) rc = zpTLTrimBlanks(line);
  if (rc == 0) {
    zpTLMeasureLine(line);
    zpTLComputeSpacing(line);
    rc = zpTLSnapBaseline(line);
  }
  if (rc == 0) zpTLMatchSpaceColours(line);
  zpDocUndoSuspend(doc, 0);
  if (rc) return rc;

  line->dirtyBox = line->box;
  if (line->count > 0) {
    line->start = firstStart(zpVisualAsText(line->chars[0]));
    ZPPoint mapped = line->start;
    if (page->quadSpace) dvkQuadSpaceMapPoint(page->quadSpace, &mapped);
    line->baseline = mapped.y;
  }
  line->size = zpTLGetLineFontSize(line);

  // A field ends at the marker before the first character outside it: the marker leaves it too.
  for (int32_t i = 0; i + 1 < line->count; i++)
    if (zpTextIsBlankMarker(line->chars[i]) && zpTextGetFID(line->chars[i]) >= 0 &&
        zpTextGetFID(line->chars[i + 1]) < 0)
      zpTextClearFID(line->chars[i]);

  zpTLMarkOverlappedBlanks(line);
  line->bidiPending = 0;
  return zpTLInsertLTRMarks(line);
}

// Bottom of the quad once turned upright by angle (degrees).
float uprightBottom(const ZPQuad& quad, double angle) {
  ZPQuad q = quad;
  zpQuadRotate(&q, -angle, 0, 0);
  ZPRect r;
  zpQuadBounds(&r, &q);
  return r.bottom;
}

void makeBlankMarker(ZPVisual* v) {
  ZPText* t = zpVisualAsText(v);
  if (!t || !t->chars || t->chars->count == 0) return;
  t->chars->chars[0].code = ZPTL_BLANK;
  t->chars->chars[0].unicode = ZPTL_BLANK;
}

}  // namespace

ZPTLine* zpTLCreateFromVisuals(ZPPage* page, ZPVisual** visuals, int32_t n, void* source) {
  if (!page || !page->doc || (!visuals && n > 0) || n < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLCreateFromVisuals");
    return nullptr;
  }
  ZPTLine* line = zpTLCreate(page);
  if (!line || !(line->charBuf = dvkBufferCreateX())) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpTLCreateFromVisuals");
    return nullptr;
  }
  float d = zpTextCommonGap(visuals, n);
  ZPVisual* prev = nullptr;  // the last text visual of the array before k
  bool lastAddedTab = false;
  int rc = 0;
  for (int32_t k = 0; k < n && rc == 0; k++) {
    ZPVisual* v = visuals[k];
    if (!v) {
      ZPVisual* next = k + 1 < n ? visuals[k + 1] : nullptr;
      if (line->count >= 1 && wantsGapMarker(prev, next, d, k)) {
        ZPVisual* last = line->chars[line->count - 1];
        ZPPoint end = lastEnd(zpVisualAsText(last));
        ZPVisual* marker = zpTextCreateGapMarker(page, last, end.x, end.y);
        if (!marker) {
          rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        } else {
          // Spacing is measured from where glyphs end, and the line is then set again by font
          // advances: the marker takes its font's advance here, so that the measured spacing puts
          // every character back where the page shows it.
          ZPMatrix m = zpVisualAsText(marker)->matrix;
          zpTextComputeGlyphBoxes(zpVisualAsText(marker), &m);
          zpPageInsertVisualAfter(page, last, marker);
          rc = dvkBufferPutPointer(line->charBuf, marker) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
          syncFromBuffer(line);
          lastAddedTab = false;
        }
      }
      continue;
    }
    if (!zpVisualAsText(v)) continue;
    prev = v;
    bool isTab = willBeTabChar(v);
    if (isTab && lastAddedTab) {
      // Runs of tabs collapse to one.
      zpPageUnlinkVisual(page, v);
      continue;
    }
    int32_t had = line->count;
    rc = addVisual(page, line, v);
    if (rc == 0 && line->count > had) lastAddedTab = zpTextIsTabChar(line->chars[line->count - 1]);
  }
  if (rc == 0) {
    line->source = source;
    rc = finishBuiltLine(page, line);
  }
  if (rc) {
    if (!dvkErrorGetCode()) DVKERR(rc, "zpTLCreateFromVisuals");
    freeLineBuffer(line);
    return nullptr;
  }
  return line;
}

ZPVisual* zpTextCreateGapMarker(ZPPage* page, ZPVisual* c, float x, float y) {
  ZPText* source = zpVisualAsText(c);
  if (!page || !page->doc || !page->visPool || !source) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCreateGapMarker");
    return nullptr;
  }
  ZPDoc* doc = page->doc;
  ZPFont* control = zpDocFonts(doc)->controlFont ? zpDocFonts(doc)->controlFont : zpDocCreateControlFont(doc);
  if (!control) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpTextCreateGapMarker");
    return nullptr;
  }
  ZPCharArray* codes = zpCharArrayCreate(page->visPool, 1, "zptline");
  ZPText* t = codes ? zpTextCopy(page->visPool, source) : nullptr;
  if (!t) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpTextCreateGapMarker");
    return nullptr;
  }
  zpVisualSetNext(&t->header, nullptr);
  zpVisualSetPrev(&t->header, nullptr);
  if (zpTextIsTab(c)) {
    t->textAttribs = nullptr;
  } else if (source->textAttribs && !(t->textAttribs = zpDictCopy(source->textAttribs))) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpTextCreateGapMarker");
    return nullptr;
  }
  t->flags = uint16_t(t->flags & ~uint16_t(ZP_TEXT_TAB));
  t->tabWidth = 0;
  t->font = control;
  t->cluster = nullptr;
  t->decorations = nullptr;
  t->line = nullptr;
  t->nextPiece = nullptr;
  codes->count = 1;
  codes->chars[0].code = ZPTL_BLANK;
  codes->chars[0].unicode = ZPTL_BLANK;
  t->chars = codes;
  t->charSpacing = 0;
  ZPPoint origin = lastEnd(source);
  t->matrix.e = origin.x;
  t->matrix.f = origin.y;
  ZPMatrix m = t->matrix;
  zpTextComputeGlyphBoxes(t, &m);
  // The marker spans exactly the gap it stands for, whatever advance the control font gives it.
  zpCharSetStart(&codes->chars[0], origin);
  zpCharSetEnd(&codes->chars[0], ZPPoint{x, y});
  return &t->header;
}

namespace {

// zpTLRestoreTabs with the error of a failed insertion in rc.
int32_t restoreTabs(ZPTLine* line, int32_t* intoPrev, int* rc) {
  *rc = 0;
  if (intoPrev) *intoPrev = 0;
  if (!line) return 0;
  int32_t total = 0;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    if (!t || !(t->flags & ZP_TEXT_TAB)) continue;
    t->flags = uint16_t(t->flags & ~uint16_t(ZP_TEXT_TAB));
    float width = t->tabWidth;
    int32_t n = std::isfinite(width) && width > 0 ? int32_t(std::fmin(width + 0.5f, float(kMaxRestoredTabs))) : 0;
    ZPTLine* target = line;
    int32_t at = i;
    ZPTLine* prev = line->prev;
    if (i == 0 && prev && prev != line && !endsWithBreak(prev)) {
      target = prev;
      at = prev->count;
      if (intoPrev && n > 0) *intoPrev = 1;
    }
    for (int32_t j = 0; j < n; j++) {
      if ((*rc = zpTLInsertChar(target, at + j, ZPTL_TAB, nullptr, 0, nullptr, nullptr)) != 0) return 0;
      clearSpacing(target->chars[at + j]);
    }
    if (at > 0) clearSpacing(target->chars[at - 1]);
    if (target == line) {
      i += n;
      clearSpacing(line->chars[i]);
    } else {
      clearSpacing(line->chars[0]);
    }
    t->tabWidth = 0;
    total += n;
  }
  return total;
}

}  // namespace

int32_t zpTLRestoreTabs(ZPTLine* line, int32_t* intoPrev) {
  int rc = 0;
  return restoreTabs(line, intoPrev, &rc);
}

int zpTLBreakBeforeBlankLines(ZPTLine* line) {
  int64_t guard = kChainGuard;
  for (ZPTLine* l = line; l && l->next && guard-- > 0; l = l->next) {
    if (l->count <= 0 || endsWithBreak(l) || !isBlankLine(l->next)) continue;
    if (int rc = zpTLInsertChar(l, l->count, ZPTL_LINE_BREAK, nullptr, 0, nullptr, nullptr)) return rc;
  }
  return 0;
}

void zpTLNormalisePara(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  if (!first || !first->next) return;
  // Only a chain whose every line stands at least 2 points above its predecessor.
  std::vector<ZPTLine*> lines{first};
  for (ZPTLine* l = first; l->next; l = l->next) {
    // A chain whose links do not agree (a cycle, a line linked from two places) is left alone.
    if (int64_t(lines.size()) >= kChainGuard || l->next == first || l->next->prev != l) return;
    double angle = dvkQuadAngle(&l->quad);
    if (uprightBottom(l->next->quad, angle) - uprightBottom(l->quad, angle) < 2) return;
    lines.push_back(l->next);
  }
  ZPVisual* mark = nullptr;
  ZPDict* attributes = zpTLGetParaAttribs(first, &mark);
  for (size_t i = 0; i < lines.size(); i++) {
    ZPTLine* l = lines[i];
    l->prev = i + 1 < lines.size() ? lines[i + 1] : nullptr;
    l->next = i > 0 ? lines[i - 1] : nullptr;
  }
  ZPTLine* newFirst = lines.back();
  // The breaks that ended the lines bottom to top now stand inside the paragraph: word gaps.
  for (size_t i = 1; i < lines.size(); i++) {
    ZPTLine* l = lines[i];
    if (l->count > 0 && zpTLGetUnichar(l, l->count - 1) == ZPTL_LINE_BREAK &&
        zpTLIsControlChar(l, l->count - 1)) {
      makeBlankMarker(l->chars[l->count - 1]);
      zpTLComputeSpacing(l);
    }
  }
  if (mark) {
    // The paragraph now ends on the line that was first; a failure stays recorded for the caller,
    // the chain is in reading order either way.
    makeBlankMarker(mark);
    if (attributes)
      zpTLSetParaAttribs(first, attributes);
    else
      zpTLSetEndMark(first, ZPTL_PARA_MARK);
  }
  if (first->galley && first->galley->firstLine == first) first->galley->firstLine = newFirst;
}

int zpTLFinishNewLines(ZPTLine* first) {
  if (!first) return 0;
  bool changed = false;
  bool intoPrevAny = false;
  int64_t guard = kChainGuard;
  for (ZPTLine* l = first; l && guard-- > 0; l = l->next) {
    if (l->count <= 0) continue;
    int32_t intoPrev = 0;
    int rc = 0;
    int32_t n = restoreTabs(l, &intoPrev, &rc);
    if (rc) return rc;
    if (n > 0) changed = true;
    if (intoPrev) {
      intoPrevAny = true;
      continue;
    }
    if (intoPrevAny) continue;
    // A line that closes no paragraph and follows none left open is laid out after the space
    // after its paragraph is measured; while that measure is not available the line stays as the
    // page set it (the layout would fail half-way, with the line's end already changed).
    ZPTLine* before = l->prev;
    bool endsPara = zpTLIsParaMarkAt(l, l->count - 1);
    bool afterOpen = before && before->count > 0 && !zpTLIsParaMarkAt(before, before->count - 1);
    if (!endsPara && !afterOpen) {
      int probe = zpTLDetectSpaceAfter(l, nullptr);
      if (probe == DVK_ERR_NOT_IN_VERSION) {
        dvkErrorClear();
        continue;
      }
      if (probe) return probe;
    }
    if (zpTLReflowLine(l, l, zpTLGetParaAlign(l)) < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (intoPrevAny) {
    if (int rc = zpTLReflowParas(first, nullptr, nullptr)) return rc;
  }
  bool tabs = false;
  guard = kChainGuard;
  for (ZPTLine* p = first; p && guard-- > 0; p = zpTLGetNextPara(p)) {
    if (!zpTLHasLeaders(p)) {
      int32_t n = zpTLCollapseLeaders(p);
      if (n < 0) return n;
      if (n > 0) changed = true;
    }
    if (zpTLHasTabChars(p)) tabs = true;
  }
  if (changed || tabs) {
    if (int rc = zpTLReflow(first, 0, nullptr)) return rc;
  }
  guard = kChainGuard;
  for (ZPTLine* p = first; p && guard-- > 0; p = zpTLGetNextPara(p))
    if (int rc = zpTLApplyTabLeaders(p)) return rc;
  return 0;
}
