// The annotation layer's part of the engine's set-up: a page frees its annotations, form fields and
// stamp appearances through the hooks of the document's records (document/zprecordhooks.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpAnnotsInstallHooks();
