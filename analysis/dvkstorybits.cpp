/*
 * Refines the stories of a page once they exist and repairs the line data beneath them. The story
 * steps compare page boxes: findGalleysByBBox supplies the galleys inside a story's box, and
 * bylines, break-outs, entity galleys and pictures are hung on the story that fits best, after
 * which pageAnalysisConfidence weighs what stayed outside. They share the page's story array,
 * whose entries may be dissolved or empty, and storiesAttachPictures widens boxes that later calls
 * then see. The fragment code puts overlapping words back into lines, paragraphs or galleys, and
 * has to keep a line's word, gap, offset and text data in step. The last functions reorder Latin
 * runs and sort words on right-to-left pages.
 */
#include "analysis/dvkstorybits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkrtl.h"
#include "analysis/dvkstory.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "analysis/dvkmacrohooks.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Stands for "no usable distance" and is also the starting value of the nearest-of searches, so a
// real distance has to be below it to win.
constexpr float kApart = 1000000.0f;
// Line chains and galley chains come from page data: walks over them stop here.
constexpr int32_t kMaxChain = 100000;
constexpr uint32_t kLineHyphenJoin = 0x10;
constexpr ichar kSoftHyphen = 0x00AD;

Runway* pageRunway(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }
uint32_t pageFeatures(const DVKPage* page) { return page && page->document ? page->document->features : 0; }

GalleyInfo* pageGalleys(const DVKPage* page) { return page ? page->galleyInfo : nullptr; }

// Counts units up to the terminator; NULL counts as 0, and a text without a terminator stops the
// count at four line lengths.
int32_t textLength(const ichar* text) {
  int32_t n = 0;
  while (text && text[n] && n < DVK_LINE_TEXT_UNITS * 4) n++;
  return n;
}

ZPRect lineBox(const DVKLine* line) {
  ZPRect box;
  dvkQuadBounds(&box, &line->quad);
  return box;
}

// The absolute value keeps the area positive when one pair of edges is swapped.
float rectArea(const ZPRect& r) { return std::fabs((r.right - r.left) * (r.top - r.bottom)); }

bool galleyInList(DVKGalley* const* list, int32_t n, const DVKGalley* galley) {
  for (int32_t i = 0; i < n; i++) {
    if (list[i] == galley) return true;
  }
  return false;
}

// The first line text of the galley's first caption, or NULL.
const ichar* firstCaptionText(const DVKImage* picture) {
  if (!picture->captions || !picture->captions->galley) return nullptr;
  const DVKGalley* galley = picture->captions->galley;
  if (galley->paraCount <= 0 || !galley->paras[0]) return nullptr;
  return galley->paras[0]->text;
}

// Case-sensitive. The inner comparison cannot run past the terminator, because a zero unit never
// equals a character of part.
bool textContains(const ichar* text, const char* part) {
  if (!text) return false;
  const size_t n = strlen(part);
  for (int32_t i = 0; text[i] && i < DVK_LINE_TEXT_UNITS; i++) {
    size_t k = 0;
    while (k < n && text[i + k] == static_cast<ichar>(part[k])) k++;
    if (k == n) return true;
  }
  return false;
}

bool captionIsAdGraphic(const DVKImage* picture) { return textContains(firstCaptionText(picture), ".eps"); }

// Looks through dissolved stories too, so a picture listed by one of them still counts as housed.
bool pictureInStoryList(const DVKPage* page, const DVKImage* picture) {
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    const DVKStory& story = page->stories[s];
    for (int32_t i = 0; i < story.pictureCount && i < DVK_STORY_MAX_PICTURES; i++) {
      if (story.pictures[i] == picture) return true;
    }
  }
  return false;
}

bool storyLive(const DVKStory& story) { return !story.dissolved && story.galleyCount > 0; }

// From U+00C0 up to U+1FFF everything counts as a letter except the multiplication and division
// signs at D7 and F7, so accented and non-Latin letters also prevent a whole-word hit.
bool isLetter(ichar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000); }

ichar lower(ichar c) { return c >= u'A' && c <= u'Z' ? static_cast<ichar>(c + 32) : c; }

// The first occurrence of word in the lower-cased line text without U+E000 is a hit when no letter
// follows it.
bool lineHasWord(const DVKLine* line, const char* word) {
  std::u16string text;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    // Dropping the break marks lets a word stored in pieces match: "b", mark, "y" is found as
    // "by".
    if (line->text[i] != DVK_WORD_BREAK) text.push_back(lower(line->text[i]));
  }
  std::u16string needle;
  for (const char* p = word; *p; p++) needle.push_back(static_cast<char16_t>(*p));
  size_t at = text.find(needle);
  if (at == std::u16string::npos) return false;
  size_t after = at + needle.size();
  return after >= text.size() || !isLetter(text[after]);
}

// Calls visit(line, previous) for every line of every paragraph of the galley, in order, until it
// returns true; true then.
template <typename Visit>
bool forEachLine(const DVKGalley* galley, Visit visit) {
  // Carried across paragraphs: the first line of the second paragraph gets the last line of the
  // first as its previous, and only the very first line of the galley gets NULL.
  DVKLine* previous = nullptr;
  for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_MAX_PARAS; p++) {
    int32_t guard = 0;
    for (DVKLine* line = galley->paras[p]; line && guard < kMaxChain; line = line->next, guard++) {
      if (visit(line, previous)) return true;
      previous = line;
    }
  }
  return false;
}

void formatConfidenceError(float c) {
  char number[32];
  snprintf(number, sizeof number, "%.2f", c);
  std::string text = zpGStrTr("Low analysis confidence: %.2f");
  size_t at = text.find("%.2f");
  // The number is put in by text replacement, so the translated string never serves as a format; a
  // translation without the placeholder is reported without the number.
  if (at != std::string::npos) text.replace(at, 4, number);
  DVKERR(39, "%s", text.c_str());
}

}  // namespace

// Boxes that overlap in one direction give the gap in the other: a right edge at 100 and a left
// edge at 130 give 30. Boxes that overlap in both give the vertical overlap percentage instead of
// a gap, and boxes that overlap in neither, or a NULL box, give kApart. The y axis grows upwards,
// so the upper box contributes its bottom edge.
float boxDistance(const ZPRect* a, const ZPRect* b) {
  if (!a || !b) return kApart;
  const bool vert = dvkRectsOverlapVert(a, b);
  const bool horz = dvkRectsOverlapHorz(a, b);
  if (vert && horz) {
    float percent = 0;
    dvkRectVertOverlapPercent(a, b, &percent);
    return percent;
  }
  if (vert) return b->left >= a->right ? b->left - a->right : a->left - b->right;
  if (horz) return b->bottom >= a->top ? b->bottom - a->top : a->bottom - b->top;
  return kApart;
}

// The caller frees the returned array. NULL with a count of 0 means either no match or no memory,
// so callers look at the error code for DVK_ERR_NO_MEMORY to tell them apart.
DVKGalley** findGalleysByBBox(DVKPage* page, const ZPRect* rect, int32_t* n) {
  if (n) *n = 0;
  GalleyInfo* info = pageGalleys(page);
  if (!info || !rect || info->count <= 0) return nullptr;
  auto** found = static_cast<DVKGalley**>(dvkMalloc(sizeof(DVKGalley*) * info->count, "findGalleysByBBox"));
  if (!found) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Find galleys by bbox"));
    return nullptr;
  }
  int32_t count = 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* galley = info->galleys[i];
    // Only the first galley of a chain is reported; its continuations are reached through next.
    if (!galley || galley->prev) continue;
    // A galley that continues elsewhere qualifies only while it has fewer than 10 words; an
    // unchained one may have any number.
    if (galley->next && galleyWordCount(galley) >= 10) continue;
    ZPRect own = galley->hdr.box;
    // Works on a copy, so the galley's own box keeps its edge order.
    dvkRectNormalise(&own);
    ZPRect overlap;
    if (!dvkRectIntersect(&overlap, &own, rect)) continue;
    // More than 95 percent of the galley has to lie inside: one of 100 by 20 has an area of 2000
    // and needs an overlap above 1900.
    if (rectArea(overlap) > 0.95f * rectArea(own)) found[count++] = galley;
  }
  if (!count) {
    free(found);
    return nullptr;
  }
  if (n) *n = count;
  return found;
}

// Searches from the given galley forward through next; earlier galleys of the chain are not looked
// at.
int galleyMentionsBy(const DVKGalley* galley) {
  int32_t guard = 0;
  for (const DVKGalley* g = galley; g && guard < kMaxChain; g = g->next, guard++) {
    if (forEachLine(g, [](const DVKLine* line, const DVKLine*) {
          return lineHasWord(line, "by") || lineHasWord(line, "from");
        }))
      return 1;
  }
  return 0;
}

// Measures from the top of a story galley up to the bottom of the given galley, so the given
// galley has to lie above: a bottom at 520 over a top at 500 gives 20. The smallest positive gap
// within the same column counts; touching or lower galleys add nothing, and without a match the
// result is kApart.
float storyDistanceBelow(const DVKStory* story, const DVKGalley* galley) {
  float best = kApart;
  if (!story || !galley) return best;
  for (int32_t i = 0; i < story->galleyCount && i < DVK_STORY_MAX_GALLEYS; i++) {
    const DVKGalley* p = story->galleys[i];
    if (!p || !galleyInSameColumn(p, galley)) continue;
    float d = galley->hdr.box.bottom - p->hdr.box.top;
    if (d > 0 && d < best) best = d;
  }
  return best;
}

// Works in two passes: first each live story picks its byline and break-outs from the galleys in
// its box, then the page's byline chains are checked against those picks, since overlapping boxes
// can let several stories pick the same one. Does nothing unless article sorting is on.
int storiesAssignBylinesAndBreakOuts(DVKPage* page) {
  if (!page || !(pageFeatures(page) & DVK_FEATURE_ARTICLE_SORTING)) return 0;
  Runway* runway = pageRunway(page);
  const int32_t breakOut = entityLookup(runway, "BreakOut");
  const int32_t bylineEntity = entityLookup(runway, "Byline");
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    DVKStory* story = &page->stories[s];
    if (!storyLive(*story) || !story->galleys[0]) continue;
    const int32_t zone = story->galleys[0]->hdr.zone;
    int32_t n = 0;
    DVKGalley** list = findGalleysByBBox(page, &story->box, &n);
    if (!list && dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
    for (int32_t i = 0; i < n; i++) {
      DVKGalley* g = list[i];
      // The story's zone is that of its first galley; galleys from other zones are ignored even
      // when they lie inside the box.
      if (g->hdr.zone != zone) continue;
      if (entityIsByline(runway, g->hdr.entity)) {
        DVKGalley* current = story->byline;
        if (!current) {
          story->byline = g;
        } else if (current != g) {
          const bool currentBy = galleyMentionsBy(current);
          const bool newBy = galleyMentionsBy(g);
          const bool currentNearer = storyDistanceBelow(story, current) < storyDistanceBelow(story, g);
          // A "by" or "from" outweighs distance: a candidate with it replaces one without it
          // however far away, and the reverse never happens. When both or neither have it, the
          // nearer wins, so 12 replaces 30, and at equal distance the later candidate takes over.
          if ((!currentBy || newBy) && (!currentNearer || (newBy && !currentBy))) story->byline = g;
        }
      } else if (g->hdr.entity == breakOut && story->breakOutCount < DVK_STORY_MAX_BREAKOUTS - 1 &&
                 !galleyInList(story->breakOuts, story->breakOutCount, g)) {
        story->breakOuts[story->breakOutCount++] = g;
      }
    }
    free(list);
  }
  // A byline that no story claims loses its entity; one that several claim stays with the nearest.
  GalleyInfo* info = pageGalleys(page);
  for (int32_t h = 0; info && h < info->headCount; h++) {
    DVKGalley* head = info->heads[h];
    if (!head || head->hdr.entity != bylineEntity) continue;
    std::vector<DVKStory*> claims;
    for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
      DVKStory* story = &page->stories[s];
      int32_t guard = 0;
      for (DVKGalley* g = story->byline; g && guard < kMaxChain; g = g->next, guard++) {
        if (g == head) {
          claims.push_back(story);
          break;
        }
      }
    }
    if (claims.empty()) {
      // With the entity cleared, later steps no longer treat this galley as a byline.
      head->hdr.entity = DVK_ENTITY_NONE;
      continue;
    }
    DVKStory* keeper = claims[0];
    for (DVKStory* story : claims) {
      // The strict comparison leaves a tie with the story that comes first on the page.
      if (storyDistanceBelow(story, head) < storyDistanceBelow(keeper, head)) keeper = story;
    }
    for (DVKStory* story : claims) {
      // A story that loses its claim ends up without a byline; no second candidate is looked for.
      if (story != keeper) story->byline = nullptr;
    }
  }
  return 0;
}

// Hangs galleys whose entity is in the proforma's list on the smallest story around them; captions
// are left out. The galleys inside each box are collected before anything is assigned, because
// choosing an owner means comparing all stories that hold the same galley.
int storiesAttachEntityGalleys(DVKPage* page) {
  if (!page) return 0;
  Runway* runway = pageRunway(page);
  int32_t ids[64];
  const int32_t idCount = proformaEntityIds(runway, ids, 64);
  if (idCount <= 0) return 0;
  // Each live story's galleys inside its box, found once.
  const int32_t storyCount = std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES);
  std::vector<std::vector<DVKGalley*>> inside(storyCount > 0 ? storyCount : 0);
  for (int32_t s = 0; s < storyCount; s++) {
    // A story that is not live keeps an empty list here and therefore can never be chosen as owner
    // below.
    if (!storyLive(page->stories[s])) continue;
    int32_t n = 0;
    DVKGalley** list = findGalleysByBBox(page, &page->stories[s].box, &n);
    if (!list && dvkErrorGetCode() == DVK_ERR_NO_MEMORY) return DVK_ERR_NO_MEMORY;
    inside[s].assign(list, list + n);
    free(list);
  }
  for (int32_t s = 0; s < storyCount; s++) {
    DVKStory* story = &page->stories[s];
    for (DVKGalley* g : inside[s]) {
      if (std::find(ids, ids + idCount, g->hdr.entity) == ids + idCount) continue;
      if (entityIsCaption(runway, g->hdr.entity)) continue;
      if (galleyInList(story->entityGalleys, story->entityGalleyCount, g)) continue;
      // The smallest story (by area, below 1000000) whose box holds the galley takes it.
      int32_t best = -1;
      float bestArea = 0;
      for (int32_t t = 0; t < storyCount; t++) {
        const float area = rectArea(page->stories[t].box);
        if (area >= 1000000.0f) continue;
        if (std::find(inside[t].begin(), inside[t].end(), g) == inside[t].end()) continue;
        // Equal areas stay with the lower index, so there is exactly one winner for a galley.
        if (best < 0 || area < bestArea) {
          best = t;
          bestArea = area;
        }
      }
      // The search repeats for each story that holds the galley, but only the winner adds it: with
      // boxes of 60000 and 8000 around the same galley, the pass for the first adds nothing and
      // the pass for the second takes it.
      if (best == s && story->entityGalleyCount < DVK_STORY_MAX_ENTITY_GALLEYS)
        story->entityGalleys[story->entityGalleyCount++] = g;
    }
  }
  return 0;
}

// Gives a picture to the story whose box covers the largest part of it, provided that is more than
// half: a picture of 100 by 80 needs an overlap above 4000. Equal overlaps go to the earlier
// story.
int storiesAttachPictures(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKImage* picture = page->images; picture && guard < kMaxChain; picture = picture->nextImage, guard++) {
    ZPRect box = picture->hdr.box;
    dvkRectNormalise(&box);
    const float area = rectArea(box);
    // An empty box could never pass the half-area test in a meaningful way, so it is dropped
    // first.
    if (area <= 0) continue;
    DVKStory* best = nullptr;
    float bestOverlap = 0;
    for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
      DVKStory* story = &page->stories[s];
      if (story->dissolved) continue;
      ZPRect overlap;
      if (!dvkRectIntersect(&overlap, &story->box, &box)) continue;
      if (rectArea(overlap) > bestOverlap) {
        bestOverlap = rectArea(overlap);
        best = story;
      }
    }
    if (best && bestOverlap > 0.5f * area && best->pictureCount < DVK_STORY_MAX_PICTURES) {
      best->pictures[best->pictureCount++] = picture;
      // The story grows to enclose the picture, so the order of the pictures matters: a later one
      // is measured against the widened box.
      dvkRectUnion(&best->box, &best->box, &box);
    }
  }
  return 0;
}

// Finds a home for captioned pictures that no story lists and that touch no undissolved story's
// box, by distance instead of overlap. It relies on the picture lists being filled already, so it
// belongs after storiesAttachPictures.
int storiesHouseStrayPictures(DVKPage* page) {
  if (!page) return 0;
  int32_t guard = 0;
  for (DVKImage* picture = page->images; picture && guard < kMaxChain; picture = picture->nextImage, guard++) {
    if (!picture->captions || captionIsAdGraphic(picture)) continue;
    if (pictureInStoryList(page, picture)) continue;
    bool overlapsStory = false;
    for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES && !overlapsStory; s++) {
      const DVKStory& story = page->stories[s];
      overlapsStory = !story.dissolved && dvkRectIntersects(&story.box, &picture->hdr.box);
    }
    if (overlapsStory) continue;
    const DVKGalley* firstCaption = picture->captions->galley;
    DVKStory* best = nullptr;
    float bestDistance = kApart;
    for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
      DVKStory* story = &page->stories[s];
      if (!storyLive(*story)) continue;
      struct Nearest {
        const ZPRect* box;
        DVKGalley* galley = nullptr;
        float distance = kApart;
      } nearest{&picture->hdr.box};
      // The visitor is a plain function pointer, so the lambda captures nothing and its running
      // minimum travels through user. Returning 0 keeps the walk going to the last galley.
      storyForEachGalley(story, [](DVKGalley* g, void* user) {
        auto* n = static_cast<Nearest*>(user);
        float d = boxDistance(n->box, &g->hdr.box);
        if (d < n->distance) {
          n->distance = d;
          n->galley = g;
        }
        return 0;
      }, &nearest);
      // A distance of exactly 108 is still accepted.
      if (!nearest.galley || nearest.distance > 108) continue;
      if (galleySeparated(page, &picture->hdr.box, &nearest.galley->hdr.box)) continue;
      // When the first caption has a galley, the story needs a first headline in the same zone;
      // when it has none, this test is skipped.
      if (firstCaption && (story->headlineCount <= 0 || !story->headlines[0] ||
                           story->headlines[0]->hdr.zone != firstCaption->hdr.zone))
        continue;
      if (nearest.distance < bestDistance) {
        bestDistance = nearest.distance;
        best = story;
      }
    }
    // The story's box stays as it is, unlike in storiesAttachPictures.
    if (best && best->pictureCount < DVK_STORY_MAX_PICTURES) best->pictures[best->pictureCount++] = picture;
  }
  return 0;
}

// Rates the page from 0 to 100 by its weaker side, text or pictures, and returns 39 when the
// rating is under the configured minimum, otherwise 0.
int pageAnalysisConfidence(DVKPage* page) {
  if (!page) return 0;
  DVKDoc* doc = page->document;
  const float body = doc ? dvkDocGetBodyFontSize(doc) : 0;
  int64_t storyWords = 0;
  int64_t strayWords = 0;
  GalleyInfo* info = pageGalleys(page);
  for (int32_t h = 0; info && h < info->headCount; h++) {
    DVKGalley* head = info->heads[h];
    if (!head) continue;
    const int32_t words = galleyChainWordCount(head);
    if (galleyFindStory(head)) {
      storyWords += words;
      continue;
    }
    // Text outside the stories counts against the page only if it looks like missed article text:
    // body text of more than 10 words, at most 200 wide, in body-like sizes and clear of the story
    // boxes.
    if (!galleyIsBodyText(head) || words <= 10) continue;
    if (head->hdr.box.right - head->hdr.box.left > 200) continue;
    bool bodySize = true;
    int32_t guard = 0;
    for (const DVKGalley* g = head; g && bodySize && guard < kMaxChain; g = g->next, guard++) {
      forEachLine(g, [&](const DVKLine* line, const DVKLine*) {
        const float size = lineDominantSize(line);
        // Both bounds are exclusive: with a body size of 10, a line passes above 8 and below 15.
        // One line outside that range rules out the whole chain and ends the walk.
        if (!(size > 0.8f * body && size < 1.5f * body)) bodySize = false;
        return !bodySize;
      });
    }
    if (!bodySize) continue;
    bool overlaps = false;
    for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES && !overlaps; s++) {
      const DVKStory& story = page->stories[s];
      overlaps = !story.dissolved && dvkRectIntersects(&story.box, &head->hdr.box);
    }
    if (!overlaps) strayWords += words;
  }
  int32_t counted = 0;
  int32_t strayPictures = 0;
  int32_t guard = 0;
  for (DVKImage* picture = page->images; picture && guard < kMaxChain; picture = picture->nextImage, guard++) {
    if (!picture->captions) continue;
    if (captionIsAdGraphic(picture)) continue;
    counted++;
    if (!itemIsStoryPicture(&picture->hdr)) strayPictures++;
  }
  // Every stray picture costs an equal share: 1 of 4 leaves 75. Without counted pictures the
  // rating is 100, which also avoids dividing by zero.
  const float pictureConfidence = counted ? 100.0f - (100.0f / counted) * strayPictures : 100.0f;
  float textConfidence = 100.0f;
  if (storyWords) {
    // 900 story words and 90 stray ones give 90. More stray than story words would go negative,
    // hence the clamp; with no story words at all the text rating stays 100.
    textConfidence = 100.0f - (100.0f / static_cast<float>(storyWords)) * static_cast<float>(strayWords);
    textConfidence = std::clamp(textConfidence, 0.0f, 100.0f);
  }
  const float c = std::min(pictureConfidence, textConfidence);
  Runway* runway = pageRunway(page);
  const int32_t least = runway ? runwayGetLimit(runway, RUNWAY_LIMIT_MIN_ANAL_ACCURACY)
                               : runwayDefaultLimit(RUNWAY_LIMIT_MIN_ANAL_ACCURACY);
  // A rating equal to the minimum passes. The document stores the rating without its fraction, so
  // 74.6 is kept as 74 while the message shows 74.60.
  if (static_cast<float>(least) > c) {
    dvkDocSetAnalysisConfidence(doc, static_cast<int32_t>(c));
    formatConfidenceError(c);
    return 39;
  }
  return 0;
}

// ---- Overlapping fragments ------------------------------------------------------------------

int overlapPlaceFragments(DVKPage* page) {
  // Tries three places for each fragment, in order: a matching line of a galley that encloses it,
  // the end of a paragraph it continues, and finally a new paragraph of its own.
  if (!page || !page->fragments || page->fragmentCount <= 0) return 0;
  auto* fragments = reinterpret_cast<DVKWord*>(page->fragments);
  const int32_t count = std::min<int32_t>(page->fragmentCount, DVK_PAGE_MAX_FRAGMENTS);
  GalleyInfo* info = pageGalleys(page);
  for (int32_t f = 0; f < count; f++) {
    DVKWord* fragment = &fragments[f];
    bool placed = false;
    for (int32_t g = 0; info && g < info->count && !placed; g++) {
      DVKGalley* galley = info->galleys[g];
      if (galley && dvkRectWithinTol(&fragment->box, &galley->hdr.box)) placed = fragmentIntoGalley(fragment, galley) == 1;
    }
    if (placed) continue;
    // Continue the first paragraph whose last line it carries on.
    DVKLine* savedFirst = page->firstLine;
    DVKLine* savedCurrent = page->currentLine;
    DVKLine* savedLast = page->lastLine;
    int32_t guard = 0;
    for (DVKParaInfo* para = page->paraInfos; para && !placed && guard < kMaxChain; para = para->nextPara, guard++) {
      DVKLine* last = paraLastLine(para->lines);
      if (!last) continue;
      // isNewParagraph and createNewLine get only the page and the word, so the page's line
      // pointers are aimed at the candidate paragraph first. A rejected candidate leaves them
      // there, and the next one or the restore after the loop overwrites them.
      page->firstLine = para->lines;
      page->currentLine = last;
      page->lastLine = last;
      uint32_t reason = 0;
      if (isNewParagraph(page, fragment, &reason, 0)) continue;
      DVKLine* line = createNewLine(page, fragment);
      // Restored before the result is checked, so the page's own line state is back in place on
      // failure too.
      page->firstLine = savedFirst;
      page->currentLine = savedCurrent;
      page->lastLine = savedLast;
      if (!line) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      line->paragraph = para;
      placed = true;
    }
    page->firstLine = savedFirst;
    page->currentLine = savedCurrent;
    page->lastLine = savedLast;
    if (placed) continue;
    // A paragraph of its own, which joins the last galley or opens one.
    int result = lineBuilderReset(page);
    if (result) return result;
    DVKLine* line = createNewLine(page, fragment);
    if (!line) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    line->flags |= DVK_LINE_NEW_PARA;
    DVKParaInfo* para = dvkPageAddParaInfo(page, page->firstLine);
    if (!para) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Clears the line state once the paragraph has taken its line, so the next fragment does not
    // build on it.
    result = lineBuilderReset(page);
    if (result) return result;
    if (!info) {
      result = ginfoCreate(page);
      if (result) return result;
      // Re-read after creation and kept for the remaining fragments, so the galley list is created
      // at most once.
      info = pageGalleys(page);
    }
    if (info->count > 0 && isPartOfGalley(info, para)) {
      result = galleyAppendPara(info, para);
    } else {
      result = galleyNewFromPara(page, info, para);
    }
    if (result) return result;
  }
  return 0;
}

int fragmentIntoGalley(DVKWord* fragment, DVKGalley* galley) {
  if (!fragment || !galley) return 0;
  // A twentieth of the fragment's height is the tolerance, around line edges raised by 0.5: with a
  // height of 20 it is 1, and a line top at 700 matches fragment tops between 699.5 and 701.5. Top
  // and bottom both have to match.
  const float h = (fragment->box.top - fragment->box.bottom) / 20;
  DVKLine* match = nullptr;
  DVKLine* before = nullptr;
  forEachLine(galley, [&](DVKLine* line, DVKLine* previous) {
    ZPRect box = lineBox(line);
    if (std::fabs(box.top + 0.5f - fragment->box.top) < h && std::fabs(box.bottom + 0.5f - fragment->box.bottom) < h) {
      match = line;
      before = previous;
      return true;
    }
    return false;
  });
  if (!match) return 0;
  const ZPRect box = lineBox(match);
  // The horizontal position decides the insertion: at or left of the line's left edge it becomes
  // the first word, at or beyond the right edge the last, and otherwise it goes in between.
  if (fragment->box.left <= box.left && match->wordCount > 0) {
    // Read before the insertion, which moves every word up by one and rewrites the line text.
    const DVKWord* formerLast = match->words[std::min<int32_t>(match->wordCount, DVK_LINE_MAX_WORDS) - 1];
    const bool hyphenEnd = lineEndsWithHyphen(match->text);
    lineInsertWordFirst(fragment, match);
    const ichar* text = fragment->text;
    const bool hyphenStart = text && (text[0] == u'-' || text[0] == kSoftHyphen);
    if ((hyphenEnd || hyphenStart) && before && formerLast &&
        macroDehyphenJoin(pageRunway(galley->hdr.page), formerLast->text, text))
      before->flags |= kLineHyphenJoin;
  } else if (fragment->box.right >= box.right) {
    lineAddWord(pageRunway(galley->hdr.page), match, fragment);
    match->flags |= kLineHyphenJoin;
  } else {
    lineInsertWordMiddle(fragment, match);
  }
  return 1;
}

// Puts the word in front of the line and returns 1, or returns 0 with the line unchanged when
// there is no room for another word or its text. The line keeps the pointer, so the word has to
// outlive it.
int lineInsertWordFirst(DVKWord* word, DVKLine* line) {
  if (!word || !line) return 0;
  const int32_t count = line->wordCount;
  if (count >= DVK_LINE_MAX_WORDS - 1 || count < 0) return 0;
  const int32_t wordLength = textLength(word->text);
  int32_t lineLength = textLength(line->text);
  // The 2 allows for a space and the break mark; the subtracted unit is for the terminator.
  if (lineLength + wordLength + 2 > DVK_LINE_TEXT_UNITS - 1) return 0;
  const ZPRect box = lineBox(line);
  if (box.left >= word->box.right && box.left - word->box.right <= 5) {
    // The line starts right after the fragment: its leading blanks go.
    int32_t skip = 0;
    while (skip < lineLength && (line->text[skip] == u' ' || line->text[skip] == DVK_BLANK_MARK)) skip++;
    // The extra unit moves the terminator along.
    memmove(line->text, line->text + skip, (lineLength - skip + 1) * sizeof(ichar));
    lineLength -= skip;
  }
  for (int32_t i = count; i > 0; i--) {
    line->words[i] = line->words[i - 1];
    line->wordFlags[i] = line->wordFlags[i - 1];
    line->gaps[i] = line->gaps[i - 1];
  }
  line->words[0] = word;
  line->wordFlags[0] = 0;
  line->gaps[0] = 0;
  const float gap = box.left - word->box.right;
  // A gap is stored with the word to its right, so the distance to the former first word belongs
  // to index 1 and index 0 has none.
  line->gaps[1] = gap;
  line->wordCount = count + 1;
  // Offsets are measured from the new left edge.
  for (int32_t i = 0; i <= count; i++) line->offsets[i] = line->words[i] ? line->words[i]->box.left - word->box.left : 0;
  // A gap wider than half the word's size counts as a space: at size 12, a gap of 7 does and one
  // of 6 does not.
  const bool space = gap > word->size / 2;
  if (space) word->spaceAfter = 1;
  std::u16string text(word->text ? word->text : u"", wordLength);
  if (space) text.push_back(u' ');
  text.push_back(DVK_WORD_BREAK);
  text.append(line->text, lineLength);
  memcpy(line->text, text.data(), text.size() * sizeof(ichar));
  line->text[text.size()] = 0;
  line->charCount = static_cast<int32_t>(text.size());
  // Weighted by length: five characters at size 10 add 50.
  line->weightedSize += static_cast<float>(wordLength) * word->size;
  ZPQuad quad;
  dvkQuadUnion(&quad, &line->quad, &word->quad);
  line->quad = quad;
  line->flags |= DVK_LINE_NEW_PARA;
  return 1;
}

// Inserts the word before the first word that starts further right. Returns 0 when there is no
// such word, no room or no matching break mark; these checks come before any change, so the line
// is then untouched.
int lineInsertWordMiddle(DVKWord* word, DVKLine* line) {
  if (!word || !line) return 0;
  const int32_t count = line->wordCount;
  if (count >= DVK_LINE_MAX_WORDS - 1 || count < 1) return 0;
  const ZPRect box = lineBox(line);
  const float start = word->box.left - box.left;
  int32_t at = -1;
  for (int32_t i = 1; i < count; i++) {
    if (line->offsets[i] > start) {
      at = i;
      break;
    }
  }
  if (at < 0) return 0;
  // Its text without leading hyphens.
  const ichar* text = word->text ? word->text : u"";
  while (*text == u'-' || *text == kSoftHyphen) text++;
  const int32_t wordLength = textLength(text);
  const int32_t lineLength = textLength(line->text);
  if (lineLength + wordLength + 1 >= DVK_LINE_TEXT_UNITS) return 0;
  // The boundary before word at: after its at-th separator.
  int32_t cut = -1;
  int32_t seen = 0;
  for (int32_t i = 0; i < lineLength; i++) {
    // Each word in the text is closed by a break mark, so the at-th mark ends the word before the
    // insertion point. With | as the mark, "A|B|C|" and at 2 give a cut of 4, and X turns it into
    // "A|B|X|C|".
    if (line->text[i] == DVK_WORD_BREAK && ++seen == at) {
      cut = i + 1;
      break;
    }
  }
  if (cut < 0) return 0;
  for (int32_t i = count; i > at; i--) {
    line->words[i] = line->words[i - 1];
    line->wordFlags[i] = line->wordFlags[i - 1];
    line->gaps[i] = line->gaps[i - 1];
    line->offsets[i] = line->offsets[i - 1];
  }
  line->words[at] = word;
  line->wordFlags[at] = 0;
  line->offsets[at] = start;
  // After the shift, index at + 1 holds the old gap around the new word. What the word leaves of
  // it is split evenly: a gap of 30 and a width of 20 give 5 on each side.
  const float half = (line->gaps[at + 1] - (word->box.right - word->box.left)) / 2;
  line->gaps[at] = half;
  line->gaps[at + 1] = half;
  line->wordCount = count + 1;
  std::u16string joined(line->text, cut);
  joined.append(text, wordLength);
  joined.push_back(DVK_WORD_BREAK);
  joined.append(line->text + cut, lineLength - cut);
  memcpy(line->text, joined.data(), joined.size() * sizeof(ichar));
  line->text[joined.size()] = 0;
  line->charCount = static_cast<int32_t>(joined.size());
  return 1;
}

// ---- Right-to-left pages ---------------------------------------------------------------------

void lineReverseWords(DVKLine* line, int32_t first, int32_t end) {
  // The run is half-open, from first up to but not including end, and is clamped to the words
  // present. A single word still has its characters reversed. The line text is not updated here;
  // pageReverseRtlRuns rebuilds it.
  if (!line) return;
  first = std::max<int32_t>(first, 0);
  end = std::min<int32_t>(end, std::min<int32_t>(line->wordCount, DVK_LINE_MAX_WORDS));
  if (end - first < 1) return;
  // The right-to-left re-ordering leaves every word text reversed, so Latin runs reverse back.
  const bool reverseChars = true;
  for (int32_t i = first; i < end; i++) {
    DVKWord* word = line->words[i];
    if (!word || !word->text) continue;
    if (reverseChars) {
      hebrewReverseWord(word);
    } else {
      hebrewMirrorChars(word->text);
    }
  }
  // A space stays in its gap: once reversed, each word takes the space after the word that
  // preceded it, and the word now last keeps the run's closing space.
  uint8_t spaces[DVK_LINE_MAX_WORDS];
  for (int32_t i = first; i < end; i++) spaces[i] = line->words[i] ? line->words[i]->spaceAfter : 0;
  for (int32_t i = first; i < end; i++) {
    // For A B C with spaces 1, 0, 1 the words get A 1, B 1, C 0, which reads C 0, B 1, A 1 after
    // the reversal: B and C still touch, and A and B are still apart.
    if (line->words[i]) line->words[i]->spaceAfter = i > first ? spaces[i - 1] : spaces[end - 1];
  }
  std::reverse(line->words + first, line->words + end);
  std::reverse(line->wordFlags + first, line->wordFlags + end);
}

// Turns the Latin runs of each line around and rebuilds the text of the lines that changed. Stops
// at the first text that cannot be built, leaving earlier lines already converted.
int pageReverseRtlRuns(DVKPage* page) {
  GalleyInfo* info = pageGalleys(page);
  for (int32_t g = 0; info && g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    bool failed = false;
    forEachLine(galley, [&](DVKLine* line, DVKLine*) {
      const int32_t count = std::min(line->wordCount, static_cast<int32_t>(DVK_LINE_MAX_WORDS));
      bool changed = false;
      for (int32_t start = 0, steps = 0; start < count && steps <= count; steps++) {
        int32_t end = start + 1;
        if (hebrewLatinRun(line, start, &end)) {
          lineReverseWords(line, start, end);
          changed = true;
        }
        // Moves on by at least one word even if the run search leaves end at or before start, so
        // the loop cannot stall.
        start = std::max(end, start + 1);
      }
      if (!changed) return false;
      ichar* text = lineMakeText(line);
      if (!text) {
        // Returning true only ends the walk of this galley; the flag tells the outer loop that it
        // ended through failure.
        failed = true;
        return true;
      }
      // A rebuilt text longer than the line's buffer is cut to fit, with one unit kept for the
      // terminator.
      const int32_t length = std::min(textLength(text), static_cast<int32_t>(DVK_LINE_TEXT_UNITS - 1));
      memcpy(line->text, text, length * sizeof(ichar));
      line->text[length] = 0;
      line->charCount = length;
      free(text);
      return false;
    });
    if (failed) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

// Sorts the words within each galley's box, one galley at a time; the first error ends the pass
// and is returned.
int pageSortBoxWords(DVKPage* page) {
  GalleyInfo* info = pageGalleys(page);
  for (int32_t g = 0; info && g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    int result = boxWordsSort(page, &galley->hdr.box, 1);
    if (result) return result;
  }
  return 0;
}
