// The rules the page dialogs share, without a window: which pages a range and its even/odd
// restriction give, how typed page numbers, page counts and lengths are read and bounded, the
// standard page sizes and the units of the size fields. The dialogs (pagedialogs.h,
// insertpagedialogs.h, newdocdialog.h, resizepagedialog.h) read their fields through these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The "Restrict to:" choice, by 1-based page number.
enum PageRestriction : int {
  PAGES_EVEN_AND_ODD = 0,
  PAGES_EVEN_ONLY = 1,
  PAGES_ODD_ONLY = 2,
};

// The 0-based indexes of the 1-based page numbers first..last that the restriction keeps, in
// ascending order; empty when last < first.
std::vector<int32_t> PagesOfRange(int32_t first, int32_t last, int restriction);

// Whether 1 <= first <= last <= pageCount.
bool PageRangeIsValid(int32_t first, int32_t last, int32_t pageCount);

// A page number as typed: decimal digits, spaces around them allowed, whose value lies in low..high.
// A page label ("iv", "A-3"), a sign, a fraction or a number too large for 32 bits is refused, so
// that no label is ever read as some other number.
bool ReadPageNumber(const std::string& text, int32_t low, int32_t high, int32_t* out);

// The most pages one command makes (new document, blank pages): more would be a typing slip that
// keeps the program busy for minutes.
constexpr int32_t kMaxNewPages = 1000;
// A count of new pages as typed: a whole number 1..kMaxNewPages.
bool ReadPageCount(const std::string& text, int32_t* out);

// A length as typed: a decimal number with a point before the decimals in every language, spaces
// around it allowed ("8.5", "21", ".5"). A roman numeral, a label, "1,5", "inf" or "nan" is refused.
bool ReadSizeNumber(const std::string& text, double* out);

// The sides a page may have, in points (the PDF format's limits for a page without a user unit).
constexpr double kMinPageSide = 3;
constexpr double kMaxPageSide = 14400;
bool PageSideInBounds(double points);

// The standard page sizes of the size combos, in points as a page in portrait shows them (Envelope
// DL is stored wider than high).
struct StandardPageSize {
  const char* name;
  float width;
  float height;
};
constexpr int kStandardPageSizeCount = 7;
constexpr int kSizeA4 = 1;
constexpr int kSizeUSLetter = 6;
// Index 0 A3 … 6 US Letter; any other index gives US Letter.
const StandardPageSize& GetStandardPageSize(int index);
// The size of index in points, width and height exchanged for landscape.
void StandardPageSizePoints(int index, bool landscape, float* width, float* height);

// The units of the blank-page and new-document size fields: 0 inches, 1 cm, 2 mm, 3 points, 4 picas.
constexpr int kSizeUnitCount = 5;
constexpr int kSizeUnitInches = 0;
constexpr int kSizeUnitCm = 1;
constexpr int kSizeUnitPoints = 3;
const char* SizeUnitName(int unit);
// A unit index the fields offer: index itself when it is one, else points.
int OfferedSizeUnit(int unit);
double SizeUnitToPoints(double value, int unit);
double PointsToSizeUnit(double points, int unit);

// The defaults by the user's locale ("en_US", "de_DE.UTF-8"): US Letter in the United States and
// Canada when the language is English, A4 elsewhere.
int DefaultSizeIndexForLocale(const std::string& locale);
// The same for the user's locale for paper (LC_ALL, else LC_PAPER, else LANG).
int DefaultSizeIndexForUser();

// Why deleting these pages of a document is refused, or empty when it may go ahead: a document keeps
// at least one page.
std::string DeletePagesRefusal(const std::vector<int32_t>& pages, int32_t pageCount);
