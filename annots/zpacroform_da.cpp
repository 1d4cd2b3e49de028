// Default appearance strings: see zpacroform_da.h.
#include "annots/zpacroform_da.h"

#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"

namespace {

// What running a fragment may change on the page, put back on every way out.
class PageStateGuard {
 public:
  explicit PageStateGuard(ZPPage* page)
      : page_(page),
        gstate_(page->run->gstate),
        depth_(page->run->gstateDepth),
        saved_(page->run->gstateStack, page->run->gstateStack + clampDepth(page->run->gstateDepth)),
        groupTop_(page->run->groupTop),
        last_(zpPageGetLastVisual(page)),
        context_(page->parseContext),
        daMode_(zpParseContextGetDAMode(page->parseContext)) {}
  ~PageStateGuard() {
    // A fragment that painted (or opened marked content) leaves visuals after the old end.
    if (zpPageGetLastVisual(page_) != last_) zpPageUnlinkVisualRange(page_, last_, nullptr);
    page_->lastVisual = last_;
    page_->run->groupTop = groupTop_;
    for (size_t i = 0; i < saved_.size(); i++) page_->run->gstateStack[i] = saved_[i];
    page_->run->gstateDepth = depth_;
    page_->run->gstate = gstate_;
    zpParseContextClearStacks(context_);
    zpParseContextResetObjState(context_);
    zpParseContextSetDAMode(context_, daMode_);
  }
  PageStateGuard(const PageStateGuard&) = delete;
  PageStateGuard& operator=(const PageStateGuard&) = delete;

 private:
  static size_t clampDepth(int32_t depth) {
    return depth <= 0 ? 0 : static_cast<size_t>(depth < ZP_GSTATE_STACK_SIZE ? depth : ZP_GSTATE_STACK_SIZE);
  }
  ZPPage* page_;
  ZPGState gstate_;
  int32_t depth_;
  std::vector<ZPGState> saved_;
  int32_t groupTop_;
  ZPVisual* last_;
  ZPParseContext* context_;
  int daMode_;
};

}  // namespace

int zpPageRunDA(ZPPage* page, const char* da, ZPGState* out) {
  if (!page || !da || !out || !page->doc || !page->parseContext) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageRunDA: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  PageStateGuard guard(page);
  zpGStateInit(&page->run->gstate, nullptr);
  // The fragment's operators run against a fresh nesting record and a renewed work budget, as a
  // page's interpretation does, so that a looping or oversized string ends with an error.
  zpParseContextResetObjState(page->parseContext);
  zpParseContextSetDAMode(page->parseContext, 1);
  int rc = zpDocEvalString(page->doc, page->parseContext, nullptr, da, 0);
  if (rc) return rc;
  *out = page->run->gstate;
  return 0;
}
