// The export's part of the engine's set-up: beginning an edit styles the boxes it made through the
// export's output driver, by the hooks of edit/dvkbeginedit.h, and the find over pages' text reads
// them as the export's plain text does (edit/dvktextfind.h), and every run context's macro engine
// gets the export's macro families (export/dvkexportmacros.h); the analysis' display items and
// tables write galleys and markup through the output driver (analysis/pending_driver.h).
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpExportInstallHooks();
