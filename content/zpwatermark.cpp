// Watermarks on pages: finding the drawings of watermark forms in a page's display list and taking
// them off. The save writes an edited page again from its display list (zpSerialiseRewritePage), so
// removing the visuals is all a removal does to the content.
#include "content/zpwatermark.h"

#include <string>
#include <vector>

#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjoinedfeed.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// A watermark form's dictionary: DravikWatermark holds a name.
bool isWatermarkDict(ZPDict* dict) {
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern("DravikWatermark")) : nullptr;
  return entry && entry->value.kind == ZPOBJ_NAME;
}

// Calls found for every page-level watermark drawing of the list from first on: groups of the page's
// own are entered, forms are not (what another form draws belongs to that form, which other pages
// may draw too). found may unlink the visual it is given.
template <typename Found>
void forEachWatermark(ZPVisual* first, Found&& found) {
  for (ZPVisual *v = first, *next = nullptr; v; v = next) {
    next = v->next;
    if (zpVisualIsWatermark(v)) {
      found(v);
    } else if (zpVisualIsGroup(v) && !zpVisualIsFormGroup(v) && zpGroupGetKind(v) != ZPGROUP_FORM_CONTROL) {
      forEachWatermark(zpGroupGetFirstChild(v), found);
    }
  }
}

// The page's XObject dictionary when the page alone holds it: its Resources and their XObject entry
// are direct values of the page object. NULL otherwise, and a name in a shared dictionary stays,
// since another page may draw the form by it.
ZPDict* ownXObjects(ZPPage* page) {
  if (!page->dict) return nullptr;
  ZPDictEntry* resources = zpDictFind(page->dict, zpNameIntern("Resources"));
  if (!resources || resources->value.kind != ZPOBJ_DICT || !resources->value.payload.dict) return nullptr;
  ZPDictEntry* xobjects = zpDictFind(resources->value.payload.dict, zpNameIntern("XObject"));
  if (!xobjects || xobjects->value.kind != ZPOBJ_DICT) return nullptr;
  return xobjects->value.payload.dict;
}

// Whether the page's resources name a watermark form. A page drawing none at page level is known
// without reading its content.
bool namesWatermarkForm(ZPPage* page) {
  ZPDict* xobjects = zpDictProbeDict(zpPageGetResources(page), "XObject");
  for (ZPDictEntry* e = xobjects ? zpDictFirstEntry(xobjects) : nullptr; e; e = zpDictNextEntry(e)) {
    ZPObj* value = &e->value;
    if (value->kind == ZPOBJ_REF) value = zpDocGetObj(page->doc, value->payload.ref);
    if (value && value->kind == ZPOBJ_STREAM && isWatermarkDict(zpStreamGetDict(value->payload.stream))) return true;
  }
  dvkErrorClear();
  return false;
}

// The page's content streams in order; false with the reader's error for a Contents value or item
// that is no stream.
bool contentStreams(ZPPage* page, std::vector<ZPStream*>* out) {
  ZPDoc* doc = page->doc;
  ZPDictEntry* entry = zpDictFind(page->dict, zpNameIntern("Contents"));
  if (!entry) return true;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF && !(value = zpDocGetObj(doc, value->payload.ref))) return false;
  if (value->kind == ZPOBJ_STREAM) {
    out->push_back(value->payload.stream);
    return true;
  }
  if (value->kind != ZPOBJ_ARRAY || !value->payload.array) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "Page contents not a stream or array");
    return false;
  }
  for (int32_t i = 0; i < zpArrayGetCount(value->payload.array); i++) {
    ZPObj* item = zpArrayGet(value->payload.array, i);
    if (item && item->kind == ZPOBJ_REF) item = zpDocGetObj(doc, item->payload.ref);
    if (!item || item->kind != ZPOBJ_STREAM) {
      if (!dvkErrorGetCode()) DVKERR(DVK_ERR_SYNTAX, "%s", "Contents array must contain streams");
      return false;
    }
    out->push_back(item->payload.stream);
  }
  return true;
}

// Whether the page's contents are read to their end in one run, on a record of its own. The reader
// that draws a page passes a damaged stream of a Contents array by and goes on with the next one,
// and keeps no record of it; a page written back from what it read would lose what the damage hid.
// 0, or the error that stopped the run.
int readsToEnd(ZPPage* page) {
  std::vector<ZPStream*> streams;
  if (!contentStreams(page, &streams)) return dvkErrorCodeOr(DVK_ERR_SYNTAX);
  if (streams.empty()) return 0;
  ZPDoc* doc = page->doc;
  ZPPage* probe = zpPageFromDict(doc, page->dict, page->index);
  if (!probe) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageAddRef(probe);
  ZPFeed* feed = zpJoinedFeedCreate(streams.data(), static_cast<int32_t>(streams.size()));
  ZPStream* joined = feed ? zpStreamCreate(doc, nullptr) : nullptr;
  int rc = joined ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (joined) {
    zpStreamSetFeed(joined, feed);
    rc = zpFeedReset(feed);
    // Run as the reader runs a page's contents, but once: the feed must end with the run.
    if (!rc) rc = zpStreamExec(probe->parseContext, joined, 1);
    if (!rc && feed->failure) rc = zpFeedGetFailure(feed);
    if (!rc && (zpJoinedFeedGetDamage(feed) || !feed->ended)) {
      rc = zpJoinedFeedGetDamage(feed);
      if (!rc) {
        rc = DVK_ERR_SYNTAX;
        DVKERR(rc, "%s", "The page content stops before its end");
      }
    }
    zpStreamSetFeed(joined, nullptr);
    zpStreamFree(joined);
  }
  zpFeedFree(feed);
  // What the run made goes with the record, pictures of images included.
  probe->parsed = 1;
  // The interpreters are left at rest, as after any reading of a page.
  zpParseContextReset(probe->parseContext);
  zpParseContextResetObjState(doc->file.parseContext);
  std::string message = rc ? dvkErrorGetMessage() : "";
  zpPageRelease(probe);
  if (rc) DVKERR(rc, "%s", message.c_str());
  return rc;
}

// Reads the page's display list. A page with unsaved edits is written from its list at the next
// save whatever it holds; any other page must be readable to its end.
int readContents(ZPPage* page) {
  if (zpPageGetEditCount(page) == 0) {
    if (int rc = readsToEnd(page)) return rc;
  }
  int status = 0;
  zpPageGetVisList(page, &status);
  return status;
}

}  // namespace

int zpVisualIsWatermark(const ZPVisual* v) {
  if (!zpVisualIsFormGroup(v)) return 0;
  const auto* form = reinterpret_cast<const ZPFormGroup*>(v);
  return form->stream && isWatermarkDict(zpStreamGetDict(form->stream)) ? 1 : 0;
}

int zpPageHasWatermark(ZPPage* page) {
  if (!page || !namesWatermarkForm(page)) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) {
    dvkErrorClear();
    return 0;
  }
  bool found = false;
  forEachWatermark(first, [&](ZPVisual*) { found = true; });
  return found ? 1 : 0;
}

int zpPageRemoveWatermark(ZPPage* page, ZPRect* outRect, int32_t* outRemoved) {
  if (outRect) dvkRectZero(outRect);
  if (outRemoved) *outRemoved = 0;
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageRemoveWatermark");
    return DVK_ERR_INVALID_ARG;
  }
  if (!namesWatermarkForm(page)) return 0;
  if (int rc = readContents(page)) return rc;

  std::vector<ZPVisual*> marks;
  forEachWatermark(page->head->next, [&](ZPVisual* v) { marks.push_back(v); });
  if (marks.empty()) return 0;
  ZPRect area{};
  std::vector<ZPName*> names;
  for (size_t i = 0; i < marks.size(); i++) {
    ZPVisual* v = marks[i];
    ZPRect box = zpVisualGetBBox(v);
    dvkRectNormalise(&box);
    if (i == 0)
      area = box;
    else
      dvkRectUnion(&area, &area, &box);
    if (ZPName* name = reinterpret_cast<ZPFormGroup*>(v)->resourceName) names.push_back(name);
    if (page->contentPart && page->contentPart->placedForm == v) page->contentPart->placedForm = nullptr;
    zpPageUnlinkVisual(page, v);
  }
  zpPageUpdateLastVisual(page);
  // Nothing on the page draws the forms now; the file need not carry them for it.
  if (ZPDict* xobjects = ownXObjects(page)) {
    for (ZPName* name : names) zpDictRemove(xobjects, name);
  }
  zpPageSetEdited(page);
  zpDocSetModified(page->doc);
  if (outRect) *outRect = area;
  if (outRemoved) *outRemoved = static_cast<int32_t>(marks.size());
  return 0;
}

int zpDocRemoveWatermark(ZPDoc* doc, int32_t n, ZPRect* outRect, int32_t* outRemoved) {
  if (outRect) dvkRectZero(outRect);
  if (outRemoved) *outRemoved = 0;
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocRemoveWatermark");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = zpDocGetPage(doc, n);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int rc = zpPageRemoveWatermark(page, outRect, outRemoved);
  zpPageRelease(page);
  return rc;
}
