// The font browser's rules, apart from its window: the families and variations built from a font
// list, the rows the family list shows (recent fonts, the document's families, a separator, the
// installed families; or what a filter keeps), the variation a family change selects, the row and
// variation of the selection's font, and the cached example picture of a family.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ZPFontListEntry;

enum { FONT_KIND_DOCUMENT = 1, FONT_KIND_SYSTEM = 2 };

// One font of a list as the browser reads it.
struct FontFace {
  std::string family;       // "" when the list has none
  std::string style;        // the sub-family name
  std::string displayName;  // the tidied display name
};

struct FontVariationEntry {
  std::string style;        // the sub-family name
  std::string uniqueStyle;  // the style, numbered ("Bold 0", "Bold 1") where a family repeats it
  std::string compactStyle; // the style without blanks
  std::string displayName;  // tidied display name of the font
  int32_t index = 0;        // the font's index in its list
};

struct FontFamilyEntry {
  std::string family;       // "<Unknown>" for fonts without one
  int kind = FONT_KIND_SYSTEM;
  std::vector<FontVariationEntry> variations;
  bool exampleLoaded = false;
  int32_t index = 0;        // in its array
};

// A row of the family list: a family of one of the two arrays, or the separator.
struct FontRow {
  int kind = 0;             // FONT_KIND_DOCUMENT, FONT_KIND_SYSTEM; 0 the separator
  int32_t family = -1;      // index in the kind's array
  bool operator==(const FontRow& o) const { return kind == o.kind && family == o.family; }
};

// The separator row's text: twenty hyphens.
extern const char kFontSeparatorText[];

// Font n of a list: an installed font's family and style from its naming table, a document font's
// from its name.
FontFace FontFaceAt(ZPFontListEntry* list, int32_t n);
// The faces of a font list in list order (the tidied display name through the engine).
std::vector<FontFace> ReadFontFaces(ZPFontListEntry* list, int32_t count);

// The families of the faces, walking from the last face to the first: consecutive faces of one
// family name make one family; its variations follow the walk too.
std::vector<FontFamilyEntry> LoadFamilies(const std::vector<FontFace>& faces, int kind);
// Sorts the document's families from Z to A (bytes; empty names last) and merges families of one
// name into one, whose variations are the union by style name.
void MergeDocFamilies(std::vector<FontFamilyEntry>& families);

std::string CompactStyle(const std::string& style);

// Whether any variation's display name is one of the (tidied) recently added names.
bool IsRecentFamily(const FontFamilyEntry& family, const std::vector<std::string>& recent);

// The full list: the recent fonts' families at the top (in the order of `recent`, each once, found
// among the installed families first) with a separator after them when the document has no fonts
// of its own; the document's families that are not recent, a separator, the installed families.
std::vector<FontRow> FamilyRows(const std::vector<FontFamilyEntry>& doc, const std::vector<FontFamilyEntry>& sys,
                                const std::vector<std::string>& recent);
// The filtered list: the document's families whose upper-cased name holds the upper-cased filter,
// a separator when any did, the installed families that do (each in array order).
std::vector<FontRow> FilteredRows(const std::vector<FontFamilyEntry>& doc, const std::vector<FontFamilyEntry>& sys,
                                  const std::string& filter);

// The variation a family change selects: the one whose compact style is `preferred` (case ignored),
// else "regular", else the first; -1 for a family without variations.
int32_t PickVariation(const FontFamilyEntry& family, const std::string& preferred);

// The row and variation of the selection's font: a row whose family name occurs in the tidied name
// with a variation of that display name. {-1, -1} for none (and for "No Common Font" or "").
struct FontMatch {
  int32_t row = -1;
  int32_t variation = -1;
};
FontMatch FindCurrentFont(const std::vector<FontRow>& rows, const std::vector<FontFamilyEntry>& doc,
                          const std::vector<FontFamilyEntry>& sys, const std::string& tidiedName,
                          const std::string& noCommonFont);

// The cached picture of a family and style in folder (named by a digest of the names: see
// export/dvkfontpreview.h); "" when it cannot be named.
std::string FontCachePath(const std::string& folder, const std::string& family, const std::string& style);
