// The export commands of the application (Export Pages, Export Articles) and the services the
// export asks of the window: the checks before an export, the choosers of its output, and the
// names of its formats.
#pragma once
#include <cstdint>
#include <string>

struct AppPrefs;
struct ZPDoc;

// True when the document (null: the active one; none: forbidden) may not have its content
// extracted: no PDF document, or one whose permissions forbid copying.
bool IsExportForbidden(ZPDoc* doc);
// The article threads whose first bead lies on the 0-based page (the walk stops at a thread
// without beads).
int32_t CountArticlesStartingOnPage(ZPDoc* doc, int32_t page);

// The export of the active document's pages: the copy-protection message, or the dialog, the
// output chooser and the run.
void ExportPagesIfAllowed(AppPrefs* prefs);
void ExportPagesWithDialog(AppPrefs* prefs);
void ExportArticlesWithDialog(AppPrefs* prefs);

// The name of export format code (UTF-8); empty for an unknown code.
std::string GetExportFormatName(int32_t code);
// (The picture formats' names and codes: GetImageFormatName and GetImageFormatCode of
// gui/controls/orvalounekgui.h.)
// The resolution of render-resolution index as decimal dots per inch ("150"); empty outside 0..8.
const char* RenderResolutionText(int32_t index);
