// tvtool rotate IN OUT RANGE TURN [--delete PAGE] [--undo]
// tvtool crop IN OUT RANGE LEFT BOTTOM RIGHT TOP [--media] [--delete PAGE] [--undo]
// tvtool resize IN OUT RANGE SCALEX SCALEY [--content] [--delete PAGE] [--undo]
//
// Page changes made as the editor makes them: one undo step recorded on the document's undo stack,
// then the change. --delete deletes page PAGE (numbered as before the change) after it, and --undo
// undoes the step before the document is saved, so that readers of OUT can judge the undo: the
// pages' /Rotate and boxes are what they were in IN, on the pages that were changed, wherever they
// stand after the deletion.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_pagemap.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

#include "tools/tvtool/tvtool.h"

namespace {

bool parseNumber(const TvArgs& args, const char* name, const char* text, float* out) {
  size_t n = strlen(text);
  auto [end, ec] = std::from_chars(text, text + n, *out);
  if (n && ec == std::errc() && end == text + n && *out >= -14400.0f && *out <= 14400.0f) return true;
  tvtoolUsageError(args.command, "%s '%s' is not a number of points (-14400 to 14400)", name, text);
  return false;
}

// The optional --delete page, checked before anything is opened; 0 when not given.
bool deleteArg(const TvArgs& args, int32_t* page) {
  *page = 0;
  const char* text = args.value("delete");
  return !text || tvtoolPageNumber(args, "--delete", text, page);
}

// Records and makes the change of the pages as one undo step labelled label, then deletes page
// deleteAfter (when not 0) and, with --undo, undoes the step. change(select, index, page) records
// and changes one page. 0 or the error code.
template <typename Change>
int changePages(const TvArgs& args, ZPDoc* doc, const char* label, const char* range, int32_t deleteAfter,
                Change change) {
  std::set<int64_t> pages;
  int rc = tvtoolRangePages(range, doc->pageCount, &pages);
  if (rc) return rc;
  if (deleteAfter > doc->pageCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Bad pagenumber"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPSelect* select = zpDocGetSelect(doc);
  rc = zpSelectUndoBegin(select, zpGStrTr(label));
  for (auto it = pages.begin(); !rc && it != pages.end(); ++it) {
    int32_t index = static_cast<int32_t>(*it - 1);
    ZPPage* page = zpDocGetPage(doc, index);
    rc = page ? change(select, index, page) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    zpPageRelease(page);
  }
  if (rc) return rc;
  zpSelectUndoEndMark(select);
  if (deleteAfter) {
    if (doc->pageCount < 2) {
      tvtoolUsageError(args.command, "--delete %d would leave %s without a page", deleteAfter, args.positional[0]);
      return TVTOOL_USAGE_REFUSED;
    }
    rc = zpDocDeletePage(doc, deleteAfter - 1);
    if (rc) return rc;
  }
  if (!args.has("undo")) return 0;
  ZPUndoInfo* info = zpSelectUndoForView(select);
  if (!info) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  printf("undone: %s\npages undone:", label);
  for (int32_t i = 0; i < info->pageCount; i++) printf(" %d", info->pages[i] + 1);
  printf("\n");
  zpUndoInfoFree(info);
  return 0;
}

}  // namespace

int tvtoolRotate(TvArgs& args) {
  const char* range = args.positional[2];
  const char* turnText = args.positional[3];
  int32_t turn = 0;
  auto [end, ec] = std::from_chars(turnText, turnText + strlen(turnText), turn);
  int32_t deleteAfter = 0;
  if (!tvtoolRangeArg(args, "RANGE", range)) return 2;
  if (ec != std::errc() || *end || turn % 90 != 0)
    return tvtoolUsageError(args.command, "TURN '%s' is not a multiple of 90 degrees", turnText);
  if (!deleteArg(args, &deleteAfter)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    return changePages(args, doc, "Rotate Pages", range, deleteAfter, [&](ZPSelect* select, int32_t index, ZPPage* page) {
      int rc = zpSelectUndoSaveRotatePage(select, &index, 1);
      if (!rc) rc = zpPageSetRotation(page, zpPageGetRotationQuarter(page) * 90 + turn);
      return rc;
    });
  });
}

int tvtoolCrop(TvArgs& args) {
  const char* range = args.positional[2];
  float v[4];
  const char* names[4] = {"LEFT", "BOTTOM", "RIGHT", "TOP"};
  int32_t deleteAfter = 0;
  if (!tvtoolRangeArg(args, "RANGE", range)) return 2;
  for (int i = 0; i < 4; i++)
    if (!parseNumber(args, names[i], args.positional[3 + i], &v[i])) return 2;
  if (v[2] <= v[0] || v[3] <= v[1])
    return tvtoolUsageError(args.command, "the box %g %g %g %g has no area (RIGHT above LEFT, TOP above BOTTOM)",
                            static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]),
                            static_cast<double>(v[3]));
  if (!deleteArg(args, &deleteAfter)) return 2;
  int media = args.has("media") ? 1 : 0;
  ZPRect box{v[3], v[0], v[1], v[2]};
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    return changePages(args, doc, "Crop Pages", range, deleteAfter, [&](ZPSelect* select, int32_t index, ZPPage* page) {
      int rc = zpSelectUndoSaveCropPage(select, index, page, media);
      if (!rc) rc = zpPageSetCropAndMediaBox(page, &box, media);
      return rc;
    });
  });
}

int tvtoolResize(TvArgs& args) {
  const char* range = args.positional[2];
  float scale[2];
  const char* names[2] = {"SCALEX", "SCALEY"};
  int32_t deleteAfter = 0;
  if (!tvtoolRangeArg(args, "RANGE", range)) return 2;
  for (int i = 0; i < 2; i++) {
    const char* text = args.positional[3 + i];
    const size_t n = strlen(text);
    auto [end, ec] = std::from_chars(text, text + n, scale[i]);
    if (!n || ec != std::errc() || end != text + n || !(scale[i] >= 0.01f && scale[i] <= 100.0f))
      return tvtoolUsageError(args.command, "%s '%s' is not a scale from 0.01 to 100", names[i], text);
  }
  if (!deleteArg(args, &deleteAfter)) return 2;
  // With the content: scaled about the MediaBox's lower left corner; else the boxes about their centre.
  const int mode = args.has("content") ? 0 : 1;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    return changePages(args, doc, "Resize Page/s", range, deleteAfter, [&](ZPSelect* select, int32_t index, ZPPage* page) {
      const int32_t number = index + 1;
      int rc = zpSelectUndoSaveResizePage(select, &number, 1);
      if (!rc) rc = zpPageResize(page, nullptr, scale[0], scale[1], mode, nullptr, 1);
      return rc;
    });
  });
}
