// The font browser's rules: see fontfamilies.h.
#include "gui/dialogs/fontfamilies.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

#include "export/dvkfontpreview.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "runtime/diag.h"

const char kFontSeparatorText[] = "--------------------";

namespace {

// The cast to unsigned char is needed because toupper is undefined for a negative value, which a
// byte above 127 is where char is signed. The text is taken one byte at a time, so a multi-byte
// character is not treated as a unit.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Names from Z to A by byte value, empty names last.
bool zToA(const FontFamilyEntry& a, const FontFamilyEntry& b) {
  // With one name empty, a goes first exactly when b is the empty one; two empty names fall
  // through and compare as equal, which keeps the ordering strict for the sort.
  if (a.family.empty() != b.family.empty()) return b.family.empty();
  // The arguments are swapped to get descending order: "Times" comes before "Arial". Comparing as
  // unsigned puts bytes above 127 after ASCII in value whatever the signedness of char.
  return std::lexicographical_compare(b.family.begin(), b.family.end(), a.family.begin(), a.family.end(),
                                      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

}  // namespace

FontFace FontFaceAt(ZPFontListEntry* list, int32_t n) {
  FontFace face;
  ZPFontListEntry* entry = zpFontListGetEntry(list, n);
  // A missing entry still yields a face, with three empty strings, so ReadFontFaces keeps
  // positions equal to list indexes.
  if (!entry) return face;
  // An installed font names its family and style in its naming table; a document's font only in
  // its name, which the engine takes apart.
  if (entry->family && *entry->family) {
    face.family = entry->family;
    face.style = entry->style ? entry->style : "";
  } else {
    // This family name is the caller's to free, unlike the style and display name below, which are
    // just copied.
    if (char* family = zpFontListGetFamilyName(list, n)) {
      face.family = family;
      free(family);
    }
    // The style lookup is given the family found above, so the family must be settled first.
    const char* style = zpFontListGetSubFamilyName(list, n, face.family.c_str());
    face.style = style ? style : "";
  }
  char tidied[ZPFONTNAME_SIZE] = "";
  const char* display = zpFontListGetDisplayName(list, n);
  zpFontNameTidy(nullptr, tidied, display ? display : "", nullptr, 0);
  face.displayName = tidied;
  // Errors recorded by the lookups are dropped: a font lacking a name is still listed, with that
  // field empty.
  dvkErrorClear();
  return face;
}

std::vector<FontFace> ReadFontFaces(ZPFontListEntry* list, int32_t count) {
  std::vector<FontFace> faces;
  // No face is skipped, because LoadFamilies stores the position here as the font's index in the
  // list.
  for (int32_t i = 0; list && i < count; i++) faces.push_back(FontFaceAt(list, i));
  return faces;
}

std::string CompactStyle(const std::string& style) {
  std::string out;
  for (char c : style)
    if (c != ' ') out.push_back(c);
  return out;
}

std::vector<FontFamilyEntry> LoadFamilies(const std::vector<FontFace>& faces, int kind) {
  std::vector<FontFamilyEntry> families;
  // The counter is signed so that the walk can end at -1; an empty vector starts there and gives
  // no families.
  for (int32_t i = static_cast<int32_t>(faces.size()) - 1; i >= 0; i--) {
    const std::string name = faces[size_t(i)].family.empty() ? "<Unknown>" : faces[size_t(i)].family;
    // The name is compared with the family begun last and no other, so names in the order A, B, A
    // make three families. MergeDocFamilies joins such repeats for the document's fonts.
    if (families.empty() || families.back().family != name) {
      FontFamilyEntry family;
      family.family = name;
      family.kind = kind;
      family.index = static_cast<int32_t>(families.size());
      families.push_back(std::move(family));
    }
    FontVariationEntry v;
    v.style = faces[size_t(i)].style;
    v.compactStyle = CompactStyle(v.style);
    v.displayName = faces[size_t(i)].displayName;
    v.index = i;
    families.back().variations.push_back(std::move(v));
  }
  // Consecutive variations of one style are numbered from 0.
  for (FontFamilyEntry& family : families) {
    auto& vs = family.variations;
    for (size_t a = 0; a < vs.size();) {
      size_t b = a + 1;
      while (b < vs.size() && vs[b].style == vs[a].style) b++;
      // A run from a to b shares one style. Bold, Bold, Regular gives "Bold 0", "Bold 1",
      // "Regular": a run of one keeps its plain name, and equal styles that are not neighbours are
      // not numbered together.
      for (size_t k = a; k < b; k++)
        vs[k].uniqueStyle = b - a > 1 ? vs[k].style + " " + std::to_string(k - a) : vs[k].style;
      a = b;
    }
  }
  return families;
}

void MergeDocFamilies(std::vector<FontFamilyEntry>& families) {
  // Sorting brings equal names together, which the merge below relies on. Stability keeps them in
  // their earlier order, so where two share a style the earlier family's font is kept.
  std::stable_sort(families.begin(), families.end(), zToA);
  std::vector<FontFamilyEntry> merged;
  for (FontFamilyEntry& family : families) {
    if (!merged.empty() && merged.back().family == family.family) {
      std::set<std::string> have;
      for (const FontVariationEntry& v : merged.back().variations) have.insert(v.style);
      // The insert reports whether the style is new. Merging {Regular, Bold} with {Bold, Italic}
      // gives Regular, Bold, Italic, and the second Bold is dropped.
      for (FontVariationEntry& v : family.variations)
        if (have.insert(v.style).second) merged.back().variations.push_back(std::move(v));
      continue;
    }
    merged.push_back(std::move(family));
  }
  // Positions have changed, and FontRow refers to families by position, so the indexes are given
  // anew. The numbers that LoadFamilies may have added to the styles go too.
  for (size_t i = 0; i < merged.size(); i++) {
    merged[i].index = static_cast<int32_t>(i);
    for (FontVariationEntry& v : merged[i].variations) v.uniqueStyle = v.style;
  }
  families = std::move(merged);
}

bool IsRecentFamily(const FontFamilyEntry& family, const std::vector<std::string>& recent) {
  for (const FontVariationEntry& v : family.variations)
    if (std::find(recent.begin(), recent.end(), v.displayName) != recent.end()) return true;
  return false;
}

std::vector<FontRow> FamilyRows(const std::vector<FontFamilyEntry>& doc, const std::vector<FontFamilyEntry>& sys,
                                const std::vector<std::string>& recent) {
  std::vector<FontRow> rows;
  // The recent rows, in the order of the document's list, each family once.
  std::vector<FontRow> top;
  for (const std::string& name : recent) {
    // A default row has family -1, which stands for "not found" until one of the arrays supplies a
    // match.
    FontRow found;
    for (const auto* array : {&sys, &doc}) {
      for (const FontFamilyEntry& f : *array) {
        bool has = false;
        for (const FontVariationEntry& v : f.variations) has = has || v.displayName == name;
        if (has) {
          found = FontRow{f.kind, f.index};
          break;
        }
      }
      if (found.family >= 0) break;
    }
    // Two recent fonts of one family, say its Regular and its Bold, lead to the same row, which is
    // added once. A recent name that neither array holds adds nothing.
    if (found.family >= 0 && std::find(top.begin(), top.end(), found) == top.end()) top.push_back(found);
  }
  rows = top;
  // With document families present, the block below adds the separator itself; adding one here as
  // well would give two.
  if (!top.empty() && doc.empty()) rows.push_back(FontRow{});
  if (!doc.empty()) {
    // The merged document array runs from Z to A, so reading it backwards shows A to Z. Families
    // already at the top are left out.
    for (auto f = doc.rbegin(); f != doc.rend(); ++f)
      if (!IsRecentFamily(*f, recent)) rows.push_back(FontRow{FONT_KIND_DOCUMENT, f->index});
    rows.push_back(FontRow{});
  }
  // LoadFamilies built this array from the last face to the first, so going backwards restores the
  // list's order. Recent installed families are not left out here and show a second time.
  for (auto f = sys.rbegin(); f != sys.rend(); ++f) rows.push_back(FontRow{FONT_KIND_SYSTEM, f->index});
  return rows;
}

std::vector<FontRow> FilteredRows(const std::vector<FontFamilyEntry>& doc, const std::vector<FontFamilyEntry>& sys,
                                  const std::string& filter) {
  // An empty filter is found in every name, so it keeps all families.
  const std::string wanted = upper(filter);
  std::vector<FontRow> rows;
  for (const FontFamilyEntry& f : doc)
    if (upper(f.family).find(wanted) != std::string::npos) rows.push_back(FontRow{FONT_KIND_DOCUMENT, f.index});
  if (!rows.empty()) rows.push_back(FontRow{});
  for (const FontFamilyEntry& f : sys)
    if (upper(f.family).find(wanted) != std::string::npos) rows.push_back(FontRow{FONT_KIND_SYSTEM, f.index});
  return rows;
}

// The result is a position in family.variations, not the font's index in its list. The preference
// is compared with the blank-free style: "BoldItalic" finds "Bold Italic".
int32_t PickVariation(const FontFamilyEntry& family, const std::string& preferred) {
  const auto& vs = family.variations;
  if (vs.empty()) return -1;
  if (!preferred.empty())
    for (size_t i = 0; i < vs.size(); i++)
      if (sameIgnoringCase(vs[i].compactStyle, preferred)) return static_cast<int32_t>(i);
  for (size_t i = 0; i < vs.size(); i++)
    if (sameIgnoringCase(vs[i].compactStyle, "regular")) return static_cast<int32_t>(i);
  return 0;
}

FontMatch FindCurrentFont(const std::vector<FontRow>& rows, const std::vector<FontFamilyEntry>& doc,
                          const std::vector<FontFamilyEntry>& sys, const std::string& tidiedName,
                          const std::string& noCommonFont) {
  if (tidiedName.empty() || tidiedName == noCommonFont) return {};
  for (size_t r = 0; r < rows.size(); r++) {
    // The separator's family is -1 and must be skipped before it is used as an index below.
    if (rows[r].kind == 0) continue;
    // The rows must have been built from these same two arrays, or the stored index points at
    // another family or past the end.
    const FontFamilyEntry& f = (rows[r].kind == FONT_KIND_DOCUMENT ? doc : sys)[size_t(rows[r].family)];
    // A tidied name drops the blanks that an installed family's name has.
    if (tidiedName.find(f.family) == std::string::npos && tidiedName.find(CompactStyle(f.family)) == std::string::npos)
      continue;
    // The family test above merely narrows the search; the exact display name decides. "Arial"
    // occurs in "ArialNarrow" too, but the row is passed over unless one of its variations has
    // that very name.
    for (size_t v = 0; v < f.variations.size(); v++)
      if (f.variations[v].displayName == tidiedName) return {static_cast<int32_t>(r), static_cast<int32_t>(v)};
  }
  return {};
}

std::string FontCachePath(const std::string& folder, const std::string& family, const std::string& style) {
  char path[DVK_FONTPREVIEW_PATH_SIZE];
  // A failure to name the picture is not reported to the user: the recorded error is cleared and
  // the empty path tells the caller.
  if (dvkFontPreviewCachePath(folder.c_str(), family, style, "", path, sizeof path) != 0) {
    dvkErrorClear();
    return "";
  }
  return path;
}
