// Stamp artwork and Text note icons read from their PDF files, and the page's stamp cache.
#include "annots/zpannot_stamp.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_write.h"
#include "annots/zppageannots.h"
#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "content/zpcontentrun.h"
#include "document/zpdoc_state.h"
#include "document/zpdocmerge.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"

namespace {

constexpr size_t kStampPoolBlock = 16384;
// The square a stamp's bounds are taken in: artwork lies near the origin once loaded, and a
// visual far outside it (a stray mark of a user's file) would make the stamp huge.
constexpr float kStampSquare = 1000.0f;


ZPStream* streamOf(ZPObj* value) {
  return value && value->kind == ZPOBJ_STREAM && value->payload.stream && value->payload.stream->dict
             ? value->payload.stream
             : nullptr;
}

bool finite(const ZPRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

ZPVisual* lastOf(ZPVisual* list) {
  while (list && list->next) list = list->next;
  return list;
}

// The artwork page of the file kept by holder, imported (and kept) on first use.
ZPPage* artworkPage(ZPDoc* doc, const char* path, ZPPage* holder) {
  ZPPageAnnots* part = zpPageAnnots(holder);
  if (!part) return nullptr;
  auto entries = [part](int64_t* n) {
    *n = part->stampSources ? dvkBufferGetLength(part->stampSources) / int64_t(sizeof(ZPPageStampSource)) : 0;
    return part->stampSources ? reinterpret_cast<ZPPageStampSource*>(dvkBufferGetData(part->stampSources))
                              : nullptr;
  };
  if (ZPDoc* source = zpDocFindSourceDoc(doc, path)) {
    int64_t n = 0;
    ZPPageStampSource* kept = entries(&n);
    for (int64_t i = 0; kept && i < n; i++)
      if (kept[i].source == source) return kept[i].page;
  }
  // A file that is not there is not opened at all: the open would record an error for a case the
  // callers answer with a fallback.
  if (!dvkFileExists(path)) return nullptr;
  ZPPage* page = zpDocImportPageFromFile(doc, path, 0, 0);
  if (!page) return nullptr;
  ZPPageStampSource entry{zpDocFindSourceDoc(doc, path), page};
  if (!part->stampSources && !(part->stampSources = dvkBufferCreateX())) {
    zpPageRelease(page);
    return nullptr;
  }
  if (dvkBufferAppend(part->stampSources, &entry, sizeof entry) != 0) {
    zpPageRelease(page);
    return nullptr;
  }
  return page;
}

// Moves (and turns) a list in place; new path records come from pool, and the page's content does
// not count as edited.
void transformList(ZPPage* page, ZPVisual* list, DVKChain* pool, const ZPMatrix& m) {
  ZPAnnotPoolScope scope(page, pool);
  ZPAnnotQuietPage quiet(page);
  zpVisualListTransform(page, list, nullptr, &m, 1);
}

std::string stampFolderFile(const char* name) {
  char folder[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_STAMPS, folder) || !folder[0]) return std::string();
  std::string path = std::string(folder) + "/" + name + ".pdf";
  if (dvkFileExists(path.c_str())) return path;
  // A language without stamps of its own shows the English ones.
  std::string own(folder);
  size_t dash = own.rfind("/stamps-");
  if (dash == std::string::npos) return path;
  return own.substr(0, dash) + "/stamps-EN/" + name + ".pdf";
}

// A user stamp's file: the folder and the name the settings list at index. A name that would
// leave the folder is refused.
std::string userStampFile(int32_t index) {
  const char* folder = zpGetUserStampFolder();
  char* name = zpGetUserStampName(index);
  std::string path;
  if (folder && folder[0] && name && name[0] && !strchr(name, '/') && strcmp(name, "..") != 0 && strcmp(name, ".") != 0)
    path = std::string(folder) + "/" + name + ".pdf";
  free(name);
  dvkErrorClear();
  return path;
}

// Reads a stamp file into the page's stamp pool, moved to the origin and turned for the page.
ZPVisual* stampLoad(ZPPage* page, const std::string& path, const ZPRect* rect) {
  if (path.empty()) return nullptr;
  int tight = zpSetTightBounds(1);
  ZPVisual* list = nullptr;
  {
    ZPAnnotQuietPage quiet(page);
    list = zpDocLoadAppearancePage(page->doc, path.c_str(), zpPageAnnots(page)->stampPool, rect, page);
  }
  zpSetTightBounds(tight);
  if (!list) {
    dvkErrorClear();
    return nullptr;
  }
  zpStampRotateForPage(page, list, zpPageGetQuarterTurns(page));
  zpVisualSetPrev(list, nullptr);
  return list;
}

// The cached list of a stamp (its slot, or its user stamp node under key), read on first use.
ZPVisual* stampLookup(ZPPage* page, ZPName* key, const char* name, const ZPRect* rect, ZPRect* box, int32_t userStamp);

ZPVisual* stampFallback(ZPPage* page, const ZPRect* rect, ZPRect* box) {
  ZPPageStamp* slot = &zpPageAnnots(page)->stamps[ZPSTAMP_FALLBACK_SLOT];
  if (!slot->list) {
    ZPVisual* list = stampLoad(page, stampFolderFile("Confidential"), rect);
    if (!list) return nullptr;
    slot->list = list;
    slot->box = zpStampListBounds(list);
  }
  if (box) *box = slot->box;
  return slot->list;
}

}  // namespace

ZPRect zpStampListBounds(ZPVisual* list) {
  const ZPRect square{kStampSquare, 0, 0, kStampSquare};
  ZPRect out{};
  bool any = false;
  for (ZPVisual* v = list; v; v = zpVisualWalkNext(v)) {
    if (v->type != ZPVISUAL_PATH && v->type != ZPVISUAL_TEXT && v->type != ZPVISUAL_IMAGE) continue;
    ZPRect b = zpVisualGetBBox(v);
    dvkRectNormalise(&b);
    if (!finite(b)) continue;
    if (!dvkRectIntersects(&b, &square)) continue;
    if (!any) {
      out = b;
      any = true;
    } else {
      dvkRectUnion(&out, &out, &b);
    }
  }
  return out;
}

ZPVisual* zpPageGetContentsList(ZPPage* page, DVKChain* pool, const ZPRect* rect) {
  (void)rect;  // a content stream has no BBox to fit
  if (!page || !page->dict || !pool) return nullptr;
  if (!page->parsed) {
    int status = 0;
    zpPageGetVisList(page, &status);
    if (!page->parsed) return nullptr;
  }
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  ZPObj* contents = zpDictProbe(page->dict, "Contents");
  if (ZPStream* stream = streamOf(contents)) return zpContentRunToVisuals(page, stream, pool, &identity, nullptr);
  if (!contents || contents->kind != ZPOBJ_ARRAY || !contents->payload.array) return nullptr;
  ZPArray* array = contents->payload.array;
  const int32_t count = zpArrayGetCount(array);
  ZPVisual* head = nullptr;
  for (int32_t i = 0; i < count; i++) {
    ZPStream* stream = streamOf(zpArrayGet(array, i));
    ZPVisual* list = stream ? zpContentRunToVisuals(page, stream, pool, &identity, nullptr) : nullptr;
    if (!list) {
      if (i == 0) return nullptr;
      dvkErrorClear();
      continue;
    }
    if (!head)
      head = list;
    else
      zpVisualLink(lastOf(head), list);
  }
  return head;
}

ZPVisual* zpDocLoadAppearancePage(ZPDoc* doc, const char* path, DVKChain* pool, const ZPRect* rect, ZPPage* holder) {
  if (!doc || !path || !*path || !pool || !holder) return nullptr;
  ZPPage* art = artworkPage(doc, path, holder);
  if (!art) return nullptr;
  ZPVisual* list = zpPageGetContentsList(art, pool, rect);
  if (!list) return nullptr;
  zpVisualSetPrev(list, nullptr);
  if (zpGetTightBounds()) {
    ZPRect box = zpStampListBounds(list);
    if (!dvkRectIsEmpty(&box) && (box.left != 0 || box.bottom != 0)) {
      const ZPMatrix move{1, 0, 0, 1, -box.left, -box.bottom};
      transformList(art, list, pool, move);
    }
  }
  return list;
}

void zpStampRotateForPage(ZPPage* page, ZPVisual* list, int quarterTurns) {
  const int q = ((quarterTurns % 4) + 4) % 4;
  if (!page || !list || q == 0) return;
  ZPRect box = zpStampListBounds(list);
  const float w = box.right - box.left, h = box.top - box.bottom;
  // To the origin, then a quarter-turn counter-clockwise (q times), back into the positive quadrant.
  const ZPMatrix origin{1, 0, 0, 1, -box.left, -box.bottom};
  static constexpr float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
  const float shiftX = q == 1 ? h : q == 2 ? w : 0;
  const float shiftY = q == 2 ? h : q == 3 ? w : 0;
  const ZPMatrix turn{kCos[q], kSin[q], -kSin[q], kCos[q], shiftX, shiftY};
  ZPMatrix m;
  zpMatrixConcat(&m, &origin, &turn);
  ZPPageAnnots* part = zpPageAnnots(page);
  transformList(page, list, part ? part->stampPool : nullptr, m);
}

int zpStampSlotOf(const char* name) {
  if (!name) return -1;
  if (strncmp(name, "SB", 2) == 0 || strncmp(name, "SH", 2) == 0) name += 2;
  for (int i = 0; i < 23; i++)
    if (strcmp(kZPStampNames[i], name) == 0) return i;
  return -1;
}

ZPVisual* zpStampGetAppearance(ZPPage* page, ZPAnnot* annot, ZPDict* dict, const ZPRect* rect, ZPRect* box,
                               int32_t userStamp) {
  if (!page || !page->doc || !dict) return nullptr;
  ZPObj* nameObj = zpDictProbe(dict, "Name");
  if (!nameObj || nameObj->kind != ZPOBJ_NAME || !nameObj->payload.name) return nullptr;
  const char* name = zpNameGetStr(nameObj->payload.name);
  ZPPageAnnots* part = zpPageAnnots(page);
  if (!part || (!part->stampPool && !(part->stampPool = dvkChainCreate(kStampPoolBlock)))) return nullptr;
  ZPVisual* list = stampLookup(page, nameObj->payload.name, name, rect, box, userStamp);
  if (list && annot) {
    // The stamp's list is the page's, shared: the record's own pools (and what they held) go.
    // Without a stamp they stay, with whatever else the record shows.
    for (ZPAnnotAppearance* slot : {&annot->normal, &annot->down}) {
      if (!slot->pool) continue;
      dvkChainFree(slot->pool);
      slot->pool = nullptr;
      slot->list = nullptr;
    }
  }
  return list;
}

namespace {

ZPVisual* stampLookup(ZPPage* page, ZPName* key, const char* name, const ZPRect* rect, ZPRect* box, int32_t userStamp) {
  ZPVisual** list = nullptr;
  ZPRect* slotBox = nullptr;
  std::string path;
  ZPPageAnnots* part = zpPageAnnots(page);  // made by zpStampGetAppearance
  if (userStamp != -1) {
    ZPPageUserStamp* node = part->userStamps;
    while (node && node->name != key) node = node->next;
    if (!node) {
      node = static_cast<ZPPageUserStamp*>(dvkMalloc(sizeof(ZPPageUserStamp), "User Stamp annot"));
      if (!node) return stampFallback(page, rect, box);
      memset(node, 0, sizeof *node);
      node->name = key;
      node->next = part->userStamps;
      part->userStamps = node;
    }
    list = &node->list;
    slotBox = &node->box;
    if (!*list) path = userStampFile(userStamp);
  } else {
    int index = zpStampSlotOf(name);
    if (index < 0) return stampFallback(page, rect, box);
    list = &part->stamps[index].list;
    slotBox = &part->stamps[index].box;
    // The file is named from the table, never from the text of the PDF.
    if (!*list) path = stampFolderFile(kZPStampNames[index]);
  }
  if (!*list) {
    ZPVisual* loaded = stampLoad(page, path, rect);
    if (!loaded) return stampFallback(page, rect, box);
    ZPRect bounds = zpStampListBounds(loaded);
    if (!dvkRectIsEmpty(slotBox)) dvkRectUnion(&bounds, &bounds, slotBox);
    *slotBox = bounds;
    *list = loaded;
  }
  if (box) *box = *slotBox;
  return *list;
}

}  // namespace

ZPVisual* zpTextIconGetAppearance(ZPPage* page, const char* icon, int down, const float rgb[3], DVKChain* pool,
                                  const ZPRect* rect, ZPRect* box) {
  float w = 0, h = 0;
  if (!page || !page->doc || !pool || !icon || !zpAnnotStandardIconSize(icon, &w, &h)) return nullptr;
  char folder[APP_PATH_SIZE];
  if (!GetAppFolder(APP_FOLDER_ICON_FONTS, folder) || !folder[0]) return nullptr;
  const std::string path = std::string(folder) + "/" + icon + (down ? "Down" : "") + ".pdf";
  ZPVisual* list = nullptr;
  {
    ZPAnnotQuietPage quiet(page);
    list = zpDocLoadAppearancePage(page->doc, path.c_str(), pool, rect, page);
  }
  if (!list) {
    dvkErrorClear();
    return nullptr;
  }
  if (box) *box = zpStampListBounds(list);
  if (rgb) {
    ZPColour yellow{}, colour{};
    yellow.kind = colour.kind = ZP_CS_DEVICE_RGB;
    yellow.count = colour.count = 3;
    yellow.components[0] = yellow.components[1] = 1;
    for (int i = 0; i < 3; i++) colour.components[i] = rgb[i];
    zpMatrixSetIdentity(&yellow.patternMatrix);
    zpMatrixSetIdentity(&colour.patternMatrix);
    zpVisListReplaceColour(list, &colour, &yellow);
  }
  zpVisualSetPrev(list, nullptr);
  return list;
}
