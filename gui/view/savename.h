// The names the file dialogs of Open and Save As work with: the name Save As proposes for a
// document, marked when the document has been redacted, and the extension a chosen name is given
// when it has none (the desktop's file dialog adds none).
#pragma once
#include <wx/string.h>

// The path Save As proposes for a document at path (its title in place of the name when it has
// no file yet): the file name with ".pdf", as "NAME - Redacted.pdf" when the document has
// redactions and the name does not say so already.
wxString ProposedSaveName(const wxString& path, const wxString& title, bool redacted);
// The chosen path with "." and extension added when its file name has no extension.
wxString WithDefaultExtension(const wxString& chosen, const wxString& extension);
