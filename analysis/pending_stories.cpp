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

struct DocValues {
  int32_t confidence = 100;
  int32_t pictureNumber = 0;
};

std::mutex& valuesLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<const DVKDoc*, DocValues>& valuesTable() {
  static auto* table = new std::unordered_map<const DVKDoc*, DocValues>();
  return *table;
}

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

int renderZoneAdd(DVKPage* page, const ZPRect* box, uint32_t flags) {
  if (!page || !box) return 0;
  ZPRect clipped;
  ZPRect wanted = *box;
  dvkRectNormalise(&wanted);
  if (!dvkRectIntersect(&clipped, &wanted, &page->cropBox)) return 0;
  auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
  if (!picture) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint32_t features = page->document ? page->document->features : 0;
  picture->hdr.box = clipped;
  picture->hdr.flags |= flags;
  picture->region = clipped;
  picture->pictureNumber = dvkDocNextPictureNumber(page->document);
  picture->foundNumber = page->nextItem++;
  if ((features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) && dvkRectEqual(&clipped, &page->cropBox)) picture->fullPage = 1;
  DVKImage** tail = &page->images;
  int32_t guard = 0;
  while (*tail && guard++ < 1000000) tail = &(*tail)->nextImage;
  *tail = picture;
  page->imageCount++;
  if (features & DVK_FEATURE_REMOVE_RENDERED_TEXT) zoneAddDead(page, &clipped);
  return 0;
}

DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kind, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count) {
  for (; item; item = item->next) {
    if (!item->kind[0]) continue;
    if (kind && strcmp(item->kind, kind) != 0) continue;
    if (!dvkRangeContains(page, pageCount, &item->pages)) continue;
    if (box) {
      *box = item->rect;
      dvkRectToCoreOrder(box);
    }
    if (count) *count = 0;
    return item;
  }
  return nullptr;
}

DVKAnnot* dvkAnnotGetNext(DVKAnnot* item) { return item ? item->next : nullptr; }

const char* entityGetName(Runway* /*runway*/, int32_t id) {
  return id >= 0 && id < kStandardCount ? kStandardEntities[id] : nullptr;
}

int32_t entityLookup(Runway* /*runway*/, const char* name) {
  for (int32_t i = 0; name && i < kStandardCount; i++) {
    if (strcmp(kStandardEntities[i], name) == 0) return i;
  }
  return 0;
}

int entityIsByline(Runway* runway, int32_t id) { return containsNoCase(entityGetName(runway, id), "byline"); }

int entityIsCaption(Runway* /*runway*/, int32_t id) { return id == kCaptionEntity; }

int entityIsHeading(Runway* runway, int32_t id) { return containsNoCase(entityGetName(runway, id), "head"); }

int entityIsBodyText(Runway* runway, int32_t id) {
  const char* name = entityGetName(runway, id);
  return name && (strcmp(name, "Text") == 0 || containsNoCase(name, "body"));
}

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
    for (p++; *p && *p != u']' && length < 127; p++) name[length++] = *p < 128 ? static_cast<char>(*p) : '?';
    if (length && (name[length - 1] == '*' || name[length - 1] == '+' || name[length - 1] == '?')) length--;
    name[length] = 0;
    for (int32_t i = 0; length && i < kStandardCount; i++) {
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
  auto found = valuesTable().find(doc);
  return found == valuesTable().end() ? 100 : found->second.confidence;
}

int32_t dvkDocNextPictureNumber(DVKDoc* doc) {
  std::lock_guard<std::mutex> hold(valuesLock());
  DocValues& values = valuesTable()[doc];
  values.pictureNumber = (values.pictureNumber + 1) % 1000000;
  return values.pictureNumber;
}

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

int galleyIsHeading(DVKGalley* galley) {
  if (!galley) return 0;
  DVKPage* page = galley->hdr.page;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  if (entityIsHeading(runway, galley->hdr.entity)) return 1;
  if (galleyIsBodyText(galley)) return 0;
  // Every word must use the font of the first paragraph's first word.
  const char* font = nullptr;
  bool first = true;
  for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_MAX_PARAS; p++) {
    int32_t lines = 0;
    for (DVKLine* line = galley->paras[p]; line && lines < 100000; line = line->next, lines++) {
      for (int32_t w = 0; w < line->wordCount && w < DVK_LINE_MAX_WORDS; w++) {
        const DVKWord* word = line->words[w];
        if (!word) continue;
        if (first) {
          font = word->fontKey;
          first = false;
        } else if ((font == nullptr) != (word->fontKey == nullptr) ||
                   (font && word->fontKey && strcmp(font, word->fontKey) != 0)) {
          return 0;
        }
      }
    }
  }
  float size = 0;
  galleyGetMainFont(galley, &size);
  float body = page && page->document ? page->document->bodyFontSize : 0;
  return size > body * 1.05f ? 1 : 0;
}

int dehyphenJoin(Runway* /*runway*/, const ichar* /*lastWord*/, const ichar* /*nextText*/) {
  // Without the word list the hyphen stays: nothing is joined that might be a compound.
  return 0;
}
