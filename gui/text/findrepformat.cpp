/*
 * Turns the settings of the find and replace dialogs into link texts, alignment codes, sizes and
 * page spans, without touching a window or keeping state. Page ranges come in 1-based and leave
 * FindRangePageSpan 0-based, the form BatchChunks cuts into pieces. List indexes outside their
 * range and unreadable sizes lead to a fallback value, not to an error.
 */
#include "gui/text/findrepformat.h"

#include <cmath>

#include "runtime/ichar.h"

namespace {

const char* const kAlign5[] = {"align auto", "align left", "align centre", "align right", "align full"};
const char* const kAlign3[] = {"align left", "align centre", "align right"};
// Each code belongs to the text at the same index in kAlign5, so index 2 is both "align centre"
// and 'C'. The two tables must change together, and so must the three-way pair.
const int32_t kAlign5Codes[] = {0, 'L', 'C', 'R', 'F'};
const int32_t kAlign3Codes[] = {'L', 'C', 'R'};

void join(wxString& out, const wxString& part) {
  if (!out.empty()) out += ", ";
  out += part;
}

wxString formatParts(const FindFormatParts& parts) {
  wxString out;
  if (parts.font) join(out, "font");
  if (parts.size) join(out, " size");
  if (parts.colour) join(out, "colour");
  return out;
}

}  // namespace

wxString FindFormatSummary(const FindFormatParts& parts) {
  const wxString out = formatParts(parts);
  return out.empty() ? wxString("Character formatting") : out;
}

wxString ReplaceFormatSummary(const FindFormatParts& parts, int reflow, int align5, int align3) {
  wxString out = formatParts(parts);
  if (reflow == FINDREP_REFLOW_TEXT) {
    join(out, "reflow text");
    if (align3 >= 0 && align3 < 3) join(out, kAlign3[align3]);
  } else if (reflow == FINDREP_REFLOW_LINE) {
    join(out, "reflow line");
    if (align5 >= 0 && align5 < 5) join(out, kAlign5[align5]);
  } else {
    join(out, "reflow paragraph");
  }
  return out;
}

int32_t ReplaceAlignCode(int reflow, int align5, int align3) {
  if (reflow == FINDREP_REFLOW_LINE) return align5 >= 0 && align5 < 5 ? kAlign5Codes[align5] : 0;
  // The three-way list has no automatic choice, so an index outside it falls back to 'L', where
  // the five-way list falls back to 0.
  if (reflow == FINDREP_REFLOW_TEXT) return align3 >= 0 && align3 < 3 ? kAlign3Codes[align3] : 'L';
  return 0;
}

wxString SelectionSizeText(float size) {
  // Rounding to a tenth comes first: 11.96 becomes 12.0 and shows as "12", and 10.25 shows as
  // "10.3". FromCDouble writes a point in every locale, which the test for ".0" relies on.
  wxString text = wxString::FromCDouble(std::round(double(size) * 10) / 10, 1);
  if (text.EndsWith(".0")) text.RemoveLast(2);
  return text;
}

wxString StoredSizeText(float size) {
  const double whole = std::floor(double(size));
  // The size is not rounded beforehand, so 11.96 has a fraction and shows as "12.0".
  return double(size) != whole ? wxString::FromCDouble(size, 1) : wxString::FromCDouble(whole, 0);
}

float SizeFromBox(const wxString& text, const wxString& noValueLabel) {
  wxString t = text;
  t.Trim().Trim(false);
  if (t.empty() || t == noValueLabel) return 0;
  double value = 0;
  // The whole text must be a number: "12.5" gives 12.5, but "12pt" gives 0, as do zero and
  // negative values.
  if (!t.ToCDouble(&value) || !std::isfinite(value) || value <= 0) return 0;
  return float(value);
}

ReflowControls ReflowControlsFor(int reflow) {
  if (reflow == FINDREP_REFLOW_LINE)
    return {true, true, false, false, false, "Reflows only the line containing the New Text"};
  if (reflow == FINDREP_REFLOW_TEXT)
    return {false, false, true, true, false, "Aligns the New text in the area occupied by the Old text"};
  // The five-way list keeps its place, disabled: the paragraph keeps its own alignment.
  return {true, false, false, false, true, "Reflows the entire paragraph"};
}

bool WholeWordsAllowed(const wxString& text, bool wildcards) {
  // Letters of every script count (the toolkit's test knows the C locale's only).
  for (wxUniChar c : text) {
    if (icharIsAlnum(int(c.GetValue()))) continue;
    if (wildcards && (c == '*' || c == '+' || c == '?')) continue;
    // One other character, such as the space in "two words", is enough to refuse.
    return false;
  }
  return true;
}

wxString FindRangeText(const FindSearchRange& range) {
  return SearchRangeSummary(range.kind, range.oddEven, wxString::Format("%d", int(range.from)),
                            wxString::Format("%d", int(range.to)));
}

bool FindRangeIsBatch(const FindSearchRange& range, bool hyperlinks, int batchPages, int32_t pageCount) {
  if (hyperlinks) return false;
  const int b = BatchPagesOrDefault(batchPages);
  if (range.kind == SEARCH_DOCUMENT || range.kind == SEARCH_PORTFOLIO) return b < pageCount;
  // Both ends count, so pages 1 to 150 are 150 pages and need no batches of 150. The 64-bit
  // arithmetic keeps extreme ends from overflowing.
  if (range.kind == SEARCH_PAGE_RANGE) return int64_t(b) < int64_t(range.to) - range.from + 1;
  return false;
}

void FindRangePageSpan(const FindSearchRange& range, int32_t pageCount, int32_t* first, int32_t* last) {
  if (range.kind == SEARCH_DOCUMENT || range.kind == SEARCH_PORTFOLIO) {
    *first = 0;
    *last = pageCount - 1;
  } else if (range.kind == SEARCH_PAGE_RANGE) {
    *first = range.from - 1;
    *last = range.to - 1;
  } else {
    *first = 0;
    *last = 1;
  }
}

std::vector<std::pair<int32_t, int32_t>> BatchChunks(int32_t first, int32_t last, int32_t batchPages) {
  std::vector<std::pair<int32_t, int32_t>> chunks;
  if (batchPages <= 0 || last < first) return chunks;
  // Pages 0 to 9 in fours give 0-3, 4-7 and 8-9, the last one cut at the end. Counting in 64 bits
  // lets end pass the largest 32-bit page without wrapping.
  for (int64_t end = int64_t(first) + batchPages - 1;; end += batchPages) {
    const int64_t start = end - batchPages + 1;
    if (start > last) break;
    chunks.emplace_back(int32_t(start), int32_t(end < last ? end : last));
  }
  return chunks;
}

