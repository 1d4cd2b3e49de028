#include "analysis/dvktablefind.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "analysis/dvkpage.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvkwords.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// Rules: a stroke or a filled rectangle this thin or thinner, and at least this long.
constexpr float kRuleThickness = 3;
constexpr float kRuleMinLength = 4;
// Rules within this distance of each other touch (joins drawn short of the crossing line).
constexpr float kTouch = 2.5f;
// Positions closer than this are one rule (a double stroke, a rule drawn twice).
constexpr float kSamePosition = 1.5f;

struct Segment {
  bool horizontal;
  float position;  // y of a horizontal rule, x of a vertical one
  float from, to;  // its extent along the other axis
};

struct SegmentWalk {
  const DVKQuadSpace* space;
  std::vector<Segment>* out;
  ZPPoint current{};
  ZPPoint start{};
  bool full = false;
};

ZPPoint mapPoint(const SegmentWalk* walk, const ZPPoint* point) {
  ZPPoint p = *point;
  dvkQuadSpaceMapPoint(walk->space, &p);
  return p;
}

void add(SegmentWalk* walk, const Segment& s) {
  if (walk->out->size() >= DVK_TABLEFIND_MAX_SEGMENTS) {
    walk->full = true;
    return;
  }
  walk->out->push_back(s);
}

void addLine(SegmentWalk* walk, ZPPoint a, ZPPoint b) {
  const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  if (dy <= 1 && dx >= kRuleMinLength)
    add(walk, Segment{true, (a.y + b.y) / 2, std::min(a.x, b.x), std::max(a.x, b.x)});
  else if (dx <= 1 && dy >= kRuleMinLength)
    add(walk, Segment{false, (a.x + b.x) / 2, std::min(a.y, b.y), std::max(a.y, b.y)});
}

int onMove(const ZPPoint* point, void* data) {
  auto* walk = static_cast<SegmentWalk*>(data);
  walk->current = walk->start = mapPoint(walk, point);
  return walk->full ? 0 : 1;
}

int onLine(const ZPPoint* point, void* data) {
  auto* walk = static_cast<SegmentWalk*>(data);
  ZPPoint p = mapPoint(walk, point);
  addLine(walk, walk->current, p);
  walk->current = p;
  return walk->full ? 0 : 1;
}

int onCurve(const ZPPoint*, const ZPPoint*, const ZPPoint* end, void* data) {
  auto* walk = static_cast<SegmentWalk*>(data);
  walk->current = mapPoint(walk, end);
  return 1;
}

int onCurve2(const ZPPoint*, const ZPPoint* end, void* data) {
  auto* walk = static_cast<SegmentWalk*>(data);
  walk->current = mapPoint(walk, end);
  return 1;
}

int onClose(void* data, uint32_t) {
  auto* walk = static_cast<SegmentWalk*>(data);
  addLine(walk, walk->current, walk->start);
  walk->current = walk->start;
  return walk->full ? 0 : 1;
}

// A thin rectangle is a rule whether stroked or filled; a wider one counts only when stroked (its
// four sides), since a filled one is a shading behind text.
struct RectangleWalk : SegmentWalk {
  bool stroked = false;
};

int onRectangle(const ZPPoint* corner1, const ZPPoint* corner2, void* data) {
  auto* walk = static_cast<RectangleWalk*>(data);
  const ZPPoint a = mapPoint(walk, corner1), b = mapPoint(walk, corner2);
  const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  walk->current = walk->start = a;
  if (!std::isfinite(right - left) || !std::isfinite(top - bottom)) return 1;
  if (top - bottom <= kRuleThickness && right - left >= kRuleMinLength) {
    add(walk, Segment{true, (top + bottom) / 2, left, right});
  } else if (right - left <= kRuleThickness && top - bottom >= kRuleMinLength) {
    add(walk, Segment{false, (left + right) / 2, bottom, top});
  } else if (walk->stroked) {
    add(walk, Segment{true, top, left, right});
    add(walk, Segment{true, bottom, left, right});
    add(walk, Segment{false, left, bottom, top});
    add(walk, Segment{false, right, bottom, top});
  }
  return walk->full ? 0 : 1;
}

std::vector<Segment> pageSegments(DVKPage* page) {
  std::vector<Segment> segments;
  ZPPage* core = page->corePage;
  if (!core) return segments;
  RectangleWalk walk;
  walk.space = page->quadSpace;
  walk.out = &segments;
  ZPPathOps ops{};
  ops.move = onMove;
  ops.line = onLine;
  ops.curve = onCurve;
  ops.curveY = onCurve2;
  ops.curveV = onCurve2;
  ops.rectangle = onRectangle;
  ops.twoPoint = onCurve2;
  ops.close = onClose;
  tableWalkPaintedPaths(core, &ops, &walk, [](ZPVisual* v, void* data) {
    auto* w = static_cast<RectangleWalk*>(data);
    if (w->full) return false;
    w->stroked = zpPathIsStroked(v, 0) != 0;
    w->current = w->start = ZPPoint{};
    return true;
  });
  return segments;
}

bool touches(const Segment& h, const Segment& v) {
  return v.position >= h.from - kTouch && v.position <= h.to + kTouch && h.position >= v.from - kTouch &&
         h.position <= v.to + kTouch;
}

int32_t root(std::vector<int32_t>& parent, int32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Distinct positions among sorted values.
int32_t distinct(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  int32_t count = 0;
  for (size_t i = 0; i < values.size(); i++)
    if (i == 0 || values[i] - values[i - 1] > kSamePosition) count++;
  return count;
}

bool isBlank(const ichar* text) {
  if (!text) return true;
  for (int32_t i = 0; text[i] && i < 100000; i++) {
    const ichar c = text[i];
    if (c != ' ' && c != '\t' && c != 0xA0 && c != DVK_WORD_BREAK && c != DVK_BLANK_MARK && c != 0x3000 &&
        !(c >= 0x2000 && c <= 0x200B))
      return false;
  }
  return true;
}

// Words of the text: a word of the page may be a whole run with spaces inside.
int32_t tokens(const ichar* text) {
  int32_t count = 0;
  bool inWord = false;
  for (int32_t i = 0; text && text[i] && i < 100000; i++) {
    const bool space = text[i] == ' ' || text[i] == '\t' || text[i] == 0xA0;
    if (!space && !inWord) count++;
    inWord = !space;
  }
  return std::max(count, 1);
}

bool contains(const ZPRect& box, float x, float y) {
  return x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
}

struct Word {
  ZPRect box;
  int32_t tokens;
};

// The page's words that take part.
std::vector<Word> pageWords(DVKPage* page) {
  std::vector<Word> boxes;
  if (!page->words) return boxes;
  for (int64_t i = 0; i < page->wordCount && i < INT32_MAX / 2; i++) {
    const DVKWord& word = page->words[i];
    const ZPRect& b = word.box;
    if (!(b.right > b.left) || !(b.top > b.bottom) || !std::isfinite(b.right - b.left) ||
        !std::isfinite(b.top - b.bottom) || isBlank(word.text))
      continue;
    boxes.push_back(Word{b, tokens(word.text)});
  }
  return boxes;
}

}  // namespace

int32_t tableFindRuledRegions(DVKPage* page, ZPRect* out, int32_t max) {
  if (!page || !out || max <= 0) return 0;
  std::vector<Segment> segments = pageSegments(page);
  if (segments.size() < 5) return 0;
  std::vector<int32_t> horizontal, vertical;
  for (size_t i = 0; i < segments.size(); i++) (segments[i].horizontal ? horizontal : vertical).push_back(static_cast<int32_t>(i));
  if (horizontal.size() < 2 || vertical.size() < 2) return 0;

  // Rules that touch make one grid (horizontal rules meet through the vertical ones).
  std::vector<int32_t> parent(segments.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (int32_t h : horizontal)
    for (int32_t v : vertical)
      if (touches(segments[h], segments[v])) parent[root(parent, h)] = root(parent, v);
  // A rule drawn in pieces (a typesetter's column rule, row by row) is one rule.
  for (std::vector<int32_t>* kind : {&horizontal, &vertical}) {
    std::sort(kind->begin(), kind->end(), [&](int32_t a, int32_t b) { return segments[a].position < segments[b].position; });
    for (size_t i = 0; i < kind->size(); i++) {
      const Segment& a = segments[(*kind)[i]];
      for (size_t j = i + 1; j < kind->size() && segments[(*kind)[j]].position - a.position <= kSamePosition; j++) {
        const Segment& b = segments[(*kind)[j]];
        if (b.from <= a.to + kTouch && a.from <= b.to + kTouch) parent[root(parent, (*kind)[i])] = root(parent, (*kind)[j]);
      }
    }
  }

  struct Grid {
    std::vector<float> rows, columns;
    ZPRect box{};
  };
  std::vector<Grid> grids(segments.size());
  std::vector<int32_t> order;
  for (size_t i = 0; i < segments.size(); i++) {
    const Segment& s = segments[i];
    const int32_t r = root(parent, static_cast<int32_t>(i));
    Grid& g = grids[r];
    const ZPRect box = s.horizontal ? ZPRect{s.position, s.from, s.position, s.to}
                                    : ZPRect{s.to, s.position, s.from, s.position};
    if (g.rows.empty() && g.columns.empty()) {
      g.box = box;
      order.push_back(r);
    } else {
      g.box = ZPRect{std::max(g.box.top, box.top), std::min(g.box.left, box.left), std::min(g.box.bottom, box.bottom),
                     std::max(g.box.right, box.right)};
    }
    (s.horizontal ? g.rows : g.columns).push_back(s.position);
  }

  const std::vector<Word> words = pageWords(page);
  int32_t found = 0;
  // Top to bottom, as read.
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return grids[a].box.top > grids[b].box.top; });
  for (int32_t r : order) {
    if (found >= max) break;
    const Grid& g = grids[r];
    const int32_t rows = distinct(g.rows), columns = distinct(g.columns);
    // A frame round a paragraph has two rules each way; a table parts its rows or its columns.
    if (!((rows >= 3 && columns >= 2) || (rows >= 2 && columns >= 3))) continue;
    if (g.box.right - g.box.left < 20 || g.box.top - g.box.bottom < 8) continue;
    int32_t inside = 0;
    for (const Word& w : words)
      if (contains(g.box, (w.box.left + w.box.right) / 2, (w.box.top + w.box.bottom) / 2)) inside++;
    if (inside < 2) continue;  // the gridlines of a chart, a form without text
    ZPRect region = g.box;
    region.top += 1;
    region.bottom -= 1;
    region.left -= 1;
    region.right += 1;
    out[found++] = region;
  }
  return found;
}

namespace {

struct TextLine {
  float top, bottom;
  std::vector<ZPRect> words;     // left to right
  int32_t tokens = 0;            // words of the text
  std::vector<ZPRect> segments;  // runs of words parted by a column-wide gap
};

// The page's words in text lines, top to bottom.
std::vector<TextLine> textLines(std::vector<Word> words) {
  std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    const float ca = (a.box.top + a.box.bottom) / 2, cb = (b.box.top + b.box.bottom) / 2;
    if (ca != cb) return ca > cb;
    return a.box.left < b.box.left;
  });
  std::vector<TextLine> lines;
  for (const Word& word : words) {
    const ZPRect& w = word.box;
    const float centre = (w.top + w.bottom) / 2;
    if (!lines.empty() && centre <= lines.back().top && centre >= lines.back().bottom) {
      lines.back().words.push_back(w);
      lines.back().tokens += word.tokens;
      continue;
    }
    lines.push_back(TextLine{w.top, w.bottom, {w}, word.tokens, {}});
  }
  for (TextLine& line : lines) {
    std::sort(line.words.begin(), line.words.end(), [](const ZPRect& a, const ZPRect& b) { return a.left < b.left; });
    float top = line.words[0].top, bottom = line.words[0].bottom;
    for (const ZPRect& w : line.words) {
      top = std::max(top, w.top);
      bottom = std::min(bottom, w.bottom);
    }
    line.top = top;
    line.bottom = bottom;
    // A gap of most of the line's height parts cells; the space between words is a third of it.
    const float gap = 0.8f * (top - bottom);
    for (const ZPRect& w : line.words) {
      if (!line.segments.empty() && w.left - line.segments.back().right < gap) {
        ZPRect& s = line.segments.back();
        s.right = std::max(s.right, w.right);
        s.top = std::max(s.top, w.top);
        s.bottom = std::min(s.bottom, w.bottom);
      } else {
        line.segments.push_back(w);
      }
    }
  }
  return lines;
}

using Spans = std::vector<std::pair<float, float>>;

// The x ranges that cover and the words of line take together, joined where less than minGap
// apart: a block's columns so far, widened by one more row.
Spans widen(const Spans& cover, const TextLine& line, float minGap) {
  Spans spans = cover;
  for (const ZPRect& w : line.words) spans.emplace_back(w.left, w.right);
  std::sort(spans.begin(), spans.end());
  Spans joined;
  for (const auto& span : spans) {
    if (!joined.empty() && span.first - joined.back().second < minGap)
      joined.back().second = std::max(joined.back().second, span.second);
    else
      joined.push_back(span);
  }
  return joined;
}

// The column gaps between the ranges of cover.
Spans gapsOf(const Spans& cover) {
  Spans gaps;
  for (size_t k = 1; k < cover.size(); k++) gaps.emplace_back(cover[k - 1].second, cover[k].first);
  return gaps;
}

// Whether lines [first, last] read as a table: three rows or more, three columns or more, every
// row with text in two columns at least, and short cells (a page of text columns has lines of
// many words in each).
bool looksLikeTable(const std::vector<TextLine>& lines, size_t first, size_t last, const Spans& gaps) {
  const size_t rows = last - first + 1;
  const size_t columns = gaps.size() + 1;
  if (rows < 3 || columns < 3) return false;
  size_t cells = 0, words = 0;
  for (size_t i = first; i <= last; i++) {
    std::vector<size_t> perColumn(columns, 0);
    for (const ZPRect& w : lines[i].words) {
      size_t c = 0;
      while (c < gaps.size() && w.left >= gaps[c].second) c++;
      perColumn[c]++;
    }
    const size_t filled = static_cast<size_t>(std::count_if(perColumn.begin(), perColumn.end(), [](size_t n) { return n > 0; }));
    if (filled < 2) return false;
    cells += filled;
    words += static_cast<size_t>(lines[i].tokens);
  }
  return words * 10 <= cells * 30;  // three words a cell or fewer on average
}

}  // namespace

int32_t tableFindUnruledRegions(DVKPage* page, const ZPRect* skip, int32_t skipCount, ZPRect* out, int32_t max) {
  if (!page || !out || max <= 0) return 0;
  std::vector<Word> words;
  for (const Word& w : pageWords(page)) {
    const float x = (w.box.left + w.box.right) / 2, y = (w.box.top + w.box.bottom) / 2;
    bool skipped = false;
    for (int32_t s = 0; s < skipCount && skip && !skipped; s++) skipped = contains(skip[s], x, y);
    if (!skipped) words.push_back(w);
  }
  if (words.size() < 9) return 0;
  const std::vector<TextLine> lines = textLines(std::move(words));
  int32_t found = 0;
  size_t i = 0;
  while (i < lines.size() && found < max) {
    if (lines[i].segments.size() < 2) {
      i++;
      continue;
    }
    const float height = lines[i].top - lines[i].bottom;
    const float minGap = 0.8f * height;
    size_t last = i;
    Spans cover = widen(Spans(), lines[i], minGap);
    // Rows follow while they have cells of their own, keep at least two gaps open between them
    // and are no further apart than a blank line; no more rows than a table holds.
    for (size_t j = i + 1; j < lines.size() && j - i < DVK_TABLE_MAX_BANDS; j++) {
      const TextLine& line = lines[j];
      if (line.segments.size() < 2) break;
      if (lines[j - 1].bottom - line.top > 1.2f * height) break;
      Spans wider = widen(cover, line, minGap);
      if (wider.size() < 3) break;
      cover = std::move(wider);
      last = j;
    }
    const Spans gaps = gapsOf(cover);
    if (!looksLikeTable(lines, i, last, gaps)) {
      i++;
      continue;
    }
    ZPRect region{lines[i].top, lines[i].words.front().left, lines[last].bottom, lines[i].words.back().right};
    for (size_t k = i; k <= last; k++) {
      region.left = std::min(region.left, lines[k].words.front().left);
      region.right = std::max(region.right, lines[k].words.back().right);
      region.bottom = std::min(region.bottom, lines[k].bottom);
    }
    region.top += 1;
    region.bottom -= 1;
    region.left -= 1;
    region.right += 1;
    out[found++] = region;
    i = last + 1;
  }
  return found;
}

namespace {

bool overlaps(const ZPRect& a, const ZPRect& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}

}  // namespace

int tableFindOnPage(DVKPage* page, float share) {
  if (!page || !page->words || page->wordCount <= 0) return 0;
  const DVKQuadSpace* space = page->quadSpace;
  // Turned and flipped pages are left to the user's boxes: their cells do not come out in reading
  // order yet, and a wrong table is worse than none.
  if (space && ((space->quarterTurns & 3) || space->quadMapper || space->innerQuadMapper)) return 0;
  // What the user's table boxes hold is theirs.
  std::vector<ZPRect> taken;
  int32_t guard = 0;
  for (DVKPageTable* t = page->tableStructs; t && guard < 100000; t = t->next, guard++) taken.push_back(t->tableBox);

  std::vector<ZPRect> regions(DVK_TABLEFIND_MAX_REGIONS);
  std::vector<int> ruled;
  int32_t count = tableFindRuledRegions(page, regions.data(), DVK_TABLEFIND_MAX_REGIONS);
  ruled.assign(static_cast<size_t>(count), 1);
  std::vector<ZPRect> skip = taken;
  skip.insert(skip.end(), regions.begin(), regions.begin() + count);
  const int32_t unruled = tableFindUnruledRegions(page, skip.data(), static_cast<int32_t>(skip.size()),
                                                  regions.data() + count, DVK_TABLEFIND_MAX_REGIONS - count);
  ruled.resize(static_cast<size_t>(count + unruled), 0);
  count += unruled;
  for (int32_t i = 0; i < count; i++) {
    const ZPRect& region = regions[i];
    if (std::any_of(taken.begin(), taken.end(), [&](const ZPRect& t) { return overlaps(t, region); })) continue;
    ZPRect own = region;  // an unturned page's displayed space is its own
    // Unruled regions ignore rules: a rule near the text (a footnote's) parts no column there.
    if (int rc = tableAnalyse(page, &own, ruled[i] ? 0u : 1u, count > 0 ? share / count : 0, page->pageIndex,
                              nullptr))
      return rc;
  }
  return 0;
}
