/*
 * Answers questions about an entity id from a fixed table of seven names and decides from that and
 * the fonts whether a galley is a heading. Most queries turn the id into its name through
 * entityName and match on the name, so the order of kStandard fixes what an id means. The Runway
 * argument is not read by the queries. galleyIsHeading tries the entity first, then uniform fonts,
 * and last the size against the document's statistics.
 */
#include "analysis/pending_galleys.h"

#include <cstring>
#include <strings.h>

#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvklines.h"
#include "analysis/dvkwords.h"
#include "document/dvkdoc.h"
#include "export/dvkstats.h"

namespace {

constexpr const char* kStandard[] = {"Text", "Headline", "BreakOut", "SubHead", "Byline", "Caption", "Photo"};
constexpr int32_t kStandardCount = sizeof(kStandard) / sizeof(kStandard[0]);

// DVK_ENTITY_NONE is the stand-in for "Text".
const char* entityName(int32_t id) {
  if (id == DVK_ENTITY_NONE) return "Text";
  return id >= 0 && id < kStandardCount ? kStandard[id] : nullptr;
}

bool nameContains(const char* name, const char* part) { return name && strcasestr(name, part) != nullptr; }

}  // namespace

// The match is case-sensitive. A null or unknown name gives 0, which is also the id of "Text", so
// the result alone cannot tell the two apart.
int32_t entityLookup(Runway* /*runway*/, const char* name) {
  for (int32_t i = 0; name && i < kStandardCount; i++)
    if (strcmp(kStandard[i], name) == 0) return i;
  return 0;
}

int entityGetFlow(Runway* /*runway*/, int32_t id) { return id == 0 || id == DVK_ENTITY_NONE; }

// The match ignores case, so "Headline" (1) and "SubHead" (3) both count.
int entityIsHeading(Runway* /*runway*/, int32_t id) { return nameContains(entityName(id), "head"); }

int entityIsBodyText(Runway* /*runway*/, int32_t id) {
  const char* name = entityName(id);
  return name && (strcmp(name, "Text") == 0 || nameContains(name, "body"));
}

int entityIsCaption(Runway* /*runway*/, int32_t id) { return id == 5; }

int entityIsByline(Runway* /*runway*/, int32_t id) { return nameContains(entityName(id), "byline"); }

int galleyIsHeading(DVKGalley* galley) {
  if (!galley) return 0;
  DVKPage* page = galley->hdr.page;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  if (entityIsHeading(runway, galley->hdr.entity)) return 1;
  if (galleyIsBodyText(galley)) return 0;
  // Every word in the font of the first.
  const DVKWord* first = nullptr;
  for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
    int32_t guard = 0;
    for (const DVKLine* line = galley->paras[p]; line && guard < 100000; line = line->next, guard++) {
      for (int32_t w = 0; w < line->wordCount && w < DVK_LINE_MAX_WORDS; w++) {
        const DVKWord* word = line->words[w];
        if (!word) continue;
        if (!first) { first = word; continue; }
        const char* a = first->fontKey ? first->fontKey : "";
        const char* b = word->fontKey ? word->fontKey : "";
        // Sizes are compared exactly: words of 10 and 10.01 end the test, even with one font key.
        if (strcmp(a, b) != 0 || first->size != word->size) return 0;
      }
    }
  }
  DVKDocStats* stats = page && page->document ? statsGet(page->document) : nullptr;
  if (!stats) return 0;
  float size = 0;
  galleyGetMainFont(galley, &size);
  // With a body size of 10 the limit is about 10.5: a main size of 11 passes, 10.4 does not.
  return size > 1.05f * stats->bodySize;
}
