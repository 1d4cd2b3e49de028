// The display switches the window draws every page with: Show Fields, the outline preview and
// Show Invisibles as the window thread's engine context has them, and the preference Show
// Changes with its colour. The render workers draw on threads of their own, whose engine contexts
// know none of them: the views hand them these (PageRenderThread::SetDisplaySwitches).
#pragma once
#include "gui/view/pagerenderthread.h"

struct ZPDoc;

// The switches of the calling (window) thread now.
PageDisplaySwitches CurrentDisplaySwitches();
// The document shows changed text as the preference Show Changes says (100000 on, 0 off), for a
// drawing on the window thread.
void ApplyShowChanges(ZPDoc* doc);
