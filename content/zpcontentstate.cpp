// The content interpreter's and page writer's state of a page.
#include "content/zpcontentstate.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

// A page that already has its record keeps it untouched, and the call still succeeds.
int zpContentStateMake(ZPPage* page) {
  if (!page) return 0;
  if (page->run) return 0;
  // Everything but the group and graphics-state stacks is cleared: see the stacks' note.
  auto* run = static_cast<ZPContentState*>(dvkMalloc(sizeof(ZPContentState), "ZPContentState"));
  if (!run) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Clearing stops at groupStack, so a field placed after it would start with undefined contents.
  memset(run, 0, offsetof(ZPContentState, groupStack));
  run->formResourceTop = -1;
  run->gstateMark = -1;
  run->groupTop = -1;
  run->dravikGroupLevel = -1;
  zpMatrixSetIdentity(&run->cmMatrix);
  // Must come before the next call, which does nothing while the page has no record.
  page->run = run;
  zpContentStateInitGState(page);
  return 0;
}


// The form resource top, gstateMark and the writer's counters keep their values here.
void zpContentStateListReset(ZPPage* page) {
  ZPContentState* run = page ? page->run : nullptr;
  if (!run) return;
  run->groupTop = -1;
  run->dravikGroupLevel = -1;
  memset(run->dravikGroupCounts, 0, sizeof(run->dravikGroupCounts));
  run->gstateDepth = 0;
  run->clipTextCount = 0;
  run->redactionCount = 0;
  // Only the pointers are dropped, since the records' memory belongs to the page's visual pool.
  run->pathWork = nullptr;
  run->clipWork = nullptr;
  zpMatrixSetIdentity(&run->cmMatrix);
  zpContentStateInitGState(page);
}

void zpContentStateInitGState(ZPPage* page) {
  if (!page || !page->run) return;
  // Asked for at each call, so the state follows the page's current base matrix.
  ZPMatrix base = zpPageGetBaseMatrix(page);
  zpGStateInit(&page->run->gstate, &base);
}
