// The font browser's rules: families and their numbered styles from a font list, the merge of the
// document's families, the rows of the full and the filtered list (recent fonts on top, the
// separator), the variation a family change picks and the selection's font found again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialogs/fontfamilies.h"

namespace {

// Each triple is family, style and display name. The display name is what recent fonts and the
// selection's font are looked up by.
std::vector<FontFace> faces(std::initializer_list<std::array<const char*, 3>> rows) {
  std::vector<FontFace> out;
  for (const auto& r : rows) out.push_back(FontFace{r[0], r[1], r[2]});
  return out;
}

// Joins the styles in array order, so a comparison checks the order of the variations as well as
// their names.
std::string styles(const FontFamilyEntry& f) {
  std::string out;
  for (const FontVariationEntry& v : f.variations) out += (out.empty() ? "" : ",") + v.uniqueStyle;
  return out;
}

// Turns rows into text such as "Arial|--|Verdana". A row holds an index into the family array of
// its kind, and kind 0 is the separator, so doc and sys must be the same arrays the rows were
// built from.
std::string names(const std::vector<FontRow>& rows, const std::vector<FontFamilyEntry>& doc,
                  const std::vector<FontFamilyEntry>& sys) {
  std::string out;
  for (const FontRow& r : rows) {
    out += out.empty() ? "" : "|";
    out += r.kind == 0 ? std::string("--") : (r.kind == FONT_KIND_DOCUMENT ? doc : sys)[size_t(r.family)].family;
  }
  return out;
}

// The odd entries each serve a rule: Gentium has two Bold faces and no Regular, and one face has
// no family name. Positions matter too, as a variation's index refers back to this list.
const std::vector<FontFace> kInstalled = faces({{"Arial", "Regular", "Arial"},
                                                {"Arial", "Bold", "Arial,Bold"},
                                                {"Arial", "Bold Italic", "Arial,BoldItalic"},
                                                {"Courier", "Regular", "Courier"},
                                                {"Gentium", "Bold", "Gentium,Bold"},
                                                {"Gentium", "Bold", "GentiumBasic,Bold"},
                                                {"Gentium", "Italic", "Gentium,Italic"},
                                                {"", "Regular", "Mystery"},
                                                {"Verdana", "Regular", "Verdana"}});

TEST(FontFamilies, ConsecutiveFacesMakeFamiliesWithNumberedRepeatedStyles) {
  const auto sys = LoadFamilies(kInstalled, FONT_KIND_SYSTEM);
  ASSERT_EQ(sys.size(), 5u);
  // Walked from the last face: the array runs backwards, each family's variations too.
  EXPECT_EQ(sys[0].family, "Verdana");
  EXPECT_EQ(sys[1].family, "<Unknown>");
  EXPECT_EQ(sys[2].family, "Gentium");
  // Gentium fills positions 4 to 6 and is walked from 6 down: Italic, then the Bold at 5 as "Bold
  // 0", then the Bold at 4 as "Bold 1". That is why variations[1] has index 5. A style that occurs
  // once gets no number.
  EXPECT_EQ(styles(sys[2]), "Italic,Bold 0,Bold 1");
  EXPECT_EQ(sys[2].variations[1].index, 5);
  EXPECT_EQ(styles(sys[4]), "Bold Italic,Bold,Regular");
  EXPECT_EQ(sys[4].variations[0].compactStyle, "BoldItalic");
  for (size_t i = 0; i < sys.size(); i++) EXPECT_EQ(sys[i].index, int32_t(i));
}

// Loading joins only neighbouring faces, so Times, split by other families, comes out three times
// and the five faces make five families. The merge reduces them to three and sorts them in
// descending order, with "<Unknown>" last because '<' sorts before letters.
TEST(FontFamilies, DocumentFamiliesAreSortedAndMergedByStyle) {
  auto doc = LoadFamilies(faces({{"Times", "Regular", "Times"},
                                 {"Arial", "Bold", "Arial,Bold"},
                                 {"Times", "Bold", "Times,Bold"},
                                 {"", "Regular", "F1"},
                                 {"Times", "Regular", "TimesNewRoman"}}),
                          FONT_KIND_DOCUMENT);
  MergeDocFamilies(doc);
  ASSERT_EQ(doc.size(), 3u);
  EXPECT_EQ(doc[0].family, "Times");
  EXPECT_EQ(styles(doc[0]), "Regular,Bold") << "the second Regular is the same style";
  EXPECT_EQ(doc[1].family, "Arial");
  EXPECT_EQ(doc[2].family, "<Unknown>");
}

// The arrays are in descending order and the full list is shown ascending. A recent font is
// matched by a face's display name but shown as its family, so "Gentium,Italic" gives Gentium.
// Repeats and names nobody has are dropped, and an installed family on top also keeps its place
// below the separator. With nothing on top there is no separator.
TEST(FontFamilies, RowsShowRecentFontsDocumentFamiliesAndInstalledOnes) {
  const auto sys = LoadFamilies(kInstalled, FONT_KIND_SYSTEM);
  auto doc = LoadFamilies(faces({{"Zapf", "Regular", "Zapf"}, {"Arial", "Bold", "Arial,Bold"}}), FONT_KIND_DOCUMENT);
  MergeDocFamilies(doc);
  struct Case {
    const char* what;
    std::vector<FontFamilyEntry> doc;
    std::vector<std::string> recent;
    const char* rows;
  } cases[] = {
      {"installed only", {}, {}, "Arial|Courier|Gentium|<Unknown>|Verdana"},
      {"document fonts first", doc, {}, "Arial|Zapf|--|Arial|Courier|Gentium|<Unknown>|Verdana"},
      {"a recent installed font on top, once", {}, {"Verdana", "Verdana", "Gentium,Italic"},
       "Verdana|Gentium|--|Arial|Courier|Gentium|<Unknown>|Verdana"},
      {"a recent document font leaves its section", doc, {"Arial,Bold"},
       "Arial|Zapf|--|Arial|Courier|Gentium|<Unknown>|Verdana"},
      {"a recent name no family has", {}, {"Nothing"}, "Arial|Courier|Gentium|<Unknown>|Verdana"},
  };
  // The case's own document array goes to names() as well, since the rows index into that array.
  for (const Case& c : cases) EXPECT_EQ(names(FamilyRows(c.doc, sys, c.recent), c.doc, sys), c.rows) << c.what;
  // The recent Arial,Bold is the installed family (found there first), and the document's Arial is
  // not shown in the document section.
  const auto rows = FamilyRows(doc, sys, {"Arial,Bold"});
  EXPECT_EQ(rows[0].kind, FONT_KIND_SYSTEM);
}

// Only family names are searched, ignoring case: "E" does not keep Arial or "<Unknown>", though
// both have a Regular style. The result stays in array order, so it runs opposite to the full
// list, and a filter that matches nothing leaves no lone separator.
TEST(FontFamilies, AFilterKeepsFamiliesHoldingItInArrayOrder) {
  const auto sys = LoadFamilies(kInstalled, FONT_KIND_SYSTEM);
  auto doc = LoadFamilies(faces({{"Garamond", "Regular", "Garamond"}, {"Times", "Bold", "Times,Bold"}}), FONT_KIND_DOCUMENT);
  MergeDocFamilies(doc);
  EXPECT_EQ(names(FilteredRows(doc, sys, "ar"), doc, sys), "Garamond|--|Arial");
  EXPECT_EQ(names(FilteredRows({}, sys, "E"), {}, sys), "Verdana|Gentium|Courier");
  EXPECT_EQ(names(FilteredRows(doc, sys, "zzz"), doc, sys), "");
}

TEST(FontFamilies, AFamilyChangeKeepsThePreferredStyleElseRegularElseTheFirst) {
  const auto sys = LoadFamilies(kInstalled, FONT_KIND_SYSTEM);
  const FontFamilyEntry& arial = sys[4];
  const FontFamilyEntry& gentium = sys[2];
  // "bolditalic" finds "Bold Italic", so blanks and case do not count. "Light" exists in neither
  // family: Arial falls back to Regular, and Gentium, which has none, to its first variation,
  // Italic. "Bold" fits both numbered Gentium faces and takes the first.
  struct Case {
    const FontFamilyEntry* family;
    const char* preferred;
    const char* style;
  } cases[] = {
      {&arial, "BoldItalic", "Bold Italic"}, {&arial, "bolditalic", "Bold Italic"}, {&arial, "Light", "Regular"},
      {&arial, "", "Regular"},               {&gentium, "Light", "Italic"},          {&gentium, "Bold", "Bold 0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.family->variations[size_t(PickVariation(*c.family, c.preferred))].uniqueStyle, c.style)
        << c.family->family << " " << c.preferred;
  // A family without variations has nothing to pick and gives -1, so callers must check for it
  // before using the result as an index.
  EXPECT_EQ(PickVariation(FontFamilyEntry{}, "Bold"), -1);
}

TEST(FontFamilies, TheSelectionsFontIsFoundByItsDisplayName) {
  const auto sys = LoadFamilies(kInstalled, FONT_KIND_SYSTEM);
  const auto rows = FamilyRows({}, sys, {});
  const FontMatch bold = FindCurrentFont(rows, {}, sys, "Arial,Bold", "No Common Font");
  ASSERT_EQ(bold.row, 0);
  // Three indices are chained here: the match gives a position in rows, that row gives a position
  // in sys, and the variation is a position within that family. Arial is row 0 although it is
  // sys[4].
  EXPECT_EQ(sys[size_t(rows[0].family)].variations[size_t(bold.variation)].style, "Bold");
  // An installed family's name has blanks that the tidied names drop.
  const auto liberation =
      LoadFamilies(faces({{"Liberation Sans", "Regular", "LiberationSans"}, {"Liberation Sans", "Bold", "LiberationSans,Bold"}}),
                   FONT_KIND_SYSTEM);
  const FontMatch found = FindCurrentFont(FamilyRows({}, liberation, {}), {}, liberation, "LiberationSans,Bold", "No Common Font");
  ASSERT_EQ(found.row, 0);
  EXPECT_EQ(liberation[0].variations[size_t(found.variation)].style, "Bold");
  // The last argument is the text that stands for a mixed selection, and a name equal to it is not
  // looked up. "Arial,Black" has a known family but no such style, and that counts as not found:
  // unlike PickVariation, this search does not fall back to another style.
  for (const char* none : {"No Common Font", "", "Helvetica", "Arial,Black"}) {
    const FontMatch m = FindCurrentFont(rows, {}, sys, none, "No Common Font");
    EXPECT_EQ(m.row, -1) << none;
  }
}

TEST(FontFamilies, ExamplePicturesAreNamedInTheirFolder) {
  const std::string a = FontCachePath("/f", "Arial", "Bold");
  EXPECT_EQ(a.rfind("/f/", 0), 0u);
  // The folder and its slash take 3 of the 71 characters.
  EXPECT_EQ(a.size(), 3 + 64 + 4u);
  EXPECT_EQ(FontCachePath("/f", "../../x", "Bold").rfind("/f/", 0), 0u);
  // The style is part of the name, so two faces of one family do not share a picture.
  EXPECT_NE(FontCachePath("/f", "Arial", "Bold"), FontCachePath("/f", "Arial", "Regular"));
  // Without a folder there is no path at all, rather than one that starts at the root.
  EXPECT_EQ(FontCachePath("", "Arial", "Bold"), "");
}

}  // namespace
