/*
 * Splits a path with wxFileName and changes only its name or extension, so the folder part is
 * kept.
 */
#include "gui/view/savename.h"

#include <wx/filename.h>

namespace {
const char* const kRedacted = "Redacted";
}  // namespace

wxString ProposedSaveName(const wxString& path, const wxString& title, bool redacted) {
  wxFileName name(path);
  if (name.GetName().empty()) name.SetName(title);
  // Saving "A - Redacted.pdf" again adds no second mark; the test is case-sensitive.
  if (redacted && !name.GetName().Contains(kRedacted)) name.SetName(name.GetName() + " - " + kRedacted);
  name.SetExt("pdf");
  return name.GetFullPath();
}

wxString WithDefaultExtension(const wxString& chosen, const wxString& extension) {
  if (chosen.empty() || extension.empty()) return chosen;
  wxFileName name(chosen);
  if (!name.GetExt().empty() || name.GetName().empty()) return chosen;
  return chosen + "." + extension;
}
