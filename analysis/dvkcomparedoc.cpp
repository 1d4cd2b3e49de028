// The comparison attached to a document. The document record has no field for it: the analysis
// layer keeps the attachments by document and frees them from its close hook.
#include "analysis/dvkcomparedoc.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "document/zpdocapi.h"
#include "runtime/diag.h"

namespace {

// Stored under the owning document's key. This record is how the owner holds its comparison
// document, and the paths are copies, so a reload can open the same files after the caller's
// strings are gone.
struct Attachment {
  ZPDoc* comparison = nullptr;
  int32_t mode = 0;
  std::string path;
  std::string basePath;
};

// What a comparison document carries.
struct ComparisonPart {
  // Owned by the comparison document and closed when that document closes.
  ZPDoc* base = nullptr;
  std::string basePath;
  std::unique_ptr<std::vector<ZPDifference>> differences;
  // A trimmed copy of the run's job, stored by zpDocSetComparisonResult; null until then.
  std::unique_ptr<DVKCompareJob> result;
};

// Guards both maps. It is not recursive, so code holding it must not call another function that
// locks it, nor close a document, because the close hook locks it too.
std::mutex g_mutex;
std::map<const ZPDoc*, Attachment> g_attached;
// Keyed by the comparison document, not by its owner, so the base, differences and result stay
// with the comparison when zpDocSwapComparisonDoc hands it to the caller.
std::map<const ZPDoc*, ComparisonPart> g_parts;

// The caller must hold g_mutex. The pointer stays valid as long as the entry exists, since a
// std::map does not move its nodes when other keys come and go.
ComparisonPart* partOf(const ZPDoc* comparison) {
  auto it = g_parts.find(comparison);
  return it == g_parts.end() ? nullptr : &it->second;
}

void closeQuietly(ZPDoc* doc) {
  if (doc) zpDocClose(doc);
}

}  // namespace

// Handles a document in either role. As an owner it gives up its attachment; as a comparison
// document it gives up its part, which also frees the differences and the result. Closing the
// comparison leads back here with that document as doc, and that second call closes the base.
void zpDocComparisonClosing(ZPDoc* doc) {
  ZPDoc* comparison = nullptr;
  ZPDoc* base = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (auto it = g_attached.find(doc); it != g_attached.end()) {
      comparison = it->second.comparison;
      g_attached.erase(it);
    }
    if (auto it = g_parts.find(doc); it != g_parts.end()) {
      base = it->second.base;
      g_parts.erase(it);
    }
  }
  // Closed outside the lock: their own close hooks come back here.
  closeQuietly(comparison);
  closeQuietly(base);
}

// The order is check, register, close the old, open the new. A refused argument or a failed
// registration therefore leaves the earlier attachment in place.
int zpDocOpenComparison(ZPDoc* doc, const char* path, int32_t mode, const char* basePath,
                        std::vector<ZPDifference>* differences) {
  // Ownership is taken before any check, so every error return frees the differences as well. The
  // caller must not free them after a failure.
  std::unique_ptr<std::vector<ZPDifference>> taken(differences);
  // The limit includes the terminating null: a path of 511 bytes passes and one of 512 is refused.
  // A base path that passes fits the buffer zpDocGetComparisonBasePath fills.
  if (!doc || !path || !*path || strlen(path) >= ZPDOC_COMPARISON_PATH_SIZE ||
      (basePath && strlen(basePath) >= ZPDOC_COMPARISON_PATH_SIZE)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocOpenComparison: no document, or no path or one too long");
    return DVK_ERR_INVALID_ARG;
  }
  // The difference pictures are the comparison's own file; the compared files are the user's and
  // are never registered for deletion.
  if (mode == DVK_COMPARE_PIXELS && basePath && *basePath) {
    if (int rc = zpDocAddTempFile(doc, basePath)) return rc;
  }
  zpDocCloseComparisonDoc(doc);
  ZPDoc* comparison = zpDocOpen(path);
  if (!comparison) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Attachment& a = g_attached[doc];
    a.comparison = comparison;
    a.mode = mode;
    a.path = path;
    a.basePath = basePath ? basePath : "";
    // The part is made even when there are no differences, so that a base or a result can be
    // stored in it later.
    ComparisonPart& part = g_parts[comparison];
    part.differences = std::move(taken);
  }
  if (basePath && *basePath) {
    ZPDoc* base = zpDocOpen(basePath);
    if (!base) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    std::lock_guard<std::mutex> lock(g_mutex);
    ComparisonPart& part = g_parts[comparison];
    part.base = base;
    part.basePath = basePath;
  }
  return 0;
}

// Saves what the attachment and its part hold, closes the comparison, opens it again and puts the
// saved values back. If the file cannot be opened again, the saved differences and result are
// freed.
int zpDocReloadComparison(ZPDoc* doc) {
  Attachment kept;
  std::unique_ptr<std::vector<ZPDifference>> differences;
  std::unique_ptr<DVKCompareJob> result;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_attached.find(doc);
    if (it == g_attached.end()) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocReloadComparison: the document has no comparison document");
      return DVK_ERR_INVALID_ARG;
    }
    // A copy, because the close below erases the map entry the iterator points to.
    kept = it->second;
    // Detached first, so that they survive the close.
    if (ComparisonPart* part = partOf(kept.comparison)) {
      differences = std::move(part->differences);
      result = std::move(part->result);
    }
  }
  zpDocCloseComparisonDoc(doc);
  // The base file is registered already: opened again without registering it twice.
  int rc = zpDocOpenComparison(doc, kept.path.c_str(), DVK_COMPARE_TEXT, nullptr, differences.release());
  if (rc) return rc;
  std::lock_guard<std::mutex> lock(g_mutex);
  Attachment& a = g_attached[doc];
  // The open above was given DVK_COMPARE_TEXT and no base path, so the real mode and base path
  // have to be restored here.
  a.mode = kept.mode;
  a.basePath = kept.basePath;
  ComparisonPart& part = g_parts[a.comparison];
  part.result = std::move(result);
  if (!kept.basePath.empty()) {
    part.base = zpDocOpen(kept.basePath.c_str());
    if (!part.base) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    part.basePath = kept.basePath;
  }
  return 0;
}

// Removes only the attachment; the part keyed by the comparison goes when that document's close
// hook runs. Does nothing when no comparison is attached.
void zpDocCloseComparisonDoc(ZPDoc* doc) {
  ZPDoc* comparison = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_attached.find(doc);
    if (it == g_attached.end()) return;
    comparison = it->second.comparison;
    g_attached.erase(it);
  }
  closeQuietly(comparison);
}

bool zpDocHasComparisonDoc(ZPDoc* doc) { return zpDocGetComparisonDoc(doc) != nullptr; }

ZPDoc* zpDocGetComparisonDoc(ZPDoc* doc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_attached.find(doc);
  return it == g_attached.end() ? nullptr : it->second.comparison;
}

int32_t zpDocGetComparisonMode(ZPDoc* doc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_attached.find(doc);
  return it == g_attached.end() ? 0 : it->second.mode;
}

const char* zpDocGetComparisonPath(ZPDoc* doc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_attached.find(doc);
  // The text lives in the map's node until the attachment changes.
  return it == g_attached.end() ? nullptr : it->second.path.c_str();
}

ZPDoc* zpDocGetComparisonBase(ZPDoc* comparison) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ComparisonPart* part = partOf(comparison);
  return part ? part->base : nullptr;
}

// The text is copied under the lock, so it outlives the base document, unlike the pointer from
// zpDocGetComparisonPath.
const char* zpDocGetComparisonBasePath(ZPDoc* comparison, char buffer[ZPDOC_COMPARISON_PATH_SIZE]) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  ComparisonPart* part = partOf(comparison);
  if (!part || !part->base || part->basePath.empty()) return nullptr;
  snprintf(buffer, ZPDOC_COMPARISON_PATH_SIZE, "%s", part->basePath.c_str());
  return buffer;
}

// Exchanges only the document pointer. A null comparison detaches the old one and removes the
// entry; a document without an attachment gets null back.
ZPDoc* zpDocSwapComparisonDoc(ZPDoc* doc, ZPDoc* comparison) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Attachment& a = g_attached[doc];
  ZPDoc* old = a.comparison;
  a.comparison = comparison;
  if (!comparison) g_attached.erase(doc);
  return old;
}

// Without detach the part keeps ownership and the pointer is good only while the part holds the
// list. With detach the part is left empty, so the next call returns null.
std::vector<ZPDifference>* zpDocTakeDifferences(ZPDoc* comparison, int detach) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ComparisonPart* part = partOf(comparison);
  if (!part || !part->differences) return nullptr;
  return detach ? part->differences.release() : part->differences.get();
}

const ZPDifference* zpDocGetDifferences(ZPDoc* comparison, int32_t* count) {
  if (count) *count = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  ComparisonPart* part = partOf(comparison);
  if (!part || !part->differences || part->differences->empty()) return nullptr;
  if (count) *count = static_cast<int32_t>(part->differences->size());
  return part->differences->data();
}

void zpDocFreeDifferences(ZPDoc* comparison) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (ComparisonPart* part = partOf(comparison)) part->differences.reset();
}

// With records on pages 0, 2, 2 and 5, page 2 gives the second record and a count of 2, while page
// 3 gives null and 0. The pointer leads into the part's own list, so it ends with that list.
const ZPDifference* zpPageGetDifferences(ZPDoc* comparison, int32_t pageIndex, int32_t* count) {
  int32_t n = 0;
  const ZPDifference* all = zpDocGetDifferences(comparison, &n);
  if (count) *count = 0;
  const ZPDifference* first = nullptr;
  int32_t found = 0;
  for (int32_t i = 0; i < n; i++) {
    if (all[i].pageIndex == pageIndex) {
      if (!first) first = &all[i];
      found++;
    } else if (first) {
      break;  // the records are in page order: a later page ends the run
    }
  }
  if (count) *count = found;
  return first;
}

// The copy is built before the lock is taken. It replaces the earlier result, which ends pointers
// from zpDocGetComparisonResult; if the comparison has no part, the copy is simply freed.
void zpDocSetComparisonResult(ZPDoc* comparison, const DVKCompareJob& job) {
  auto copy = std::make_unique<DVKCompareJob>();
  copy->mode = job.mode;
  copy->ignoreImages = job.ignoreImages;
  copy->ignoreText = job.ignoreText;
  copy->textOnly = job.textOnly;
  copy->percentages = job.percentages;
  copy->differingPixels = job.differingPixels;
  copy->pixels = job.pixels;
  copy->compared = job.compared;
  copy->average = job.average;
  copy->written = job.written;
  // The paths and documents of the run are not kept: they were the run's own.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (ComparisonPart* part = partOf(comparison)) part->result = std::move(copy);
}

const DVKCompareJob* zpDocGetComparisonResult(ZPDoc* comparison) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ComparisonPart* part = partOf(comparison);
  return part ? part->result.get() : nullptr;
}
