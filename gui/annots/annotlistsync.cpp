#include "gui/annots/annotlistsync.h"

// Until the pane exists there is no list to keep in step.
void AnnotListRefreshItems(ZPDict*, ZPDoc*) {}
void AnnotListRemoveItems(ZPDict*) {}
void AnnotListReload(COrvaloUnekView*) {}
void AnnotListSelectDict(ZPDict*) {}
void AnnotListEditContents(ZPDict*) {}
