/*
 * Maps a command id to enabled, disabled or no answer, with one shared test for a running search
 * behind every command but find again.
 */
#include "gui/text/findrules.h"

#include "gui/controls/resource.h"

bool FindSearchRuns(const FindCommandState& s, bool forRedact) {
  return (forRedact ? s.redactSearchState : s.findSearchState) || s.bookmarksSearching || s.commentsSearching ||
         s.hyperlinksSearchState || s.linkDialogVisible;
}

std::optional<bool> FindCommandEnabled(unsigned id, const FindCommandState& s) {
  const bool editing = s.workMode == 2;
  switch (id) {
    case ID_EDIT_FIND:
    case ID_FIND_REP_BOOKMARKS:
    case ID_FIND_REP_ANNOTS: return s.docLoaded && !FindSearchRuns(s);
    case ID_FIND_REDACT:
    case ID_TOOLBAR_FINDREDACT:
    case ID_FIND_REDACT_ALT: return s.docLoaded && !FindSearchRuns(s, true);
    case ID_TEXT_REPLACE:
    case ID_REPLACE:
    case ID_FINDHYPERLINKS:
    case ID_FINDREPLACE_COLOURS: return s.docLoaded && editing && !FindSearchRuns(s);
    case ID_EDIT_REPEAT:
      // Find again skips the shared test: a text search or the link dialog turns it off, a
      // bookmark or comment search does not.
      return !s.linkDialogVisible && s.findDialogExists && !s.findSearchState && s.findRepeatable;
    default: return std::nullopt;
  }
}
