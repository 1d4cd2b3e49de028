// A configuration read into the engine's records and written back, and the style's own sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "analysis/dvkentity.h"
#include "analysis/runway.h"
#include "export/dvkexportconfig.h"
#include "export/dvkexportprefs.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "tool_testutil.h"

namespace {

// Checks how export configurations are read into engine records and written back, by two routes.
// Whole files go through the export-config command, where the output bytes, messages and exit
// status are compared. Single sections are parsed from text in memory, behind a common file
// header, and loaded into a style whose fields are then read directly. Export preferences and
// picture styles are tested on records of their own. The caller owns the parsed preferences and
// frees them.
DVKPrefs* parse(const std::string& sections) {
  std::string text = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n" + sections;
  DVKPrefs* prefs = nullptr;
  EXPECT_EQ(dvkPrefsParse(&prefs, text.c_str(), nullptr, nullptr, nullptr), 0) << dvkErrorGetMessage();
  return prefs;
}

std::string narrow(const ichar* text) {
  if (!text) return "<none>";
  char* utf8 = istrtoUTF8Alloc(text);
  std::string s = utf8 ? utf8 : "";
  free(utf8);
  return s;
}

TEST(ExportConfig, TheInstalledConfigurationComesBackByteForByte) {
  TempDir dir;
  const std::string installed = taveloSourceDataDir() + "/OrvaloX.cfg";
  ToolRun r = tvtool("export-config " + q(installed) + " " + q(dir.file("out.cfg")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("sections: "), std::string::npos);
  EXPECT_EQ(readFile(dir.file("out.cfg")), readFile(installed));
}

// The first pass may change the spelling, as with TRUE, which becomes 1. The second pass reads the
// engine's own spelling, so its output must equal the first one byte for byte.
TEST(ExportConfig, EverySectionKindSurvivesOneRound) {
  TempDir dir;
  // Written once by the engine, then read and written again: the bytes must not move.
  writeFile(dir.file("in.cfg"),
            "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n"
            "[PREFS]\nLanguage =de_DE;\nOutput Format =4;\nLink text for next =Weiter \\; -&gt\\;;\nRuler Units =Picas;\n[-- END --]\n"
            "[LIMITS]\nPageComplexity =500;\n[-- END --]\n"
            "[BOLD MARKUP]\nStart =<b>;\nPrefix =dropped;\nEnd =</b>;\nNesting Level =3;\n[-- END --]\n"
            "[CHAR MAP]\n'&' =&amp\\;;\nx2014 =--;\nEncoding =ISO-8859-2;\n[-- END --]\n"
            "[SOMETHING ELSE]\nkept =as it is;\n[-- END --]\n"
            "[FONT MAP:*Dingbats*]\nSymbol =1;\nd110 =\xE2\x96\xA0;\n[-- END --]\n"
            "[CSS STYLE]\nPath =s.css;\nFormat =[INFOTABLE];\nFontDef =f;\nColorDef =c;\nParaDef =p;\n"
            "PictureDef =i;\nGalleyDef =g;\nGenSetDef =;\n[-- END --]\n"
            "[HEADLINE]\nStart =<h2>;\nEnd =</h2>;\nForce Output =TRUE;\n[-- END --]\n");
  ASSERT_EQ(tvtool("export-config " + q(dir.file("in.cfg")) + " " + q(dir.file("one.cfg"))).status, 0);
  ASSERT_EQ(tvtool("export-config " + q(dir.file("one.cfg")) + " " + q(dir.file("two.cfg"))).status, 0);
  const std::string one = readFile(dir.file("one.cfg"));
  EXPECT_EQ(readFile(dir.file("two.cfg")), one);

  // The sections keep the file's order; what the engine does not read is carried.
  size_t at = 0;
  // Each search starts where the previous name was found, so a section written out of order is not
  // found and the test stops there.
  for (const char* name : {"[PREFS]", "[LIMITS]", "[BOLD MARKUP]", "[CHAR MAP]", "[SOMETHING ELSE]",
                           "[FONT MAP:*Dingbats*]", "[CSS STYLE]", "[HEADLINE]"}) {
    size_t found = one.find(name, at);
    ASSERT_NE(found, std::string::npos) << name << "\n" << one;
    at = found;
  }
  // Character map keys come back in octal: '&' is code 38, written 046, and x2014 is 8212, written
  // 20024. The font map's d110 keeps its decimal form.
  for (const char* line : {"Language =de_DE;", "Ruler Units =Picas;", "Link text for next =Weiter \\; -&gt\\;;",
                           "kept =as it is;", "PageComplexity =500;", "Nesting Level =3;", "046 =&amp\\;;",
                           "20024 =--;", "d110 =\xE2\x96\xA0;", "Force Output =1;"})
    EXPECT_NE(one.find(line), std::string::npos) << line;
  EXPECT_EQ(one.find("dropped"), std::string::npos);  // markup lists keep no prefix
}

TEST(ExportConfig, AMalformedSectionIsAnErrorAndNothingIsWritten) {
  TempDir dir;
  // The section has every key up to PictureDef but no GalleyDef, the key that the error message
  // has to name.
  writeFile(dir.file("in.cfg"),
            "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n"
            "[CSS STYLE]\nPath =s.css;\nFormat =x;\nFontDef =f;\nColorDef =c;\nParaDef =p;\nPictureDef =i;\n[-- END --]\n");
  ToolRun r = tvtool("export-config " + q(dir.file("in.cfg")) + " " + q(dir.file("out.cfg")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 11: Error loading CSS preferences: GalleyDef"), std::string::npos) << r.out;
  EXPECT_FALSE(exists(dir.file("out.cfg")));
  // Both keys mean the same character: d65 is decimal 65 and 101 is read as octal, 64 + 1 = 65.
  // Duplicates are found by code, not by spelling.
  writeFile(dir.file("dup.cfg"), "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[CHAR MAP]\nd65 =a;\n101 =b;\n[-- END --]\n");
  r = tvtool("export-config " + q(dir.file("dup.cfg")) + " " + q(dir.file("out.cfg")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 36: Duplicate definition"), std::string::npos) << r.out;
  EXPECT_EQ(tvtool("export-config " + q(dir.file("none.cfg")) + " " + q(dir.file("out.cfg"))).status, 1);
  // Status 2 is for a command given without its output name; a configuration that cannot be loaded
  // gives 1.
  EXPECT_EQ(tvtool("export-config " + q(dir.file("dup.cfg"))).status, 2);
}

// Members are built in order, so the global state exists before the runway and the style. TearDown
// frees these two while that state is still alive, as members are destroyed only after it.
class StyleConfig : public ::testing::Test {
 protected:
  ScopedGlobal global;
  Runway* runway = runwayCreate(nullptr);
  DVKStyle* style = dvkStyleCreate();
  void TearDown() override {
    dvkStyleFree(style);
    runwayFree(runway);
  }
};

TEST_F(StyleConfig, SectionsLoadWithTheirEntitiesFlagsAndBands) {
  // The three spellings of Force Output differ on purpose: TRUE and 1 switch it on, yes does not.
  // The 25 bands are more than the style takes.
  DVKPrefs* prefs = parse(
      "[HEADLINE]\nStart =<h1>;\nEnd =</h1>;\nForce Output =TRUE;\n[-- END --]\n"
      "[CAPTION]\nStart =<cap>;\nForce Output =yes;\n[-- END --]\n"
      "[PIC]\nStart =<img>;\nForce Output =1;\n[-- END --]\n"
      "[FONT BANDS]\nNumber of Bands =25;\nNormal Band =1;\nFont Band1 Start =<big>;\n[-- END --]\n"
      "[RESET ON]\nParagraph =true;\n[-- END --]\n"
      "[HYPERLINKS]\nSrc Start =<a>;\nSrc End =</a>;\nNesting Level =2;\n[-- END --]\n");
  // An error result does not mean that nothing was loaded: the sections before and after the band
  // table are checked below and hold their values.
  EXPECT_EQ(dvkStyleLoad(runway, style, prefs), DVK_ERR_OUT_OF_RANGE);  // the band table is refused
  EXPECT_EQ(style->sections[DVK_SECTION_HEADLINE].forceOutput, 1);
  EXPECT_EQ(style->sections[DVK_SECTION_CAPTION].forceOutput, 0);
  EXPECT_EQ(style->sections[DVK_SECTION_PIC].forceOutput, 1);
  EXPECT_EQ(narrow(style->sections[DVK_SECTION_CAPTION].end), "");
  EXPECT_EQ(dvkStyleGetFontBandCount(style), 0);
  // Of the low twelve bits only the lowest is set, the one for Paragraph, the single key given.
  EXPECT_EQ(style->resetBits & 0xFFF, 0x1u);
  EXPECT_EQ(style->resetBits & 0x2000, 0x2000u);  // no key touches the widget bits
  // The headline's texts are the Headline entity's too, which flows.
  int32_t headline = entityLookup(runway, "Headline");
  const ichar* start = nullptr;
  const ichar* end = nullptr;
  ASSERT_EQ(entityGetMarkup(runway, headline, &start, &end), 0);
  EXPECT_EQ(narrow(start), "<h1>");
  EXPECT_EQ(entityGetFlow(runway, headline), 1);
  // Without its own texts the bookmark link source copies the link source's.
  EXPECT_EQ(narrow(style->links[DVK_LINK_BOOKMARK_SOURCE].start), "<a>");
  // The section names only source texts, but its nesting level reaches the web links as well.
  EXPECT_EQ(style->links[DVK_LINK_WEB].nesting, 2);
  // The style is used after this, and its end text "</a>" is still read below, so it must not
  // depend on the parsed preferences staying alive.
  dvkPrefsFree(prefs);

  // A null text means "leave as it is", which differs from an empty one. A new link source start
  // also replaces the bookmark source's, which had been copied from it.
  ASSERT_EQ(dvkStyleSetHyperlinkMarkup(style, DVK_LINK_SOURCE, "<x>", nullptr, 0), 0);
  EXPECT_EQ(narrow(style->links[DVK_LINK_BOOKMARK_SOURCE].start), "<x>");
  EXPECT_EQ(narrow(style->links[DVK_LINK_SOURCE].end), "</a>");  // kept: no new end given
  EXPECT_EQ(dvkStyleSetHyperlinkMarkup(style, 6, "", "", 0), DVK_ERR_OUT_OF_RANGE);
  // The arguments are the number of bands and the normal band, which must be one of them: 4 of 3
  // is refused, 2 of 3 is taken.
  EXPECT_EQ(dvkStyleSetFontBands(style, 3, 4), DVK_ERR_OUT_OF_RANGE);
  ASSERT_EQ(dvkStyleSetFontBands(style, 3, 2), 0);
  // Band numbers run up to the count itself: with three bands, 4 is refused and 3 is accepted.
  EXPECT_EQ(dvkStyleSetFontBandMarkup(style, 4, "", "", 0), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkStyleSetFontBandMarkup(style, 3, "<s>", "</s>", 1), 0);
}

TEST_F(StyleConfig, TheCssSectionStopsAtItsFirstMissingKey) {
  DVKPrefs* prefs = parse(
      "[CSS STYLE]\nPath =  out\\\\styles.css;\nFormat =x;\nFontDef =f;\nColorDef =c;\nParaDef =p;\nPictureDef =i;\n[-- END --]\n");
  EXPECT_EQ(dvkCSSStyleLoad(style, prefs), DVK_ERR_READ_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Error loading CSS preferences: GalleyDef"), std::string::npos);
  // The value in the section is two spaces, then out, two backslashes and styles.css. The leading
  // spaces go and the escaped backslash ends up as one forward slash.
  EXPECT_STREQ(style->css->path, "out/styles.css");
  // Keys read before the missing one stay in the style, and the missing one is left null.
  EXPECT_EQ(narrow(style->css->pictureDef), "i");
  EXPECT_EQ(style->css->galleyDef, nullptr);
  dvkPrefsFree(prefs);
  // The name is compared without regard to case but as a whole, so "fontdef" is found and
  // "FontDefs" is not.
  EXPECT_EQ(dvkCSSStyleSetDef(style, "fontdef", "F"), 0);
  EXPECT_EQ(narrow(style->css->fontDef), "F");
  EXPECT_EQ(dvkCSSStyleSetDef(style, "FontDefs", "F"), DVK_ERR_INVALID_ARG);
}

TEST_F(StyleConfig, TheStyleSheetIsWrittenInsideTheOutputFolderOnly) {
  TempDir dir;
  const std::string folder = dir.file("export/out");  // missing: it is made
  ASSERT_NE(dvkCSSStyleSetFormat(style, "p { margin: 0 }\n"), nullptr);
  // The cases share one style and a path stays set until the next one, so the case without a path
  // has to come first. In "sub/..//../x.css" the first step up only returns to the output folder;
  // the second leaves it, so the path is refused although it starts inside.
  struct Case {
    const char* path;
    int code;
  } cases[] = {{nullptr, DVK_ERR_NO_SUCH_OBJECT}, {"none", DVK_ERR_NO_SUCH_OBJECT}, {"s", DVK_ERR_NO_SUCH_OBJECT},
               {"../escape.css", DVK_ERR_BAD_FILENAME}, {"/tmp/abs.css", DVK_ERR_BAD_FILENAME},
               {"sub/..//../x.css", DVK_ERR_BAD_FILENAME}, {"sub\\styles.css", 0}, {"styles.css", 0}};
  for (const Case& c : cases) {
    if (c.path) ASSERT_NE(dvkCSSStyleSetPath(style, c.path), nullptr);
    EXPECT_EQ(CSSStyleWrite(nullptr, style, folder.c_str()), c.code) << (c.path ? c.path : "(none)");
  }
  EXPECT_EQ(readFile(folder + "/styles.css"), "p { margin: 0 }\n");
  // The backslash in the path counts as a folder separator, and the missing folder sub is made on
  // the way.
  EXPECT_EQ(readFile(folder + "/sub/styles.css"), "p { margin: 0 }\n");
  // This is where "../escape.css" would have landed, one level above the output folder.
  EXPECT_FALSE(exists(dir.file("export/escape.css")));
}

TEST(ExportPrefs, TheEnginesRecordReadsAndWritesTheExportKeys) {
  ScopedGlobal global;
  DVKPrefs* store = dvkPrefsCreate("PALLEX", 100);
  // The defaults are put into the store first and the record is then filled from it, so the values
  // below have passed through the stored keys.
  ASSERT_EQ(dvkExportPrefsSetDefaults(store), 0);
  DVKExportPrefs prefs{};
  ASSERT_EQ(dvkExportPrefsLoad(&prefs, store), 0);
  EXPECT_EQ(prefs.outputFormat, 2);
  EXPECT_EQ(prefs.characterEncoding, -1);
  EXPECT_EQ(narrow(prefs.linkTextNext), "Next -&gt;");
  EXPECT_EQ(narrow(prefs.pageBreakText), "");
  prefs.scaleMode = 4;
  // A limit of 0 is not kept: after the save and load it comes back as 40, while the scale mode of
  // 4 returns unchanged.
  prefs.fontSizeLimit = 0;
  // The user's font maps go with the record: made empty by the load, written back by the save.
  ASSERT_NE(prefs.userInputMap, nullptr);
  EXPECT_FALSE(dvkInputMapHasFont(prefs.userInputMap, "*Dingbats"));
  ASSERT_NE(dvkInputMapSetTable(prefs.userInputMap, "*Dingbats"), nullptr);
  ASSERT_EQ(dvkInputMapSetSymbol(prefs.userInputMap, "*Dingbats", 1), 0);
  // Saved into a fresh store, so what is loaded back can come only from this save and not from the
  // defaults above.
  DVKPrefs* saved = dvkPrefsCreate("PALLEX", 100);
  ASSERT_EQ(dvkExportPrefsSave(&prefs, saved), 0);
  DVKExportPrefs back{};
  ASSERT_EQ(dvkExportPrefsLoad(&back, saved), 0);
  EXPECT_EQ(back.scaleMode, 4);
  EXPECT_EQ(back.fontSizeLimit, 40);
  EXPECT_TRUE(dvkInputMapHasFont(back.userInputMap, "*Dingbats"));
  EXPECT_TRUE(dvkExportPrefsIsKey("jpeg quality"));
  EXPECT_FALSE(dvkExportPrefsIsKey("Language"));
  dvkExportPrefsFree(&prefs);
  dvkExportPrefsFree(&back);
  // Freeing also clears the pointer inside the record, so the stack record does not keep a
  // dangling text.
  EXPECT_EQ(prefs.linkTextNext, nullptr);
  dvkPrefsFree(saved);
  dvkPrefsFree(store);
}

}  // namespace

// A picture style starts with the export's defaults; its setters keep their values in range.
TEST(PicStyle, DefaultsAndSettersKeepTheirRanges) {
  DVKPicStyle* pic = dvkPicStyleCreate();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(dvkPicStyleGetFlags(pic), 0x3001u);
  EXPECT_EQ(dvkPicStyleGetColourFormat(pic), 4);
  EXPECT_EQ(pic->quality, 85);
  EXPECT_EQ(pic->minWidth, 2);
  EXPECT_EQ(pic->minHeight, 2);
  char *first = nullptr, *second = nullptr;
  // The getter allocates both texts and the caller releases them with free, which has to happen
  // before the two pointers are filled again further down.
  dvkPicStyleGetTemplates(pic, &first, &second);
  EXPECT_STREQ(first, "Taken from page [PAGENUM] of [TITLE]");
  EXPECT_STREQ(second, "[AUTHOR]");
  free(first);
  free(second);
  // Quality: above 100 is 100, below 6 is 5.
  for (auto [given, kept] : {std::pair{101, 100}, {100, 100}, {6, 6}, {5, 5}, {0, 5}}) {
    dvkPicStyleSetQuality(pic, given);
    EXPECT_EQ(pic->quality, kept) << given;
  }
  EXPECT_EQ(dvkPicStyleSetColourFormat(pic, 5), 0);
  // The result 19 reports the value but does not undo the change, so a caller cannot take an error
  // to mean that the old format is still set.
  EXPECT_EQ(dvkPicStyleSetColourFormat(pic, 6), 19);
  EXPECT_EQ(dvkPicStyleGetColourFormat(pic), 6);  // stored all the same
  EXPECT_EQ(dvkPicStyleGetColourFormat(nullptr), -1);
  // A template is cut to 99 characters; a null text leaves its template.
  const std::string longText(150, 'x');
  // Of the 150 characters 99 are kept, without an error result. The null second argument leaves
  // "[AUTHOR]" in place.
  EXPECT_EQ(dvkPicStyleSetTemplates(pic, longText.c_str(), nullptr), 0);
  dvkPicStyleGetTemplates(pic, &first, &second);
  EXPECT_EQ(std::string(first), std::string(99, 'x'));
  EXPECT_STREQ(second, "[AUTHOR]");
  free(first);
  free(second);
  dvkPicStyleFree(pic);
  // Freeing null has to be accepted, so cleanup code needs no check of its own.
  dvkPicStyleFree(nullptr);
}
