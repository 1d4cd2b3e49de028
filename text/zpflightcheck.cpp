// Preflight of a document's pages or of a portfolio's selected members.
#include "text/zpflightcheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/utils.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"

namespace {

// Records the error; its code.
int fail(int code, const char* what) {
  DVKERR(code, "%s", what);
  return code;
}

const char* const kMessages[ZPFLIGHT_KIND_COUNT] = {
    "Colour space not CMYK",
    "Low resolution (<300dpi)",
    "Overset text",
    "Auto-fit size change (%d%%)",
};

// Keeps the first failure of the run with its message; later ones are only counted by the slot.
void noteFailure(ZPFlightCheck* check, int code) {
  if (!code || check->status) return;
  check->status = code;
  snprintf(check->statusMessage, sizeof check->statusMessage, "%s", dvkErrorGetMessage());
}

// The conversions of a printf format in order ("d%" for "%d%%"): a translated format is used only
// when it takes the same arguments as the English one.
std::string conversionsOf(const char* format) {
  std::string out;
  for (const char* p = format; *p; p++) {
    if (*p != '%') continue;
    p++;
    while (*p && strchr("-+ #0123456789.lh", *p)) p++;
    if (!*p) break;
    out += *p;
  }
  return out;
}

int addFinding(ZPFlightCheck* check, ZPDoc* doc, int32_t pageIndex, const ZPVisual* v, int32_t kind, int32_t value) {
  ZPFlightCheckItem item{};
  item.doc = doc;
  item.objectId = v->id;
  item.quad = v->quad;
  item.visualType = v->type;
  item.groupKind = zpVisualIsGroup(v) ? zpGroupGetKind(v) : 0;
  item.pageIndex = pageIndex;
  item.kind = kind;
  item.value = value;
  char page[8] = "", object[8] = "";
  dvkBase62(page, static_cast<uint32_t>(pageIndex));
  if (item.objectId) {
    dvkBase62(object, item.objectId);
    snprintf(item.location, sizeof item.location, "%s-%s", page, object);
  } else {
    snprintf(item.location, sizeof item.location, "%s", page);
  }
  if (dvkBufferAppend(check->itemBuffer, &item, sizeof item) != 0) return fail(DVK_ERR_NO_MEMORY, "zpFlightCheckAddItem");
  check->itemCount++;
  check->kindCounts[kind]++;
  return 0;
}

// A scale of the text by more than this fraction is worth a look: below it auto-fit only evened out
// the box.
constexpr double kAutofitChangeThreshold = 0.1;

// One text box: overset text (lines that failed to fit, or the stored flag), then the scale that auto-fit gave its text (shrinking below 90% or
// stretching above 110%). A box can give both findings.
int checkGalley(ZPFlightCheck* check, ZPDoc* doc, int32_t pageIndex, ZPVisual* v) {
  auto* galley = reinterpret_cast<ZPTextGalley*>(v);
  // A box read back from a saved file has its overset text clipped away again, but only its stored
  // Overset flag tells that the text did not fit: no line of it has been laid out since.
  if (zpGalleyIsOverset(galley) || zpGalleyGetOversetFlag(galley))
    if (int rc = addFinding(check, doc, pageIndex, v, ZPFLIGHT_OVERSET, 0)) return rc;
  int32_t percent = 0;
  if (zpGalleyGetAutofitChange(galley, kAutofitChangeThreshold, &percent))
    if (int rc = addFinding(check, doc, pageIndex, v, ZPFLIGHT_AUTOFIT, percent)) return rc;
  return 0;
}

int checkPage(ZPFlightCheck* check, ZPDoc* doc, ZPPage* page, int32_t pageIndex) {
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsSelectable(v) || zpVisualIsClipPath(v)) continue;
    if (!zpVisualIsGroup(v) || !zpGroupIsText(v)) continue;
    if (int rc = checkGalley(check, doc, pageIndex, v)) return rc;
  }
  return 0;
}

// The pages of one document. A failure that ends the run is returned; a page that cannot be read
// is noted and the next one checked.
int checkPages(ZPFlightCheck* check, ZPDoc* doc, int allPages) {
  DVKProgress* progress = zpGetTLocalProgress();
  const ZPFlightCheckCallbacks* cb = check->callbacks;
  int32_t count = zpDocGetPageCount(doc);
  for (int32_t i = 0; i < count; i++) {
    if (dvkProgressCancelled(progress)) return 0;
    dvkProgressMessage(progress, 1, zpGStrTr("Checking page %d..."), i + 1);
    dvkProgressSetPosition(progress, 1, i, count);
    ZPPage* page = nullptr;
    if (allPages) {
      page = zpDocGetPage(doc, i);
      if (!page) {
        noteFailure(check, dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT));
        continue;
      }
      if (int rc = zpPageLoadContents(page)) {
        noteFailure(check, rc);
        zpPageRelease(page);
        continue;
      }
    } else {
      ZPPage* loaded = zpDocGetLoadedPage(doc, i);
      if (!loaded || zpPageGetEditCount(loaded) == 0) continue;
      page = loaded;
    }
    if (cb && cb->beforePage) cb->beforePage(cb->user, i);
    int rc = checkPage(check, doc, page, i);
    if (allPages) {
      if (cb && cb->afterPageLoaded) cb->afterPageLoaded(cb->user, i);
      if (cb && cb->afterPage) cb->afterPage(cb->user, i);
      zpPageRelease(page);
    }
    if (rc) return rc;
  }
  return 0;
}

int checkPortfolio(ZPFlightCheck* check, ZPDoc* portfolio, int allPages) {
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  if (!files || count <= 0) return fail(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Collection document without collections"));
  for (int32_t i = 0; i < count; i++) {
    if (!files[i].mark || files[i].kind != ZPEXTFILE_PDF) continue;
    ZPDoc* member = zpDocOpenCollectionFile(portfolio, i);
    if (!member) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    if (int rc = checkPages(check, member, allPages)) return rc;
  }
  return 0;
}

}  // namespace

ZPFlightCheck* zpDocFlightCheck(ZPDoc* doc, int allPages, const ZPFlightCheckCallbacks* callbacks) {
  if (!doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpDocFlightCheck");
    return nullptr;
  }
  auto* check = static_cast<ZPFlightCheck*>(dvkMalloc(sizeof(ZPFlightCheck), "zpFlightCheckCreate"));
  if (!check) return nullptr;
  memset(check, 0, sizeof *check);
  check->itemBuffer = dvkBufferCreateX();
  if (!check->itemBuffer) {
    free(check);
    return nullptr;
  }
  check->callbacks = callbacks;
  check->skipImageChecks = 1;
  ZPDoc* portfolio = zpDocGetCollectionParent(doc) ? zpDocGetCollectionParent(doc) : doc;
  int rc = zpDocIsCollection(portfolio) ? checkPortfolio(check, portfolio, allPages) : checkPages(check, doc, allPages);
  noteFailure(check, rc);
  check->items = reinterpret_cast<ZPFlightCheckItem*>(dvkBufferGetData(check->itemBuffer));
  if (check->itemCount || check->status) return check;
  zpFlightCheckFree(check);
  return nullptr;
}

void zpFlightCheckFree(ZPFlightCheck* check) {
  if (!check) return;
  dvkBufferFree(check->itemBuffer);
  free(check);
}

ZPFlightCheckItem* zpFlightCheckGetItem(ZPFlightCheck* check, int32_t index) {
  if (!check || index < 0 || index >= check->itemCount) return nullptr;
  return &check->items[index];
}

int32_t zpFlightCheckGetCount(ZPFlightCheck* check) { return check ? check->itemCount : 0; }

int32_t zpFlightCheckGetKindCount(ZPFlightCheck* check, int32_t kind) {
  if (!check || kind < 0 || kind >= ZPFLIGHT_KIND_COUNT) return -1;
  return check->kindCounts[kind];
}

const char* zpFlightCheckItemGetText(const ZPFlightCheckItem* item) {
  thread_local char shared[128];
  if (!item || item->kind < 0 || item->kind >= ZPFLIGHT_KIND_COUNT) return "";
  if (item->kind != ZPFLIGHT_AUTOFIT) return zpGStrTr(kMessages[item->kind]);
  const char* format = zpGStrTr(kMessages[ZPFLIGHT_AUTOFIT]);
  if (conversionsOf(format) != conversionsOf(kMessages[ZPFLIGHT_AUTOFIT])) format = kMessages[ZPFLIGHT_AUTOFIT];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  snprintf(shared, sizeof shared, format, item->value);
#pragma GCC diagnostic pop
  return shared;
}

ZPVisual* zpPageFindFlightCheckObject(ZPPage* page, const ZPFlightCheckItem* item) {
  if (!page || !item) return nullptr;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v)) {
    if (v->type != item->visualType) continue;
    if (zpVisualIsGroup(v) && zpGroupGetKind(v) != item->groupKind) continue;
    if (zpQuadEqual(&v->quad, &item->quad)) return v;
  }
  return nullptr;
}
