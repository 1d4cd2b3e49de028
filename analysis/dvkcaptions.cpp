/*
 * Pairs the pictures of a page with nearby galleys that read as their captions, and holds a few
 * layout repairs that work on the galley list. captionFindCandidates scores galleys inside, below,
 * beside and at the top edge of a picture and appends the best two to image->captions.
 * captionAssign must come after it: it gives a galley to one picture through captionOf, marks the
 * lines and frees the nodes that lost. Both passes share those node lists and captionOf. The
 * repairs at the end use none of this; they merge galleys, ask for another analysis run or look
 * for split list labels.
 */
#include "analysis/dvkcaptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkstory.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zppagetext.h"

namespace {

// Bounds the walks along line->next, so that a chain linked into a loop still ends.
constexpr int32_t kMaxChainSteps = 1 << 20;
// Pictures and galleys a page may offer: bounds on every walk over them.
constexpr int32_t kMaxPictures = 1 << 16;
// Nodes the exhaustive assignment may visit before it settles for the greedy one.
constexpr int64_t kMaxAssignSteps = 2000000;

// Boxes have y growing upwards, so top is the larger value. ZPRect initialisers in this file list
// top, left, bottom, right.
float width(const ZPRect& r) { return r.right - r.left; }
float height(const ZPRect& r) { return r.top - r.bottom; }

// Percent of a's area that lies in b.
float percentIn(const ZPRect& a, const ZPRect& b) {
  // The overlap is read only after dvkRectIntersect reports one. A galley of 100 by 10 with 60 by
  // 10 of it in b gives 60; a box without area gives 0 and so passes none of the percentage tests.
  ZPRect overlap;
  const float area = width(a) * height(a);
  if (area <= 0 || !dvkRectIntersect(&overlap, &a, &b)) return 0;
  return width(overlap) * height(overlap) * 100 / area;
}

std::vector<DVKImage*> pictures(DVKPage* page) {
  std::vector<DVKImage*> out;
  for (DVKImage* image = page->images; image && static_cast<int32_t>(out.size()) < kMaxPictures; image = image->nextImage) {
    out.push_back(image);
  }
  return out;
}

// Collects the non-NULL galleys in list order. Positions in this copy can differ from those in
// galleyInfo->galleys, so code that needs a real index or merges galleys has to walk galleyInfo
// itself.
std::vector<DVKGalley*> galleys(DVKPage* page) {
  std::vector<DVKGalley*> out;
  if (!page->galleyInfo || !page->galleyInfo->galleys) return out;
  for (int32_t i = 0; i < page->galleyInfo->count; i++) {
    if (page->galleyInfo->galleys[i]) out.push_back(page->galleyInfo->galleys[i]);
  }
  return out;
}

// NULL for a galley without paragraphs, and possibly for one whose first entry is empty; callers
// check before they read the line.
const DVKLine* firstLine(const DVKGalley* g) { return g->paraCount > 0 ? g->paras[0] : nullptr; }

bool linked(const DVKGalley* g) { return g->next || g->prev; }

// 0 when the page has no document or no statistics. sizeFactor then gives 0 for any positive size
// and findTopEdge finds nothing.
float bodySize(DVKPage* page) {
  DVKDocStats* stats = page->document ? statsGet(page->document) : nullptr;
  return stats ? stats->bodySize : 0;
}

float sizeFactor(DVKPage* page, const DVKGalley* g) {
  const DVKLine* line = firstLine(g);
  const float size = line ? line->mainSize : 0;
  const float body = bodySize(page);
  if (size > 2 * body) return 0;
  return 1 / std::max(0.2f, size - body);
}

Runway* runwayOf(const DVKPage* page) { return page && page->document ? page->document->runway : nullptr; }

bool isCaptionEntity(DVKPage* page, const DVKGalley* g) { return entityIsCaption(runwayOf(page), g->hdr.entity) != 0; }

// 1 when a near-vertical text-gap line of the page crosses the segment from a to b.
bool gapLineCrosses(DVKPage* page, const ZPPoint& a, const ZPPoint& b) {
  int32_t count = 0;
  const ZPPoint* gaps = page && page->corePage ? zpPageGetGapLines(page->corePage, &count) : nullptr;
  // The points come in pairs, one pair per gap line; an odd point at the end is ignored.
  for (int32_t i = 0; gaps && i + 1 < count; i += 2) {
    ZPPoint p = gaps[i], q = gaps[i + 1];
    // Both ends are mapped through the page's quad space before the near-vertical test, so the
    // tolerance of 1 applies to the mapped points.
    dvkQuadSpaceMapPoint(page->quadSpace, &p);
    dvkQuadSpaceMapPoint(page->quadSpace, &q);
    if (std::fabs(p.x - q.x) <= 1 && dvkSegmentsIntersect(&a, &b, &p, &q)) return true;
  }
  return false;
}

// The shared exclusions of the finders.
bool excluded(const DVKGalley* g) {
  const DVKLine* line = firstLine(g);
  if (!line || (line->flags & (DVK_LINE_ABSORBED | DVK_LINE_DROP_CAP))) return true;
  // Text that runs on through linked galleys is ruled out at any length. A single galley may have
  // 50 words but not 51.
  return linked(g) || galleyChainWordCount(g) > 50;
}

// At least 1, because findBelow divides by it.
int32_t lineFactorCount(const DVKGalley* g) {
  const int32_t lines = galleyLineCount(g);
  return lines > 0 ? lines : 1;
}

bool vertical(const DVKGalley* g) {
  const DVKLine* line = firstLine(g);
  return line && (line->flags & DVK_LINE_VERTICAL);
}

// Reorders found by falling score and appends at most count entries that lie strictly above the
// limit. The stable sort leaves equal scores in the order they had, so the result does not vary
// between runs.
void keepBest(std::vector<DVKCaptionCand>& found, std::vector<DVKCaptionCand>& out, float above, size_t count) {
  std::stable_sort(found.begin(), found.end(), [](const DVKCaptionCand& a, const DVKCaptionCand& b) { return a.score > b.score; });
  size_t kept = 0;
  for (const DVKCaptionCand& c : found) {
    if (kept >= count) break;
    if (c.score > above) {
      out.push_back(c);
      kept++;
    }
  }
}

// A full list drops further galleys without a look at their score, so the earlier ones in galley
// order stay.
void addCandidate(std::vector<DVKCaptionCand>& list, DVKGalley* g, float score, int32_t side) {
  if (static_cast<int32_t>(list.size()) < DVK_CAPTION_MAX_CANDIDATES) list.push_back({g, score, side});
}

void findInside(DVKPage* page, const ZPRect& p, std::vector<DVKCaptionCand>& out) {
  std::vector<DVKCaptionCand> found;
  DVKDoc* doc = page->document;
  for (DVKGalley* g : galleys(page)) {
    if (excluded(g)) continue;
    const DVKLine* line = firstLine(g);
    if (doc && statsGetFontRank(doc, line->mainSize, line->mainFont) > 0) continue;  // a heading font
    // The base of 50 lifts such a galley far over the 0.75 limit, and longer text ranks higher: 12
    // words score 62.
    if (percentIn(g->hdr.box, p) > 95) addCandidate(found, g, static_cast<float>(galleyWordCount(g)) + 50, DVK_CAPTION_INSIDE);
  }
  keepBest(found, out, 0.75f, 2);
}

void findBelow(DVKPage* page, DVKImage* image, const ZPRect& p, std::vector<DVKCaptionCand>& out) {
  const float ph = height(p), pw = width(p);
  if (ph <= 0 || pw <= 0) return;
  // The band runs from the picture's middle to half its height below it, cut at the crop box. A
  // picture from 400 down to 200 searches from 300 to 100.
  ZPRect band{(p.top + p.bottom) / 2, p.left, std::max(p.bottom - ph / 2, page->cropBox.bottom), p.right};
  std::vector<DVKCaptionCand> found;
  for (DVKGalley* g : galleys(page)) {
    const bool caption = isCaptionEntity(page, g);
    if (excluded(g)) continue;
    // The caption entity waives these limits, but not the shared exclusions tested just before.
    if (!caption && (galleyWordCount(g) > 50 || g->paraCount > 2 || !galleyInPictureZone(g, image))) continue;
    const ZPRect& b = g->hdr.box;
    if (percentIn(b, band) <= 50) continue;
    const float middle = (b.top + b.bottom) / 2;
    // A galley whose middle lies above the picture's bottom edge keeps 2. Below the edge the value
    // falls with the square of the distance: for a picture 200 high and a middle 20 under it, k is
    // 0.8 and closeness 0.64. A caption entity counts half the distance, which gives 0.81.
    float closeness = 2;
    if (middle <= p.bottom) {
      float d = p.bottom - middle;
      if (caption) d /= 2;
      const float k = std::max(0.0f, 1 - d / (ph / 2));
      closeness = k * k;
    }
    // Text wider than the picture is punished by the cube of the ratio, so 1.5 times the width
    // leaves about 0.3. Narrower text counts by the share of the picture's width it covers.
    const float r = width(b) / pw;
    float widthFactor;
    if (r > 1) {
      widthFactor = 1 / (r * r * r);
    } else {
      const float overlap = std::min(b.right, band.right) - std::max(b.left, band.left);
      widthFactor = std::max(0.0f, overlap) / pw;
    }
    const float lineFactor = caption ? 1 : 1.0f / static_cast<float>(lineFactorCount(g));
    // The margin test rejects text that sticks out over 5 percent of the picture's width on either
    // side, and text inset over 9 percent on both sides unless it is centred. With a picture 200
    // wide, insets of 30 and 31 pass, while 30 and 40 differ by more than 1.5 and give 0.
    const float leftMargin = b.left - p.left, rightMargin = p.right - b.right;
    float margin = 1;
    if (leftMargin < -0.05f * pw || rightMargin < -0.05f * pw) margin = 0;
    else if (leftMargin > 0.09f * pw && rightMargin > 0.09f * pw && std::fabs(leftMargin - rightMargin) >= 0.05f * leftMargin) margin = 0;
    addCandidate(found, g, closeness * widthFactor * lineFactor * sizeFactor(page, g) * margin * 10, DVK_CAPTION_BELOW);
  }
  // From the picture down: a candidate that another galley's line separates from the item above
  // it is no caption, and neither is anything below it.
  std::stable_sort(found.begin(), found.end(), [](const DVKCaptionCand& a, const DVKCaptionCand& b) {
    return a.galley->hdr.box.top > b.galley->hdr.box.top;
  });
  // Holds the lower edge of the item above: first the picture, then the previous candidate, even
  // one whose score was set to 0.
  float above = p.bottom;
  bool blockedBelow = false;
  for (DVKCaptionCand& c : found) {
    if (!blockedBelow) {
      // The strip is the gap between that item and the candidate. Where they touch or overlap it
      // has no height and the test for a blocker is left out.
      ZPRect strip{above, p.left, c.galley->hdr.box.top, p.right};
      DVKGalley* blocker = nullptr;
      if (strip.top > strip.bottom && !captionBlocked(page, &strip, &blocker)) {
        bool higherCandidate = false;
        // A blocker that is itself a candidate with a higher score does not cut off the text below
        // it, so a small line under a strong caption can still count.
        for (const DVKCaptionCand& other : found) {
          if (other.galley == blocker && other.score > c.score) higherCandidate = true;
        }
        if (!higherCandidate) blockedBelow = true;
      }
    }
    if (blockedBelow) c.score = 0;
    above = c.galley->hdr.box.bottom;
  }
  keepBest(found, out, 0.75f, 2);
}

void findBeside(DVKPage* page, DVKImage* image, const ZPRect& p, bool right, std::vector<DVKCaptionCand>& out) {
  const float pw = width(p);
  if (pw <= 0 || height(p) <= 0) return;
  const float middle = (p.left + p.right) / 2;
  // The band covers the picture's half on this side and half a picture width beyond it. A picture
  // from 100 to 300 searches 200 to 400 on the right and 0 to 200 on the left, cut at the crop
  // box.
  ZPRect band = right ? ZPRect{p.top, middle, p.bottom, std::min(p.right + pw / 2, page->cropBox.right)}
                      : ZPRect{p.top, std::max(p.left - pw / 2, page->cropBox.left), p.bottom, middle};
  std::vector<DVKCaptionCand> found;
  for (DVKGalley* g : galleys(page)) {
    const bool caption = isCaptionEntity(page, g);
    // Here a caption entity skips the shared exclusions as well, unlike in findBelow, so the
    // galley may have no first line; vertical and sizeFactor cope with that.
    if (!caption) {
      if (excluded(g) || galleyWordCount(g) > 50 || !galleyInPictureZone(g, image)) continue;
      if (right && galleyIsOneWideLine(g) == 1) continue;
    }
    const ZPRect& b = g->hdr.box;
    if (percentIn(b, band) <= (right ? 82 : 67)) continue;
    // The right side asks for more than the left: besides the higher share in the band, over 97
    // percent of the galley's height must lie between the picture's top and bottom.
    if (right) {
      const float gh = height(b);
      const float overlap = std::min(b.top, band.top) - std::max(b.bottom, band.bottom);
      if (gh <= 0 || overlap * 100 / gh <= 97) continue;
    }
    // The gap between the picture's edge and the galley. A galley that reaches over the edge
    // leaves no gap, so nothing can block it.
    ZPRect strip = right ? ZPRect{b.top, p.right, b.bottom, b.left} : ZPRect{b.top, b.right, b.bottom, p.left};
    DVKGalley* blocker = nullptr;
    if (strip.right > strip.left && !captionBlocked(page, &strip, &blocker)) continue;
    // A centre within the picture's edge gives 2. Beyond the edge the value falls evenly to 0 at
    // one picture width: for a width of 200, a centre 50 outside gives 0.75.
    const float gmx = (b.left + b.right) / 2;
    float position;
    if (right) position = gmx < p.right ? 2 : std::max(0.0f, 1 - (gmx - p.right) / pw);
    else position = gmx > p.left ? 2 : std::max(0.0f, 1 - (p.left - gmx) / pw);
    const bool vert = vertical(g);
    const int32_t lines = galleyLineCount(g);
    // Horizontal text of two or more lines counts only with the alignment class expected on this
    // side; any other class makes the whole product 0.
    const int32_t alignClass = right ? 1024 : 4;
    const float lineFactor = (vert || lines < 2 || galleyAlignmentClass(g) == alignClass) ? 1 : 0;
    const float writing = right && vert ? 4 : 1;
    const float gw = width(b);
    // Width divides the height below, which makes tall narrow text score high: 10 wide and 100
    // high gives a factor of 10, the reverse 0.1.
    if (gw <= 0) continue;
    addCandidate(found, g, position * lineFactor * writing * (height(b) / gw) * sizeFactor(page, g),
                 right ? DVK_CAPTION_RIGHT : DVK_CAPTION_LEFT);
  }
  keepBest(found, out, 0.75f, 2);
}

void findTopEdge(DVKPage* page, DVKImage* image, const ZPRect& p, std::vector<DVKCaptionCand>& out) {
  const float ph = height(p);
  if (ph <= 0) return;
  // Reaches a twentieth of the picture's height over its top edge and 5 units past each side.
  ZPRect band{std::min(p.top + ph / 20, page->cropBox.top), p.left - 5, p.bottom + ph / 20, p.right + 5};
  const float body = bodySize(page);
  // This finder writes straight to out and takes the first two galleys with a positive score in
  // galley order, without sorting them or applying the 0.75 limit.
  int32_t kept = 0;
  for (DVKGalley* g : galleys(page)) {
    if (kept >= 2) break;
    const bool caption = isCaptionEntity(page, g);
    if (!caption && (linked(g) || g->paraCount != 1 || galleyLineCount(g) != 1 || !galleyInPictureZone(g, image))) continue;
    const ZPRect& b = g->hdr.box;
    if (percentIn(b, band) <= 50 || galleyWordCount(g) > 50) continue;
    const float middle = (b.top + b.bottom) / 2;
    const float closeness = middle > p.top ? 2 : std::max(0.0f, 1 - (p.top - middle) / (ph / 10));
    const DVKLine* line = firstLine(g);
    // Only type smaller than the body size can score. For a picture 200 high, a line whose middle
    // is 10 under the top edge has a closeness of 0.5; at size 8 against a body of 10 it scores 1.
    const float score = closeness * std::max(0.0f, body - (line ? line->mainSize : 0));
    if (score > 0) {
      out.push_back({g, score, DVK_CAPTION_TOP_SMALL});
      kept++;
    }
  }
}

void markCaptionLines(DVKGalley* g) {
  for (int32_t p = 0; p < g->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
    int32_t steps = 0;
    for (DVKLine* line = g->paras[p]; line && steps++ < kMaxChainSteps; line = line->next) line->flags |= DVK_LINE_CAPTION;
  }
}

DVKCaptionNode* newNode(DVKGalley* g, float score, int32_t side) {
  // next is not set here: the list walks need the allocation to be zeroed. The node belongs to the
  // picture's list once linked, and filterNodes releases it with free.
  auto* node = static_cast<DVKCaptionNode*>(dvkCalloc(sizeof(DVKCaptionNode), "Caption"));
  if (!node) return nullptr;
  node->galley = g;
  node->score = score;
  node->side = side;
  return node;
}

// Keeps the nodes for which keep() holds; frees the others.
template <typename Keep>
void filterNodes(DVKImage* image, Keep keep) {
  // link addresses the pointer that leads to the node, so removing the first node needs no special
  // case. captionCount is not adjusted here; dropUnassigned counts anew.
  DVKCaptionNode** link = &image->captions;
  int32_t steps = 0;
  while (*link && steps++ < kMaxPictures) {
    DVKCaptionNode* node = *link;
    if (keep(node)) {
      link = &node->next;
    } else {
      *link = node->next;
      free(node);
    }
  }
}

// Finds the choice of nodes with the highest total score in which no galley is used twice, by
// depth-first search with a bound. nodes, chosen and optimistic must be filled before run(0, 0).
struct Search {
  std::vector<std::vector<DVKCaptionNode*>> nodes;  // per picture
  // Galleys chosen for the pictures before the current one; run restores it after each branch.
  std::vector<DVKGalley*> taken;
  // One bit mask per picture: bit k stands for nodes[i][k].
  std::vector<uint32_t> chosen, best;
  std::vector<float> optimistic;  // best total the pictures from i on could add
  // Below any real total, so that a page where nothing scores still yields a complete result.
  float bestScore = -1;
  int64_t steps = 0;
  bool gaveUp = false;

  void run(size_t i, float total) {
    // Calls and tried subsets share one step count. Once it runs out, the calls unwind and
    // captionAssign ignores whatever best holds.
    if (gaveUp || ++steps > kMaxAssignSteps) {
      gaveUp = true;
      return;
    }
    if (i == nodes.size()) {
      if (total > bestScore) {
        bestScore = total;
        best = chosen;
      }
      return;
    }
    // optimistic leaves conflicts over a galley out of account, so it does not underrate what can
    // follow. With 5 already found, a total of 2 and 3 still possible, the branch is cut, since a
    // tie would not replace the result.
    if (total + optimistic[i] <= bestScore) return;  // cannot beat what was found
    const auto& list = nodes[i];
    // The shift relies on the limit of 16 nodes per picture that captionAssign keeps. Two nodes
    // give the masks 3, 2, 1, 0; mask 0 takes nothing and is always possible.
    const uint32_t subsets = 1u << list.size();
    // From the fullest subset down, so that a good total is found early and bounds the rest.
    for (uint32_t mask = subsets; mask-- > 0;) {
      if (++steps > kMaxAssignSteps) {
        gaveUp = true;
        return;
      }
      float add = 0;
      bool free = true;
      for (size_t k = 0; k < list.size() && free; k++) {
        if (!(mask & (1u << k))) continue;
        if (std::find(taken.begin(), taken.end(), list[k]->galley) != taken.end()) free = false;
        // A picture may list one galley twice; a subset may hold only one of those nodes.
        for (size_t j = 0; j < k; j++) {
          if ((mask & (1u << j)) && list[j]->galley == list[k]->galley) free = false;
        }
        add += list[k]->score;
      }
      if (!free) continue;
      const size_t before = taken.size();
      for (size_t k = 0; k < list.size(); k++) {
        if (mask & (1u << k)) taken.push_back(list[k]->galley);
      }
      chosen[i] = mask;
      run(i + 1, total + add);
      taken.resize(before);
    }
  }
};

void greedyAssign(const std::vector<DVKImage*>& images) {
  for (DVKImage* image : images) {
    int32_t steps = 0;
    for (DVKCaptionNode* node = image->captions; node && steps++ < kMaxPictures; node = node->next) {
      // Looks through the nodes of all pictures for the galley's highest score, so the result does
      // not hang on which picture is visited first. On a tie the earlier picture wins. captionOf
      // has to be NULL beforehand, which captionAssign sees to.
      DVKImage* bestImage = nullptr;
      float bestScore = -1;
      for (DVKImage* other : images) {
        int32_t inner = 0;
        for (DVKCaptionNode* n = other->captions; n && inner++ < kMaxPictures; n = n->next) {
          if (n->galley == node->galley && n->score > bestScore) {
            bestScore = n->score;
            bestImage = other;
          }
        }
      }
      if (bestImage == image && !node->galley->captionOf) {
        node->galley->captionOf = image;
        markCaptionLines(node->galley);
      }
    }
  }
}

// A picture without captions borrows the best one of an overlapping picture. captionOf stays with
// the first owner; the copy mark is what lets the borrowed node survive dropUnassigned.
void overlapPass(DVKPage* page, const std::vector<DVKImage*>& images) {
  for (DVKImage* image : images) {
    if (image->captions || pictureSkipsCaptions(image) == 1) continue;
    DVKImage* near = findOverlappingImage(page, image, &image->hdr.box);
    if (!near || !near->captions) continue;
    const DVKCaptionNode* best = near->captions;
    for (const DVKCaptionNode* n = near->captions; n; n = n->next) {
      if (n->score > best->score) best = n;
    }
    DVKCaptionNode* copy = newNode(best->galley, best->score, best->side | DVK_CAPTION_COPY);
    if (!copy) return;  // out of memory: the pass stops
    image->captions = copy;
    image->captionCount = 1;
  }
}

void dropUnassigned(const std::vector<DVKImage*>& images) {
  for (DVKImage* image : images) {
    filterNodes(image, [&](DVKCaptionNode* n) { return (n->side & DVK_CAPTION_COPY) || n->galley->captionOf == image; });
    int32_t count = 0;
    for (DVKCaptionNode* n = image->captions; n; n = n->next) count++;
    image->captionCount = count;
  }
}

}  // namespace

int pictureSkipsCaptions(const DVKImage* image) {
  // 1 means the picture takes no part in the caption search. A picture without a page, or one
  // wholly outside the crop box, gives 0.
  if (!image) return 1;
  if (!image->visual && image->pixelWidth <= 0 && !image->fullPage) return 1;  // no picture data
  const DVKPage* page = image->hdr.page;
  if (!page) return 0;
  const ZPRect& crop = page->cropBox;
  const ZPRect& p = image->hdr.box;
  ZPRect inside;
  if (!dvkRectIntersect(&inside, &p, &crop)) return 0;
  const float cropArea = width(crop) * height(crop);
  if (cropArea <= 0) return 1;
  // With a crop box of 600 by 800 the limit is 312000, so a visible part of 500 by 640 is too
  // large to have a caption.
  if (width(inside) * height(inside) > 0.65f * cropArea) return 1;
  // A picture that spans the crop box from side to side is left out whatever its height.
  if (p.left <= crop.left && p.right >= crop.right) return 1;
  return 0;
}

int galleyInPictureZone(const DVKGalley* galley, const DVKImage* image) {
  if (!galley || !image) return 0;
  // Two equal zone values are enough; otherwise the galley's box has to lie within the picture's,
  // give or take the tolerance.
  if (galley->hdr.zone == image->hdr.zone) return 1;
  return dvkRectWithinTol(&galley->hdr.box, &image->hdr.box) ? 1 : 0;
}

int galleyIsOneWideLine(const DVKGalley* galley) {
  if (!galley) return 0;
  return galleyLineCount(galley) == 1 && width(galley->hdr.box) > height(galley->hdr.box) ? 1 : 0;
}

int captionBlocked(DVKPage* page, const ZPRect* box, DVKGalley** blockerOut) {
  // The result is 1 when the box is free and 0 when a line stands in it, so callers test for
  // !captionBlocked. The blocker is named only with 0 and is NULL otherwise.
  if (blockerOut) *blockerOut = nullptr;
  if (!page || !box) return 1;
  DVKDoc* doc = page->document;
  for (DVKGalley* g : galleys(page)) {
    // The galley's box is a cheap first test; the lines decide, since a galley may reach into the
    // strip with empty space only.
    if (!dvkRectIntersects(&g->hdr.box, box)) continue;
    for (int32_t p = 0; p < g->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      int32_t steps = 0;
      for (const DVKLine* line = g->paras[p]; line && steps++ < kMaxChainSteps; line = line->next) {
        ZPRect lb, overlap;
        dvkQuadBounds(&lb, &line->quad);
        if (!dvkRectIntersect(&overlap, &lb, box)) continue;
        const bool heading = doc && statsGetFontRank(doc, line->mainSize, line->mainFont) > 0;
        // Large heading type that starts above the strip does not block a thin gap: with a strip 5
        // high, that holds for sizes over 15.
        if (heading && line->mainSize > 3 * height(*box) && box->top < lb.top) continue;
        // Overlaps narrower than 10 are ignored, so text that just grazes the strip does not block
        // it.
        if (width(overlap) >= 10) {
          if (blockerOut) *blockerOut = g;
          return 0;
        }
      }
    }
  }
  return 1;
}

// Returns 1 or 0, not the picture. The score is that of the first matching node in page order, and
// scoreOut keeps its old value when there is none.
int captionPictureOf(DVKGalley* galley, float* scoreOut) {
  if (!galley || !galley->hdr.page) return 0;
  int32_t count = 0;
  for (DVKImage* image = galley->hdr.page->images; image && count++ < kMaxPictures; image = image->nextImage) {
    int32_t steps = 0;
    for (DVKCaptionNode* n = image->captions; n && steps++ < kMaxPictures; n = n->next) {
      if (n->galley == galley) {
        if (scoreOut) *scoreOut = n->score;
        return 1;
      }
    }
  }
  return 0;
}

DVKImage* findOverlappingImage(DVKPage* page, DVKImage* image, const ZPRect* box) {
  if (!page || !box) return nullptr;
  std::vector<DVKImage*> all = pictures(page);
  std::vector<uint8_t> visited;
  try {
    visited.assign(all.size(), 0);
  } catch (...) {
    return nullptr;
  }
  // The starting picture is marked beforehand, so it cannot be returned as its own neighbour.
  for (size_t i = 0; i < all.size(); i++) {
    if (all[i] == image) visited[i] = 1;
  }
  ZPPoint centre;
  dvkRectCentre(&centre, box);
  DVKImage* best = nullptr;
  double bestDistance = 0;
  // Through chains of overlapping pictures, breadth first, at most 500 deep.
  std::vector<std::pair<ZPRect, int>> queue{{*box, 0}};
  for (size_t q = 0; q < queue.size(); q++) {
    // Copied, because push_back below may move the queue's storage.
    const ZPRect area = queue[q].first;
    const int depth = queue[q].second;
    for (size_t i = 0; i < all.size(); i++) {
      if (visited[i] || !dvkRectIntersects(&all[i]->hdr.box, &area)) continue;
      // Marked on first contact, so pictures that overlap in a ring are queued once and the search
      // ends.
      visited[i] = 1;
      // A picture with captions ends its chain and competes by the distance of its centre from the
      // centre of the starting box; only pictures without captions lead on to further ones.
      if (all[i]->captions) {
        ZPPoint c;
        dvkRectCentre(&c, &all[i]->hdr.box);
        const double d = dvkPointDistance(centre.x, centre.y, c.x, c.y);
        if (!best || d < bestDistance) {
          best = all[i];
          bestDistance = d;
        }
      } else if (depth + 1 < 500) {
        queue.push_back({all[i]->hdr.box, depth + 1});
      }
    }
  }
  return best;
}

int captionFindCandidates(DVKPage* page) {
  if (!page) return 0;
  for (DVKImage* image : pictures(page)) {
    if (pictureSkipsCaptions(image) == 1) continue;
    const ZPRect p = image->hdr.box;
    std::vector<DVKCaptionCand> cands;
    findInside(page, p, cands);
    findBelow(page, image, p, cands);
    findBeside(page, image, p, false, cands);
    findBeside(page, image, p, true, cands);
    findTopEdge(page, image, p, cands);
    std::vector<DVKCaptionCand> kept;
    for (const DVKCaptionCand& c : cands) {
      const DVKLine* line = firstLine(c.galley);
      // Applies to rejected candidates too, since it comes before the checks that drop them.
      if (line && !(line->flags & 0x800000u)) c.galley->hdr.written = 0;
      bool seen = false;
      // The first finder to name a galley wins, even if a later one scored it higher, so the order
      // inside, below, left, right, top edge matters.
      for (const DVKCaptionCand& k : kept) seen = seen || k.galley == c.galley;
      if (seen) continue;
      if (galleyWordCount(c.galley) == 1 && line && line->charCount <= 2) continue;  // one word, one character
      if (entityIsByline(runwayOf(page), c.galley->hdr.entity)) continue;
      kept.push_back(c);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const DVKCaptionCand& a, const DVKCaptionCand& b) { return a.score > b.score; });
    // New nodes go behind those already in the list, at most two per call. captionCount is left
    // for captionAssign to set.
    DVKCaptionNode** tail = &image->captions;
    while (*tail) tail = &(*tail)->next;
    for (size_t i = 0; i < kept.size() && i < 2; i++) {
      DVKCaptionNode* node = newNode(kept[i].galley, kept[i].score, kept[i].side);
      if (!node) continue;  // a node that cannot be made is skipped
      *tail = node;
      tail = &node->next;
    }
  }
  return 0;
}

int captionAssign(DVKPage* page) {
  if (!page) return 0;
  std::vector<DVKImage*> images = pictures(page);
  const int32_t byline = entityLookup(runwayOf(page), "Byline");
  for (DVKImage* image : images) {
    filterNodes(image, [&](DVKCaptionNode* n) {
      // Without the test for DVK_ENTITY_NONE, a run context that lacks the entity "Byline" would
      // make galleys without an entity match and lose their nodes.
      const bool drop = (byline != DVK_ENTITY_NONE && n->galley->hdr.entity == byline) || galleyFindStory(n->galley);
      // Clears the owner from before, so that the assignment and dropUnassigned see only the
      // result of this call.
      if (!drop) n->galley->captionOf = nullptr;
      return !drop;
    });
  }
  // More than 14 pictures go straight to the greedy way, and from 100 on the borrowing between
  // overlapping pictures is left out as well.
  if (images.size() > 14) {
    greedyAssign(images);
    if (images.size() < 100) overlapPass(page, images);
    dropUnassigned(images);
    return 0;
  }
  Search search;
  for (DVKImage* image : images) {
    std::vector<DVKCaptionNode*> list;
    int32_t steps = 0;
    // The list keeps the order of the nodes, and its limit of 16 keeps the subset masks within 32
    // bits.
    for (DVKCaptionNode* n = image->captions; n && list.size() < 16 && steps++ < kMaxPictures; n = n->next) list.push_back(n);
    search.nodes.push_back(list);
  }
  search.chosen.assign(images.size(), 0);
  search.optimistic.assign(images.size() + 1, 0);
  // Sums from the back: pictures whose nodes add up to 3, 2 and 4 give 9, 6, 4 and a closing 0.
  for (size_t i = images.size(); i-- > 0;) {
    float sum = 0;
    for (DVKCaptionNode* n : search.nodes[i]) sum += std::max(0.0f, n->score);
    search.optimistic[i] = search.optimistic[i + 1] + sum;
  }
  search.run(0, 0);
  if (search.gaveUp || search.best.size() != images.size()) {
    greedyAssign(images);  // too many combinations: the greedy shares stand in
  } else {
    for (size_t i = 0; i < images.size(); i++) {
      for (size_t k = 0; k < search.nodes[i].size(); k++) {
        if (!(search.best[i] & (1u << k))) continue;
        DVKGalley* g = search.nodes[i][k]->galley;
        g->captionOf = images[i];
        markCaptionLines(g);
      }
    }
  }
  overlapPass(page, images);
  // Has to come last: it goes by the captionOf just set and counts the borrowed copies too.
  dropUnassigned(images);
  return 0;
}

int captionReassignOrphans(DVKPage* page) {
  if (!page) return 0;
  // Only galleys whose entity carries the caption mark change here; while the run context has no
  // entity with that mark there is nothing to give another entity.
  for (DVKGalley* g : galleys(page)) {
    // captionPictureOf searches the pictures' lists, so the answer is only meaningful once
    // captionAssign has cleaned them. Galleys with entityFixed set are passed over.
    if (!g->hdr.entityFixed && entityIsCaption(runwayOf(page), g->hdr.entity) && !captionPictureOf(g, nullptr)) {
      return dvkErrorNotInVersion(__func__);
    }
  }
  return 0;
}

// ---- Repairs --------------------------------------------------------------------------------

int galleyJoinSqueezed(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  Runway* runway = runwayOf(page);
  const int32_t text = entityLookup(runway, "Text");
  // Looks for a one-line galley g between b and d, which have at least two lines each and match it
  // in type and zone. count is read again on each turn because a merge can change it.
  for (int32_t i = 1; i + 1 < info->count; i++) {
    DVKGalley* b = info->galleys[i - 1];
    DVKGalley* g = info->galleys[i];
    DVKGalley* d = info->galleys[i + 1];
    if (!b || !g || !d || b->paraCount <= 0 || g->paraCount <= 0 || d->paraCount <= 0) continue;
    const DVKLine* gFirst = g->paras[0];
    const DVKLine* dFirst = d->paras[0];
    const DVKLine* bLast = paraLastLine(b->paras[b->paraCount - 1]);
    if (!gFirst || !dFirst || !bLast) continue;
    if ((gFirst->flags & DVK_LINE_HEADING) || linked(g) || entityTextIfNone(runway, g->hdr.entity) != text) continue;
    if (galleyLineCount(g) > 1 || galleyLineCount(b) < 2 || galleyLineCount(d) < 2) continue;
    const float wb = width(b->hdr.box), wd = width(d->hdr.box), wg = width(g->hdr.box);
    // The neighbours may differ by 5 in width and g may be no wider than either: 200 and 203
    // around 150 pass.
    if (std::fabs(wb - wd) > 5 || wg > wb || wg > wd) continue;
    if (strncmp(bLast->mainFont, gFirst->mainFont, DVK_FONT_NAME_BYTES) != 0 ||
        strncmp(gFirst->currentFont, dFirst->mainFont, DVK_FONT_NAME_BYTES) != 0) {
      continue;
    }
    if (std::fabs(bLast->currentSize - gFirst->mainSize) > 5e-4f || std::fabs(gFirst->mainSize - dFirst->mainSize) > 5e-4f) continue;
    if (b->hdr.zone != g->hdr.zone || g->hdr.zone != d->hdr.zone) continue;
    if (!(galleyRelPos(g, d) & DVK_RELPOS_BELOW)) continue;
    // The gap to d may be at most one type size. At size 10, a bottom of 500 and a top of 492
    // pass; an overlap gives a negative gap and passes too.
    if (g->hdr.box.bottom - d->hdr.box.top > gFirst->mainSize) continue;
    const int rc = galleyMerge(page, i);
    // Merges made before the error stay in place.
    if (rc) return rc;
    i++;  // the galley that moved up into D's place is not examined as G
  }
  return 0;
}

int lineSpacingRelax(DVKPage* page) {
  if (!page || !page->galleyInfo || !page->document) return 0;
  DVKDoc* doc = page->document;
  // The run carries on from one galley to the next. Galleys under 15 lines neither add to it nor
  // break it.
  int32_t counter = 0;
  for (DVKGalley* g : galleys(page)) {
    if (galleyLineCount(g) < 15) continue;
    for (int32_t p = 0; p < g->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      const DVKLine* line = g->paras[p];
      if (!line) continue;
      if (!line->next && (line->flags & DVK_LINE_STEP) && !(line->flags & DVK_LINE_LIST_ITEM)) counter++;
      else counter = 0;
      if (counter < 7) continue;
      DVKLeading* record = statsFindLeading(doc, line->mainSize);
      if (!record) record = statsFindLeading(doc, line->currentSize);
      if (!record) {
        // Type without a leading record cannot be relaxed, so the count starts over and the search
        // goes on.
        counter = 0;
        continue;
      }
      // A run of seven one-line paragraphs that each began with a vertical step means the
      // font's long galleys fell apart: analyse again with twice the leading ratio. Ratios the
      // statistics compute lie at or below 3, so a ratio is doubled once (twice from 1.5 and
      // below), and the repeats of the analysis come to an end.
      if (record->ratio > 0 && record->ratio <= 3) {
        record->ratio *= 2;
        page->rescan = 1;
      }
      // At most one record changes per call; the first full run with a record ends the search,
      // even when its ratio is already over 3.
      return 0;
    }
  }
  return 0;
}

int lineFindBrokenLists(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  int32_t count = 0;
  for (int32_t i = 1; i + 1 < info->count; i++) {
    DVKGalley* prev = info->galleys[i - 1];
    DVKGalley* g = info->galleys[i];
    if (!prev || !g || prev->paraCount <= 0 || g->paraCount <= 0 || galleyWordCount(g) <= 2) continue;
    const DVKLine* shortLine = paraLastLine(prev->paras[prev->paraCount - 1]);
    const DVKLine* first = g->paras[0];
    // A possible label is the last line of the galley before, with at most two words and six
    // characters, such as "12.".
    if (!shortLine || !first || shortLine->wordCount > 2 || shortLine->charCount > 6) continue;
    // Label and text must stand at the same height, within 2, to count as one line that was split.
    if (std::fabs(shortLine->quad.pt[1].y - first->quad.pt[1].y) > 2) continue;
    if (gapLineCrosses(page, shortLine->quad.pt[0], first->quad.pt[0])) {
      // The repair needs the label's first visual marked so that line building keeps it with its
      // text, which the analysis cannot yet record without writing into the document.
      return -dvkErrorNotInVersion(__func__);
    }
  }
  return count;
}
