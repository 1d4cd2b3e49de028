// The annotation layer's part of the engine's set-up: a page frees its annotations, form fields and
// stamp appearances through the hooks of the document's records (document/zprecordhooks.h), and the
// rasteriser walks a page's appearances through its own (render/ripappearances.h); a copy of pages
// into another document keeps its links through the page link ids (annots/zphyperlinktargets.h).
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpAnnotsInstallHooks();
