// What the annotation layer and its objects tell the main frame's comments pane (CAnnotView,
// annotview.h, which the frame hands out through ViewHost::GetAnnotListPane) so that its list
// stays in step with the pages. While the frame has no pane these do nothing, as there is no list
// to keep.
#pragma once

class COrvaloUnekView;
struct ZPDict;
struct ZPDoc;

// A note's texts, colour or place changed: the items of its dictionary are labelled again (the
// list is reloaded when it has none).
void AnnotListRefreshItems(ZPDict* dict, ZPDoc* doc);
// An annotation left its page: its items go.
void AnnotListRemoveItems(ZPDict* dict);
// The view's document changed more than one note (an undo, a rebuild): the list is made again.
void AnnotListReload(COrvaloUnekView* view);
// The selection on the page moved to the annotation (null: none is selected).
void AnnotListSelectDict(ZPDict* dict);
// A new or opened note: the pane opens its contents editor on the annotation.
void AnnotListEditContents(ZPDict* dict);
// The view goes away or lets its document go (a close, a reload): a list of its document empties,
// as its items name the document's annotations.
void AnnotListForgetView(COrvaloUnekView* view);
