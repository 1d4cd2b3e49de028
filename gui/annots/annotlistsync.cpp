/*
 * Forwards the page layer's changes to the comments pane, looked up afresh on each call so that no
 * pointer to it is kept here.
 */
#include "gui/annots/annotlistsync.h"

#include "gui/annots/annotview.h"
#include "gui/view/viewhost.h"

namespace {

CAnnotView* pane() {
  ViewHost* host = ViewHost::Get();
  return host ? host->GetAnnotListPane() : nullptr;
}

}  // namespace

void AnnotListRefreshItems(ZPDict* dict, ZPDoc*) {
  if (CAnnotView* list = pane()) list->RefreshItems(dict);
}

void AnnotListRemoveItems(ZPDict* dict) {
  if (CAnnotView* list = pane()) list->RemoveItems(dict);
}

// A pane that has no view yet takes this one; a null view changes nothing.
void AnnotListReload(COrvaloUnekView* view) {
  CAnnotView* list = pane();
  // Only the list of that view's document is made again; another document's list stays.
  if (list && view && (list->GetView() == view || !list->GetView())) list->Reload(view);
}

void AnnotListSelectDict(ZPDict* dict) {
  if (CAnnotView* list = pane()) list->SelectDict(dict);
}

void AnnotListEditContents(ZPDict* dict) {
  if (CAnnotView* list = pane()) list->EditContents(dict);
}

// Unlike the reload, this compares no views and leaves that to the pane.
void AnnotListForgetView(COrvaloUnekView* view) {
  if (CAnnotView* list = pane()) list->ForgetView(view);
}
