// tvtool delete IN OUT RANGE [--undo]
// tvtool insert-blank IN OUT AT [WIDTH HEIGHT]
// tvtool move IN OUT RANGE AT
// tvtool insert-image-page IN OUT AT PICTURE
//
// Page-map edits of a document, saved through the engine's save driver. Pages are numbered from
// 1; RANGE is page-range text such as 1-3,5. insert-blank puts the new page before page AT (AT one
// past the last page appends it); without a size it takes the size of page AT (or page 1). move
// takes a run of pages (N or N-M) and puts it before page AT (AT one past the last page: at the
// end). insert-image-page puts a page showing the picture before page AT (AT one past the last
// page appends it). delete is one undo step, as the editor deletes; --undo takes it back before the save.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zpdoc_state.h"
#include "content/pictures/zpdocjoin.h"
#include "edit/zpselect.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/range.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool parseSize(const TvArgs& args, const char* name, const char* text, float* out) {
  size_t n = strlen(text);
  auto [end, ec] = std::from_chars(text, text + n, *out);
  if (n && ec == std::errc() && end == text + n && *out > 0.0f && *out <= 14400.0f) return true;
  tvtoolUsageError(args.command, "%s '%s' is not a page size in points (above 0, at most 14400)", name, text);
  return false;
}

}  // namespace

int tvtoolRangePages(const char* text, int32_t pageCount, std::set<int64_t>* pages) {
  int32_t* list = nullptr;
  int32_t count = 0;
  int rc = dvkRangeParsePages(text, pageCount, &list, &count);
  for (int32_t i = 0; i < count; i++) pages->insert(static_cast<int64_t>(list[i]) + 1);
  free(list);
  return rc;
}

int tvtoolEditAndSave(const TvArgs& args, const std::function<int(ZPDoc*)>& edit) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();
  int rc = edit(doc);
  // The save driver copies inherited attributes down and writes the page map as a flat tree.
  if (!rc) {
    zpSetSavePDF14(1);
    rc = zpSerialise(out, doc, 0, 0, 0, 0, 0, nullptr, 0);
  }
  int result = rc == TVTOOL_USAGE_REFUSED ? 2 : rc ? tvtoolError() : 0;
  if (!rc) printf("pages: %d\nsaved: %s\n", doc->pageCount, out);
  // Undo records may name deleted pages: they go before the pages do.
  zpSelectUndoFlush(zpDocGetSelect(doc));
  zpDocFreeDeletedPages(doc);
  zpDocClose(doc);
  return result;
}

int tvtoolDelete(TvArgs& args) {
  const char* text = args.positional[2];
  if (!tvtoolRangeArg(args, "RANGE", text)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    int rc = tvtoolRangePages(text, doc->pageCount, &pages);
    if (rc) return rc;
    if (static_cast<int64_t>(pages.size()) >= doc->pageCount) {
      tvtoolUsageError(args.command, "RANGE '%s' names every page of %s (%d); a PDF needs at least one page", text,
                       args.positional[0], doc->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    ZPSelect* select = zpDocGetSelect(doc);
    rc = zpSelectUndoBegin(select, "Delete Pages");
    // From the last page down, so that the numbers of the pages still to go stay put.
    for (auto it = pages.rbegin(); !rc && it != pages.rend(); ++it) rc = zpSelectDeletePage(select, static_cast<int32_t>(*it - 1));
    if (rc) return rc;
    zpSelectUndoEndMark(select);
    if (!args.has("undo")) return 0;
    ZPUndoInfo* info = zpSelectUndoForView(select);
    if (!info) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    printf("undone: Delete Pages\n");
    zpUndoInfoFree(info);
    return 0;
  });
}

int tvtoolInsertBlank(TvArgs& args) {
  int32_t at = 0;
  float width = -1.0f;
  float height = -1.0f;
  if (!tvtoolPageNumber(args, "AT", args.positional[2], &at)) return 2;
  if (args.positional.size() == 4) return tvtoolUsageError(args.command, "missing HEIGHT");
  if (args.positional.size() == 5 && (!parseSize(args, "WIDTH", args.positional[3], &width) ||
                                      !parseSize(args, "HEIGHT", args.positional[4], &height)))
    return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    int32_t count = doc->pageCount;
    // One past the last page appends; anything further is the engine's to refuse.
    if (at == count + 1 && count > 0) return zpDocInsertBlankPage(doc, count - 1, 0, count - 1, width, height);
    int32_t index = at - 1;
    return zpDocInsertBlankPage(doc, index, 1, index, width, height);
  });
}

int tvtoolInsertImagePage(TvArgs& args) {
  int32_t at = 0;
  if (!tvtoolPageNumber(args, "AT", args.positional[2], &at)) return 2;
  const char* picture = args.positional[3];
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    const int32_t count = doc->pageCount;
    int32_t index = -1;
    // One past the last page appends; anything further is the engine's to refuse.
    int rc = at == count + 1 && count > 0 ? zpDocInsertImagePage(doc, picture, count - 1, 0, &index)
                                          : zpDocInsertImagePage(doc, picture, at - 1, 1, &index);
    if (!rc) printf("image page: %d\n", index + 1);
    return rc;
  });
}

int tvtoolMove(TvArgs& args) {
  const char* text = args.positional[2];
  int32_t at = 0;
  if (!tvtoolRangeArg(args, "RANGE", text) || !tvtoolPageNumber(args, "AT", args.positional[3], &at)) return 2;
  DVKPageRange range{};
  dvkRangeParse(&range, text);
  if (range.count != 1 || range.parts[0][0] > range.parts[0][1])
    return tvtoolUsageError(args.command, "RANGE '%s' is not one run of pages (N or N-M)", text);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    std::set<int64_t> pages;
    int rc = tvtoolRangePages(text, doc->pageCount, &pages);
    if (rc) return rc;
    int64_t first = *pages.begin();
    int64_t last = *pages.rbegin();
    int32_t count = doc->pageCount;
    // A target past the end, or inside the run.
    if (at > count + 1 || (at > first && at <= last)) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Bad pagenumber");
      return static_cast<int>(DVK_ERR_OUT_OF_RANGE);
    }
    if (at == first || at == last + 1) return 0;  // already there
    int32_t from = static_cast<int32_t>(first - 1);
    int32_t n = static_cast<int32_t>(last - first + 1);
    if (at == count + 1) return zpDocMovePages(doc, from, n, count - 1, 0);
    return zpDocMovePages(doc, from, n, at - 1, 1);
  });
}
