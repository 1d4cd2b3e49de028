// Services of the view to the frame's commands and panes that work on its document as a whole.
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

int COrvaloUnekView::OpenCollectionMember(int32_t index) {
  CViewPresetBracket preset(this);
  COrvaloUnekDoc* doc = GetDocument();
  if (!doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "No document to open a portfolio file in");
    return DVK_ERR_MISSING_ARGS;
  }
  // The member is loaded into this window afresh, which starts its tools anew: the user's tool is
  // chosen again afterwards, so switching members never changes it.
  ViewHost* host = ViewHost::Get();
  COrvaloUnekView* active = host ? host->ActiveView() : nullptr;
  const int mode = active ? active->GetMouseMode() : -1;
  const int rc = doc->OpenCollectionMember(index);
  if (mode >= 0 && host) host->SetMouseToolForMode(mode);
  return rc;
}
