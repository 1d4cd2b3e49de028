// tvtool article-delete IN OUT THREAD (bead K | beads A B | pages P Q | all) [--password PW]
//
// Deletes from the article thread THREAD (from 1, as 'articles' numbers them) one bead K, the beads
// A to B by their number, the beads on pages P to Q, or the whole thread, and saves OUT. Beads and
// pages count from 1. A thread left without beads by 'pages' is deleted; 'bead' on a thread's
// only bead and 'beads' covering every bead are refused (error 12): 'all' deletes a thread.
#include <cstring>

#include "annots/zparticle.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

int tvtoolArticleDelete(TvArgs& args) {
  const auto& pos = args.positional;
  int32_t threadNo = 0;
  if (!tvtoolParseInt(pos[2], 1, INT32_MAX, &threadNo))
    return tvtoolUsageError(args.command, "THREAD '%s' is not a number from 1", pos[2]);
  const char* what = pos[3];
  // The number of arguments with the numbers that the choice takes.
  size_t wanted = 0;
  if (!strcmp(what, "all")) wanted = 4;
  if (!strcmp(what, "bead")) wanted = 5;
  if (!strcmp(what, "beads") || !strcmp(what, "pages")) wanted = 6;
  if (!wanted) return tvtoolUsageError(args.command, "'%s' is not bead, beads, pages or all", what);
  if (pos.size() != wanted) return tvtoolUsageError(args.command, "'%s' takes %zu number(s)", what, wanted - 4);
  int32_t a = 0, b = 0;
  for (size_t i = 4; i < wanted; i++)
    if (!tvtoolParseInt(pos[i], 1, INT32_MAX, i == 4 ? &a : &b))
      return tvtoolUsageError(args.command, "'%s' is not a number from 1", pos[i]);
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    ZPDict* thread = zpDocGetThread(doc, threadNo - 1);
    if (!thread) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    if (!strcmp(what, "all")) return zpDocDeleteThread(doc, threadNo - 1);
    if (!strcmp(what, "beads")) return zpThreadDeleteBeadRange(doc, thread, a - 1, b - 1);
    if (!strcmp(what, "pages")) return zpThreadDeleteBeadsOnPages(doc, thread, a - 1, b - 1);
    ZPDict* bead = zpThreadGetBead(thread, a - 1);
    if (!bead) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Only %d beads in thread", zpThreadGetBeadCount(thread));
      return DVK_ERR_OUT_OF_RANGE;
    }
    return zpBeadDelete(doc, bead) ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  });
}
