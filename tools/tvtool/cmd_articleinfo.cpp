// tvtool article-info IN OUT THREAD [--title T] [--subject S] [--author A] [--keywords K]
//                     [--repeat-bead K --to-page P] [--password PW]
//
// Writes the given entries into the information of thread THREAD (from 1), in the order Subject,
// Author, Keywords, Title, as the article properties dialog does; with --repeat-bead, copies bead K
// (from 1) onto every page after its own up to page P (a P at or before its page adds nothing).
// Saves OUT and prints the thread: one "KEY: TEXT" line for each of the four entries it has
// ("-" for none), then "bead K page P" for each bead in reading order.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

const char* const kInfoKeys[] = {"Title", "Subject", "Author", "Keywords"};

void printThread(ZPDoc* doc, ZPDict* thread) {
  for (const char* key : kInfoKeys) {
    ichar text[201];
    const bool has = zpThreadGetiInfo(thread, key, text, 201) >= 0;
    char* utf8 = has ? istrtoUTF8Alloc(text) : nullptr;
    printf("%s: %s\n", key, utf8 ? utf8 : "-");
    free(utf8);
  }
  const int32_t beads = zpThreadGetBeadCount(thread);
  ZPDict* bead = zpThreadGetFirstBead(thread);
  for (int32_t k = 0; k < beads && bead; k++, bead = zpBeadGetNext(bead)) {
    const int32_t page = zpBeadGetPageIndex(doc, bead);
    printf("bead %d page %s\n", k + 1, page >= 0 ? std::to_string(page + 1).c_str() : "-");
  }
  fflush(stdout);
}

}  // namespace

int tvtoolArticleInfo(TvArgs& args) {
  int32_t threadNumber = 0, beadNumber = 0, toPage = 0;
  if (!tvtoolParseInt(args.positional[2], 1, INT32_MAX, &threadNumber))
    return tvtoolUsageError(args.command, "THREAD '%s' is not a number from 1", args.positional[2]);
  const bool repeat = args.has("repeat-bead");
  if (repeat != args.has("to-page"))
    return tvtoolUsageError(args.command, "--repeat-bead and --to-page go together");
  if (repeat) {
    if (!tvtoolParseInt(args.value("repeat-bead"), 1, kZpMaxBeads, &beadNumber))
      return tvtoolUsageError(args.command, "bead '%s' is not a number from 1", args.value("repeat-bead"));
    if (!tvtoolPageNumber(args, "--to-page", args.value("to-page"), &toPage)) return 2;
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (threadNumber > zpDocGetThreadCount(doc)) {
      tvtoolUsageError(args.command, "the document has %d article threads", zpDocGetThreadCount(doc));
      return TVTOOL_USAGE_REFUSED;
    }
    ZPDict* thread = zpDocGetThread(doc, threadNumber - 1);
    if (!thread) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // The dialog's order: the title last.
    const std::pair<const char*, const char*> entries[] = {
        {"Subject", "subject"}, {"Author", "author"}, {"Keywords", "keywords"}, {"Title", "title"}};
    for (const auto& [key, option] : entries) {
      const char* value = args.value(option);
      if (!value) continue;
      ichar* text = utf8toistrAlloc(value);
      if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      const int rc = zpThreadSetInfo(doc, thread, key, text);
      free(text);
      if (rc) return rc;
    }
    if (repeat) {
      ZPDict* bead = zpThreadGetBead(thread, beadNumber - 1);
      if (!bead) {
        tvtoolUsageError(args.command, "the thread has %d beads", zpThreadGetBeadCount(thread));
        return TVTOOL_USAGE_REFUSED;
      }
      if (int rc = zpThreadAddBeadsToPages(doc, thread, bead, toPage - 1)) return rc;
    }
    printThread(doc, thread);
    return 0;
  });
}
