// The content layer's part of the engine's set-up: what it does when a document closes and when a
// page's display list is reset, read, tidied and freed, installed into the hooks of the document's
// records (document/zprecordhooks.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpContentInstallHooks();
