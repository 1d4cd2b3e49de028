/*
 * Groups the galleys of a page into stories, each a chain of linked galleys with the headline
 * galleys found above it. pageFindHeadlines gives body galleys a list of headline candidates.
 * storiesBuild then joins chain heads that share a candidate and has storyCreate record the chains
 * that have one in page->stories. The candidate lists must be filled before storiesBuild runs,
 * because it only reads and merges them. Stories hold plain pointers to galleys, and a dissolved
 * story keeps its slot, so the look-ups at the end scan the array up to storyCount.
 */
#include "analysis/dvkstory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/dvkcaptions.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkstorybits.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkmacrohooks.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Galley chains come from page data: walks over them stop here.
constexpr int32_t kMaxChain = 100000;
// storyCreate stops at this count, so it never fills the last slot of page->stories.
constexpr int32_t kMaxStories = DVK_PAGE_MAX_STORIES - 1;
// Heads beyond this number that list the same candidate are not considered for joining under it.
constexpr int32_t kMaxJoinHeads = 50;
// A pass can report a change without linking anything, so the repetition needs a fixed end.
constexpr int32_t kMaxJoinPasses = 5;
// storyFindHeadlines sets this on the first line of each galley it accepts as a candidate; nothing
// here clears it.
constexpr uint32_t kLineCandidate = 0x80000;
// The first mask bars a galley from having headlines, the second from being one. An absorbed first
// line matters only for the second.
constexpr uint32_t kLineNoHeadlineOwner = DVK_LINE_CAPTION | DVK_LINE_VERTICAL;                       // 0x40060
constexpr uint32_t kLineNoHeadline = DVK_LINE_CAPTION | DVK_LINE_ABSORBED | DVK_LINE_VERTICAL;         // 0x50060

// A sort key that keeps the ordering strict whatever the page's numbers are.
float sortKey(float value) { return std::isnan(value) ? 0.0f : value; }

// Null when the page has no document; storyFindHeadlines then uses the default word limit.
Runway* pageRunway(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }

DVKPage* galleyPage(const DVKGalley* galley) { return galley ? galley->hdr.page : nullptr; }

const DVKLine* firstLine(const DVKGalley* galley) {
  return galley && galley->paraCount > 0 ? galley->paras[0] : nullptr;
}

// A galley without lines yields 0 and so passes every flag exclusion.
uint32_t firstLineFlags(const DVKGalley* galley) {
  const DVKLine* line = firstLine(galley);
  return line ? line->flags : 0;
}

bool listHas(DVKGalley* const* list, int32_t n, const DVKGalley* galley) {
  for (int32_t i = 0; i < n; i++) {
    if (list[i] == galley) return true;
  }
  return false;
}

// Index of galley in the galley's candidate list, or -1.
int32_t candIndex(const DVKGalley* owner, const DVKGalley* cand) {
  for (int32_t i = 0; i < owner->candCount && i < DVK_GALLEY_MAX_CANDS; i++) {
    if (owner->headlineCands[i] == cand) return i;
  }
  return -1;
}

// The search starts at from itself and follows next only, so from counts as contained and galleys
// before it are not seen.
bool chainContains(const DVKGalley* from, const DVKGalley* galley) {
  int32_t guard = 0;
  for (const DVKGalley* g = from; g && guard < kMaxChain; g = g->next, guard++) {
    if (g == galley) return true;
  }
  return false;
}

// In a chain that loops, this stops after kMaxChain steps at a galley whose next is still set.
DVKGalley* chainLast(DVKGalley* galley) {
  int32_t guard = 0;
  while (galley && galley->next && guard++ < kMaxChain) galley = galley->next;
  return galley;
}

DVKGalley* chainTop(DVKGalley* galley) {
  int32_t guard = 0;
  while (galley && galley->prev && guard++ < kMaxChain) galley = galley->prev;
  return galley;
}

bool captionStrong(DVKGalley* galley) {
  float score = 0;
  return captionPictureOf(galley, &score) && score > 5;
}

// The picture whose caption list holds the galley, or NULL.
DVKImage* captionPicture(DVKPage* page, const DVKGalley* galley) {
  int32_t guard = 0;
  for (DVKImage* picture = page->images; picture && guard < kMaxChain; picture = picture->nextImage, guard++) {
    int32_t steps = 0;
    for (DVKCaptionNode* node = picture->captions; node && steps < kMaxChain; node = node->next, steps++) {
      if (node->galley == galley) return picture;
    }
  }
  return nullptr;
}

// sizeOut is filled even when the font has no rank, since storyFindHeadlines compares sizes of
// unranked galleys too.
int32_t fontRank(const DVKGalley* galley, float* sizeOut) {
  float size = 0;
  const char* name = galleyGetMainFont(galley, &size);
  if (sizeOut) *sizeOut = size;
  DVKPage* page = galleyPage(galley);
  return statsGetFontRank(page ? page->document : nullptr, size, name);
}

float firstBaseline(const DVKGalley* galley) {
  const DVKLine* line = firstLine(galley);
  return line ? line->quad.pt[0].y : galley->hdr.box.bottom;
}

// The started flag makes the first galley replace the box. Uniting with the zeroed box instead
// would stretch every result to the origin.
void unite(ZPRect* box, bool* started, const DVKGalley* galley) {
  if (!galley) return;
  if (!*started) {
    *box = galley->hdr.box;
    *started = true;
  } else {
    dvkRectUnion(box, box, &galley->hdr.box);
  }
}

// One joining pass step for head at index h of the chain-head array: true when it reports a
// change.
bool joinUnderHeadline(DVKPage* page, GalleyInfo* info, int32_t h) {
  DVKGalley* head = info->heads[h];
  // Candidates are stored furthest first, so counting down from the end tries the nearest headline
  // first.
  for (int32_t c = std::min<int32_t>(head->candCount, DVK_GALLEY_MAX_CANDS) - 1; c >= 0; c--) {
    DVKGalley* cand = head->headlineCands[c];
    // written serves here as the mark of a candidate already dealt with; storiesBuild clears it
    // before the first pass.
    if (!cand || cand->hdr.written) continue;
    // Every chain head that lists the candidate, in chain-head order.
    std::vector<DVKGalley*> sharing;
    bool passOver = false;
    for (int32_t s = 0; s < info->headCount && sharing.size() < kMaxJoinHeads; s++) {
      DVKGalley* other = info->heads[s];
      if (!other) continue;
      const int32_t at = candIndex(other, cand);
      if (at < 0) continue;
      // A head must settle its nearer candidates before it shares a further one. Say B lists [H1]
      // and A lists [H1, H2], with lastCand 0 and 1. When B comes first, H1 is at index 0 in A,
      // below 1, so B waits for another pass. A then settles H2, its lastCand drops to 0, and H1
      // can join both.
      if (page->headlineOwnership && at < other->lastCand) {
        if (other != head) return true;
        // When the head itself is what blocks the candidate, waiting would not help. The test is
        // switched off for the rest of the joining, and this candidate is passed over.
        page->headlineOwnership = 0;
        passOver = true;
        break;
      }
      sharing.push_back(other);
    }
    if (passOver || sharing.empty()) continue;
    // Columns are joined from left to right; equal left edges keep the chain-head order.
    std::stable_sort(sharing.begin(), sharing.end(),
                     [](const DVKGalley* a, const DVKGalley* b) { return sortKey(a->hdr.box.left) < sortKey(b->hdr.box.left); });
    size_t start = 0;
    for (size_t i = 0; i < sharing.size(); i++) {
      // A drop cap marks where the text begins, so joining starts there and heads further left are
      // not linked under this candidate.
      if (firstLineFlags(sharing[i]) & DVK_LINE_DROP_CAP) {
        start = i;
        break;
      }
    }
    DVKGalley* startHead = sharing[start];
    DVKGalley* last = chainLast(startHead);
    for (size_t i = start + 1; i < sharing.size(); i++) {
      DVKGalley* next = sharing[i];
      if (next->prev) {
        DVKGalley* top = chainTop(next);
        if (galleyCanLink(last, top)) next = top;  // absorbing the parent chain via the headline
      }
      // The first two tests keep the links free of loops: next must not lead to last, and must not
      // already be in the chain. One failure ends the row, so heads further right are not tried.
      if (chainContains(next, last) || chainContains(startHead, next) || !galleyCanLink(last, next)) {
        // last has a next only if chainLast ran into its step limit, as in a looped chain; the cut
        // makes it finite.
        if (last->next) {
          last->next->prev = nullptr;
          last->next = nullptr;
        }
        break;
      }
      last->next = next;
      next->prev = last;
      // A joined galley no longer starts a chain. Its entry becomes null and the array keeps its
      // length, which is why loops over heads test for null.
      for (int32_t s = 0; s < info->headCount; s++) {
        if (info->heads[s] == sharing[i] || info->heads[s] == next) info->heads[s] = nullptr;
      }
      last = chainLast(next);
    }
    int32_t guard = 0;
    for (DVKGalley* g = startHead; g && guard < kMaxChain; g = g->next, guard++) {
      // lastCand is the nearest candidate still open. Settling index 2 lowers it from 2 to 1;
      // settling index 0 gives -1, nothing open.
      const int32_t at = candIndex(g, cand);
      if (at >= 0 && g->lastCand >= 0 && at >= g->lastCand) g->lastCand = at - 1;
    }
    // This is set even when a single head listed the candidate and nothing was linked.
    cand->hdr.written = 1;
  }
  // Links made here do not count as a change: true means only that a head had to wait, which is
  // what calls for another pass.
  return false;
}

// The head's candidates and those of chain members that start a new column, in a fixed order
// without duplicates.
void gatherChainCandidates(DVKGalley* head) {
  std::vector<DVKGalley*> cands(head->headlineCands, head->headlineCands + std::clamp(head->candCount, 0, 9));
  int32_t guard = 0;
  for (DVKGalley* g = head->next; g && guard < kMaxChain && cands.size() < DVK_GALLEY_MAX_CANDS; g = g->next, guard++) {
    // A member that continues the column of its predecessor adds nothing; only the start of a new
    // column can have headlines of its own above it.
    if (g->prev && galleyInSameColumn(g->prev, g)) continue;
    for (int32_t i = 0; i < g->candCount && i < DVK_GALLEY_MAX_CANDS && cands.size() < DVK_GALLEY_MAX_CANDS; i++) {
      if (g->headlineCands[i] && std::find(cands.begin(), cands.end(), g->headlineCands[i]) == cands.end())
        cands.push_back(g->headlineCands[i]);
    }
  }
  cands.erase(std::remove(cands.begin(), cands.end(), nullptr), cands.end());
  // From here the list is ordered by address and no longer by distance. joinUnderHeadline depends
  // on the distance order, so all joining must be finished before this.
  std::sort(cands.begin(), cands.end(), std::less<DVKGalley*>());
  cands.erase(std::unique(cands.begin(), cands.end()), cands.end());
  // Clearing the whole room first removes old entries past the new, possibly shorter, list.
  std::fill(head->headlineCands, head->headlineCands + DVK_GALLEY_CAND_ROOM, nullptr);
  std::copy(cands.begin(), cands.end(), head->headlineCands);
  head->candCount = static_cast<int32_t>(cands.size());
}

}  // namespace

void storiesFree(DVKPage* page) {
  if (!page) return;
  // The stories only point at galleys, which the GalleyInfo owns.
  dvkPageClearStories(page);
  page->currentStory = 0;
}

// ---- Headline candidates --------------------------------------------------------------------

int storyFindHeadlines(DVKGalley* galley) {
  DVKPage* page = galleyPage(galley);
  if (!page || !page->galleyInfo) return 0;
  Runway* runway = pageRunway(page);
  GalleyInfo* info = page->galleyInfo;
  // This and the other early returns leave an existing candidate list as it was.
  if (!galleyIsBodyText(galley)) return 0;
  float score = 0;
  if (captionPictureOf(galley, &score) && (entityIsCaption(runway, galley->hdr.entity) || score > 5)) return 0;
  if (firstLineFlags(galley) & kLineNoHeadlineOwner) return 0;
  // A short chain, under 25 words, gets headlines only if its entity was fixed as body text or the
  // next galley by index could continue it.
  if (galleyChainWordCount(galley) < 25) {
    const bool fixedBody = entityIsBodyText(runway, entityTextIfNone(runway, galley->hdr.entity)) && galley->hdr.entityFixed;
    const int32_t nextIndex = galley->index + 1;
    // An index of -1 gives nextIndex 0, which is refused, so a galley without a place in the list
    // has no neighbour.
    DVKGalley* next = nextIndex > 0 && nextIndex < info->count ? info->galleys[nextIndex] : nullptr;
    if (!fixedBody && !(next && galleyCanLink(galley, next))) return 0;
  }
  const ZPRect& box = galley->hdr.box;
  std::vector<DVKGalley*> held;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* p = info->galleys[i];
    if (!p || p == galley || p->hdr.zone != galley->hdr.zone) continue;
    // A galley that could link to this one is preceding text of the same flow, not its headline.
    if (galleyCanLink(p, galley)) continue;
    if (entityIsCaption(runway, p->hdr.entity) || entityIsByline(runway, p->hdr.entity)) continue;
    if (captionStrong(p)) continue;
    if (firstLineFlags(p) & kLineNoHeadline) continue;
    // y grows upwards. Only the top edge has to be higher, so a galley that partly overlaps
    // vertically still qualifies.
    if (!(p->hdr.box.top > box.top) || !dvkRectsOverlapHorz(&p->hdr.box, &box)) continue;
    if (galleySeparated(page, &p->hdr.box, &box)) continue;
    if (DVKImage* picture = captionPicture(page, p)) {
      const int32_t rank = fontRank(p, nullptr);
      // A galley in a picture's caption list needs a heading rank and must lie close to the
      // picture: nearer than 10 for rank 1, 5 for rank 2, 2.5 for rank 4.
      if (rank <= 0 || !(boxDistance(&p->hdr.box, &picture->hdr.box) < 10.0f / static_cast<float>(rank))) continue;
    }
    if (held.size() < DVK_GALLEY_MAX_CANDS) {
      held.push_back(p);
      continue;
    }
    // Full: the new one replaces the held galley furthest above, when it is nearer.
    size_t furthest = 0;
    // With the body's top at 500 and held bottoms at 510 and 540, the one at 540 has a gap of 40.
    // A new galley with its bottom at 520 has a gap of 20 and takes its place.
    for (size_t k = 1; k < held.size(); k++) {
      if (held[k]->hdr.box.bottom > held[furthest]->hdr.box.bottom) furthest = k;
    }
    const float heldGap = held[furthest]->hdr.box.bottom - box.top;
    if (heldGap <= 0) continue;
    if (p->hdr.box.bottom - box.top < heldGap) held[furthest] = p;
  }
  // Lowest baseline first, which is nearest to the body first.
  std::stable_sort(held.begin(), held.end(),
                   [](const DVKGalley* a, const DVKGalley* b) { return sortKey(firstBaseline(a)) < sortKey(firstBaseline(b)); });
  float bodySize = 0;
  galleyChainMainFont(galley, &bodySize);
  const int32_t maxWords = runway ? runwayGetLimit(runway, RUNWAY_LIMIT_MAX_WORDS_IN_HEADING)
                                  : runwayDefaultLimit(RUNWAY_LIMIT_MAX_WORDS_IN_HEADING);
  std::vector<DVKGalley*> accepted;
  float previous = 0;
  // The walk goes upwards and breaks at the first galley that fails, so everything above it is
  // dropped as well.
  for (DVKGalley* c : held) {
    float size = 0;
    const int32_t rank = fontRank(c, &size);
    const bool leftDiffers = std::fabs(c->hdr.box.left - box.left) >= 5e-4f;
    // Without a rank or a heading macro, a galley goes on only if its left edge matches the
    // body's.
    if (rank <= 0 && !macroGalleyIsHeading(c) && leftDiffers) break;
    // Sizes may not shrink on the way up and must reach 1.05 times the body size, about 10.5 for a
    // body of 10. A galley of at most two lines, aligned left with the body, is exempt.
    if ((previous > size || bodySize * 1.05f > size) && (leftDiffers || galleyLineCount(c) > 2)) break;
    // A fixed heading escapes only the word limit; the two tests above still apply to it.
    const bool fixedHeading = (firstLineFlags(c) & DVK_LINE_HEADING) && c->hdr.entityFixed &&
                              entityIsHeading(runway, c->hdr.entity);
    if (fixedHeading) {
      dvkTrace(__FILE__, __LINE__, "Definatley a heading");
    } else if (galleyWordCount(c) > maxWords) {
      break;
    }
    accepted.push_back(c);
    previous = size;
  }
  const int32_t n = static_cast<int32_t>(accepted.size());
  std::fill(galley->headlineCands, galley->headlineCands + DVK_GALLEY_CAND_ROOM, nullptr);
  for (int32_t k = 0; k < n; k++) {
    // Reversed on storing: accepted A, B, C, nearest first, becomes C, B, A with lastCand 2, the
    // order in which joinUnderHeadline counts down.
    galley->headlineCands[k] = accepted[n - 1 - k];
    if (DVKLine* line = accepted[k]->paraCount > 0 ? accepted[k]->paras[0] : nullptr) line->flags |= kLineCandidate;
  }
  galley->candCount = n;
  galley->lastCand = n - 1;
  return 0;
}

int pageFindHeadlines(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  // Every galley is visited, not just chain heads, because gatherChainCandidates also collects
  // from later chain members.
  for (int32_t i = 0; i < info->count; i++) {
    if (!info->galleys[i]) continue;
    int result = storyFindHeadlines(info->galleys[i]);
    if (result) return result;
  }
  return 0;
}

// ---- Building -------------------------------------------------------------------------------

int storiesBuild(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  page->headlineOwnership = 1;
  for (int32_t i = 0; i < info->count; i++) {
    // A mark left over from earlier use would make joinUnderHeadline skip the candidate.
    if (info->galleys[i]) info->galleys[i]->hdr.written = 0;
  }
  for (int32_t pass = 0; pass < kMaxJoinPasses; pass++) {
    bool changed = false;
    for (int32_t h = 0; h < info->headCount; h++) {
      DVKGalley* head = info->heads[h];
      if (!head || head->candCount <= 0) continue;
      if (joinUnderHeadline(page, info, h)) changed = true;
    }
    if (!changed) break;
  }
  // Runs after the joining has changed the links and emptied head entries, and before the loop
  // below reads the heads.
  int result = identifyGalleyChains(page);
  if (result) return result;
  for (int32_t h = 0; h < info->headCount; h++) {
    DVKGalley* head = info->heads[h];
    if (!head) continue;
    gatherChainCandidates(head);
    // A chain without candidates gets no story here. Once the page is full storyCreate returns
    // null and the remaining chains go without one.
    if (head->candCount > 0) storyCreate(head);
  }
  storiesTrace(page);
  // Candidates are gathered per chain, so two stories can hold the same headline until this has
  // run.
  result = storiesResolveSharedHeadlines(page);
  if (result) return result;
  result = galleyAttachBodyGalleys(page);
  if (result) return result;
  return storiesAssignBylinesAndBreakOuts(page);
}

DVKStory* storyCreate(DVKGalley* chainHead) {
  DVKPage* page = galleyPage(chainHead);
  if (!page || page->storyCount >= kMaxStories || page->storyCount < 0) return nullptr;
  DVKStory* story = &page->stories[page->storyCount++];
  memset(story, 0, sizeof *story);
  for (int32_t i = 0; i < chainHead->candCount && i < DVK_GALLEY_MAX_CANDS; i++) {
    // Null entries are skipped, so the headlines of a story lie without gaps.
    if (chainHead->headlineCands[i]) story->headlines[story->headlineCount++] = chainHead->headlineCands[i];
  }
  int32_t guard = 0;
  // A longer chain is listed only up to the array size. storyForEachGalley follows next to reach
  // the rest, but the box covers only the listed galleys.
  for (DVKGalley* g = chainHead; g && story->galleyCount < DVK_STORY_MAX_GALLEYS && guard < kMaxChain;
       g = g->next, guard++) {
    story->galleys[story->galleyCount++] = g;
  }
  storyComputeBox(story);
  return story;
}

void storyDissolve(DVKStory* story) {
  if (!story) return;
  for (int32_t i = 0; i < story->galleyCount && i < DVK_STORY_MAX_GALLEYS; i++) {
    DVKGalley* g = story->galleys[i];
    if (!g) continue;
    // Later steps must not see the galleys as still having headlines, so their candidates go along
    // with the story.
    std::fill(g->headlineCands, g->headlineCands + DVK_GALLEY_CAND_ROOM, nullptr);
    g->candCount = 0;
    g->lastCand = -1;
    // The predecessor is cut only if it really points here. Over the whole loop the listed galleys
    // are separated from each other, while the next of the last one stays.
    if (g->prev && g->prev->next == g) g->prev->next = nullptr;
    g->prev = nullptr;
  }
  // The flag must follow the memset, which would clear it. storyCount is not lowered, so other
  // stories keep their index and address.
  memset(story, 0, sizeof *story);
  story->dissolved = 1;
}

void storyComputeBox(DVKStory* story) {
  if (!story) return;
  // Pictures are not part of the box, and a story with no members ends up with a zero box.
  ZPRect box{};
  bool started = false;
  for (int32_t i = 0; i < story->headlineCount && i < DVK_STORY_MAX_HEADLINES; i++) unite(&box, &started, story->headlines[i]);
  unite(&box, &started, story->byline);
  for (int32_t i = 0; i < story->galleyCount && i < DVK_STORY_MAX_GALLEYS; i++) unite(&box, &started, story->galleys[i]);
  for (int32_t i = 0; i < story->breakOutCount && i < DVK_STORY_MAX_BREAKOUTS; i++) unite(&box, &started, story->breakOuts[i]);
  story->box = box;
}

int storiesResolveSharedHeadlines(DVKPage* page) {
  if (!page) return 0;
  const int32_t count = std::min<int32_t>(page->storyCount, DVK_PAGE_MAX_STORIES);
  // Each round takes at least one headline from a story, so the rounds are bounded by them.
  for (int32_t round = 0; round <= count * DVK_STORY_MAX_HEADLINES; round++) {
    bool changed = false;
    // Only one headline is settled per round. Removing entries and dissolving stories alters the
    // lists these loops walk, so the scan starts afresh.
    for (int32_t s = 0; s < count && !changed; s++) {
      DVKStory* story = &page->stories[s];
      if (story->dissolved) continue;
      for (int32_t k = 0; k < story->headlineCount && !changed; k++) {
        DVKGalley* headline = story->headlines[k];
        std::vector<DVKStory*> sharing;
        for (int32_t t = 0; t < count; t++) {
          DVKStory* other = &page->stories[t];
          if (!other->dissolved && listHas(other->headlines, other->headlineCount, headline)) sharing.push_back(other);
        }
        if (sharing.size() < 2) continue;
        // The story whose first galley reads first keeps it; a scan, since a reading order need not
        // be a strict ordering a sort could rely on.
        DVKStory* winner = sharing[0];
        for (DVKStory* other : sharing) {
          if (!other->galleys[0]) continue;
          // On a tie the story earlier in the array keeps the headline; one without a first galley
          // gives way to one that has it.
          if (!winner->galleys[0] || galleyCompareOrder(other->galleys[0], winner->galleys[0]) < 0) winner = other;
        }
        for (DVKStory* loser : sharing) {
          if (loser == winner) continue;
          DVKGalley** end = std::remove(loser->headlines, loser->headlines + loser->headlineCount, headline);
          loser->headlineCount = static_cast<int32_t>(end - loser->headlines);
          std::fill(end, loser->headlines + DVK_STORY_MAX_HEADLINES, nullptr);
          // A story cannot exist without a headline, so losing the last one also unlinks its
          // galleys.
          if (loser->headlineCount == 0) {
            storyDissolve(loser);
            continue;
          }
          std::vector<std::pair<float, DVKGalley*>> bySize;
          for (int32_t i = 0; i < loser->headlineCount; i++) {
            const DVKLine* line = firstLine(loser->headlines[i]);
            bySize.emplace_back(sortKey(line ? lineAverageFontSize(line) : 0), loser->headlines[i]);
          }
          // The remaining headlines are put largest first: 12, 24, 18 becomes 24, 18, 12. Only
          // stories that lost a headline are reordered; the winner keeps its order.
          std::stable_sort(bySize.begin(), bySize.end(),
                           [](const auto& a, const auto& b) { return a.first > b.first; });
          for (int32_t i = 0; i < loser->headlineCount; i++) loser->headlines[i] = bySize[i].second;
          storyComputeBox(loser);
        }
        changed = true;
      }
    }
    if (!changed) break;
  }
  return 0;
}

void storiesTrace(DVKPage* page) {
  if (!page) return;
  // Traces write nothing in this build; the listing keeps its shape for a tracing build.
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    const DVKStory& story = page->stories[s];
    dvkTrace(__FILE__, __LINE__, "\nSTORY: %d\n", s);
    dvkTrace(__FILE__, __LINE__, "Headlines: %d\n", story.headlineCount);
    dvkTrace(__FILE__, __LINE__, "\nGalleys: %d\n", story.galleyCount);
  }
}

// ---- Look-ups -------------------------------------------------------------------------------

int galleyStoryAsFirstGalley(DVKGalley* galley, DVKStory** story) {
  DVKPage* page = galleyPage(galley);
  // Only the start of a chain can be a first galley, so a galley with a predecessor is turned away
  // before the scan.
  if (!page || galley->prev) return 0;
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    DVKStory* candidate = &page->stories[s];
    if (!candidate->dissolved && candidate->galleyCount > 0 && candidate->galleys[0] == galley) {
      // A hit also moves the page's current story; on a miss neither it nor the output is touched.
      page->currentStory = s;
      if (story) *story = candidate;
      return 1;
    }
  }
  return 0;
}

int galleyStoryAsHeadline(DVKGalley* galley, DVKStory** story) {
  DVKPage* page = galleyPage(galley);
  if (!page) return 0;
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    DVKStory* candidate = &page->stories[s];
    if (!candidate->dissolved && listHas(candidate->headlines, candidate->headlineCount, galley)) {
      page->currentStory = s;
      if (story) *story = candidate;
      return 1;
    }
  }
  return 0;
}

int itemIsStoryPicture(const DVKItemHeader* item) {
  if (!item || item->kind != DITEM_PICTURE || !item->page) return 0;
  const DVKPage* page = item->page;
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    const DVKStory& story = page->stories[s];
    for (int32_t i = 0; i < story.pictureCount && i < DVK_STORY_MAX_PICTURES; i++) {
      // The header is a member of the picture, so comparing its address identifies the picture.
      // Dissolved stories need no test, as their pictureCount was zeroed.
      if (&story.pictures[i]->hdr == item) return 1;
    }
  }
  return 0;
}

namespace {

struct FindGalley {
  const DVKGalley* wanted;
};

int matchGalley(DVKGalley* galley, void* user) { return galley == static_cast<FindGalley*>(user)->wanted ? 1 : 0; }

}  // namespace

int storyHasGalley(const DVKStory* story, const DVKGalley* galley) {
  if (!story || !galley || story->dissolved) return 0;
  FindGalley find{galley};
  // The cast only satisfies the visitor signature; matchGalley compares and changes nothing.
  // Headlines, break-outs and the byline count as part of the story too.
  return storyForEachGalley(const_cast<DVKStory*>(story), matchGalley, &find);
}

DVKStory* galleyFindStory(DVKGalley* galley) {
  DVKPage* page = galleyPage(galley);
  if (!page) return nullptr;
  // Returns the first match in array order and, unlike the two look-ups above, leaves currentStory
  // alone.
  for (int32_t s = 0; s < page->storyCount && s < DVK_PAGE_MAX_STORIES; s++) {
    if (storyHasGalley(&page->stories[s], galley)) return &page->stories[s];
  }
  return nullptr;
}

int storyForEachGalley(DVKStory* story, DVKStoryVisitor visitor, void* user) {
  if (!story || !visitor || story->dissolved) return 0;
  for (int32_t i = 0; i < story->headlineCount && i < DVK_STORY_MAX_HEADLINES; i++) {
    // Any nonzero result from the visitor ends the walk, and the caller gets 1 whatever the value
    // was.
    if (story->headlines[i] && visitor(story->headlines[i], user)) return 1;
  }
  for (int32_t i = 0; i < story->breakOutCount && i < DVK_STORY_MAX_BREAKOUTS; i++) {
    if (story->breakOuts[i] && visitor(story->breakOuts[i], user)) return 1;
  }
  // The listed galleys, then the rest of the chain past the list.
  const int32_t listed = std::min<int32_t>(story->galleyCount, DVK_STORY_MAX_GALLEYS);
  for (int32_t i = 0; i < listed; i++) {
    if (story->galleys[i] && visitor(story->galleys[i], user)) return 1;
  }
  if (listed > 0 && story->galleys[listed - 1]) {
    int32_t guard = 0;
    for (DVKGalley* g = story->galleys[listed - 1]->next; g && guard < kMaxChain; g = g->next, guard++) {
      if (listHas(story->galleys, listed, g)) break;  // a chain that turns back on itself
      if (visitor(g, user)) return 1;
    }
  }
  int32_t guard = 0;
  // The byline is followed along its own chain, though storyComputeBox counts only its first
  // galley.
  for (DVKGalley* g = story->byline; g && guard < kMaxChain; g = g->next, guard++) {
    if (visitor(g, user)) return 1;
  }
  return 0;
}
