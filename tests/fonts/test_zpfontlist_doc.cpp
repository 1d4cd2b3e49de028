// The document font list and the look-ups over font lists, on hand-written files.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "content/content_testutil.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zpresourcepages.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontname.h"
#include "ftface_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/fontname.h"

namespace {

using ftfacetest::stream;

// A PDF whose pages each use the fonts of one Font resources dictionary: pageFonts[i] is the text
// inside page i's "<< /Font << ... >> >>"; objects are numbered from 3 on after the pages.
struct Pages {
  // The fonts reach their page through its resources alone. A font is named here as "/A 7 0 R ",
  // with the number given by ref().
  std::vector<std::string> pageFonts;
  std::vector<std::string> extra;  // objects numbered after the pages' page and content objects
};

// An object's place in the vector fixes its number: 1 is the catalog, 2 the page tree, page i is 3
// + 2i and its content 4 + 2i. With two pages, the pages are 3 and 5, the contents 4 and 6, and
// the first extra object is 7.
std::string pagesPdf(const Pages& p) {
  int n = static_cast<int>(p.pageFonts.size());
  int firstExtra = 3 + 2 * n;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < n; i++) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int i = 0; i < n; i++) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << " +
                      p.pageFonts[i] + " >> >> /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    // The content fills a square and selects no font, so a font in the list was found through the
    // resources and not through shown text.
    objects.push_back(stream("", "0 0 1 1 re f"));
  }
  (void)firstExtra;
  // The extra objects must come last and in their given order, because ref(pages, k) counts them
  // from 3 + 2 * pages.
  objects.insert(objects.end(), p.extra.begin(), p.extra.end());
  return makePdf(objects);
}

// Object number of extra object k of a file of n pages.
std::string ref(int pages, int k) { return std::to_string(3 + 2 * pages + k) + " 0 R"; }

// more goes unchanged into the dictionary, so a test can add keys such as "/OffDisc 1". No
// descriptor is written, so these fonts have no embedded program.
std::string type1(const char* name, const std::string& more = "") {
  return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " " + more + " >>";
}

// The document is closed in TearDown, before the members are destroyed. The library state and the
// temporary directory therefore outlive it.
class DocFontList : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* doc = nullptr;
  void SetUp() override { ASSERT_EQ(zpd.status, 0); }
  void TearDown() override { zpDocClose(doc); }
  void open(const Pages& p) {
    std::string path = dir.file("fonts.pdf");
    writeFile(path, pagesPdf(p));
    doc = zpDocOpen(path.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  // Copies the names in list order, so the result stays usable after the list is dropped. A null
  // list gives an empty vector.
  std::vector<std::string> names() {
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(doc, &count);
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < count; i++) out.push_back(list[i].name);
    return out;
  }
};

// The extra objects are 7 to 10. /A on the first page and /C on the second both point to object 7,
// which must give one entry, and object 10 must give none.
TEST_F(DocFontList, OneEntryPerFontSortedAndBrokenFontsLeftOut) {
  // Page 1 and 2 share Times; a font without Subtype cannot be loaded and is left out.
  open({{"/A " + ref(2, 0) + " /B " + ref(2, 1) + " /X " + ref(2, 3), "/C " + ref(2, 0) + " /D " + ref(2, 2)},
        {type1("Times-Roman"), type1("Courier"), type1("Arial-BoldMT"), "<< /Type /Font /BaseFont /Broken >>"}});
  // Comparing vectors checks the order as well as the names, and the count with them: four font
  // objects leave three entries.
  EXPECT_EQ(names(), (std::vector<std::string>{"Arial-BoldMT", "Courier", "Times-Roman"}));
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  ASSERT_EQ(count, 3);
  for (int32_t i = 0; i < count; i++) {
    EXPECT_NE(list[i].font, nullptr);
    EXPECT_NE(list[i].fontDict, nullptr);
    EXPECT_EQ(list[i].resourcePageFont, 0u);
  }
  // Built once and kept.
  EXPECT_EQ(zpDocGetFontList(doc, &count), list);
  // The two accessors must reach the same kept list as zpDocGetFontList, not build another one.
  EXPECT_EQ(zpDocFontListGet(doc), list);
  EXPECT_EQ(zpDocFontListCount(doc), 3);
}

TEST_F(DocFontList, NamelessType3FontsAreNumbered) {
  const std::string t3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> "
      "/Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [0] >>";
  // The two fonts have the same text but are separate objects, 5 and 6, so each gets an entry and
  // a number of its own. Neither has a BaseFont to take a name from.
  open({{"/T0 " + ref(1, 0) + " /T1 " + ref(1, 1)}, {t3, t3}});
  std::vector<std::string> got = names();
  // A set leaves open which font gets which number. If both had got the same name, the set would
  // hold one element and the comparison would fail.
  std::set<std::string> set(got.begin(), got.end());
  EXPECT_EQ(set, (std::set<std::string>{"type3Font0", "type3Font1"}));
}

// Two different programs under one tagged name could not be told apart by name, so one of them
// must be renamed. Dictionaries that share a program must still end up with the same name.
TEST_F(DocFontList, ClashingSubsetNamesWithDifferentProgramsGetAFreshTag) {
  auto embedded = [](int descriptor) {
    return "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Foo /FontDescriptor " + std::to_string(descriptor) +
           " 0 R >>";
  };
  // With one page the extras start at 5. Fonts 5 and 11 use descriptor 7 and program 9, while font
  // 6 uses descriptor 8 and program 10. That makes three dictionaries but two programs.
  auto descriptor = [](int program) {
    return "<< /Type /FontDescriptor /FontName /ABCDEF+Foo /Flags 32 /FontBBox [0 0 1 1] /ItalicAngle 0 /Ascent 1 "
           "/Descent 0 /StemV 1 /FontFile " +
           std::to_string(program) + " 0 R >>";
  };
  // Objects 5..: three fonts under one name; the first and third share a program.
  open({{"/F1 5 0 R /F2 6 0 R /F3 11 0 R"},
        {embedded(7), embedded(8), descriptor(9), descriptor(10), stream("/Length1 3", "one"), stream("/Length1 3", "two"),
         embedded(7)}});
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  ASSERT_EQ(count, 3);
  // Slot 0 is for the program of the first entry, whichever that is, and slot 1 for the other
  // program. The test thus does not depend on the order of entries whose names clash.
  std::string byProgram[2];
  for (int32_t i = 0; i < count; i++) {
    std::string name = list[i].name;
    // A subset tag is six letters and a plus sign, seven characters, so a longer name has
    // something left after the tag.
    ASSERT_GT(name.size(), 7u);
    EXPECT_EQ(std::string(dvkFontNameSkipSubset(name.c_str())), "Foo") << name;
    int program = list[i].fontFile == list[0].fontFile ? 0 : 1;
    // The first entry met for a program sets the expected name, and later entries with that
    // program must repeat it.
    if (byProgram[program].empty()) byProgram[program] = name;
    EXPECT_EQ(name, byProgram[program]) << "dictionaries of one program share its name";
    // The dictionary and the descriptor bear the entry's name.
    char dictName[128];
    zpFontDictGetName(list[i].fontDict, dictName, sizeof dictName);
    EXPECT_EQ(name, dictName);
    // Fonts 5 and 11 share one descriptor, so its single FontName has to agree with both entries.
    // This works only if a rename covers all dictionaries of a program.
    ZPDict* descriptorDict = zpDictProbeDict(list[i].fontDict, "FontDescriptor");
    ASSERT_NE(descriptorDict, nullptr);
    ZPObj* fontName = zpDictProbe(descriptorDict, "FontName");
    ASSERT_TRUE(fontName && fontName->kind == ZPOBJ_NAME);
    EXPECT_EQ(name, zpNameGetStr(fontName->payload.name));
  }
  // Together the two checks say that one program keeps ABCDEF+Foo and the other gets a different
  // tag.
  EXPECT_NE(byProgram[0], byProgram[1]);
  EXPECT_TRUE(byProgram[0] == "ABCDEF+Foo" || byProgram[1] == "ABCDEF+Foo");
}

// The limit acts between pages, not within one. The first page alone exceeds it by five and is
// still collected in full, and the second page is then not read.
TEST_F(DocFontList, CollectingStopsAfterThePageThatPassesTheLimit) {
  Pages p;
  std::string first, second;
  for (int i = 0; i < ZPFONTLIST_MAX_COLLECTED + 5; i++) {
    first += "/F" + std::to_string(i) + " " + ref(2, i) + " ";
    // Extras are pushed in the same order as the references above, so /Fi points to the font named
    // Fonti.
    p.extra.push_back(type1(("Font" + std::to_string(i)).c_str()));
  }
  // The loop used extra indexes 0 to ZPFONTLIST_MAX_COLLECTED + 4, so the font of the second page
  // takes the next one.
  second = "/G " + ref(2, ZPFONTLIST_MAX_COLLECTED + 5);
  p.extra.push_back(type1("LastPageFont"));
  p.pageFonts = {first, second};
  open(p);
  std::vector<std::string> got = names();
  EXPECT_EQ(got.size(), static_cast<size_t>(ZPFONTLIST_MAX_COLLECTED + 5));
  for (const std::string& name : got) EXPECT_NE(name, "LastPageFont");
}

TEST_F(DocFontList, ResourcePageFontsComeFirstAndAreMarked) {
  std::string resources = dir.file("resources.pdf");
  // Both files have one page, so ref(1, 0) is "5 0 R" in each, but it names a different object in
  // each file.
  writeFile(resources, pagesPdf({{"/R " + ref(1, 0)}, {type1("Courier-Bold")}}));
  open({{"/A " + ref(1, 0)}, {type1("Helvetica")}});
  ASSERT_EQ(zpDocAddResourcePages(doc, resources.c_str()), 0) << dvkErrorGetMessage();
  // A list is kept once it is built. Dropping it after the resource pages are added makes the next
  // query build one that includes their fonts.
  zpDocDropFontLists(doc);
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < count; i++)
    EXPECT_EQ(list[i].resourcePageFont, strcmp(list[i].name, "Courier-Bold") == 0 ? 1u : 0u) << list[i].name;
}

// The text engine's questions: a page font whose name a resource page's font has is answered by
// that font (names compared cleaned); OffDisc keeps a font from being replaced.
TEST_F(DocFontList, ResourcePageFontsStandInForFontsOfTheSameName) {
  std::string resources = dir.file("resources.pdf");
  writeFile(resources, pagesPdf({{"/R " + ref(1, 0) + " /S " + ref(1, 1)}, {type1("ABCDEF+Courier-Bold"), type1("Symbol")}}));
  open({{"/A " + ref(1, 0) + " /B " + ref(1, 1) + " /C " + ref(1, 2)},
        {type1("Courier-Bold"), type1("Helvetica"), type1("Symbol", "/OffDisc 1")}});
  // Asks for the list on every call, because the test drops it halfway and entries from the old
  // one must not be used. Both files have a font named Symbol, so the resourcePage mark is needed
  // to tell them apart.
  auto fontNamed = [&](const char* name, int resourcePage) -> ZPFont* {
    int32_t count = 0;
    ZPFontListEntry* list = zpDocGetFontList(doc, &count);
    for (int32_t i = 0; list && i < count; i++)
      if (strcmp(list[i].name, name) == 0 && int(list[i].resourcePageFont) == resourcePage) return list[i].font;
    return nullptr;
  };
  ZPFont* courier = fontNamed("Courier-Bold", 0);
  ASSERT_NE(courier, nullptr);
  // Starts at a value the look-up does not answer with, so the 0 expected below must have been
  // written by the call.
  int found = -1;
  // Without resource pages every font counts as one of them and stands for itself.
  EXPECT_EQ(zpDocIsResourcePageFont(doc, courier), 1);
  EXPECT_EQ(zpDocFindResourcePageFont(courier, doc, &found), courier);
  // A font is returned although found is 0: found tells whether another font was put in its place,
  // not whether there is a result.
  EXPECT_EQ(found, 0);

  ASSERT_EQ(zpDocAddResourcePages(doc, resources.c_str()), 0) << dvkErrorGetMessage();
  zpDocDropFontLists(doc);
  // Looked up again, since the earlier pointer came from the list that was just dropped.
  courier = fontNamed("Courier-Bold", 0);
  ZPFont* standIn = fontNamed("ABCDEF+Courier-Bold", 1);
  ZPFont* helvetica = fontNamed("Helvetica", 0);
  ZPFont* symbol = fontNamed("Symbol", 0);
  ASSERT_TRUE(courier && standIn && helvetica && symbol);
  EXPECT_EQ(zpDocIsResourcePageFont(doc, courier), 0);
  EXPECT_EQ(zpDocIsResourcePageFont(doc, standIn), 1);
  // This Symbol comes from the document itself, as the look-up with 0 shows. Its OffDisc key alone
  // makes the answer 1.
  EXPECT_EQ(zpDocIsResourcePageFont(doc, symbol), 1);  // OffDisc
  // The names differ as written, Courier-Bold against ABCDEF+Courier-Bold, and are equal once the
  // subset tag is removed.
  EXPECT_EQ(zpDocFindResourcePageFont(courier, doc, &found), standIn);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(zpFontFindResourcePageFont(helvetica, doc, &found), helvetica);
  EXPECT_EQ(found, 0);
  // The resource file does have a Symbol font, but OffDisc makes the document's font answer for
  // itself.
  EXPECT_EQ(zpDocFindResourcePageFont(symbol, doc, &found), symbol);
  EXPECT_EQ(found, 0);
}

TEST_F(DocFontList, LookUpsInTheDocumentList) {
  open({{"/A " + ref(1, 0) + " /B " + ref(1, 1) + " /C " + ref(1, 2)},
        {type1("ABCDEF+ArialMT"), type1("Times-Bold", "/DravikFont true"), type1("Times-Roman")}});
  int32_t count = 0;
  ZPFontListEntry* list = zpDocGetFontList(doc, &count);
  ASSERT_EQ(count, 3);
  auto fontNamed = [&](const char* name) {
    for (int32_t i = 0; i < count; i++)
      if (strcmp(list[i].name, name) == 0) return list[i].font;
    // The cast gives both return statements the type ZPFont*. With a bare nullptr the lambda's
    // return type could not be deduced.
    return static_cast<ZPFont*>(nullptr);
  };
  ZPFont* arial = fontNamed("ABCDEF+ArialMT");
  ZPFont* timesBold = fontNamed("Times-Bold");
  ZPFont* timesRoman = fontNamed("Times-Roman");
  ASSERT_TRUE(arial && timesBold && timesRoman);

  // Exact names: the subset tag is ignored on both sides, except by the list-name look-up.
  EXPECT_EQ(zpDocFindFontExact(doc, "ArialMT", 0), arial);
  EXPECT_EQ(zpDocFindFontExact(doc, "QWERTY+ArialMT", 0), arial);
  EXPECT_EQ(zpDocFindFontExact(doc, "arialmt", 0), nullptr);
  EXPECT_EQ(zpDocFindFontByListName(doc, "ArialMT"), nullptr);
  EXPECT_EQ(zpDocFindFontByListName(doc, "ABCDEF+ArialMT"), arial);
  // Editor fonts carry DravikFont.
  EXPECT_EQ(zpDocFindEditorFontExact(doc, "Times-Roman"), nullptr);
  // Times-Roman is in the list too, but without the DravikFont key this look-up does not return
  // it.
  EXPECT_EQ(zpDocFindEditorFontExact(doc, "Times-Bold"), timesBold);
  // Tidied names: case and the PS/MT markers.
  EXPECT_EQ(zpDocFindUsedFont(doc, "arialmt"), arial);
  // "Arial" reaches ABCDEF+ArialMT because tidying drops both the tag and the MT marker.
  EXPECT_EQ(zpDocFindFont(doc, "Arial"), arial);
  EXPECT_EQ(zpDocFindFont(doc, "Nothing"), nullptr);
  // Finding nothing is an ordinary answer: the failed look-up for "Nothing" leaves the error code
  // at 0.
  EXPECT_EQ(dvkErrorGetCode(), 0);
  // By family and style.
  EXPECT_EQ(zpDocFindEditorFont(doc, "times", 1, 0), timesBold);
  // The third argument is the style: 1 is bold, 0 regular, 2 italic. Times-Roman is returned
  // without having DravikFont, so with 0 as last argument this look-up does not require the key.
  EXPECT_EQ(zpDocFindEditorFont(doc, "times", 0, 0), timesRoman);
  EXPECT_EQ(zpDocFindEditorFont(doc, "times", 2, 0), nullptr);
  // Matching arrays: bold -1 takes any style.
  int32_t n = 0;
  ZPFont** all = zpDocGetMatchingFontsArray(doc, &n, "Times", 0, -1, 0);
  EXPECT_EQ(n, 0);  // tidied names keep their style words: "TimesBold", "TimesRoman"
  free(all);
  ZPFont** bold = zpDocGetMatchingFontsArray(doc, &n, "Times-Bold", 1, 1, 0);
  // Stops the test before bold[0] is read if the array is empty. The caller frees the array, also
  // when the count is 0.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(bold[0], timesBold);
  free(bold);
  // The next font of the same name: none after the last.
  EXPECT_EQ(zpDocFindNextSameFont(doc, arial), nullptr);
}

TEST_F(DocFontList, InstalledLookUpsTakeTheDocumentsInstalledList) {
  open({{"/A " + ref(1, 0)}, {type1("Helvetica")}});
  int32_t docCount = 0;
  ZPFontListEntry* docList = zpDocGetFontList(doc, &docCount);
  ASSERT_EQ(docCount, 1);
  // An installed list of two entries: one already loaded into the document, one not.
  ZPFontListEntry* installed = zpFontListCreate(3);
  ASSERT_NE(installed, nullptr);
  ASSERT_EQ(zpFontListSetEntry(installed, 0, "LiberationSans", "/fonts/LiberationSans-Regular.ttf", "Liberation Sans",
                               "Regular", 0, 0),
            0);
  // The entry named LiberationSans is given the document's Helvetica font. Getting that pointer
  // back shows that the entry was matched and its loaded font used, without its file being read.
  installed[0].font = docList[0].font;
  ASSERT_EQ(zpFontListSetEntry(installed, 1, "DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                               "DejaVu Sans", "Bold", 0, 0),
            0);
  ASSERT_EQ(zpFontListSetEntry(installed, 2, "GoneSans", "/no/such/GoneSans.ttf", "Gone Sans", "Regular", 0, 0), 0);
  // From here on, look-ups called with a null list and a count of 0 search this installed list.
  zpDocSetFontList2(doc, installed, 3, 1);

  EXPECT_EQ(zpFontListLoadFont(nullptr, 0, doc, "liberationsans", 0), docList[0].font);
  // The path is compared without regard to case, as the name is in the look-up before it.
  EXPECT_EQ(zpSystemFontLoadByPath(doc, "/FONTS/liberationsans-regular.ttf"), docList[0].font);
  EXPECT_EQ(zpSystemFindFont(doc, "LiberationSans"), docList[0].font);
  EXPECT_EQ(zpFontListLoadEntryDict(installed, 0, doc), docList[0].font->dict);
  // An entry loaded from its file becomes a font of the document, once.
  dvkErrorClear();
  ZPFont* dejaVu = zpFontListLoadFont(nullptr, 0, doc, "DejaVuSans-Bold", 0);
  ASSERT_NE(dejaVu, nullptr) << dvkErrorGetMessage();
  // A font loaded from an installed file carries OffDisc, the key that keeps a font from being
  // replaced by one of a resource page.
  EXPECT_NE(zpDictProbe(dejaVu->dict, "OffDisc"), nullptr);
  // The second request must give the same pointer, so the file is not turned into a second font of
  // the document.
  EXPECT_EQ(zpFontListLoadFont(nullptr, 0, doc, "DejaVuSans-Bold", 0), dejaVu);
  // An entry whose file has gone cannot be loaded, and says why.
  EXPECT_EQ(zpFontListLoadFont(nullptr, 0, doc, "GoneSans", 0), nullptr);
  EXPECT_NE(dvkErrorGetCode(), 0);
  // Clears the error left by GoneSans. Otherwise the check for code 0 below would see that one
  // instead of the result of its own search.
  dvkErrorClear();
  // A search that finds nothing records nothing.
  EXPECT_EQ(zpFontListLoadFont(nullptr, 0, doc, "Missing", 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_TRUE(zpFontListEntryMatches(&installed[1], "DejaVuSans-Bold", 1, -1, 0));
  // Accepting any style with -1 does not loosen the name: "DejaVuSans" is not enough for
  // DejaVuSans-Bold.
  EXPECT_FALSE(zpFontListEntryMatches(&installed[1], "DejaVuSans", 1, -1, 0));
  EXPECT_TRUE(zpFontListEntryMatches(&installed[1], "DejaVuSans-Bold", 0, 1, 0));
  // The name fits, but 0 as the fourth argument asks for a font that is not bold. With 1, the line
  // before, the same entry matches.
  EXPECT_FALSE(zpFontListEntryMatches(&installed[1], "DejaVuSans-Bold", 0, 0, 0));
}

TEST_F(DocFontList, QueriesOnTheEntries) {
  open({{"/A " + ref(1, 0) + " /B " + ref(1, 1)},
        {type1("Helvetica-Bold"), "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial,Bold >>"}});
  ZPFontListEntry* list = zpDocFontListGet(doc);
  ASSERT_EQ(zpDocFontListCount(doc), 2);
  // The entry is found by name so the test does not rely on the sort order. With two entries, the
  // other index is 1 - arial.
  int32_t arial = strcmp(list[0].name, "ABCDEF+Arial,Bold") == 0 ? 0 : 1;
  int32_t helvetica = 1 - arial;
  EXPECT_STREQ(zpFontListGetTypeStr(list, helvetica), "Type 1");
  EXPECT_STREQ(zpFontListGetTypeStr(list, arial), "Truetype");
  EXPECT_STREQ(zpFontListGetDisplayName(list, arial), "ABCDEF+Arial,Bold");
  // The family is returned as an allocated string that the caller frees. Both the tag and the
  // style after the comma are gone: "ABCDEF+Arial,Bold" gives "Arial".
  char* family = zpFontListGetFamilyName(list, arial);
  ASSERT_NE(family, nullptr);
  EXPECT_STREQ(family, "Arial");
  free(family);
  EXPECT_STREQ(zpFontListGetSubFamilyName(list, arial, nullptr), "Bold");
  EXPECT_STREQ(zpFontListGetSubFamilyName(list, helvetica, "Helvetica"), "Bold");
  EXPECT_EQ(zpFontListIsEmbedded(list, helvetica), 0);
  EXPECT_EQ(zpFontListHasToUnicode(list, helvetica), 0);
  // The reverse look-up: from a font pointer back to its index, which must be the one the pointer
  // was taken from.
  EXPECT_EQ(zpFontListFindFont(list, 2, list[arial].font), arial);
  EXPECT_STREQ(zpFontListFindFontName(list, 2, list[helvetica].font), "Helvetica-Bold");
}

}  // namespace
