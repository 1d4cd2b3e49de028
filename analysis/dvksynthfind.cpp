// Finding synthetic bookmarks on analysed pages (see dvksynthfind.h).
#include "analysis/dvksynthfind.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "annots/dvksynthbookmark.h"
#include "document/dvkdoc.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Lines a paragraph's walk visits at most: a damaged chain never runs away.
constexpr int32_t kMaxLines = 100000;

// The lines of the paragraph that starts at first: until the galley's next paragraph or another
// paragraph item starts.
template <typename Visit>
void forEachLine(DVKLine* first, DVKLine* nextPara, Visit&& visit) {
  int32_t walked = 0;
  for (DVKLine* line = first; line && line != nextPara && walked < kMaxLines; line = line->next, walked++) {
    // A line without a paragraph item of its own never ends the walk. When first has none either,
    // only nextPara, the end of the chain or kMaxLines stops it.
    if (line != first && first->paragraph && line->paragraph && line->paragraph != first->paragraph) break;
    visit(line);
  }
}

// 0 means "no heading": a missing document or font and a negative rank all end up there, so
// callers need only one test.
int32_t headingLevel(DVKDoc* doc, float size, const char* font) {
  if (!doc || !font) return 0;
  return std::max<int32_t>(0, statsGetFontRank(doc, size, font));
}

// Five equal characters of '-', '.' and '_' in a row, spaces and markers between them allowed: a
// line of a table of contents, not a heading.
bool hasLeader(const ichar* text) {
  ichar last = 0;
  int run = 0;
  for (; text && *text; text++) {
    ichar c = *text;
    if (c == ' ' || c == 0xE000) continue;
    if (c == '-' || c == '.' || c == '_') {
      // Another leader character starts a new run at 1. ". . . . ." reaches 5 because the spaces
      // are skipped, while "-.-.-" stays at 1.
      run = c == last ? run + 1 : 1;
      last = c;
      if (run >= 5) return true;
    } else {
      run = 0;
      last = 0;
    }
  }
  return false;
}

struct FreeIchar {
  void operator()(ichar* p) const { free(p); }
};

}  // namespace

int dvkSynthBookmarkCheckHeading(DVKPage* page, DVKLine* para, int32_t textEntity) {
  if (!page || !para || para->charCount <= 0) return 0;
  DVKDoc* doc = page->document;
  const float avg = para->weightedSize / static_cast<float>(para->charCount);
  // The paragraph holds two size and font pairs; the one whose size lies nearer the average per
  // character decides the level. With sizes 12 and 18 and an average of 12.5 the distances are 0.5
  // and 5.5, so the main pair wins; a tie goes to the current pair.
  const bool main = std::fabs(para->mainSize - avg) < std::fabs(para->currentSize - avg);
  const int32_t level = main ? headingLevel(doc, para->mainSize, para->mainFont)
                             : headingLevel(doc, para->currentSize, para->currentFont);
  if (level == 0) {
    para->flags &= ~uint32_t(DVK_LINE_HEADING);
    return 0;
  }
  Runway* runway = doc ? doc->runway : nullptr;
  if (DVKGalley* galley = paraFindGalley(para, nullptr); galley && runway) {
    const int32_t entity = galley->hdr.entity;
    // Body text stays a heading only while its galley has fewer words than the limit, unless the
    // run counts the text entity itself as a heading. Without a galley or a runway this check is
    // skipped and the level alone decides.
    if (entity == textEntity) {
      if (!entityIsHeading(runway, textEntity) &&
          galleyWordCount(galley) >= runwayGetLimit(runway, RUNWAY_LIMIT_MAX_WORDS_IN_HEADING)) {
        para->flags &= ~uint32_t(DVK_LINE_HEADING);
        return 0;
      }
    } else if (!entityIsHeading(runway, entity)) {
      return 0;
    }
  }
  para->flags |= DVK_LINE_HEADING;
  para->headingLevel = level;
  return 0;
}

int dvkSynthBookmarkMarkHeadings(DVKPage* page) {
  if (!page || !page->document) return 0;
  Runway* runway = page->document->runway;
  const int32_t text = runway ? entityLookup(runway, "Text") : -1;
  // Marking reports no failure, so an error left by the lookup must not stay recorded for the
  // caller.
  dvkErrorClear();
  for (DVKGalley* galley : analyseGalleysInOrder(page))
    for (int32_t p = 0; p < std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM); p++)
      dvkSynthBookmarkCheckHeading(page, galley->paras[p], text);
  return 0;
}

namespace {

// One writer for the whole process, shared by all documents; while it is null, titles are plain
// paragraph text.
DVKSynthTitleWriter g_titleWriter = nullptr;

}  // namespace

void dvkSynthSetTitleWriter(DVKSynthTitleWriter writer) { g_titleWriter = writer; }

int dvkSynthBookmarkAdd(DVKPage* page, DVKLine* para, int32_t level) {
  if (!page || !page->document || !para) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkSynthBookmarkAdd");
    return DVK_ERR_INVALID_ARG;
  }
  std::unique_ptr<ichar, FreeIchar> text(g_titleWriter ? g_titleWriter(para) : nullptr);
  // A title the writer could not make is the paragraph's plain text.
  if (!text || istrHasNoLetter(text.get())) {
    // The plain text replaces the writer's title, so the writer's error must not outlive this
    // call.
    if (g_titleWriter) dvkErrorClear();
    text.reset(utf8toistrAlloc(analyseParagraphText(para).c_str()));
  }
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The spaces and line ends written around a paragraph's runs are no part of its title.
  {
    ichar* t = text.get();
    auto blank = [](ichar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0; };
    // Cuts the end first, then moves the rest to the front together with its terminating zero. "
    // Intro \n" has 9 characters: the end cut leaves 7, start is 2, and 7 - 2 + 1 = 6 characters
    // move.
    size_t n = 0;
    while (t[n]) n++;
    while (n > 0 && blank(t[n - 1])) t[--n] = 0;
    size_t start = 0;
    while (start < n && blank(t[start])) start++;
    if (start) memmove(t, t + start, (n - start + 1) * sizeof(ichar));
  }
  ZPRect box{};
  bool any = false;
  // The union of the line boxes; y grows upwards, so top takes the maximum and bottom the minimum.
  // The first line sets the box, as a union with the zeroed one would pull in the origin.
  forEachLine(para, nullptr, [&](DVKLine* line) {
    ZPRect r{};
    zpQuadBounds(&r, &line->quad);
    if (!any) box = r;
    else box = ZPRect{std::max(box.top, r.top), std::min(box.left, r.left), std::min(box.bottom, r.bottom),
                      std::max(box.right, r.right)};
    any = true;
  });
  return dvkSynthBookmarkAppend(page->document, page->pageIndex, level, text.get(), &box);
}

int dvkSynthBookmarkFind(DVKPage* page) {
  if (!page || !page->document) return 0;
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  // A missing runway or a limit of 0 or less falls back to the default, since a limit of 0 would
  // reject every paragraph. A limit of 10 words allows 79 characters and rejects 80.
  int32_t words = runway ? runwayGetLimit(runway, RUNWAY_LIMIT_MAX_WORDS_IN_HEADING) : 0;
  if (words <= 0) words = runwayDefaultLimit(RUNWAY_LIMIT_MAX_WORDS_IN_HEADING);
  const int32_t limit = 8 * words;
  // Every paragraph is looked at, not only the first of each column: the analysis keeps a heading
  // in the galley of the text that follows it.
  for (DVKGalley* galley : analyseGalleysInOrder(page)) {
    // paraCount may exceed the room of the paras array, so the loop is bounded by both.
    const int32_t paras = std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM);
    for (int32_t p = 0; p < paras; p++) {
      DVKLine* para = galley->paras[p];
      if (!para) continue;
      DVKLine* nextPara = p + 1 < paras ? galley->paras[p + 1] : nullptr;
      int32_t chars = 0;
      bool leader = false;
      forEachLine(para, nextPara, [&](DVKLine* line) {
        chars += lineCharCount(line);
        leader = leader || hasLeader(line->text);
      });
      if (chars >= limit || leader) continue;
      float size = 0;
      const char* font = paraGetMainFont(para, &size);
      const int32_t level = headingLevel(doc, size, font);
      if (level <= 0 || !dvkFontFilterMatch(doc, font)) continue;
      std::unique_ptr<ichar, FreeIchar> text(utf8toistrAlloc(analyseParagraphText(para).c_str()));
      // This check also covers dvkSynthBookmarkAdd: when the writer's title has no letter, the
      // plain text it falls back to has one.
      if (!text || istrHasNoLetter(text.get())) continue;
      if (int rc = dvkSynthBookmarkAdd(page, para, level)) return rc;
    }
  }
  return 0;
}

int32_t dvkDocFindSynthBookmarks(DVKDoc* doc, int32_t firstPage, DVKProgress* progress) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocFindSynthBookmarks");
    return -DVK_ERR_INVALID_ARG;
  }
  dvkSynthBookmarkListFree(doc);
  const int32_t count = static_cast<int32_t>(doc->pageCount);
  if (count <= 0) return 0;
  // A start page outside the document is moved to its first or last page, which also keeps the
  // divisor of pageStep at 1 or more.
  firstPage = std::clamp<int32_t>(firstPage, 0, count - 1);
  const float step = 50.0f / static_cast<float>(count);
  // The ranks rest on the fonts of the whole document, so all pages are analysed even when the
  // search starts later. Each pass gets 50 percent: with 20 pages and firstPage 10, a page counts
  // 2.5 in the first and 5 in the second.
  if (int rc = dvkDocAnalysePages(doc, 0, count - 1, progress, step)) {
    // A cancel in this pass gives 0 entries, as the list was emptied above; one in the page loop
    // keeps and counts what was found.
    if (rc == DVK_ERR_CANCEL) {
      dvkErrorClear();
      return 0;
    }
    return -rc;
  }
  const float pageStep = 50.0f / static_cast<float>(count - firstPage);
  for (int32_t n = firstPage; n < count; n++) {
    if (progress) dvkProgressMessage(progress, 1, zpGStrTr("Creating bookmarks for page %d..."), n + 1);
    if (dvkProgressCancelled(progress)) break;
    DVKPage* page = dvkDocGetPage(doc, n);
    if (!page) return -dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = dvkPageAnalyse(page);
    if (!rc) rc = dvkSynthBookmarkFind(page);
    // Freed before rc is looked at, so each way out of the loop body releases the page.
    dvkPageFree(page);
    if (rc == DVK_ERR_CANCEL) break;
    if (rc) return -rc;
    if (progress) dvkProgressStep(progress, pageStep);
  }
  dvkErrorClear();
  return dvkSynthBookmarkCount(doc);
}

int dvkDocBuildAutoBookmarks(DVKDoc* doc, int32_t firstPage, DVKProgress* progress) {
  const int32_t found = dvkDocFindSynthBookmarks(doc, firstPage, progress);
  // The search returns errors negated to tell them from a count; here the sign is turned back.
  if (found < 0) return -found;
  return dvkSynthBookmarkToOutlines(doc);
}
