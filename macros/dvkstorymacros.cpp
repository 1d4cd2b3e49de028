/*
 * Decides whether a galley is a heading, trying the entity name first and the fonts after it, so a
 * name match wins even for a galley that reads as body text.
 */
#include "macros/dvkstorymacros.h"

#include <cstring>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "document/dvkdoc.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"

int galleyUsesOneFont(DVKGalley* galley) {
  if (!galley) return 1;
  const DVKWord* first = nullptr;
  for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
    // The guard ends the walk after 100,000 lines, even if the list loops back on itself.
    int32_t guard = 0;
    for (const DVKLine* line = galley->paras[p]; line && guard < 100000; line = line->next, guard++) {
      for (int32_t w = 0; w < line->wordCount && w < DVK_LINE_MAX_WORDS; w++) {
        const DVKWord* word = line->words[w];
        if (!word) continue;
        if (!first) {
          first = word;
          continue;
        }
        // A missing font key counts as an empty one, so two words without keys match.
        const char* a = first->fontKey ? first->fontKey : "";
        const char* b = word->fontKey ? word->fontKey : "";
        if (strcmp(a, b) != 0 || first->size != word->size) return 0;
      }
    }
  }
  return 1;
}

int galleyIsHeading(DVKGalley* galley) {
  if (!galley) return 0;
  DVKPage* page = galley->hdr.page;
  Runway* runway = page && page->document ? page->document->runway : nullptr;
  if (entityIsHeading(runway, entityTextIfNone(runway, galley->hdr.entity))) return 1;
  if (galleyIsBodyText(galley) || !galleyUsesOneFont(galley)) return 0;
  DVKDocStats* stats = page && page->document ? statsGet(page->document) : nullptr;
  if (!stats) return 0;
  float size = 0;
  galleyGetMainFont(galley, &size);
  // With a body size of 10, a main size of 11 passes and 10.2 does not.
  return size > 1.05f * stats->bodySize;
}
