// The template macro engine's part of the engine's set-up: page analysis asks its heading test and
// de-hyphenation decision through the hooks of analysis/dvkmacrohooks.h, and every run context
// made after it gets its macro engine and Story pro-forma through them.
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpMacrosInstallHooks();
