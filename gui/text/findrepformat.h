// What the find and replace dialog decides from its settings alone, without a window: the texts
// of its format and range links, when a format or a range is in use, the alignment code a
// replacement takes, the sizes the format dialogs write and read, which alignment list the
// Replace Format dialog shows for a reflow choice, and how a long Replace All is cut into batches.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "gui/controls/appprefs.h"
#include "gui/text/searchrange.h"

// ---- Formats ---------------------------------------------------------------------------------

// Reflow choices of "&Reflow:", in the list's order.
enum : int { FINDREP_REFLOW_TEXT = 0, FINDREP_REFLOW_LINE = 1, FINDREP_REFLOW_PARA = 2 };

// The parts a format summary names: a font, a size, a fill or stroke colour.
struct FindFormatParts {
  bool font = false;
  bool size = false;
  bool colour = false;
  bool InUse() const { return font || size || colour; }
};

// The find-format link: "font", " size" and "colour" joined with ", " where they apply;
// "Character formatting" without any.
wxString FindFormatSummary(const FindFormatParts& parts);
// The replace-format link: the same parts, then the reflow part, then (except for "Containing
// Paragraph") the alignment of the list that reflow choice shows. align5 indexes "Auto", "Left",
// "Centre", "Right", "Full"; align3 "Left", "Centre", "Right".
wxString ReplaceFormatSummary(const FindFormatParts& parts, int reflow, int align5, int align3);
// The replacement's alignment code: 'L', 'C', 'R', 'F' or 0 (Auto, and every "Containing
// Paragraph" replacement).
int32_t ReplaceAlignCode(int reflow, int align5, int align3);

// A size as the format dialogs show a selection's: "%.1f" with a trailing ".0" dropped.
wxString SelectionSizeText(float size);
// A stored size: "%.1f" when it has a fractional part, else "%.0f".
wxString StoredSizeText(float size);
// The size a size box holds: 0 for the no-value label or a text that is no number.
float SizeFromBox(const wxString& text, const wxString& noValueLabel);

// What "&Reflow:" makes of the alignment lists and "&Fit text".
struct ReflowControls {
  bool fiveShown, fiveEnabled;    // "Auto", "Left", "Centre", "Right", "Full"
  bool threeShown, threeEnabled;  // "Left", "Centre", "Right"
  bool fitEnabled;
  const char* tip;                // the tool tip of "&Reflow:"
};
ReflowControls ReflowControlsFor(int reflow);

// Whether "&Whole words" may be used with the find text: every character a letter or digit, or,
// with wildcards on, one of "*", "+", "?"; an empty text allows it.
bool WholeWordsAllowed(const wxString& text, bool wildcards);

// ---- The search range ------------------------------------------------------------------------

// The range of a search: its scope (SearchScope), its odd/even restriction (SearchPageRestriction) and
// the pages of a page range.
struct FindSearchRange {
  int kind = SEARCH_DOCUMENT;
  int oddEven = RESTRICT_NONE;
  int32_t from = 1, to = 1;  // 1-based pages of the page-number range
};

// The range link's text: the Search Range dialog's summary of the range (SearchRangeSummary).
wxString FindRangeText(const FindSearchRange& range);
// Whether a Replace All over the range must run in batches of batchPages pages.
bool FindRangeIsBatch(const FindSearchRange& range, bool hyperlinks, int batchPages, int32_t pageCount);
// The 0-based first and last page of a run over the range.
void FindRangePageSpan(const FindSearchRange& range, int32_t pageCount, int32_t* first, int32_t* last);
// The chunks of a batch run over first..last, batchPages pages each (0-based, both ends in).
std::vector<std::pair<int32_t, int32_t>> BatchChunks(int32_t first, int32_t last, int32_t batchPages);
