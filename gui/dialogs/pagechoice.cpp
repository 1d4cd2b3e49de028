/*
 * Checks and converts what the page dialogs collect, in plain functions that keep no state between
 * calls. The readers trim the text, insist on a leading digit, let from_chars parse it and accept
 * it when nothing is left over; they write to out on success alone. Sizes and units come from two
 * constant tables, whose lookups replace an index out of range by a default.
 */
#include "gui/dialogs/pagechoice.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>


namespace {

std::string trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// The order is the index that the header's kSizeA4 and kSizeUSLetter refer to, so a new entry in
// the middle would shift both.
constexpr StandardPageSize kSizes[kStandardPageSizeCount] = {
    {"A3", 842, 1191},           {"A4", 595, 842},        {"A5", 420, 595},  {"Envelope #10", 296.64f, 684.07f},
    {"Envelope DL", 624.24f, 311.76f}, {"Legal", 612, 1008}, {"US Letter", 612, 792},
};

struct SizeUnit {
  const char* name;
  double points;
};
constexpr SizeUnit kUnits[kSizeUnitCount] = {
    {"inches", 72}, {"cm", 28.346457}, {"mm", 2.8346457}, {"points", 1}, {"picas", 12},
};

}  // namespace

std::vector<int32_t> PagesOfRange(int32_t first, int32_t last, int restriction) {
  std::vector<int32_t> pages;
  // The counter is 64 bits wide so that a last page at the 32-bit maximum still ends the loop.
  // Pages 2 to 5 with even only give the indexes 1 and 3.
  for (int64_t n = first; n <= last; n++) {
    if (n < 1) continue;
    if ((restriction == PAGES_EVEN_ONLY && n % 2 != 0) || (restriction == PAGES_ODD_ONLY && n % 2 == 0)) continue;
    pages.push_back(int32_t(n - 1));
  }
  return pages;
}

bool PageRangeIsValid(int32_t first, int32_t last, int32_t pageCount) {
  return first >= 1 && first <= last && last <= pageCount;
}

bool ReadPageNumber(const std::string& text, int32_t low, int32_t high, int32_t* out) {
  const std::string t = trimmed(text);
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The end check refuses "12a" and "3.5", where parsing stops early; a number past 32 bits comes
  // back as an error code.
  if (ec != std::errc() || end != t.data() + t.size() || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ReadPageCount(const std::string& text, int32_t* out) { return ReadPageNumber(text, 1, kMaxNewPages, out); }

bool ReadSizeNumber(const std::string& text, double* out) {
  std::string t = trimmed(text);
  // The zero lets ".5" pass the digit test below.
  if (!t.empty() && t[0] == '.') t.insert(0, "0");
  // Digits first: from_chars would also take "inf", "nan" and hexadecimal forms.
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool PageSideInBounds(double points) { return points >= kMinPageSide && points <= kMaxPageSide; }

const StandardPageSize& GetStandardPageSize(int index) {
  return index >= 0 && index < kStandardPageSizeCount ? kSizes[index] : kSizes[kSizeUSLetter];
}

void StandardPageSizePoints(int index, bool landscape, float* width, float* height) {
  const StandardPageSize& size = GetStandardPageSize(index);
  *width = landscape ? size.height : size.width;
  *height = landscape ? size.width : size.height;
}

const char* SizeUnitName(int unit) { return kUnits[OfferedSizeUnit(unit)].name; }

int OfferedSizeUnit(int unit) { return unit >= 0 && unit < kSizeUnitCount ? unit : kSizeUnitPoints; }

double SizeUnitToPoints(double value, int unit) { return value * kUnits[OfferedSizeUnit(unit)].points; }

double PointsToSizeUnit(double points, int unit) { return points / kUnits[OfferedSizeUnit(unit)].points; }

int DefaultSizeIndexForLocale(const std::string& locale) {
  // "en_US.UTF-8" is cut to "en_US"; without a dot or @, find_first_of gives npos and substr keeps
  // the whole name.
  const std::string region = locale.substr(0, locale.find_first_of(".@"));
  return region == "en_US" || region == "en_CA" ? kSizeUSLetter : kSizeA4;
}

int DefaultSizeIndexForUser() {
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
    if (const char* value = getenv(name); value && *value) return DefaultSizeIndexForLocale(value);
  return DefaultSizeIndexForLocale("C");
}

std::string DeletePagesRefusal(const std::vector<int32_t>& pages, int32_t pageCount) {
  std::vector<bool> gone(pageCount > 0 ? size_t(pageCount) : 0, false);
  int32_t count = 0;
  // Repeated indexes count once and those out of range not at all: {0, 0, 7} of 2 pages gives
  // count 1, which leaves a page.
  for (int32_t p : pages)
    if (p >= 0 && p < pageCount && !gone[size_t(p)]) {
      gone[size_t(p)] = true;
      count++;
    }
  if (pageCount > 0 && count < pageCount) return std::string();
  return "A document must keep at least one page: these are all its pages.";
}
