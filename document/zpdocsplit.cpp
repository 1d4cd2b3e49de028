/*
 * Cuts a document into consecutive page ranges and extracts each range into its own PDF. The split
 * validates its arguments, fixes the number of parts once, then loops: report progress, check for
 * cancel, build the path, extract. The helpers for count, path and percentage hold no state.
 */
#include "document/zpdocsplit.h"

#include <cstdio>

#include "document/zpdocapi.h"
#include "document/zpdocmerge.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

// Adding 1 for a remainder avoids the sum pageCount + perPart - 1, which could overflow. 10 pages
// by 4 give 2 + 1 = 3.
int32_t zpDocSplitPartCount(int32_t pageCount, int32_t perPart) {
  if (perPart < 1 || pageCount < 1) return 0;
  return pageCount / perPart + (pageCount % perPart ? 1 : 0);
}

std::string zpDocSplitPartPath(const char* folder, const char* base, int32_t first, int32_t last) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  // Two ten-digit numbers with signs, dashes, suffix and terminator still fit in 32 bytes.
  char tail[32];
  snprintf(tail, sizeof tail, "-%03d-%03d.pdf", static_cast<int>(first), static_cast<int>(last));
  return path + (base ? base : "") + tail;
}

// The cast truncates: parts 1 and 2 of 3 give 33 and 66.
int zpDocSplitPercent(int32_t part, int32_t parts) {
  if (parts < 1) return 100;
  return static_cast<int>(100.0f / static_cast<float>(parts) * static_cast<float>(part));
}

int zpDocSplit(ZPDoc* doc, const char* folder, const char* base, int32_t perPart, DVKProgress* progress,
               int32_t* written) {
  if (written) *written = 0;
  if (!doc || !folder || !base) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "Invalid arguments to function zpDocSplit");
    return DVK_ERR_INVALID_ARG;
  }
  // A part of no pages would divide by zero and write nothing forever.
  if (perPart < 1) {
    DVKERR(DVK_ERR_INVALID_ARG, "Each new file needs at least one page (%d given)", static_cast<int>(perPart));
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t pageCount = zpDocGetPageCount(doc);
  const int32_t parts = zpDocSplitPartCount(pageCount, perPart);
  if (parts == 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "The document has no pages to split");
    return DVK_ERR_OUT_OF_RANGE;
  }
  for (int32_t i = 1; i <= parts; i++) {
    const int32_t first = (i - 1) * perPart;
    // 10 pages by 4 start at 0, 4 and 8 and take 4, 4 and 2.
    const int32_t count = i == parts ? pageCount - first : perPart;
    if (progress && progress->percent) progress->percent(progress->user, zpDocSplitPercent(i, parts), 0, 0);
    dvkProgressMessage(progress, 0, "extracting pages %d to %d", static_cast<int>(first + 1),
                       static_cast<int>(first + count));
    if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    const std::string path = zpDocSplitPartPath(folder, base, first + 1, first + count);
    // Mode 0 keeps the annotations.
    if (const int rc = zpDocExtractPages(doc, path.c_str(), first, count, 0, 0, nullptr)) return rc;
    if (written) ++*written;
  }
  if (progress && progress->percent) progress->percent(progress->user, 100, 0, 0);
  return 0;
}
