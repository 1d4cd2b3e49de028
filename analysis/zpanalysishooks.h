// The analysis layer's part of the engine's set-up: the table and text-gap passes that a page's
// loading runs while the thread's table detection is on, installed into the hooks of the
// document's records (document/zprecordhooks.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpAnalysisInstallHooks();
