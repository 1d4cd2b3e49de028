// Stand-ins until the picture service, the entity table, the pro-formas and the document record
// give these services; see pending_stories.h.
#include "analysis/pending_stories.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "annots/dvkannot.h"
#include "document/dvkdoc.h"
#include "export/runway.h"
#include "runtime/quad.h"
#include "runtime/diag.h"
#include "runtime/range.h"

namespace {

// Values kept beside a document rather than in it. The defaults matter: a document first entered
// by its picture counter must still report confidence 100.
struct DocValues {
  int32_t confidence = 100;
  int32_t pictureNumber = 0;
};

std::mutex& valuesLock() {
  static std::mutex lock;
  return lock;
}

// Hold valuesLock() for as long as the returned reference or an entry in it is used. The table is
// never deleted, so it outlasts the destruction of static objects at exit.
std::unordered_map<const DVKDoc*, DocValues>& valuesTable() {
  static auto* table = new std::unordered_map<const DVKDoc*, DocValues>();
  return *table;
}

// The position in this array is the entity id, and proformaEntityIds also takes the first match in
// this order.
constexpr const char* kStandardEntities[] = {"Text", "Headline", "BreakOut", "SubHead", "Byline", "Caption", "Photo"};
constexpr int32_t kStandardCount = 7;
constexpr int32_t kCaptionEntity = 5;

bool containsNoCase(const char* text, const char* part) {
  if (!text) return false;
  size_t n = strlen(part);
  for (const char* p = text; *p; p++) {
    if (strncasecmp(p, part, n) == 0) return true;
  }
  return false;
}

}  // namespace

// A missing page or box, or a box outside the crop box, gives 0 without making an item, so 0 does
// not prove that a picture was added.
int renderZoneAdd(DVKPage* page, const ZPRect* box, uint32_t flags) {
  if (!page || !box) return 0;
  ZPRect clipped;
  // Works on a copy because the caller's box is const and may have its corners swapped.
  ZPRect wanted = *box;
  dvkRectNormalise(&wanted);
  if (!dvkRectIntersect(&clipped, &wanted, &page->cropBox)) return 0;
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  if (!picture) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint32_t features = page->document ? page->document->features : 0;
  picture->hdr.box = clipped;
  picture->hdr.flags |= flags;
  picture->region = clipped;
  // The picture number runs through the document and the found number through the page, so both
  // are used up only once the item exists.
  picture->pictureNumber = dvkDocNextPictureNumber(page->document);
  picture->foundNumber = page->nextItem++;
  // The clipped box is compared, so a box larger than the crop box also counts as a full page.
  if ((features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) && dvkRectEqual(&clipped, &page->cropBox)) picture->fullPage = 1;
  // Appending at the tail keeps the page's pictures in the order they were added. The pointer to
  // the link lets an empty list take the same path.
  DVKImage** tail = &page->images;
  int32_t guard = 0;
  while (*tail && guard++ < 1000000) tail = &(*tail)->nextImage;
  *tail = picture;
  page->imageCount++;
  if (features & DVK_FEATURE_REMOVE_RENDERED_TEXT) zoneAddDead(page, &clipped);
  return 0;
}

// The search begins with item itself, so to go on after a hit, pass dvkAnnotGetNext of it. Items
// with an empty kind are skipped even when kind is null. When nothing is found, box and count stay
// untouched.
DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kind, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count) {
  for (; item; item = item->next) {
    if (!item->kind[0]) continue;
    if (kind && strcmp(item->kind, kind) != 0) continue;
    if (!dvkRangeContains(page, pageCount, &item->pages)) continue;
    if (box) *box = item->rect;  // items keep their boxes in core order
    if (count) *count = 0;
    return item;
  }
  return nullptr;
}

DVKAnnot* dvkAnnotGetNext(DVKAnnot* item) { return item ? item->next : nullptr; }

// Unlike the lookup in the heading test, DVK_ENTITY_NONE gives null here, not "Text".
const char* entityGetName(Runway* /*runway*/, int32_t id) {
  return id >= 0 && id < kStandardCount ? kStandardEntities[id] : nullptr;
}

// For "[Head*][Text]" the mark is dropped from "Head*", "Head" begins "Headline", and the result
// is ids 1 and 0 with count 2. Names without a match are left out, and a repeated name is reported
// again.
int32_t proformaEntityIds(Runway* runway, int32_t* ids, int32_t room) {
  if (!runway || !ids || room <= 0) return 0;
  int32_t current = runwayGetProForma(runway);
  if (current < 0 || current >= runwayGetProFormaCount(runway)) return 0;
  const ichar* layout = nullptr;
  if (proformaGetLayout(runway, current, &layout) != 0 || !layout) return 0;
  // "[Name*][Other]": each bracketed name, its repetition mark dropped, is the first entity whose
  // name begins with it.
  int32_t n = 0;
  for (const ichar* p = layout; *p && n < room;) {
    if (*p != u'[') {
      p++;
      continue;
    }
    char name[128];
    int32_t length = 0;
    // Stops at 127 characters to leave room for the terminator. The closing bracket, or the rest
    // of a longer name, is then passed over by the outer loop.
    for (p++; *p && *p != u']' && length < 127; p++) name[length++] = *p < 128 ? static_cast<char>(*p) : '?';
    if (length && (name[length - 1] == '*' || name[length - 1] == '+' || name[length - 1] == '?')) length--;
    name[length] = 0;
    for (int32_t i = 0; length && i < kStandardCount; i++) {
      // The comparison is case-sensitive and the first match wins: "B" gives "BreakOut" (2), not
      // "Byline" (4).
      if (strncmp(kStandardEntities[i], name, length) == 0) {
        ids[n++] = i;
        break;
      }
    }
  }
  return n;
}

void dvkDocSetAnalysisConfidence(DVKDoc* doc, int32_t value) {
  if (!doc) return;
  std::lock_guard<std::mutex> hold(valuesLock());
  valuesTable()[doc].confidence = value;
}

int32_t dvkDocGetAnalysisConfidence(DVKDoc* doc) {
  std::lock_guard<std::mutex> hold(valuesLock());
  // Uses find rather than the index operator, so that asking does not create an entry.
  auto found = valuesTable().find(doc);
  return found == valuesTable().end() ? 100 : found->second.confidence;
}

int32_t dvkDocNextPictureNumber(DVKDoc* doc) {
  std::lock_guard<std::mutex> hold(valuesLock());
  DocValues& values = valuesTable()[doc];
  // The first number is 1. After 999999 comes 0, then 1 again, so numbers repeat in a very long
  // run.
  values.pictureNumber = (values.pictureNumber + 1) % 1000000;
  return values.pictureNumber;
}

// Entries are keyed by address: call this when a document goes away, or a new one at the same
// address inherits its confidence and counter.
void pendingStoriesForget(DVKDoc* doc) {
  std::lock_guard<std::mutex> hold(valuesLock());
  valuesTable().erase(doc);
}

int32_t statsFontRank(DVKDoc* /*doc*/, float /*size*/, const char* /*name*/) {
  // The analysis cannot reach the font statistics yet: no font has a rank.
  return 0;
}

int32_t dvkPageDirectionMode(const DVKPage* /*page*/) {
  // The re-ordering of right-to-left pages always reverses the word texts.
  return 1;
}

int dehyphenJoin(Runway* /*runway*/, const ichar* /*lastWord*/, const ichar* /*nextText*/) {
  // Without the word list the hyphen stays: nothing is joined that might be a compound.
  return 0;
}
