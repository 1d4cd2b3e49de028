// What the page view writes into new files from the open document (pages, the parts of a split,
// a copy with its text as outlines): the names it proposes and the reports it gives, as plain
// functions that tests reach without a display. The commands themselves are COrvaloUnekView's
// ExtractPages, SplitDocument and CreateTextOutlines.
#pragma once
#include <cstdint>
#include <string>

#include <wx/string.h>

// The folder of a document's path (without the last '/', "." without one) and its file name
// without the extension; "document" for an unnamed document.
void DocumentFolderAndBase(const std::string& path, std::string* folder, std::string* base);
// The name the save dialog of an extraction proposes: "BASE-FFF.pdf" for one page,
// "BASE-FFF-LLL.pdf" for several (first from 0), "BASE-resource.pdf" for a count of 0 (the
// resource page).
wxString ExtractPagesProposal(const wxString& base, int32_t first, int32_t count);
// The file of page index (from 0) of a one-file-per-page extraction: "FOLDER/BASE-NNN.pdf".
std::string ExtractedPagePath(const std::string& folder, const std::string& base, int32_t index);
// The report after a one-file-per-page extraction: "Extracted N pages" with the pages written, and
// how many failed when some did.
wxString ExtractedPagesReport(int32_t written, int32_t failed);
// The name proposed for the copy with text as outlines: "outlines from BASE.pdf".
wxString TextOutlinesProposal(const wxString& base);
// A chosen name for that copy: ".pdf" added unless it holds ".pdf" or ".PDF".
wxString TextOutlinesPath(const wxString& chosen);
