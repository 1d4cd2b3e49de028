// Stored galleys: writing each box's attribute dict and the page's GIDArray, registering the
// stored dicts when a page is read, and the steps that put the stored boxes back together when
// editing begins.
#include "text/zptlgalley_store.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "text/zpstyle.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlfield.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

// Lines of one box, boxes of one page and display-list depth never exceed these in a real file;
// a hostile one ends there instead of looping.
constexpr int64_t kLineGuard = int64_t(1) << 20;
constexpr int32_t kBoxGuard = 1 << 20;
constexpr int32_t kGroupDepth = 64;

// What the page writer has written of the page so far. A write runs on one thread from start to
// end, so the state is the thread's.
struct WriteState {
  ZPPage* page = nullptr;
  ZPTextGalley* last = nullptr;
  std::vector<int32_t> ids;
  ZPDict* lastPara = nullptr;  // the paragraph dict whose mark was written last
};
thread_local WriteState writeState;

WriteState& stateOf(ZPPage* page) {
  if (writeState.page != page) zpPageBeginGalleyMarks(page);
  return writeState;
}

bool written(const WriteState& s, int32_t id) {
  return std::find_if(s.ids.begin(), s.ids.end(), [&](int32_t k) { return k == id || k == -id; }) != s.ids.end();
}

template <typename Fn>
void forOwnLines(ZPTextGalley* galley, Fn fn) {
  int64_t guard = kLineGuard;
  for (ZPTLine* line = galley ? galley->firstLine : nullptr; line && line->galley == galley && guard-- > 0;) {
    ZPTLine* next = line->next;
    if (fn(line)) return;
    line = next;
  }
}

// Boxes of the page's galley list, at most kBoxGuard of them.
template <typename Fn>
void forPageBoxes(ZPPage* page, Fn fn) {
  int32_t guard = kBoxGuard;
  for (ZPTextGalley* g = page ? page->galleys : nullptr; g && guard-- > 0; g = g->nextGalley) fn(g);
}

const ZPName* key(const char* text) { return zpNameIntern(text); }

int putQuad(ZPDict* dict, const ZPQuad& quad) {
  ZPArray* array = zpArrayCreate(dict->doc, 8);
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj item;
  int32_t at = 0;
  for (const ZPPoint& p : quad.pt) {
    if (int rc = zpArraySet(array, at++, zpObjSetReal(p.x, &item))) return rc;
    if (int rc = zpArraySet(array, at++, zpObjSetReal(p.y, &item))) return rc;
  }
  return zpDictPut(dict, key("Quad"), zpObjSetArray(array, &item));
}

int32_t pageIndexOf(ZPTLine* line) {
  ZPPage* page = zpTLGetPage(line);
  return page ? page->index : -1;
}

// LineBreak, ParaBreak or LineWrap: how the box's last line with text ends.
const char* lastLineKind(ZPTextGalley* galley) {
  ZPTLine* last = zpGroupGetLastLine(galley);
  if (!last || last->count == 0) return "LineWrap";
  if (zpTLIsParaMarkAt(last, last->count - 1)) return "ParaBreak";
  return zpTLIsBreakAt(last, last->count - 1) ? "LineBreak" : "LineWrap";
}

int writeFailed() {
  DVKERR(DVK_ERR_WRITE_FAILED, "zpGalleyWriteAttribs: write failed");
  return DVK_ERR_WRITE_FAILED;
}

bool isTypeDict(ZPDict* dict, const char* kind) {
  ZPObj* type = dict ? zpDictProbe(dict, "Type") : nullptr;
  return type && type->kind == ZPOBJ_NAME && strcmp(zpNameGetStr(type->payload.name), kind) == 0;
}

bool isGalleyDict(ZPDict* dict) { return isTypeDict(dict, "Galley"); }

// The page's loaded display list (NULL when it is not there).
ZPVisual* visualsOf(ZPPage* page) {
  int status = 0;
  ZPVisual* first = page ? zpPageGetVisList(page, &status) : nullptr;
  if (status) dvkErrorClear();
  return status ? nullptr : first;
}

}  // namespace

// ---- Writing -----------------------------------------------------------------------------------

void zpPageBeginGalleyMarks(ZPPage* page) {
  writeState.page = page;
  writeState.last = nullptr;
  writeState.ids.clear();
  writeState.lastPara = nullptr;
}

int zpGalleyWriteAttribs(FILE* file, ZPPage* page, ZPTextGalley* galley) {
  if (!file || !page || !galley || galley->removed) return 0;
  ZPDict* dict = zpGalleyGetAttribs(&galley->group.header);
  if (!dict) {
    dvkErrorClear();
    return 0;
  }
  WriteState& s = stateOf(page);
  if (int rc = putQuad(dict, galley->group.header.quad)) return rc;
  if (galley->vAlign && galley->vAlign != 'T') {
    if (int rc = zpDictPutName(dict, "VAlign", zpGalleyVAlignToName(galley->vAlign))) return rc;
  } else {
    zpDictRemove(dict, key("VAlign"));
  }
  if (std::isfinite(galley->textScale) && galley->textScale != 0 && galley->textScale != 1) {
    if (int rc = zpDictPutReal(dict, "TS", static_cast<float>(galley->textScale))) return rc;
  } else {
    zpDictRemove(dict, key("TS"));
  }
  // The box's own Overset (what the last layout found clipped away) counts as much as lines that
  // failed to fit: the page's flag must agree with the dict written below.
  const ZPObj* stored = zpDictProbe(dict, "Overset");
  const bool storedOverset = stored && stored->kind == ZPOBJ_BOOL && stored->payload.i;
  if (storedOverset || zpGalleyIsOverset(galley)) page->run->writerCounters[ZPWRITER_OVERSET]++;

  ZPTLine* first = galley->firstLine;
  ZPTLine* prev = first ? first->prev : nullptr;
  if (prev && prev->galley) {
    if (int rc = zpDictPutInt(dict, "PrevID", static_cast<int32_t>(prev->galley->galleyId))) return rc;
    int32_t at = pageIndexOf(prev);
    if (at >= 0 && at != page->index) {
      if (int rc = zpDictPutInt(dict, "PrevPg", at)) return rc;
    } else {
      zpDictRemove(dict, key("PrevPg"));
    }
  } else {
    zpDictRemove(dict, key("PrevID"));
    zpDictRemove(dict, key("PrevPg"));
  }
  ZPTLine* end = zpGroupGetEndLine(galley);
  ZPTLine* next = end ? end->next : nullptr;
  if (next && next->galley && next->galley != galley) {
    if (int rc = zpDictPutInt(dict, "NextID", static_cast<int32_t>(next->galley->galleyId))) return rc;
    int32_t at = pageIndexOf(next);
    if (at >= 0 && at != page->index) {
      if (int rc = zpDictPutInt(dict, "NextPg", at)) return rc;
    } else {
      zpDictRemove(dict, key("NextPg"));
    }
    if (int rc = zpDictPutName(dict, "LastLine", lastLineKind(galley))) return rc;
  } else {
    zpDictRemove(dict, key("NextID"));
    zpDictRemove(dict, key("NextPg"));
  }

  // The dict is PDF syntax of its own (names and strings escaped by the serialiser); the line's
  // frame is fixed text, never a translatable one.
  ZPObj value;
  int64_t length = 0;
  char* text = zpObjSerialiseToMem(page->doc, zpObjSetDict(dict, &value), &length);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string body(text, static_cast<size_t>(length));
  if (fprintf(file, "/%s %s DP\n", "DravikObject", body.c_str()) < 0) return writeFailed();

  int32_t id = static_cast<int32_t>(galley->galleyId);
  if (id != 0 && !written(s, id)) s.ids.push_back(id);
  s.last = galley;
  return 0;
}

int zpPageWriteGalleyMark(FILE* file, ZPPage* page, ZPVisual* visual) {
  if (!file || !page || !visual) return 0;
  WriteState& s = stateOf(page);
  ZPTextGalley* box = nullptr;
  int32_t guard = kGroupDepth;
  for (ZPVisual* v = zpVisualGetParent(visual); v && guard-- > 0; v = zpVisualGetParent(v))
    if (zpVisualIsGroup(v) && zpGroupIsText(v)) {
      box = reinterpret_cast<ZPTextGalley*>(v);
      break;
    }
  if (!box) {
    // Text of no box ends the box's run; other content (a fill between two stretches of one box,
    // a mark around a paragraph) leaves the reader in the box.
    if (visual->type == ZPVISUAL_TEXT) s.last = nullptr;
    return 0;
  }
  if (box == s.last) return 0;
  // A box without text (a lone paragraph mark) writes no visual: the page end writes it as empty.
  if (zpGalleyCountTextChars(box) == 0) return 0;
  return zpGalleyWriteAttribs(file, page, box);
}

void zpPageWriteParaMarks(FILE* file, ZPPage* page, ZPVisual* character) {
  if (!file || !page || !character || !zpGetAddPallexInfo()) return;
  ZPTextGalley* box = nullptr;
  int32_t guard = kGroupDepth;
  for (ZPVisual* v = zpVisualGetParent(character); v && guard-- > 0 && !box; v = zpVisualGetParent(v))
    if (zpVisualIsGroup(v) && zpGroupIsText(v)) box = reinterpret_cast<ZPTextGalley*>(v);
  if (!box) return;
  WriteState& s = stateOf(page);
  ZPTLParaMarkState marks{box, s.lastPara};
  zpTLWriteParaMarks(file, page, character, &marks);
  s.lastPara = marks.lastDict;
}

int zpPageWriteTextAttribs(FILE* file, ZPPage* page, ZPVisual* character, ZPDict** open) {
  if (!file || !page || !open) return 0;
  // Nothing is opened without the layout data, but what is open is always closed.
  if (character && (!zpGetAddPallexInfo() || zpGetSaveFinal())) character = nullptr;
  return zpTLWriteTextAttribs(file, page, character, open);
}

int zpPageWriteEmptyGalleys(FILE* file, ZPPage* page) {
  if (!file || !page) return 0;
  WriteState& s = stateOf(page);
  int rc = 0;
  forPageBoxes(page, [&](ZPTextGalley* g) {
    int32_t id = static_cast<int32_t>(g->galleyId);
    if (rc || !g->firstLine || g->removed || id == 0 || written(s, id)) return;
    if ((rc = zpGalleyWriteAttribs(file, page, g))) return;
    // Written without text: the id is stored negated, so that the next edit restores the box.
    for (int32_t& k : s.ids)
      if (k == id) k = -id;
  });
  if (rc) return rc;
  s.last = nullptr;
  // Until its boxes are built the page's stored marks are written as they came, and its GIDArray
  // still tells which they are.
  if (!page->galleysBuilt) return 0;
  ZPArray* array = nullptr;
  if (!s.ids.empty()) {
    array = zpArrayCreate(page->doc, static_cast<int32_t>(s.ids.size()));
    if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj item;
    int32_t at = 0;
    for (int32_t k : s.ids)
      if ((rc = zpArraySet(array, at++, zpObjSetInt(k, &item)))) return rc;
  }
  if (page->dict) {
    if (array) {
      ZPObj value;
      if ((rc = zpDictPut(page->dict, key("GIDArray"), zpObjSetArray(array, &value)))) return rc;
    } else {
      zpDictRemove(page->dict, key("GIDArray"));
    }
  }
  page->gidArray = array;
  return 0;
}

// ---- Reading -----------------------------------------------------------------------------------

int zpPageTakeStoredGalley(ZPParseContext* context, ZPPage* page, ZPDict* props) {
  if (page && isTypeDict(props, "TextAttribs")) {
    if (!zpPageHasValidStructure(page)) return 1;
    if (!zpTLTextAttribsReadable(props)) {
      // What no writer of ours makes: the text after it takes no attributes.
      dvkTrace(__FILE__, __LINE__, "Character attributes passed over\n");
      if (context) context->textAttribs = nullptr;
      return 1;
    }
    // The text after it takes a copy of the document's: the dict read may live in memory of the
    // content run (a form's, given back when the form runs again).
    ZPDict* kept = zpDictCopyBetweenDocs(page->doc, page->doc, props, 0);
    if (!kept || zpStyleRegister(context, kept)) {
      if (context) context->textAttribs = nullptr;
      dvkErrorClear();
    }
    return 1;
  }
  if (page && isTypeDict(props, "Para")) {
    // A paragraph's dict: the text after it takes it, when the layout data is current.
    if (!zpDocStructureIsValid(page->doc)) return 1;
    if (zpStyleRegister(context, props)) {
      dvkTrace(__FILE__, __LINE__, "Stored paragraph not registered: its attributes are found again\n");
      dvkErrorClear();
    }
    return 0;
  }
  if (!page || !props || !isGalleyDict(props)) return 0;
  // Layout data written by an older save than the document's last change is not trusted: the
  // mark goes, and the boxes are found again by detection.
  if (!zpDocStructureIsValid(page->doc)) return 1;
  // Registering stamps the dict (its page, page links as references, a new id on a clash): the
  // registry gets a copy, so that the mark is written back as it was read until the boxes are built.
  ZPDict* copy = zpDictCreate(page->doc);
  if (!copy || zpDictCopyEntries(copy, props) || zpStyleRegister(context, copy)) {
    dvkTrace(__FILE__, __LINE__, "Stored galley not registered: layout data set aside\n");
    zpDocSetStructureValid(page->doc, 0);
    dvkErrorClear();
    return 1;
  }
  return 0;
}

int zpMarkIsStoredGalley(ZPVisual* mark) {
  if (!mark || mark->type != ZPVISUAL_DP || mark->tag.kind != ZPOBJ_NAME ||
      strcmp(zpNameGetStr(mark->tag.payload.name), "DravikObject") != 0)
    return 0;
  const ZPObj& props = reinterpret_cast<ZPMarkVisual*>(mark)->properties;
  return props.kind == ZPOBJ_DICT && (isGalleyDict(props.payload.dict) || isTypeDict(props.payload.dict, "Para")) ? 1 : 0;
}

// ---- Start of editing --------------------------------------------------------------------------

int32_t zpPageRestoreEmptyGalleys(ZPPage* page) {
  if (!page || !page->gidArray || !zpPageHasValidStructure(page)) return 0;
  std::unordered_set<uint32_t> present;
  forPageBoxes(page, [&](ZPTextGalley* g) { present.insert(g->galleyId); });
  int32_t made = 0;
  ZPArray* gids = page->gidArray;
  for (int32_t i = 0; i < zpArrayGetCount(gids); i++) {
    ZPObj* item = zpArrayGet(gids, i);
    if (!item || item->kind != ZPOBJ_INT || item->payload.i >= 0 || item->payload.i < -INT32_MAX) continue;
    int32_t id = static_cast<int32_t>(item->payload.i);
    if (present.count(static_cast<uint32_t>(-id))) continue;
    ZPTextGalley* box = zpPageRestoreGalley(page, id);
    if (!box) {
      dvkErrorClear();
      continue;
    }
    present.insert(box->galleyId);
    zpPageAddVisual(page, &box->group.header);
    made++;
  }
  return made;
}

// ---- Fitting states ----------------------------------------------------------------------------

namespace {

void initFitState(ZPTextGalley* box) {
  ZPTLine* first = box->firstLine;
  if (!first) return;
  // Only a line standing alone keeps its words on one line: in a box of more lines state 1
  // would stretch a justified paragraph's last line across the box once that line is laid out.
  if (first->prev || first->next) {
    first->fitState = 0;
    return;
  }
  first->fitState = zpGetNoInitialFit() ? 0 : (zpGalleyGetAutofitMode(box) ? 0 : 1);
}

void initFitStates(ZPVisual* first, int depth) {
  if (depth > kGroupDepth) return;
  int64_t guard = kLineGuard;
  for (ZPVisual* v = first; v && guard-- > 0; v = v->next) {
    if (!zpVisualIsGroup(v)) continue;
    uint8_t kind = zpGroupGetKind(v);
    if (kind == ZPGROUP_TEXT) {
      initFitState(reinterpret_cast<ZPTextGalley*>(v));
    } else if (kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_FORM) {
      initFitStates(zpGroupGetFirstChild(v), depth + 1);
    }
  }
}

}  // namespace

int zpPageInitGalleyFitStates(ZPPage* page) {
  if (!page) return 0;
  initFitStates(visualsOf(page), 0);
  return 0;
}

int zpTLInitChainFitStates(ZPTLine* line) {
  std::unordered_set<ZPPage*> pages;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && guard-- > 0; l = l->next)
    if (ZPPage* page = zpTLGetPage(l); page && pages.insert(page).second) zpPageInitGalleyFitStates(page);
  return 0;
}

// ---- Tidying paragraph marks at box ends -------------------------------------------------------

int zpTLCouldBeSentenceBreak(const ichar* text, int32_t index) {
  if (!text) return 1;
  int64_t length = 0;
  while (text[length] && length < INT32_MAX) length++;
  if (index < 0 || index > length) return 1;
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(UBRK_SENTENCE, "zh_CN", reinterpret_cast<const UChar*>(text),
                                 static_cast<int32_t>(length), &status);
  if (U_FAILURE(status) || !it) {
    if (it) ubrk_close(it);
    return 1;
  }
  int boundary = ubrk_isBoundary(it, index) ? 1 : 0;
  ubrk_close(it);
  return boundary;
}

