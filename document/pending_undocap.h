// Stand-in: the undo stack's hook for a page whose display list or text lines go while the page
// stays, for the document layer (declared in edit/zpselectundo.h).
#pragma once

struct ZPPage;
struct ZPSelect;

void zpSelectUndoForgetPageContents(ZPSelect* select, ZPPage* page, int textOnly);
