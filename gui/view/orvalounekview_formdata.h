// The form data of the page view's document in files: its field values written to an FDF or XFDF
// file, and the values of such a file set into its fields.
#pragma once
#include <cstdint>

#include <wx/string.h>

// Filter indexes of the export dialog (from 1).
enum : int {
  FORMDATA_FILTER_FDF = 1,
  FORMDATA_FILTER_XML = 2,
};

// The filter the export dialog starts with from the kept "Extract Form Data Dialog"/"Extract Form
// Format": "1" or "2", anything else (or nothing) the first.
int FormDataFilterFromProfile(const wxString& kept);
// The file the export writes for the chosen name and filter: ".xml" for the XML filter (XFDF),
// else ".fdf" (FDF), added unless the name ends so in any case; the format code to *format.
wxString FormDataExportPath(const wxString& chosen, int filter, int32_t* format);
// The proposed export name: the document's base name followed by "-data".
wxString FormDataExportProposal(const wxString& documentPath);
