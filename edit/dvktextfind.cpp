// The find over the pages' extracted text (see dvktextfind.h).
//
// A page's text becomes a run of search units: each unit of the extracted text, spelled by the
// normalising map where it has a spelling, remembers the unit it came from, so that a match gives
// back the page's own text and the boxes of its glyphs. A match is tried from each unit in turn;
// the wildcard '*' takes as few units as it can, so the first and shortest match from a start wins,
// and the search goes on after the match's end.
#include "edit/dvktextfind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

constexpr size_t kContext = 30;
// Steps of one match attempt: beyond them a pattern of many stars is too costly to match.
constexpr int64_t kAttemptSteps = 1 << 20;
// Levels of an attempt (stars, lines gone on in): beyond them it is too costly, and the stack safe.
constexpr int kMaxDepth = 256;

struct Unit {
  char16_t u;
  int32_t src;  // the unit of the page's text it comes from
};

bool isWhite(char16_t u) { return u == 32 || u == 160 || u == 0xE001 || u == u'\n' || u == u'\t'; }
bool isLineEnd(char16_t u) { return u == u'\n'; }

// A hyphen that ends a line after a letter, the next line beginning with a lower-case letter:
// beginning an edit takes it for a break inside the word.
bool joinsAt(const std::u16string& t, size_t i) {
  if (i == 0 || i + 2 >= t.size() || (t[i] != u'-' && t[i] != 0xAD)) return false;
  return isLineEnd(t[i + 1]) && icharIsAlnum(t[i - 1]) && icharIsLower(t[i + 2]);
}

bool formatActive(const DVKFind* f) {
  const DVKFindFormat& fm = f->format;
  return (fm.fontName && *fm.fontName) || (fm.familyName && *fm.familyName) || fm.styleCode != -1 ||
         fm.size != 0 || fm.fill || fm.stroke || fm.strokeNone || f->fillNone;
}

struct Search {
  const DVKFind* f;
  const std::u16string* page = nullptr;  // the page's text the units come from
  std::vector<Unit> units;
  std::vector<int32_t> lineStarts;  // the units that begin a line
  std::u16string pat;
  bool wild = false;
  bool matchCase = false;
  bool wholeWords = false;
  bool skipWhite = false;
  bool loose = false;  // the pre-check's search
  int64_t steps = 0;
  int depth = 0;
  bool tooCostly = false;

  bool eq(char16_t u, char16_t p) const {
    if (u == p) return true;
    if (isWhite(u) && isWhite(p)) return true;
    return !matchCase && static_cast<char16_t>(icharToLower(u)) == p;
  }
  bool starAt(size_t p) const { return wild && p < pat.size() && pat[p] == u'*'; }

  // The hyphen and line end that begin at unit i when beginning an edit joins the word over them:
  // 2, else 0.
  size_t joinAt(size_t i) const {
    return i + 1 < units.size() && joinsAt(*page, static_cast<size_t>(units[i].src)) ? 2 : 0;
  }

  // Whether the pattern from p matches the units from i; *end gets the unit after the match.
  bool matchFrom(size_t i, size_t p, size_t* end) {
    // Each star and each line the loose search goes on in is a level deeper.
    struct Level {
      int& depth;
      explicit Level(int& d) : depth(++d) {}
      ~Level() { depth--; }
    } level(depth);
    if (depth > kMaxDepth) {
      tooCostly = true;
      return false;
    }
    for (;;) {
      if (++steps > kAttemptSteps) {
        tooCostly = true;
        return false;
      }
      if (p == pat.size()) {
        *end = i;
        return true;
      }
      if (starAt(p) && p + 1 == pat.size()) {
        // A final star takes what it can: up to the line end (on over a joined hyphen), or with
        // whole words to the end of the word.
        if (loose) {
          *end = i;
          return true;
        }
        size_t j = i;
        while (j < units.size() && !isLineEnd(units[j].u)) {
          if (j > 0 && joinAt(j)) {
            j += 2;
            continue;
          }
          if (wholeWords && !icharIsAlnum(units[j].u)) break;
          j++;
        }
        *end = j;
        return true;
      }
      if (starAt(p)) {
        // As few units as the rest of the pattern lets the star take.
        for (size_t j = i;; j++) {
          if (matchFrom(j, p + 1, end)) return true;
          if (tooCostly || j >= units.size()) return false;
          if (!loose && wholeWords && !icharIsAlnum(units[j].u)) return false;
          // Without paragraphs to keep it in, a star keeps to its line (over a joined hyphen).
          if (!loose && isLineEnd(units[j].u) && !(j > 0 && joinAt(j - 1))) return false;
        }
      }
      if (i >= units.size()) {
        // In the loose search white space the pattern asks for may be missing from the text.
        if (loose && isWhite(pat[p])) {
          p++;
          continue;
        }
        return false;
      }
      const char16_t u = units[i].u;
      if (loose) {
        if (isWhite(pat[p]) || pat[p] == u'-' || pat[p] == 0xAD) {
          // The pattern's white space and hyphens are passed over in the loose search.
          if ((isWhite(u) || u == u'-' || u == 0xAD) && matchFrom(i + 1, p + 1, end)) return true;
          if (tooCostly) return false;
          p++;
          continue;
        }
        if (isLineEnd(u) && i > 0) {
          // The text lines may go on with any line of the page.
          for (int32_t start : lineStarts)
            if (static_cast<size_t>(start) != i + 1 && matchFrom(static_cast<size_t>(start), p, end)) return true;
          if (tooCostly) return false;
        }
        if (isWhite(u) || u == u'-' || u == 0xAD) {
          if (eq(u, pat[p]) && matchFrom(i + 1, p + 1, end)) return true;
          if (tooCostly) return false;
          i++;
          continue;
        }
      } else if (const size_t join = i > 0 ? joinAt(i) : 0) {
        i += join;
        continue;
      }
      if ((wild && pat[p] == u'?' && !isLineEnd(u)) || eq(u, pat[p])) {
        i++;
        p++;
        continue;
      }
      if ((skipWhite && isWhite(u))) {
        i++;
        continue;
      }
      return false;
    }
  }

  // A whole word stands from a to the unit before b: no letter or digit runs on beyond either end.
  bool wholeWordAt(size_t a, size_t b) const {
    if (icharIsAlnum(units[a].u) && a > 0 && icharIsAlnum(units[a - 1].u)) return false;
    if (b > a && icharIsAlnum(units[b - 1].u) && b < units.size() && icharIsAlnum(units[b].u)) return false;
    return true;
  }

  bool canStart(char16_t u) const {
    if (pat.empty()) return false;
    if (starAt(0)) return !(wholeWords && !loose && !icharIsAlnum(u));
    if (wild && pat[0] == u'?') return !isLineEnd(u);
    return !isWhite(u) || !loose ? eq(u, pat[0]) : false;
  }

  // The next match from unit `from`: its units [*a, *b), or false.
  bool next(size_t from, size_t* a, size_t* b) {
    for (size_t i = from; i < units.size(); i++) {
      if (!canStart(units[i].u)) continue;
      steps = 0;
      size_t end = 0;
      if (!matchFrom(i, 0, &end)) {
        if (tooCostly) return false;
        continue;
      }
      // The loose search may have gone on in another line: that there is a match is all it tells.
      if (loose) {
        *a = i;
        *b = end;
        return true;
      }
      // Line ends and white space the match took last belong to what follows it.
      while (end > i + 1 && isWhite(units[end - 1].u) && !(pat.size() && isWhite(pat.back()))) end--;
      if (end <= i) continue;
      if (wholeWords && !wholeWordAt(i, end)) continue;
      *a = i;
      *b = end;
      return true;
    }
    return false;
  }
};

// The units of the page's text as the search sees them.
void buildUnits(Search& s, const ZPPlainTextUnits& text) {
  const DVKOutputMap* map = s.f->map;
  s.page = &text.text;
  s.units.reserve(text.text.size());
  if (!text.text.empty() && text.text[0] != u'\n') s.lineStarts.push_back(0);
  for (size_t i = 0; i < text.text.size(); i++) {
    const char16_t u = text.text[i];
    const auto src = static_cast<int32_t>(i);
    const ichar* spelled = u >= 128 && map ? dvkOutputMapFind(map, u) : nullptr;
    if (spelled && *spelled) {
      for (const ichar* p = spelled; *p; p++) s.units.push_back({static_cast<char16_t>(*p), src});
    } else {
      s.units.push_back({u, src});
    }
    // A line that is only a line end (what was left of a line of spaces) is none to go on in.
    if (u == u'\n' && i + 1 < text.text.size() && text.text[i + 1] != u'\n')
      s.lineStarts.push_back(static_cast<int32_t>(s.units.size()));
  }
}

bool setUp(Search& s, DVKFind* f, bool loose) {
  s.f = f;
  s.loose = loose;
  s.wild = f->wildcards != 0;
  s.matchCase = !loose && f->matchCase;
  s.wholeWords = f->wholeWords != 0;
  s.skipWhite = f->skipWhiteSpace != 0 || loose;
  for (const ichar* p = f->text; p && *p; p++)
    s.pat.push_back(static_cast<char16_t>(s.matchCase ? *p : icharToLower(*p)));
  if (loose) {
    // White space and hyphens at the ends of the pattern ask nothing of the loose search.
    auto passed = [](char16_t c) { return isWhite(c) || c == u'-' || c == 0xAD; };
    while (!s.pat.empty() && passed(s.pat.back())) s.pat.pop_back();
    size_t lead = 0;
    while (lead < s.pat.size() && passed(s.pat[lead])) lead++;
    s.pat.erase(0, lead);
  }
  return !s.pat.empty();
}

DVKPageTextReader gPageTextReader = nullptr;  // set once at the engine's set-up

// Reads the page's plain text. 0, or the error of reading its contents (recorded).
// allText: what the page does not show too, for the pre-check.
int readPage(ZPPage* page, ZPPlainTextUnits* text, bool allText) {
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  if (!gPageTextReader) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "dvkTextFind: no reader of the pages' text is installed");
    return DVK_ERR_NOT_AVAILABLE;
  }
  gPageTextReader(page, first, text, allText);
  return 0;
}

std::u16string shown(const ZPPlainTextUnits& text, size_t from, size_t to) {
  std::u16string out = text.text.substr(from, to - from);
  for (char16_t& c : out)
    if (c == u'\n') c = u' ';
  return out;
}

DVKTextHit makeHit(const ZPPlainTextUnits& text, const Search& s, size_t a, size_t b, int32_t pageIndex) {
  DVKTextHit hit;
  hit.pageIndex = pageIndex;
  const auto first = static_cast<size_t>(s.units[a].src), last = static_cast<size_t>(s.units[b - 1].src);
  int32_t glyph = -1;
  bool any = false;
  for (size_t i = first; i <= last; i++) {
    // A hyphen the match joined the word over is not the word's text, but it is part of what the
    // match covers on the page (as the edited line's soft hyphen is).
    const bool joined = i > first && i + 1 < last && joinsAt(text.text, i);
    if (!joined) hit.text += text.text[i] == u'\n' ? u' ' : text.text[i];
    if (text.glyphs[i] >= 0 && text.glyphs[i] != glyph) {
      glyph = text.glyphs[i];
      const ZPRect& box = text.boxes[i];
      hit.boxes.push_back(box);
      if (!any) {
        hit.bbox = box;
        any = true;
      } else {
        hit.bbox.left = std::min(hit.bbox.left, box.left);
        hit.bbox.right = std::max(hit.bbox.right, box.right);
        hit.bbox.bottom = std::min(hit.bbox.bottom, box.bottom);
        hit.bbox.top = std::max(hit.bbox.top, box.top);
      }
    }
    if (joined) i++;
  }
  hit.before = shown(text, first >= kContext ? first - kContext : 0, first);
  hit.after = shown(text, last + 1, std::min(text.text.size(), last + 1 + kContext));
  return hit;
}

}  // namespace

void dvkTextFindSetPageReader(DVKPageTextReader reader) { gPageTextReader = reader; }

int dvkTextFindApplies(const DVKFind* f) {
  return f && f->text && *f->text && !f->regex && !f->fieldsMode && f->includeCropped && !formatActive(f) ? 1 : 0;
}

int dvkTextFindPage(DVKFind* f, ZPPage* page, int32_t pageIndex, std::vector<DVKTextHit>* hits) {
  if (!dvkTextFindApplies(f) || !page || !hits) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkTextFindPage: no search of extracted text");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPlainTextUnits text;
  if (int rc = readPage(page, &text, false)) return rc;
  Search s;
  if (!setUp(s, f, false)) return 0;
  buildUnits(s, text);
  // Boxes as the page is shown, turned by its rotation, as the selections' boxes are.
  DVKQuadSpace space{};
  zpPageGetQuadSpace(page, &space);
  // Text drawn twice in one place (a shadow, a bold made by drawing again) is one match, as the
  // page's text lines keep it once.
  std::set<std::tuple<long, long, long, long, std::u16string>> seen;
  auto at = [](float v) { return std::lround(v * 2); };
  size_t a = 0, b = 0;
  for (size_t from = 0; s.next(from, &a, &b); from = b) {
    DVKTextHit hit = makeHit(text, s, a, b, pageIndex);
    for (ZPRect& box : hit.boxes) dvkQuadSpaceMapRect(&space, &box);
    dvkQuadSpaceMapRect(&space, &hit.bbox);
    const ZPRect& box = hit.bbox;
    if (!seen.emplace(at(box.left), at(box.bottom), at(box.right), at(box.top), hit.text).second) continue;
    hits->push_back(std::move(hit));
  }
  if (s.tooCostly) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "The search text has too many wildcards to be matched on page %d", pageIndex + 1);
    return DVK_ERR_LIMIT_CHECK;
  }
  return 0;
}

int dvkTextFindDoc(DVKFind* f, ZPDoc* doc, DVKTextHits* out) {
  if (!dvkTextFindApplies(f) || !doc || !out) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkTextFindDoc: no search of extracted text");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t last = std::min(f->lastPage, zpDocPageMapCount(doc) - 1);
  for (int32_t n = dvkFindNextPageIndex(f, std::max(f->currentPage, 0)); n <= last;
       n = dvkFindNextPageIndex(f, n + 1)) {
    if (dvkFindReportProgress(f, n + 1)) return 0;
    ZPPage* page = zpDocGetPage(doc, n);
    int rc = page ? dvkTextFindPage(f, page, n, &out->hits) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (page) zpPageRelease(page);
    if (rc == DVK_ERR_LIMIT_CHECK) return rc;
    if (rc) {
      // The page is passed over; the caller can tell its user which and why.
      if (out->failedPages++ == 0) {
        out->firstFailedPage = n;
        const char* why = dvkErrorGetMessage();
        out->firstFailure = why && *why ? why : "its contents could not be read";
      }
      dvkErrorClear();
    }
  }
  return 0;
}

int dvkTextFindPageMayMatch(DVKFind* f, ZPPage* page) {
  if (!f || !page || !f->text || !*f->text || f->regex || f->fieldsMode) return 1;
  ZPPlainTextUnits text;
  // What the page does not show may be in its text lines too.
  if (readPage(page, &text, true)) return 1;
  Search s;
  if (!setUp(s, f, true)) return 1;
  buildUnits(s, text);
  size_t a = 0, b = 0;
  const bool found = s.next(0, &a, &b);
  return found || s.tooCostly ? 1 : 0;
}
