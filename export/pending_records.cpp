// Stand-in until the document record holds its statistics: the record of each document lives in
// a table keyed by the document, made on first use and dropped by statsFree.
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "document/dvkdoc.h"
#include "export/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

std::mutex& statsLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<const DVKDoc*, DVKDocStats*>& statsTable() {
  // Allocated once and never deleted, so the table is not torn down with the other statics at
  // exit.
  static auto* table = new std::unordered_map<const DVKDoc*, DVKDocStats*>();
  return *table;
}

}  // namespace

// Gives the document's record, the same pointer on each call until statsFree. The table owns it,
// so callers must not free it. The lock is held from lookup to insertion, which keeps two threads
// from making two records for one document.
DVKDocStats* statsGet(DVKDoc* doc) {
  if (!doc) return nullptr;
  std::lock_guard<std::mutex> hold(statsLock());
  auto found = statsTable().find(doc);
  if (found != statsTable().end()) return found->second;
  auto* stats = static_cast<DVKDocStats*>(dvkCalloc(sizeof(DVKDocStats), "Font statistics"));
  if (!stats) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Font statistics"));
    return nullptr;
  }
  // Taken once, when the record is made: a later change of the document's page count does not
  // reach the record or its per-page array.
  stats->pageCount = static_cast<int32_t>(doc->pageCount);
  if (doc->pageCount) {
    stats->pageGathered = static_cast<uint8_t*>(dvkCalloc(doc->pageCount, "Font statistics pages"));
    if (!stats->pageGathered) {
      free(stats);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Font statistics"));
      return nullptr;
    }
  }
  // Entered only when complete, so after a failed allocation the next call starts afresh.
  statsTable()[doc] = stats;
  return stats;
}

void statsFree(DVKDoc* doc) {
  if (!doc) return;
  DVKDocStats* stats = nullptr;
  {
    std::lock_guard<std::mutex> hold(statsLock());
    auto found = statsTable().find(doc);
    if (found == statsTable().end()) return;
    stats = found->second;
    // Once out of the table no lookup can find the record, so the freeing below needs no lock.
    statsTable().erase(found);
  }
  // Footnotes count from 1, and the second bound ends the walk at the table's limit even if the
  // count is higher.
  for (int32_t i = 1; i <= stats->footnoteCount && i <= DVK_STATS_MAX_FOOTNOTES; i++)
    free(stats->footnotes[i].text);
  free(stats->pageGathered);
  dvkBufferFree(stats->styleXref);
  dvkChainFree(stats->entryPool);
  free(stats);
}
