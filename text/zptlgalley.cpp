// Galley boxes: their records, attribute dicts and stamps, creation and copying, and the queries
// the page, document and editing layers ask of them.
#include "text/zptlgalley.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unicode/uchar.h>

#include "content/zpgroup.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "document/zpdocundo.h"
#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "pdf/zpsettings.h"
#include "text/zptline.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlgalley_store.h"
#include "text/zptline_detect.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptldecorate.h"
#include "text/zptlreflow.h"
#include "text/zpdoclayout.h"
#include "content/zpdisplaylist.h"

namespace {

// A chain that runs into itself ends after as many lines as a page could hold.
constexpr int64_t kLineGuard = int64_t(1) << 20;

// The box's own lines in order; a non-zero answer of fn stops the walk and is given back.
template <typename Fn>
int forOwnLines(ZPTextGalley* galley, Fn fn) {
  int64_t guard = kLineGuard;
  for (ZPTLine* line = galley ? galley->firstLine : nullptr; line && line->galley == galley && guard-- > 0;) {
    ZPTLine* next = line->next;
    if (int rc = fn(line)) return rc;
    line = next;
  }
  return 0;
}

// Every line of the line's chain from its first line.
template <typename Fn>
int forChainLines(ZPTLine* line, Fn fn) {
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next)
    if (int rc = fn(l)) return rc;
  return 0;
}

// Each box of the chain once, in chain order (lines outside any box are passed over).
template <typename Fn>
int forChainBoxes(ZPTLine* line, Fn fn) {
  ZPTextGalley* last = nullptr;
  return forChainLines(line, [&](ZPTLine* l) {
    if (!l->galley || l->galley == last) return 0;
    last = l->galley;
    return fn(l->galley);
  });
}

// Lines and characters are records of their page's pool; what a line owns on the heap is its
// character buffer and the shaped clusters of its characters.
int releaseLine(ZPTLine* line) {
  zpTLFreeClusters(line);
  dvkBufferFree(line->charBuf);
  line->charBuf = nullptr;
  line->chars = nullptr;
  line->count = 0;
  line->cache = nullptr;
  return 0;
}

// The buffers of the box's lines and of its spare lines.
void releaseBoxLines(ZPTextGalley* galley) {
  forOwnLines(galley, releaseLine);
  int64_t guard = kLineGuard;
  for (ZPTLine* spare = galley->spareLines; spare && guard-- > 0; spare = spare->next) releaseLine(spare);
}

ZPTextGalley* galleyOfGroup(ZPVisual* group) {
  return group && zpVisualIsGroup(group) && zpGroupIsText(group) ? reinterpret_cast<ZPTextGalley*>(group) : nullptr;
}

ZPDoc* docOf(ZPTextGalley* galley) {
  ZPPage* page = zpGalleyGetPage(galley);
  return page ? page->doc : nullptr;
}

bool isControl(ZPVisual* c) { return c && zpTextIsSpecialFontChar(c); }

// A character that counts as text: neither a control mark nor a tab.
bool isTextChar(ZPVisual* c) { return c && !isControl(c) && !zpTextIsTab(c); }

// Reads n numbers of an array entry; false when the entry is not such an array.
bool readNumbers(ZPDict* dict, const char* key, float* out, int32_t n) {
  ZPObj* value = dict ? zpDictProbe(dict, key) : nullptr;
  if (!value || value->kind != ZPOBJ_ARRAY || zpArrayGetCount(value->payload.array) != n) return false;
  for (int32_t i = 0; i < n; i++)
    if (!zpObjGetFiniteNumber(zpArrayGet(value->payload.array, i), &out[i])) return false;
  return true;
}

// The seconds of the stamp clock, and the last stamp's shifted time with its counter. The stamps
// must differ across threads too, so this state is the process's, under a lock.
std::mutex stampLock;
int64_t (*stampClock)(void) = nullptr;
uint32_t lastStampTime = 0;
uint32_t stampCounter = 0;

int32_t newStamp() {
  int64_t seconds = stampClock ? stampClock() : static_cast<int64_t>(time(nullptr));
  uint32_t shifted = static_cast<uint32_t>(static_cast<uint64_t>(seconds) << 8);
  std::lock_guard<std::mutex> hold(stampLock);
  stampCounter = shifted == lastStampTime ? (stampCounter + 1) & 0xFF : 0;
  lastStampTime = shifted;
  // A stamp of 0 would read as "off": once every 65536 seconds the time part is 0, and then the
  // counter starts at 1.
  if ((shifted & 0xFFFFFF) == 0 && stampCounter == 0) stampCounter = 1;
  return static_cast<int32_t>((shifted & 0xFFFFFF) | stampCounter);
}

// A font by name: the document's, an installed one of that name, else the installed font the alias
// table gives for it (Windows names map to the metric-compatible Debian fonts).
ZPFont* fontByName(ZPDoc* doc, const char* name) {
  if (ZPFont* font = zpDocFindFont(doc, name)) return font;
  if (ZPFont* font = zpSystemFindFont(doc, name)) return font;
  ZPFontSubstFile file{};
  if (zpFontSubstFindFile(name, ZPFONTSUBST_GUESS, 0, 0, &file) != 0) return nullptr;
  return zpSystemFontLoadByPath(doc, file.path);
}

struct VAlignName {
  const char* name;
  uint8_t code;
};
constexpr VAlignName kVAlignNames[] = {{"Top", 'T'}, {"Middle", 'M'}, {"Bottom", 'B'}, {"Full", 'F'}};

}  // namespace

// ---- Attribute dict, stamps and vertical alignment --------------------------------------------

ZPDict* zpGalleyGetAttribs(ZPVisual* group) {
  ZPTextGalley* galley = galleyOfGroup(group);
  if (!galley) return nullptr;
  if (galley->attribs) return galley->attribs;
  ZPPage* page = zpGalleyGetPage(galley);
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc) return nullptr;
  ZPDict* dict = zpDictCreate(doc);
  if (!dict || zpDictPutName(dict, "Type", "Galley") ||
      zpDictPutInt(dict, "ID", static_cast<int32_t>(galley->galleyId)))
    return nullptr;
  // Registering files it as a Galley style of this page (and may renumber a clashing id).
  ZPParseContext* context = zpPageGetParseContext(page);
  int rc = context ? zpStyleRegister(context, dict)
                   : (zpDictPutInt(dict, "Pg", page->index) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY)
                                                             : zpDocAddNamedStyle(zpNameIntern("Galley"), dict));
  if (rc) return nullptr;
  galley->galleyId = static_cast<uint32_t>(std::abs(zpStyleGetInt(dict, "ID")));
  galley->attribs = dict;
  return dict;
}

int32_t zpGalleyGetAttrInt(ZPTextGalley* galley, const char* key) {
  return galley && galley->attribs ? zpStyleGetInt(galley->attribs, key) : 0;
}

int32_t zpGalleyIsTextPlus(ZPTextGalley* galley) { return zpGalleyGetAttrInt(galley, "TextPlus"); }
int32_t zpGalleyIsCheckBox(ZPTextGalley* galley) { return zpGalleyGetAttrInt(galley, "CheckBox"); }

int32_t zpDocGalleyIsTextPlus(ZPDoc* doc, int32_t id) {
  return zpStyleGetInt(zpDocGetGalleyDict(doc, id), "TextPlus");
}

int zpGalleySetAttrStamp(ZPTextGalley* galley, const char* key, int on) {
  if (!galley || !key) return 0;
  ZPDict* dict = zpGalleyGetAttribs(&galley->group.header);
  if (!dict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpGalleySetAttrStamp: the box has no page");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (int rc = zpStyleSetInt(dict, key, on ? newStamp() : 0)) return rc;
  zpPageSetEdited(zpGalleyGetPage(galley));
  return 0;
}

int zpGalleySetTextPlus(ZPTextGalley* galley, int on) {
  if (!galley || (zpGalleyIsTextPlus(galley) != 0) == (on != 0)) return 0;
  if (int rc = zpGalleySetAttrStamp(galley, "TextPlus", on)) return rc;
  zpGalleySetLineState(galley, 1);
  return 0;
}

int zpGalleySetCheckBox(ZPTextGalley* galley, int on) { return zpGalleySetAttrStamp(galley, "CheckBox", on); }

void zpGalleySetStampClock(int64_t (*clock)(void)) {
  std::lock_guard<std::mutex> hold(stampLock);
  stampClock = clock;
}

uint8_t zpGalleyVAlignFromName(const ZPName* name) {
  if (name)
    for (const VAlignName& v : kVAlignNames)
      if (strcmp(name->text, v.name) == 0) return v.code;
  return 'T';
}

const char* zpGalleyVAlignToName(uint8_t code) {
  for (const VAlignName& v : kVAlignNames)
    if (v.code == code) return v.name;
  return "Top";
}

uint8_t zpGalleyGetVAlign(ZPTextGalley* galley) {
  if (!galley) return 'T';
  ZPTLine* first = zpTLGetFirstLine(galley->firstLine);
  ZPTextGalley* head = first && first->galley ? first->galley : galley;
  return head->vAlign ? head->vAlign : 'T';
}

int zpGalleySetVAlign(ZPTextGalley* galley, uint8_t code) {
  if (!galley) return 0;
  code = zpGalleyVAlignFromName(zpNameIntern(zpGalleyVAlignToName(code)));
  int changed = 0;
  auto set = [&](ZPTextGalley* box) {
    if (box->vAlign == code) return 0;
    box->vAlign = code;
    changed = 1;
    zpGalleyMarkDirty(box);
    return 0;
  };
  if (galley->firstLine) forChainBoxes(galley->firstLine, set);
  else set(galley);
  return changed;
}

int zpGalleyGetOversetFlag(ZPTextGalley* galley) {
  ZPObj* value = galley && galley->attribs ? zpStyleGetObj(galley->attribs, "Overset") : nullptr;
  return value && value->kind == ZPOBJ_BOOL && value->payload.i ? 1 : 0;
}

int zpGalleySetOversetFlag(ZPTextGalley* galley, int on) {
  if (!galley) return 0;
  ZPDict* dict = zpGalleyGetAttribs(&galley->group.header);
  if (!dict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpGalleySetOversetFlag: the box has no page");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return zpDictPutBool(dict, "Overset", on ? 1 : 0);
}

// ---- Galley queries ----------------------------------------------------------------------------

int zpGalleyHasLines(ZPTextGalley* galley) {
  return forOwnLines(galley, [](ZPTLine* line) { return line->count > 0 ? 1 : 0; });
}

int zpGalleyIsEmpty(ZPTextGalley* galley) { return zpGalleyHasLines(galley) ? 0 : 1; }

int zpGalleyIsLocked(ZPTextGalley* galley) {
  return galley && galley->firstLine && galley->firstLine->count > 0 && galley->group.header.locked ? 1 : 0;
}

int zpGalleyIsOverset(ZPTextGalley* galley) {
  return forOwnLines(galley, [](ZPTLine* line) { return line->fitFailed && line->count > 0 ? 1 : 0; });
}

int zpGalleyIsRemoved(ZPTextGalley* galley) { return !galley || galley->removed ? 1 : 0; }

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
  if (first->galley) releaseBoxLines(first->galley);
  else releaseLine(first);
  return 0;
}

namespace {
// The page whose GIDArray holds the id (stored negated for a box written without text); -1.
int32_t pageOfGalleyId(ZPDoc* doc, int32_t id) {
  if (!id) return -1;
  int32_t page = zpDocFindPageOfGalleyId(doc, id);
  return page >= 0 ? page : zpDocFindPageOfGalleyId(doc, -id);
}

int32_t storedLink(ZPTextGalley* galley, const char* key, int32_t kept) {
  int32_t id = zpGalleyGetAttrInt(galley, key);
  return id ? id : kept;
}
}  // namespace

int32_t zpTLGetLinkedPage(ZPTLine* line) {
  ZPPage* page = zpTLGetPage(line);
  if (!page || !zpDocStructureIsValid(page->doc)) return -1;
  ZPTLine* first = zpTLGetFirstLine(line);
  ZPTLine* last = first;
  forChainLines(first, [&](ZPTLine* l) {
    last = l;
    return 0;
  });
  int32_t linked = -1;
  if (ZPTextGalley* head = first->galley) linked = pageOfGalleyId(page->doc, storedLink(head, "PrevID", head->prevId));
  if (linked < 0 && last->galley)
    linked = pageOfGalleyId(page->doc, storedLink(last->galley, "NextID", last->galley->nextId));
  return linked >= 0 && linked != page->index ? linked : -1;
}

// A yes/no query: only the layout engine marks a line so, and until it exists no line is marked.
int zpTLKeepsParaAttribs(ZPTLine*) { return 0; }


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

// ---- Lines, characters and boxes of a chain ---------------------------------------------------

ZPTLine* zpVisualGetTLine(ZPVisual* visual) {
  ZPTextGalley* galley = galleyOfGroup(visual);
  return galley ? galley->firstLine : nullptr;
}

ZPTLine* zpGroupGetEndLine(ZPTextGalley* galley) {
  ZPTLine* end = nullptr;
  forOwnLines(galley, [&](ZPTLine* line) {
    end = line;
    return 0;
  });
  return end;
}

ZPTLine* zpGroupGetLastLine(ZPTextGalley* galley) {
  ZPTLine* last = nullptr;
  forOwnLines(galley, [&](ZPTLine* line) {
    if (line->count > 0) last = line;
    return 0;
  });
  return last;
}

ZPVisual* zpGalleyGetFirstChar(ZPTextGalley* galley) {
  ZPVisual* first = nullptr;
  forOwnLines(galley, [&](ZPTLine* line) {
    if (line->count > 0) first = line->chars[0];
    return first ? 1 : 0;
  });
  return first;
}

ZPPage* zpGalleyGetPage(ZPTextGalley* galley) { return galley ? zpTLGetPage(galley->firstLine) : nullptr; }

int32_t zpTLGetGalleys(ZPTLine* line, int32_t pageIndex, int textPlusOnly, ZPTextGalley*** out) {
  if (out) *out = nullptr;
  if (!line || !out) return 0;
  std::vector<ZPTextGalley*> boxes;
  forChainBoxes(line, [&](ZPTextGalley* box) {
    bool onPage = pageIndex < 0 || zpTLGetPageNum(box->firstLine) == pageIndex;
    bool seen = std::find(boxes.begin(), boxes.end(), box) != boxes.end();
    if (onPage && !seen && (!textPlusOnly || zpGalleyIsTextPlus(box))) boxes.push_back(box);
    return 0;
  });
  if (boxes.empty()) return 0;
  auto* array = static_cast<ZPTextGalley**>(dvkMalloc(boxes.size() * sizeof(ZPTextGalley*), "zpTLGetGalleys"));
  if (!array) return 0;
  memcpy(array, boxes.data(), boxes.size() * sizeof(ZPTextGalley*));
  *out = array;
  return static_cast<int32_t>(boxes.size());
}

ZPTextGalley** zpTLGetGalleysAll(ZPTLine* line, int32_t pageIndex, int32_t* count) {
  ZPTextGalley** array = nullptr;
  int32_t n = zpTLGetGalleys(line, pageIndex, 0, &array);
  if (count) *count = n;
  return array;
}

ZPTextGalley* zpPageGetTextGroupOf(ZPPage* page, ZPVisual* visual) {
  (void)page;  // the parents are the visual's own
  int guard = ZP_GROUP_STACK_SIZE;
  while (visual && zpVisualIsGroup(visual) && zpGroupGetFirstChild(visual) && guard-- > 0)
    visual = zpGroupGetFirstChild(visual);
  for (guard = ZP_GROUP_STACK_SIZE; visual && guard-- > 0; visual = zpVisualGetParent(visual))
    if (ZPTextGalley* galley = galleyOfGroup(visual)) return galley;
  return nullptr;
}

ZPTextGalley* zpPageGetPrevTextGroup(ZPTextGalley* galley, ZPPage* page) {
  if (!galley || !page) return nullptr;
  int64_t guard = kLineGuard;
  for (ZPTextGalley* g = page->galleys; g && guard-- > 0; g = g->nextGalley)
    if (g->nextGalley == galley) return g;
  return nullptr;
}

ZPTextGalley* zpFindTextGroup(ZPPage* page, ZPVisual* first) {
  (void)page;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (ZPTextGalley* galley = galleyOfGroup(v)) return galley;
  return nullptr;
}

void zpGroupGetBBox(ZPTextGalley* galley, ZPRect* out) {
  if (!out) return;
  dvkRectZero(out);
  if (!galley) return;
  *out = galley->group.header.bbox;
  ZPPage* page = zpGalleyGetPage(galley);
  if (page && page->quadSpace) dvkQuadSpaceMapRect(page->quadSpace, out);
}

void zpVisualGetRect(ZPVisual* visual, ZPRect* out) {
  if (!out) return;
  if (visual) *out = visual->bbox;
  else dvkRectZero(out);
}

void zpVisualCopyQuad(ZPVisual* visual, ZPQuad* out) {
  if (!out) return;
  if (visual) *out = visual->quad;
  else *out = ZPQuad{};
}

ZPQuad* zpGalleyGetSavedQuad(ZPTextGalley* galley) { return galley ? &galley->savedQuad : nullptr; }

int32_t zpGalleyGetLastLineIndex(ZPTextGalley* galley) {
  int32_t n = 0, last = 0;
  forOwnLines(galley, [&](ZPTLine* line) {
    n++;
    if (line->count > 0) last = n;
    return 0;
  });
  return last;
}

int32_t zpGalleyCountLines(ZPTextGalley* galley) {
  int32_t n = 0;
  forOwnLines(galley, [&](ZPTLine*) {
    n++;
    return 0;
  });
  return n;
}

int32_t zpGalleyCountChainText(ZPTextGalley* galley) {
  int32_t n = 0;
  int64_t guard = kLineGuard;
  for (ZPTLine* line = galley ? galley->firstLine : nullptr; line && guard-- > 0; line = line->next)
    if (line->count > 0) n++;
  return n;
}

int zpTLChainHasLine(ZPTLine* line, ZPTLine* other) {
  if (!line || !other) return 0;
  return forChainLines(line, [&](ZPTLine* l) { return l == other ? 1 : 0; });
}

int zpTLChainHasGalley(ZPTLine* line, ZPTextGalley* galley) {
  if (!line || !galley) return 0;
  return forChainBoxes(line, [&](ZPTextGalley* box) { return box == galley ? 1 : 0; });
}

int zpGalleyIsLastBox(ZPTextGalley* galley) {
  ZPTLine* end = zpGroupGetEndLine(galley);
  return end && !end->next ? 1 : 0;
}

int32_t zpTLCountBoxes(ZPTLine* line) {
  if (!line) return 0;
  int32_t changes = 0;
  ZPTextGalley* current = line->galley;
  forChainLines(line, [&](ZPTLine* l) {
    if (l->galley != current) {
      changes++;
      current = l->galley;
    }
    return 0;
  });
  return changes;
}

int32_t zpGalleyCountTextChars(ZPTextGalley* galley) {
  int32_t n = 0;
  zpGalleyEnumChars(galley,
                    [](ZPVisual* c, void* data) {
                      if (isTextChar(c)) ++*static_cast<int32_t*>(data);
                      return 0;
                    },
                    &n);
  return n;
}

int zpGalleyHasVisibleText(ZPPage* page, ZPVisual* visual) {
  return zpGalleyEnumChars(zpPageGetTextGroupOf(page, visual),
                           [](ZPVisual* c, void*) { return !isControl(c) || zpTextIsTab(c) ? 1 : 0; }, nullptr);
}

void zpGalleySetVisited(ZPTextGalley* galley, int32_t mark) {
  if (galley) galley->visited = mark;
}

void zpGalleySetReplaced(ZPTextGalley* galley, int32_t mark) {
  if (galley) galley->replaced = mark;
}

void zpGalleySetLineState(ZPTextGalley* galley, int32_t state) {
  forOwnLines(galley, [&](ZPTLine* line) {
    line->fitState = state;
    return 0;
  });
}

float zpGalleyGetWidth(ZPTextGalley* galley) {
  if (!galley) return 0;
  float width = 0, height = 0;
  dvkQuadEdgeLengths(&width, &height, &galley->group.header.quad);
  return width;
}

void zpGalleyGetRunaroundQuad(ZPQuad* out, ZPTextGalley* galley) {
  if (!out) return;
  *out = ZPQuad{};
  if (!galley) return;
  *out = galley->group.header.quad;
  ZPTLine* last = zpGroupGetEndLine(galley);
  if (!last) return;
  // The last line's height is measured upright, in the turn of the box.
  ZPQuad lineQuad = last->quad;
  float width = 0, height = 0;
  dvkQuadEdgeLengths(&width, &height, &lineQuad);
  double angle = dvkQuadAngle(out) * M_PI / 180.0;
  // Corners 0 and 3 are the bottom edge: raised along the box's own up direction.
  float dx = static_cast<float>(-std::sin(angle) * height / 5), dy = static_cast<float>(std::cos(angle) * height / 5);
  for (int i : {0, 3}) {
    out->pt[i].x += dx;
    out->pt[i].y += dy;
  }
}

int zpGalleyIsInDisplayList(ZPTextGalley* galley) {
  ZPVisual* first = zpGalleyGetFirstChar(galley);
  ZPPage* page = zpGalleyGetPage(galley);
  return first && page && zpPageHasVisual(page, first) ? 1 : 0;
}

// ---- Stored galleys ----------------------------------------------------------------------------

int zpGalleyLoadAttribs(ZPTextGalley* galley) {
  if (!galley) return 0;
  ZPDict* dict = zpDocGetGalleyDict(docOf(galley), static_cast<int32_t>(galley->galleyId));
  // A box made in this session has an id before anything is stored under it.
  if (!dict) return 0;
  ZPVisual* box = &galley->group.header;
  float n[8];
  if (readNumbers(dict, "BBox", n, 4)) {
    box->bbox = ZPRect{n[3], n[0], n[1], n[2]};
    dvkRectNormalise(&box->bbox);
    dvkRectToQuad(&box->quad, &box->bbox);
  }
  if (readNumbers(dict, "Quad", n, 8)) {
    for (int i = 0; i < 4; i++) box->quad.pt[i] = ZPPoint{n[2 * i], n[2 * i + 1]};
    dvkQuadBounds(&box->bbox, &box->quad);
  }
  galley->vAlign = zpGalleyVAlignFromName(zpStyleGetName(dict, "VAlign"));
  galley->nextId = zpStyleGetInt(dict, "NextID");
  galley->prevId = zpStyleGetInt(dict, "PrevID");
  const double scale = zpStyleGetReal(dict, "TS");
  galley->textScale = std::isfinite(scale) && scale > 0 ? scale : 0;
  galley->attribs = dict;
  return 0;
}

int zpGalleyRestoreOverset(ZPTextGalley* galley) {
  if (!galley || !zpGalleyGetOversetFlag(galley)) return 0;
  // Text that did not fit its box was written invisible (render mode 3).
  auto invisible = [](ZPTLine* line) {
    if (line->count == 0) return false;
    for (int32_t i = 0; i < line->count; i++)
      if (zpTextGetRenderMode(line->chars[i]) != 3) return false;
    return true;
  };
  bool clipping = false;
  forOwnLines(galley, [&](ZPTLine* line) {
    if (!clipping && line != galley->firstLine && invisible(line)) clipping = true;
    if (clipping) zpTLSetClipped(line, 1);
    return 0;
  });
  galley->tidyCount++;
  return 0;
}

int zpGalleyRestoreBreaks(ZPTextGalley* galley) {
  constexpr uint16_t kMarks = ZP_TEXT_LINE_BREAK | ZP_TEXT_PARA_BREAK | ZP_TEXT_TAB_TRAILERS | ZP_TEXT_LINE_HYPHEN;
  if (!galley) return 0;
  ZPTLine* prev = nullptr;
  ZPFont* control = nullptr;
  int rc = forOwnLines(galley, [&](ZPTLine* line) {
    ZPTLine* before = prev;
    prev = line;
    ZPText* first = before && line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
    if (!first || !(first->flags & kMarks)) return 0;
    const uint16_t flags = first->flags;
    const int32_t count = std::max<int32_t>(1, first->lineBreakCount);
    first->flags = static_cast<uint16_t>(first->flags & ~kMarks);
    first->lineBreakCount = 0;
    if (flags & ZP_TEXT_TAB_TRAILERS) before->hasTabTrailers = 1;
    if (flags & ZP_TEXT_LINE_HYPHEN)
      if (int e = zpTLMarkLastHyphenSoft(before)) return e;
    if (!(flags & (ZP_TEXT_LINE_BREAK | ZP_TEXT_PARA_BREAK))) return 0;
    const bool para = (flags & ZP_TEXT_PARA_BREAK) != 0;
    if (para ? zpTLIsParaEnd(before) : zpTLEndsWithLineBreak(before)) return 0;
    if (!control && !(control = zpDocCreateControlFont(line->page->doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    const int32_t code = para ? ZPTL_PARA_MARK : ZPTL_LINE_BREAK;
    // A trailing blank marker of the line becomes the first of the breaks.
    int32_t put = 0;
    if (before->count > 0 && zpTLGetUnichar(before, before->count - 1) == ZPTL_BLANK) {
      ZPVisual* blank = before->chars[before->count - 1];
      ZPVisual* brk = zpTLMakeCharLike(before, blank, code, control);
      if (!brk) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (int e = zpTLDropChar(before, before->count - 1)) return e;
      if (int e = zpTLInsertVisual(before, before->count, brk)) return e;
      put = 1;
    }
    for (; put < count; put++) {
      ZPVisual* brk = zpTLMakeCharLike(before, &first->header, code, control);
      if (!brk) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (int e = zpTLInsertVisual(before, before->count, brk)) return e;
    }
    return 0;
  });
  return rc;
}

void zpTextNormaliseBreaks(ichar* text) {
  if (!text) return;
  ichar* out = text;
  for (const ichar* in = text; *in; in++)
    if (*in != u'\n') *out++ = *in;
  *out = 0;
}

// ---- Creation ----------------------------------------------------------------------------------

namespace {

// The quarter turns the page is shown with (0 while they are parked for upright layout).
uint8_t turnsOf(const ZPPage* page) { return page && page->quadSpace ? page->quadSpace->quarterTurns & 3 : 0; }

// A turn by quarter turns counter-clockwise about the origin: what text upright on a page shown
// turned clockwise by them needs in the page's own space.
ZPMatrix quarterTurnMatrix(uint8_t turns) {
  switch (turns & 3) {
    case 1: return ZPMatrix{0, 1, -1, 0, 0, 0};
    case 2: return ZPMatrix{-1, 0, 0, -1, 0, 0};
    case 3: return ZPMatrix{0, -1, 1, 0, 0, 0};
    default: return ZPMatrix{1, 0, 0, 1, 0, 0};
  }
}

// Takes the box out of its page's galley list.
void leaveGalleyList(ZPPage* page, ZPTextGalley* galley) {
  if (!page) return;
  if (page->galleys == galley) {
    page->galleys = galley->nextGalley;
  } else if (ZPTextGalley* prev = zpPageGetPrevTextGroup(galley, page)) {
    prev->nextGalley = galley->nextGalley;
  }
  galley->nextGalley = nullptr;
}

}  // namespace

namespace {

// A found box that takes a new chain (its page was built again) gives back the buffers of the lines
// it had, except those the new chain holds, and of its spare lines. Characters the new chain holds
// keep their shaped clusters.
void releaseReplacedLines(ZPTextGalley* galley, const std::vector<ZPTLine*>& oldLines, ZPTLine* first) {
  std::unordered_set<const ZPTLine*> kept;
  std::unordered_set<const ZPVisual*> keptChars;
  forChainLines(first, [&](ZPTLine* l) {
    kept.insert(l);
    for (int32_t i = 0; i < l->count; i++) keptChars.insert(l->chars[i]);
    return 0;
  });
  auto release = [&](ZPTLine* line) {
    if (kept.count(line)) return;
    // The line is dropped: its own characters close up at the front, so that only their
    // clusters go with it.
    int32_t own = 0;
    for (int32_t i = 0; line->chars && i < line->count; i++)
      if (!keptChars.count(line->chars[i])) line->chars[own++] = line->chars[i];
    line->count = line->chars ? own : 0;
    releaseLine(line);
  };
  for (ZPTLine* line : oldLines) release(line);
  int64_t guard = kLineGuard;
  for (ZPTLine* spare = galley->spareLines; spare && guard-- > 0; spare = spare->next) release(spare);
  galley->spareLines = nullptr;
  galley->spareCount = 0;
}

}  // namespace

ZPTextGalley* zpTLMakeGalley(ZPTLine* first, const ZPRect* rect, uint32_t id) {
  ZPPage* page = zpTLGetPage(first);
  if (!page || !rect) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLMakeGalley");
    return nullptr;
  }
  ZPVisual* firstChar = first->count > 0 ? first->chars[0] : nullptr;
  ZPTextGalley* galley = galleyOfGroup(firstChar ? zpVisualGetParent(firstChar) : nullptr);
  bool made = !galley;
  if (made) {
    galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
    if (!galley) return nullptr;
    galley->group.kind = ZPGROUP_TEXT;
    galley->vAlign = 'T';
  }
  // What a failure must give back: the lines' boxes, the page's list and a found group's fields.
  std::vector<std::pair<ZPTLine*, ZPTextGalley*>> owners;
  forChainLines(first, [&](ZPTLine* l) {
    if (l == first || !owners.empty()) owners.emplace_back(l, l->galley);
    return 0;
  });
  bool listed = false;
  for (ZPTextGalley* g = page->galleys; g && !listed; g = g->nextGalley) listed = g == galley;
  // The lines a found box had; they are given back once the box stands on the new chain.
  std::vector<ZPTLine*> oldLines;
  if (!made && galley->firstLine != first)
    forOwnLines(galley, [&](ZPTLine* l) {
      oldLines.push_back(l);
      return 0;
    });
  ZPTextGalley before = *galley;
  galley->firstLine = first;
  if (!listed) {
    galley->nextGalley = page->galleys;
    page->galleys = galley;
  }
  galley->galleyId = id;
  auto fail = [&]() -> ZPTextGalley* {
    for (auto& [line, owner] : owners) line->galley = owner;
    if (!listed) leaveGalleyList(page, galley);
    *galley = before;
    return nullptr;
  };
  if (zpGalleySetupBox(galley, rect)) return fail();
  // A box found again keeps the rectangle it stands in (one an undo gave back, one the user drew
  // wider than the text): neither the union of its characters nor a rectangle stored at an
  // earlier write knows it.
  if (!made && before.firstLine && !dvkRectIsEmpty(&before.group.header.bbox)) {
    galley->group.header.bbox = before.group.header.bbox;
    galley->group.header.quad = before.group.header.quad;
  }
  if (zpTLDetectDecorations(first)) return fail();
  if (made) {
    if (zpGalleyHasLines(galley)) {
      if (zpGalleyCollectChars(page, galley)) return fail();
    } else {
      zpPageAddVisual(page, &galley->group.header);
    }
  }
  if (!made && before.firstLine != first) releaseReplacedLines(galley, oldLines, first);
  if (zpGalleyRestoreBreaks(galley)) return nullptr;  // the box stands; only its breaks are missing
  if (firstChar && zpVisualIsLocked(firstChar)) galley->group.header.locked = 1;
  return galley;
}

ZPTLine* zpPageAddTextGalley(ZPPage* page, const ZPRect* rect, ZPFont* font, float size, uint64_t owner) {
  if (!page || !rect || !font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpPageAddTextGalley");
    return nullptr;
  }
  if (size <= 0) size = 12;
  ZPRect layout = *rect;
  dvkQuadSpaceMapRect(page->quadSpace, &layout);
  // Lines are set in layout space; a line's start is kept in page space.
  auto setBaseline = [&](ZPTLine* line, float baseline) {
    line->left = layout.left;
    line->right = layout.right;
    line->baseline = baseline;
    ZPPoint start{layout.left, baseline};
    dvkQuadSpaceRotatePoint(page->quadSpace, &start);
    line->start = start;
  };
  ZPTLine* line = zpTLCreate(page);
  if (!line) return nullptr;
  line->source = reinterpret_cast<void*>(static_cast<uintptr_t>(owner));
  setBaseline(line, layout.top - size);
  ZPDict* style = zpDocGetParaStyle(page->doc, font, size);
  ZPVisual* mark = style ? zpTLNewStyledChar(page, style, ZPTL_PARA_MARK, font, size, 1) : nullptr;
  ZPText* text = zpVisualAsText(mark);
  if (!text) {
    zpTLClearGalleyLines(line);
    return nullptr;
  }
  // The text stands upright on the page as it is shown: on a turned page its characters turn
  // with the page, and what is typed after the mark is modelled on it.
  const ZPMatrix turn = quarterTurnMatrix(turnsOf(page));
  zpMatrixConcat(&text->matrix, &text->matrix, &turn);
  text->matrix.e = line->start.x;
  text->matrix.f = line->start.y;
  if (int rc = zpTLInsertVisual(line, 0, mark); rc || zpTLSetParaAttribs(line, style)) {
    zpPageDeleteVisual(page, mark);
    zpTLClearGalleyLines(line);
    return nullptr;
  }
  zpTLMeasureLine(line);
  ZPTextGalley* galley = zpTLMakeGalley(line, rect, static_cast<uint32_t>(zpDocNewGalleyId(page->doc)));
  if (!galley) {
    int code = dvkErrorGetCode();
    zpPageDeleteVisual(page, mark);
    zpTLClearGalleyLines(line);
    if (!code) DVKERR(DVK_ERR_INTERNAL, "zpPageAddTextGalley: no box was made");
    return nullptr;
  }
  galley->group.header.bbox = *rect;
  if (turnsOf(page) != 0) {
    // The quad runs along the shown rectangle's edges, so its angle is the page's turn: layout
    // turns the box upright by it.
    dvkRectToQuad(&galley->group.header.quad, &layout);
    dvkQuadSpaceRotateQuad(page->quadSpace, &galley->group.header.quad);
  } else {
    dvkRectToQuad(&galley->group.header.quad, rect);
    dvkQuadSpaceMapQuad(page->quadSpace, &galley->group.header.quad);
  }
  // A new box has no paragraph breaks of page text to tidy, and its rectangle bounds its text:
  // text that outgrows it is found and clipped away.
  galley->tidyCount = 1;
  galley->holdsText = 1;
  // Empty lines 1.2 sizes apart until one lies on or below the bottom.
  for (ZPTLine* last = line; last->baseline > layout.bottom;) {
    if (int rc = zpTLInsertLineAfter(last); rc) return nullptr;
    ZPTLine* added = last->next;
    setBaseline(added, last->baseline - 1.2f * size);
    last = added;
  }
  ZPDict* attribs = zpGalleyGetAttribs(&galley->group.header);
  if (zpDocUndoSaveGalley(10, line, 0, nullptr) || zpTLSetParaAlign(line, ZPALIGN_START) || !attribs ||
      zpDictPutBool(attribs, "CanGrow", 0) || zpDictPutInt(attribs, "MinHeight", 4))
    return nullptr;
  zpPageSetEdited(page);
  return line;
}

ZPTextGalley* zpPageRestoreGalley(ZPPage* page, int32_t id) {
  // Without a builder of the page's lines there is no galley list to join.
  if (!page || !zpPageHasValidStructure(page) || !page->galleysBuilt) return nullptr;
  if (!zpDocGetGalleyDict(page->doc, id)) return nullptr;
  auto* galley = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(page->visPool, ZPVISUAL_TEXT_GALLEY, nullptr));
  ZPTLine* line = galley ? zpTLCreate(page) : nullptr;
  if (!line) return nullptr;
  galley->group.kind = ZPGROUP_TEXT;
  galley->galleyId = static_cast<uint32_t>(std::abs(static_cast<int64_t>(id)));
  galley->firstLine = line;
  line->galley = galley;
  if (zpGalleyLoadAttribs(galley)) {
    zpTLClearGalleyLines(line);
    return nullptr;
  }
  ZPRect bounds = galley->group.header.bbox;
  dvkQuadSpaceMapRect(page->quadSpace, &bounds);
  line->left = bounds.left;
  line->right = bounds.right;
  line->baseline = bounds.top - 12;
  line->start = ZPPoint{bounds.left, line->baseline};
  dvkQuadSpaceRotatePoint(page->quadSpace, &line->start);
  galley->nextGalley = page->galleys;
  page->galleys = galley;
  if (zpGalleyFillLines(galley)) {
    leaveGalleyList(page, galley);
    zpTLClearGalleyLines(line);
    return nullptr;
  }
  return galley;
}

int zpTLAddParaMark(ZPTLine* line) {
  if (!line || line->count > 0 || !line->page) return 0;
  ZPPage* page = line->page;
  ZPDoc* doc = page->doc;
  ZPFont* font = fontByName(doc, "Times New Roman");
  if (!font) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Font %s not available", "Times New Roman");
    return DVK_ERR_NOT_AVAILABLE;
  }
  ZPDict* style = zpDocGetParaStyle(doc, font, 12);
  ZPVisual* mark = style ? zpTLNewStyledChar(page, style, ZPTL_PARA_MARK, font, 12, 1) : nullptr;
  ZPText* text = zpVisualAsText(mark);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  text->matrix.e = line->start.x;
  text->matrix.f = line->start.y;
  // Put beside its neighbours in the page, which sit in the box's group.
  if (int rc = zpTLInsertVisual(line, 0, mark)) return rc;
  zpTLMeasureLine(line);
  zpTLSetChanged(line);
  return zpDocNotReflowing(doc) ? zpDocUndoSaveGalley(3, line, 0, nullptr) : 0;
}

ZPTextGalley* zpTLGalleyCreateFromDesc(ZPDoc* doc, const ZPTLGalleyDesc* desc) {
  if (!doc || !desc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLGalleyCreateFromDesc");
    return nullptr;
  }
  ZPPage* page = zpDocGetPage(doc, desc->page);
  if (!page) return nullptr;
  // The reference taken here goes back at the end: a page with a new box stays loaded as edited.
  std::unique_ptr<ZPPage, int (*)(ZPPage*)> hold(page, zpPageRelease);
  if (zpPageLoadContents(page)) return nullptr;
  bool byName = desc->fontName && *desc->fontName;
  ZPFont* font = desc->font     ? desc->font
                 : byName       ? fontByName(doc, desc->fontName)
                 : desc->fontFile ? zpSystemFontLoadByPath(doc, desc->fontFile)
                                  : nullptr;
  if (!font) {
    const char* wanted = byName ? desc->fontName : (desc->fontFile ? desc->fontFile : "");
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Font %s not available", wanted);
    return nullptr;
  }
  ZPRect rect = desc->rect;
  dvkQuadSpaceRotateRect(page->quadSpace, &rect);
  dvkRectNormalise(&rect);
  if (std::fabs(rect.top - rect.bottom) < 0.0005f) rect.top = rect.bottom + 200;
  ZPTLine* first = zpPageAddTextGalley(page, &rect, font, desc->size, 0);
  if (!first) return nullptr;
  if (desc->align && desc->align != 'L')
    if (zpTLSetParaAlign(first, desc->align)) return nullptr;
  std::u16string text = desc->text ? desc->text : u"";
  zpTextNormaliseBreaks(text.data());
  int32_t index = 0;
  for (const ichar* t = text.c_str(); *t; t++, index++)
    if (int rc = zpTLInsertChar(first, index, *t, font, desc->size, desc->fill, desc->stroke); rc) return nullptr;
  zpGalleySetVAlign(first->galley, desc->vAlign);
  if (zpTLReflow(first, 0, nullptr)) return nullptr;
  zpTLHideInvisibles(first);
  ZPTextGalley* galley = first->galley;
  if (desc->detached && galley) {
    zpPageUnlinkVisual(page, &galley->group.header);
    leaveGalleyList(page, galley);
    galley->group.header.next = galley->group.header.prev = nullptr;
    galley->group.header.parent = nullptr;
    zpPageUpdateLastVisual(page);
  }
  return galley;
}

// ---- Copying and freeing -----------------------------------------------------------------------

ZPTextGalley* zpGalleyCopy(ZPDoc* doc, DVKChain* pool, ZPTextGalley* galley) {
  if (!galley) return nullptr;
  if (doc && zpGalleyIsEmpty(galley)) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Cannot copy empty galley");
    return nullptr;
  }
  ZPPage* page = zpGalleyGetPage(galley);
  ZPDoc* owner = doc ? doc : (page ? page->doc : nullptr);
  auto* copy = reinterpret_cast<ZPTextGalley*>(zpVisualCreate(pool, ZPVISUAL_TEXT_GALLEY, nullptr));
  if (!copy) return nullptr;
  uint32_t visualId = copy->group.header.id;
  *copy = *galley;
  ZPVisual* header = &copy->group.header;
  header->id = visualId;
  header->next = header->prev = nullptr;
  header->parent = nullptr;
  header->parentStamp = 0;
  copy->group.firstChild = nullptr;
  copy->nextGalley = nullptr;
  copy->firstLine = nullptr;
  copy->spareLines = nullptr;
  copy->spareCount = 0;
  copy->attribs = nullptr;
  copy->runaround = nullptr;
  copy->runaroundCount = 0;
  copy->galleyId = static_cast<uint32_t>(zpDocNewGalleyId(owner));
  ZPTLine* prev = nullptr;
  ZPVisual* lastChild = nullptr;
  bool sameDoc = page && owner == page->doc;
  int rc = forOwnLines(galley, [&](ZPTLine* line) {
    ZPTLine* dup = zpTLDuplicate(page, pool, line);
    if (!dup) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dup->galley = copy;
    if (prev) zpTLLink(prev, dup);
    else copy->firstLine = dup;
    prev = dup;
    for (int32_t i = 0; i < dup->count; i++) {
      // Paragraph dicts are the document's: a copy within it keeps its paragraphs' attributes.
      if (sameDoc) zpVisualAsText(dup->chars[i])->paraStyle = zpVisualAsText(line->chars[i])->paraStyle;
      if (lastChild) zpVisualLink(lastChild, dup->chars[i]);
      else zpGroupSetFirstChild(header, dup->chars[i]);
      lastChild = dup->chars[i];
    }
    return 0;
  });
  if (!rc && galley->runaround && galley->runaroundCount > 0) {
    size_t bytes = static_cast<size_t>(galley->runaroundCount) * sizeof *galley->runaround;
    copy->runaround = static_cast<float(*)[4]>(dvkMalloc(bytes, "zpGalleyCopy"));
    if (copy->runaround) {
      memcpy(copy->runaround, galley->runaround, bytes);
      copy->runaroundCount = galley->runaroundCount;
    } else {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  if (!rc && galley->attribs && owner) {
    copy->attribs = zpDictCreate(owner);
    rc = !copy->attribs ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : zpDictCopyEntries(copy->attribs, galley->attribs);
    if (!rc) rc = zpDictPutInt(copy->attribs, "ID", static_cast<int32_t>(copy->galleyId));
  }
  if (rc) {
    zpGalleyFree(copy);
    return nullptr;
  }
  return copy;
}

void zpGalleyFree(ZPTextGalley* galley) {
  if (!galley) return;
  releaseBoxLines(galley);
  free(galley->runaround);
  galley->runaround = nullptr;
  galley->runaroundCount = 0;
}

namespace {

// Appends b's lines after the text of the chain's last box; marks the chain for layout.
ZPTLine* appendBoxLines(ZPTextGalley* a, ZPTextGalley* b) {
  // A box without text holds only the paragraph mark it was made with: the chain's text runs on
  // into its lines, so the mark goes, else it would start a paragraph of its own there.
  if (zpGalleyCountTextChars(b) == 0)
    for (ZPTLine* l = b->firstLine; l && l->galley == b; l = l->next)
      while (l->count > 0)
        if (zpTLDropChar(l, l->count - 1) != 0) return nullptr;
  // The chain's last box is that of its very last line: the last line with text may lie in an
  // earlier box when the last one is still empty, and linking after that would drop the empty box.
  ZPTLine* tail = a->firstLine;
  forChainLines(a->firstLine, [&](ZPTLine* l) {
    tail = l;
    return 0;
  });
  ZPTextGalley* last = tail->galley ? tail->galley : a;
  ZPTLine* end = zpGroupGetEndLine(last);
  ZPTLine* text = zpGroupGetLastLine(last);
  if (!text) text = last->firstLine;
  if (text != end && zpGalleyDropLines(text->next, end) != 0) return nullptr;
  if (zpDocNotReflowing(zpPageGetDoc(text->page)) && zpDocUndoSaveGalleyLink(text, b->firstLine) != 0) return nullptr;
  text->next = b->firstLine;
  b->firstLine->prev = text;
  for (ZPTLine* l = zpTLGetFirstLine(a->firstLine); l; l = l->next) zpTLSetChanged(l);
  return zpTLGetFirstLine(a->firstLine);
}

// Lays the chain out with the overset remedy off, as auto-fit always runs.
int reflowWithoutRemedy(ZPTLine* line) {
  const int32_t remedy = zpSetOversetRemedy(0);
  int rc = zpTLReflow(line, 0, nullptr);
  zpSetOversetRemedy(remedy);
  return rc;
}

}  // namespace

ZPTLine* zpGalleyLinkTo(ZPTextGalley* a, ZPTextGalley* b) {
  if (!a || !b || a == b || !a->firstLine || !b->firstLine) return nullptr;
  if (zpTLChainHasGalley(a->firstLine, b)) return nullptr;
  // Boxes of two documents may stand on pages of the same number: their lines never mix.
  ZPPage* pageA = zpGalleyGetPage(a);
  ZPPage* pageB = zpGalleyGetPage(b);
  if (pageA && pageB && pageA != pageB && pageA->index == pageB->index && pageA->dict != pageB->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "Cannot link text boxes of different documents");
    return nullptr;
  }
  zpGalleyUnlink(b);
  ZPTLine* first = zpTLGetFirstLine(a->firstLine);
  ZPTextGalley* head = first && first->galley ? first->galley : a;
  const int headMode = zpGalleyGetAutofitMode(head), bMode = zpGalleyGetAutofitMode(b);
  if (!headMode && !bMode) return appendBoxLines(a, b);

  // The chain keeps the fitting of its first box, else takes that of the box joining it. Scaled
  // text is first laid out unscaled in both, so that the joined chain fits from its own sizes.
  ZPTextGalley* from = headMode ? head : b;
  ZPAutofitSettings kept;
  zpGalleyGetAutofit(&kept, from);
  const uint8_t keptVAlign = from->vAlign;
  ZPAutofitSettings plain;
  zpTLAutofitInit(&plain);
  for (ZPTextGalley* box : {head, b}) {
    if (int rc = zpGalleySetAutofit(&plain, box); rc != 0) return nullptr;
    if (reflowWithoutRemedy(box->firstLine) != 0) return nullptr;
  }
  ZPTLine* chain = appendBoxLines(a, b);
  if (!chain) return nullptr;
  // A chain has one vertical alignment; Full is a way of fitting and goes with the settings.
  zpGalleySetVAlign(head, keptVAlign == 'F' ? 'F' : head->vAlign);
  for (ZPTextGalley* box : {head, b})
    if (zpGalleySetAutofit(&kept, box) != 0) return nullptr;
  if (zpTLReflow(chain, 0, nullptr) != 0) return nullptr;
  return zpTLGetFirstLine(chain);
}

// ---- Start of editing: relinking, column boxes, tidying ----------------------------------------

namespace {

constexpr int32_t kBoxGuard = 1 << 20;

// Boxes of the page's galley list, at most kBoxGuard of them.
template <typename Fn>
void forPageBoxes(ZPPage* page, Fn fn) {
  int32_t guard = kBoxGuard;
  for (ZPTextGalley* g = page ? page->galleys : nullptr; g && guard-- > 0; g = g->nextGalley) fn(g);
}

bool hasVisuals(ZPPage* page) {
  int status = 0;
  ZPVisual* first = page ? zpPageGetVisList(page, &status) : nullptr;
  if (status) dvkErrorClear();
  return !status && first;
}

}  // namespace

int zpGalleyApplyLastLine(ZPTLine* line, const char* lastLine) {
  if (!line || !lastLine || line->count == 0) return 0;
  if (!strcmp(lastLine, "LineWrap")) {
    // The mark the build closed the box's text with goes. The page shows the word space of a wrap
    // only by the line ending there: a blank marker keeps the words on either side apart.
    const bool closed = zpTLIsParaMarkAt(line, line->count - 1) != 0;
    if (int rc = zpTLDropChar(line, line->count - 1)) return rc;
    if (!closed || line->count == 0) return 0;
    const ichar end = zpTLGetUnichar(line, line->count - 1);
    if (end == u' ' || end == u'-' || end == 0xAD || end == ZPTL_BLANK) return 0;
    ZPTLine* after = zpTLGetNextLine(line);
    return zpTLAppendBlank(line, after && after->count > 0 ? after->chars[0] : nullptr);
  }
  if (!strcmp(lastLine, "LineBreak")) {
    ZPVisual* old = line->chars[line->count - 1];
    if (zpTextGetCode(old) == ZPTL_LINE_BREAK && zpTLIsControlChar(line, line->count - 1)) return 0;
    ZPFont* control = zpDocCreateControlFont(line->page ? line->page->doc : nullptr);
    ZPVisual* brk = control ? zpTLMakeCharLike(line, old, ZPTL_LINE_BREAK, control) : nullptr;
    if (!brk) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpTLDropChar(line, line->count - 1)) return rc;
    return zpTLInsertVisual(line, line->count, brk);
  }
  return 0;
}

namespace {

// Chains as sets of boxes, so that a link that would close a circle is seen without walking lines.
struct ChainSets {
  std::unordered_map<ZPTextGalley*, ZPTextGalley*> parent;
  ZPTextGalley* find(ZPTextGalley* g) {
    ZPTextGalley* root = g;
    for (int32_t guard = kBoxGuard; parent.count(root) && parent[root] != root && guard-- > 0;) root = parent[root];
    for (ZPTextGalley* at = g; at != root && parent.count(at);) {
      ZPTextGalley* up = parent[at];
      parent[at] = root;
      at = up;
    }
    return root;
  }
  void join(ZPTextGalley* a, ZPTextGalley* b) { parent[find(b)] = find(a); }
};

// The spacing justification gave a chain's characters goes; the characters of a paragraph that is
// not justified take their own spacing again, which no layout would give back to them.
void resetChainSpacing(ZPTLine* first) {
  int64_t guard = int64_t(1) << 20;
  for (ZPTLine* l = first; l && guard-- > 0; l = l->next) {
    const int align = zpTLGetParaAlign(l);
    const bool justified = align == 'F' || align == 'A' || align == 'f';
    zpTLResetSpacing(l, l->next);
    if (justified) continue;
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) {
        t->charSpacing = t->ownCharSpacing;
        t->wordSpacing = t->ownWordSpacing;
      }
  }
}

const char* storedLastLine(ZPTextGalley* g) {
  ZPName* name = g->attribs ? zpStyleGetName(g->attribs, "LastLine") : nullptr;
  return name ? zpNameGetStr(name) : nullptr;
}

}  // namespace

namespace {

// Restores the empty boxes of the pages and links the stored chains among their boxes.
int relinkPages(const std::vector<ZPPage*>& pages) {
  std::vector<ZPTextGalley*> boxes;
  for (ZPPage* page : pages) {
    if (zpPageHasValidStructure(page) && hasVisuals(page)) zpPageRestoreEmptyGalleys(page);
    forPageBoxes(page, [&](ZPTextGalley* g) {
      if (!g->removed) boxes.push_back(g);
    });
  }
  std::unordered_map<uint32_t, ZPTextGalley*> byId;
  ChainSets chains;
  for (ZPTextGalley* g : boxes) {
    byId.emplace(g->galleyId, g);
    ZPTLine* head = zpTLGetFirstLine(g->firstLine);
    chains.parent[g] = head && head->galley ? head->galley : g;
  }
  int refused = 0;
  int32_t refusedId = 0;
  // Each pass links every box whose next box is known; a pass that links nothing ends the loop,
  // and every link clears a next id, so there are at most as many passes as boxes.
  for (bool changed = true; changed;) {
    changed = false;
    for (ZPTextGalley* g : boxes) {
      if (!g->nextId) continue;
      int64_t wanted = std::llabs(static_cast<int64_t>(g->nextId));
      auto found = byId.find(static_cast<uint32_t>(wanted));
      if (found == byId.end()) continue;
      ZPTextGalley* target = found->second;
      ZPTLine* targetFirst = target->firstLine;
      changed = true;
      // A box may run on into a box that starts its own chain, and never into its own chain.
      bool refuse = target == g || !targetFirst || targetFirst->prev || chains.find(g) == chains.find(target);
      if (!refuse)
        if (int rc = zpGalleyRefitLines(g)) return rc;
      ZPTLine* end = refuse ? nullptr : zpGroupGetEndLine(g);
      if (refuse || !end || end->next) {
        refused++;
        refusedId = g->nextId;
        g->nextId = 0;
        continue;
      }
      ZPTLine* lastText = zpGroupGetLastLine(g);
      zpTLLink(end, targetFirst);
      chains.join(g, target);
      if (const char* kind = storedLastLine(g); kind && lastText)
        if (int rc = zpGalleyApplyLastLine(lastText, kind)) return rc;
      resetChainSpacing(zpTLGetFirstLine(end));
      g->nextId = 0;
    }
  }
  for (ZPTextGalley* g : boxes) {
    ZPTLine* first = g->firstLine;
    if (!first || first->prev || zpGalleyHasLines(g)) continue;
    ZPTLine* second = first->next && first->next->galley == g ? first->next : nullptr;
    if (!second || second->count == 0)
      if (int rc = zpTLAddParaMark(first)) return rc;
  }
  if (refused) {
    DVKERR(DVK_ERR_INVALID_DATA, "Stored galley %d would link into a cycle or a linked box (%d refused)", refusedId,
           refused);
    return DVK_ERR_INVALID_DATA;
  }
  return 0;
}

}  // namespace

int zpDocRelinkGalleys(ZPDoc* doc) {
  if (!doc || !doc->pages) return 0;
  std::vector<ZPPage*> pages;
  for (int32_t i = 0; i < doc->pageCount; i++)
    if (doc->pages[i]) pages.push_back(doc->pages[i]);
  return relinkPages(pages);
}

int zpPageRelinkGalleys(ZPPage* page) {
  ZPDoc* doc = page ? page->doc : nullptr;
  if (!doc || !doc->pages) return 0;
  if (zpPageHasValidStructure(page) && hasVisuals(page)) zpPageRestoreEmptyGalleys(page);
  // Only a box of this page that still waits for a link can be linked now: its next box, or the
  // box before it whose next id names it, stands on a page found by the id. Looking them up page
  // by page keeps opening each page of a long document from reading every other page again.
  std::vector<int32_t> others;
  bool unplaced = false;
  forPageBoxes(page, [&](ZPTextGalley* g) {
    if (g->removed) return;
    const bool waitsForPrev = g->prevId && g->firstLine && !g->firstLine->prev;
    for (int32_t id : {g->nextId, waitsForPrev ? g->prevId : 0}) {
      if (!id || id == INT32_MIN) continue;
      const int32_t at = pageOfGalleyId(doc, id < 0 ? -id : id);
      if (at < 0) unplaced = true;
      else if (at < doc->pageCount && at != page->index && doc->pages[at]) others.push_back(at);
    }
  });
  // An id that no page lists (a damaged file) is looked for among every loaded page's boxes.
  if (unplaced) return zpDocRelinkGalleys(doc);
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<ZPPage*> pages;
  bool placed = false;
  for (int32_t at : others) {
    if (!placed && at > page->index) {
      pages.push_back(page);
      placed = true;
    }
    pages.push_back(doc->pages[at]);
  }
  if (!placed) pages.push_back(page);
  return relinkPages(pages);
}

// ---- Column boxes ------------------------------------------------------------------------------

namespace {

// Left and right of the line's quad turned upright by angle (radians).
bool uprightEdges(ZPTLine* line, double angle, double* left, double* right) {
  if (!line || line->count == 0) return false;
  const double c = std::cos(-angle), s = std::sin(-angle);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const ZPPoint& p : line->quad.pt) {
    double x = p.x * c - p.y * s;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  *left = lo;
  *right = hi;
  return true;
}

double angleOf(ZPTLine* line) {
  ZPText* t = line && line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  return t ? std::atan2(t->matrix.b, t->matrix.a) : 0;
}

bool loneParaMark(ZPTLine* line) { return line->count == 1 && zpTLIsParaMarkAt(line, 0); }

// The per-character value two consecutive lines are compared by: the font size of the first
// character.
float compareValue(ZPTLine* line) {
  ZPText* t = line && line->count > 0 ? zpVisualAsText(line->chars[0]) : nullptr;
  return t ? t->fontSize : 0;
}

}  // namespace

uint8_t zpGalleyDetectColumnAlign(ZPTextGalley* galley) {
  ZPTLine* first = galley ? galley->firstLine : nullptr;
  if (!first || !first->next) return 'L';
  const double angle = angleOf(first);
  double left0 = 0, right0 = 0;
  if (!uprightEdges(first, angle, &left0, &right0)) return 'L';
  const double width0 = right0 - left0;
  double leftSum = 0;
  int32_t compared = 0;
  bool ragged = false;
  forOwnLines(galley, [&](ZPTLine* line) {
    double left = 0, right = 0;
    if (line == first || loneParaMark(line) || !uprightEdges(line, angle, &left, &right)) return false;
    double dl = left - left0, dr = right - right0;
    double width = std::max(width0, right - left);
    if (width > 0 && std::fabs(dl + dr) / width * 100 > 2) {
      ragged = true;
      return true;
    }
    leftSum += std::fabs(dl);
    compared++;
    return false;
  });
  if (ragged) return 'L';
  return compared > 0 && leftSum / compared < 1 ? 'F' : 'C';
}

int zpGalleyMakeColumn(ZPTextGalley* galley) {
  if (!galley) return 0;
  if (int rc = zpGalleySetAttrStamp(galley, "GalleyColumn", 1)) return rc;
  int rc = 0;
  forOwnLines(galley, [&](ZPTLine* line) {
    if (line->count == 0) return false;
    if ((rc = zpTLSetParaAlign(line, 'C')) || (rc = zpTLSetParaRealAttr(line, "TextIndent", 0)) ||
        (rc = zpTLSetParaRealAttr(line, "StartIndent", 0)) || (rc = zpTLSetParaRealAttr(line, "EndIndent", 0)))
      return true;
    return false;
  });
  return rc;
}

int zpPageDetectGalleyColumns(ZPPage* page) {
  if (!page) return 0;
  std::vector<ZPTextGalley*> boxes;
  forPageBoxes(page, [&](ZPTextGalley* g) {
    if (!g->removed && !g->restored && zpGalleyCountLines(g) > 1) boxes.push_back(g);
  });
  for (ZPTextGalley* g : boxes) {
    // One-line paragraphs shaped as centred become centred, unless the next line of the box goes
    // on in the same character.
    ZPTLine* first = g->firstLine;
    int rc = 0;
    forOwnLines(g, [&](ZPTLine* line) {
      bool starts = line == first || (line->prev && zpTLIsParaEnd(line->prev));
      if (!starts || !zpTLIsParaEnd(line) || line->count == 0 || zpTLHasTabChars(line)) return false;
      dvkErrorClear();
      if (!zpTLIsCentred(line, zpTLGetIndentTolerance(line))) {
        rc = dvkErrorGetCode();
        return rc != 0;
      }
      ZPTLine* next = line->next;
      if (next && next->galley == g && next->count > 0 && std::fabs(compareValue(next) - compareValue(line)) <= 0.1f)
        return false;
      rc = zpTLSetParaAlign(line, 'C');
      return rc != 0;
    });
    if (rc) return rc;
    dvkErrorClear();
    zpTLFixCentredParas(first);
    if (int code = dvkErrorGetCode()) return code;
    if (zpGalleyDetectColumnAlign(g) == 'C')
      if (int code = zpGalleyMakeColumn(g)) return code;
  }
  return 0;
}

// ---- Tidying paragraph marks at box ends -------------------------------------------------------

namespace {

// The line's text without its control marks.
std::u16string plainText(ZPTLine* line) {
  std::u16string out;
  for (int32_t i = 0; i < line->count; i++)
    if (!zpTLIsControlChar(line, i)) out.push_back(zpTLGetUnichar(line, i));
  return out;
}

bool isLetter(ichar c) { return c && u_isalpha(c); }

}  // namespace

int32_t zpTLGalleyTidyParaBreaks(ZPTextGalley* galley) {
  if (!galley || !galley->firstLine) return 0;
  ZPTLine* chainFirst = zpTLGetFirstLine(galley->firstLine);
  ZPTextGalley* head = chainFirst && chainFirst->galley ? chainFirst->galley : galley;
  ZPTLine* headLast = zpGroupGetLastLine(head);
  ZPTLine* after = headLast ? zpTLGetNextLine(headLast) : nullptr;
  if (!after || after->galley == head || galley->tidyCount >= 1) return 0;
  galley->tidyCount++;
  int32_t deleted = 0;
  std::vector<ZPTextGalley*> boxes;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = chainFirst; l && guard-- > 0; l = l->next)
    if (l->galley && (boxes.empty() || boxes.back() != l->galley)) boxes.push_back(l->galley);
  for (ZPTextGalley* box : boxes) {
    ZPTLine* last = zpGroupGetLastLine(box);
    if (!last || !zpTLIsParaEnd(last)) continue;
    ZPTLine* next = zpTLGetNextLine(last);
    if (!next || next->count == 0) continue;
    std::u16string before = plainText(last), rest = plainText(next);
    if (before.empty() || rest.empty()) continue;
    if (isLetter(before.back()) && isLetter(rest.front())) continue;
    // The mark reads as the space it stands for in running text.
    std::u16string joined = before + u" " + rest;
    if (zpTLCouldBeSentenceBreak(joined.c_str(), static_cast<int32_t>(before.size() + 1))) continue;
    if (int rc = zpTLDeleteChar(last, last->count - 1)) return -rc;
    deleted++;
  }
  return deleted;
}
