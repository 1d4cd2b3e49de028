// Galley and text-line services on the records that exist. Reflow, justification, tabs and lists
// come with the layout engine; until then those steps have nothing to lay out and succeed at once.
#include "text/zptlgalley.h"

#include <cfloat>
#include <cmath>

#include "content/zpimage.h"
#include "content/zppath.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zptext.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "text/zptext.h"

namespace {

// The lines of one box: from its first line while the line belongs to it.
template <typename Fn>
void forBoxLines(ZPTextGalley* galley, Fn fn) {
  if (!galley) return;
  for (ZPTLine* line = galley->firstLine; line && line->galley == galley;) {
    ZPTLine* next = line->next;
    fn(line);
    line = next;
  }
}

ZPTextGalley* galleyOfGroup(ZPVisual* group) {
  return group && zpVisualIsGroup(group) && zpGroupIsText(group) ? reinterpret_cast<ZPTextGalley*>(group) : nullptr;
}


}  // namespace


int zpGalleyHasLines(ZPTextGalley* galley) {
  int found = 0;
  forBoxLines(galley, [&](ZPTLine* line) {
    if (line->count > 0) found = 1;
  });
  return found;
}

int zpGalleyIsLocked(ZPTextGalley* galley) { return galley && galley->group.header.locked ? 1 : 0; }

int zpGalleyIsTextPlus(ZPTextGalley* galley) {
  if (!galley || !galley->attribs) return 0;
  ZPDictEntry* entry = zpDictFind(galley->attribs, zpNameIntern("TextPlus"));
  return entry && entry->value.kind == ZPOBJ_INT && entry->value.payload.i != 0 ? 1 : 0;
}

int zpGalleyIsOverset(ZPTextGalley* galley) {
  int overset = 0;
  forBoxLines(galley, [&](ZPTLine* line) {
    if (line->fitFailed && line->count > 0) overset = 1;
  });
  return overset;
}

ZPDict* zpGalleyGetAttribs(ZPVisual* group) {
  ZPTextGalley* galley = galleyOfGroup(group);
  if (!galley) return nullptr;
  if (galley->attribs) return galley->attribs;
  ZPTLine* line = galley->firstLine;
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  if (!doc) return nullptr;
  galley->attribs = zpDictCreate(doc);
  return galley->attribs;
}

ZPTextGalley* zpPageGetGalleyList(ZPPage* page) {
  return page ? page->galleys : nullptr;
}

ZPVisual* zpTLGetGroup(ZPTLine* line) { return line && line->galley ? &line->galley->group.header : nullptr; }



void zpTLCutForeignLinks(ZPTLine* first) {
  if (!first) return;
  ZPTextGalley* galley = first->galley;
  for (ZPTLine* line = first; line && line->galley == galley; line = line->next) {
    if (line->prev && line->prev->galley != galley) {
      line->prev->next = nullptr;
      line->prev = nullptr;
    }
    if (line->next && line->next->galley != galley) {
      line->next->prev = nullptr;
      line->next = nullptr;
      break;
    }
  }
}

int zpTLReleaseGalleyChain(ZPTLine* first) {
  if (!first) return 0;
  // Lines live in the page pool; what they own on the heap is their character buffer.
  auto release = [](ZPTLine* line) {
    dvkBufferFree(line->charBuf);
    line->charBuf = nullptr;
    line->chars = nullptr;
    line->count = 0;
    line->cache = nullptr;
  };
  if (!first->galley) {
    release(first);
    return 0;
  }
  forBoxLines(first->galley, release);
  for (ZPTLine* spare = first->galley->spareLines; spare; spare = spare->next) release(spare);
  return 0;
}

// Linked boxes are found by the ids of the galley attribute dictionaries, which the layout engine
// registers; without it no box is known to link anywhere.
int32_t zpTLGetLinkedPage(ZPTLine* line) {
  (void)line;
  return -1;
}

// A yes/no query: only the layout engine marks a line so, and until it exists no line is marked.
int zpTLKeepsParaAttribs(ZPTLine*) { return 0; }

int zpTLFinishNewLines(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpTLCreateTabs(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpTLDetectLists(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
int zpTextSplitAtBlanks(ZPPage*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }

void zpTLNearestInit(ZPTLNearest* list) {
  if (!list) return;
  list->line = nullptr;
  list->distance = FLT_MAX;
}

namespace {
// Distance from a point to a rectangle (0 inside).
float rectDistance(const ZPRect& r, float x, float y) {
  float dx = x < r.left ? r.left - x : (x > r.right ? x - r.right : 0.0f);
  float dy = y < r.bottom ? r.bottom - y : (y > r.top ? y - r.top : 0.0f);
  return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

int zpTLLineNearPoint(ZPTLine* line, ZPPage* page, float x, float y, float distance) {
  if (!line || (page && line->page && line->page != page)) return 0;
  return rectDistance(line->box, x, y) <= distance ? 1 : 0;
}

void zpTLCollectNearest(ZPTLNearest* list, ZPPage* page, ZPTLine* first, ZPPoint point, float distance) {
  if (!list) return;
  for (ZPTLine* line = first; line; line = line->next) {
    if (page && line->page != page) continue;
    float d = rectDistance(line->box, point.x, point.y);
    if (d <= distance && d < list->distance) {
      list->line = line;
      list->distance = d;
    }
  }
}


// ---- Galleys as groups and character queries --------------------------------------------------


namespace {

// The box's own lines; a chain that runs into itself ends after as many lines as a page can hold.
template <typename Fn>
int forOwnLines(ZPTextGalley* galley, Fn fn) {
  int64_t guard = 1 << 20;
  for (ZPTLine* line = galley ? galley->firstLine : nullptr; line && line->galley == galley && guard-- > 0;
       line = line->next) {
    int rc = fn(line);
    if (rc) return rc;
  }
  return 0;
}

}  // namespace

ZPMatrix* zpVisualGetMatrix(ZPVisual* v) {
  switch (zpVisualGetType(v)) {
    case ZPVISUAL_PATH: return &reinterpret_cast<ZPPath*>(v)->editMatrix;
    case ZPVISUAL_IMAGE:
    case ZPVISUAL_INLINE_IMAGE: return &reinterpret_cast<ZPImageVisual*>(v)->image.matrix;
    case ZPVISUAL_GROUP: return zpGroupGetMatrix(v);
    case ZPVISUAL_TEXT: return &reinterpret_cast<ZPText*>(v)->matrix;
    default: return nullptr;
  }
}

int zpGalleyEnumChars(ZPTextGalley* galley, int (*fn)(ZPVisual* c, void* data), void* data) {
  if (!galley || !fn) return 0;
  return forOwnLines(galley, [&](ZPTLine* line) {
    for (int32_t i = 0; line->chars && i < line->count; i++)
      if (line->chars[i])
        if (int rc = fn(line->chars[i], data)) return rc;
    return 0;
  });
}

void zpGalleyMarkDirty(ZPTextGalley* galley) {
  forOwnLines(galley, [](ZPTLine* line) {
    zpTLSetChanged(line);
    return 0;
  });
}

int zpGalleyUnlink(ZPTextGalley* galley) {
  if (galley) zpTLCutForeignLinks(galley->firstLine);
  return 0;
}

