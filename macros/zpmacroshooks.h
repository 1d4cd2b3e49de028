// The template macro engine's part of the engine's set-up: page analysis asks its heading test and
// de-hyphenation decision through the hooks of analysis/dvkmacrohooks.h.
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpMacrosInstallHooks();
