// The export's part of the engine's set-up: beginning an edit styles the boxes it made through the
// export's output driver, by the hooks of edit/dvkbeginedit.h.
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpExportInstallHooks();
