// Font previews: cached pictures are named by a digest of the family and style, so no name a font
// or a PDF gives can put a file outside the cache folder or make two fonts share one; a preview
// draws its sample in the font at the asked size on the template's page, reports the characters
// the font lacks, leaves the page and the list entry as they were, keeps an existing picture and
// refuses what it cannot draw.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "editdoc_testutil.h"
#include "export/dvkfontpreview.h"
#include "fonts/zpfontlist.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

const char* const kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const std::string kTemplate = taveloSourceDataDir() + "/fonts/New Document.pdt";

std::string cachePath(const std::string& folder, std::string_view family, std::string_view style,
                      std::string_view suffix = "") {
  char out[DVK_FONTPREVIEW_PATH_SIZE];
  EXPECT_EQ(dvkFontPreviewCachePath(folder.c_str(), family, style, suffix, out, sizeof out), 0);
  return out;
}

TEST(FontPreviewCachePath, NamesFromFontsAndPdfsNeverChooseTheFile) {
  using namespace std::string_literals;
  const std::string folder = "/cache/font-example";
  const std::regex name("/cache/font-example/[0-9a-f]{64}\\.png");
  struct Case {
    const char* what;
    std::string family, style;
  } cases[] = {
      {"plain", "Liberation Serif", "Bold"},
      {"parent folder", "../../x", ""},
      {"parent in style", "Arial", "../../../etc/passwd"},
      {"separator", "a/b", "c"},
      {"absolute", "/tmp/owned", "Regular"},
      {"very long", std::string(5000, 'A'), std::string(300, 'B')},
      {"NUL inside", "Ari\0al"s, "Bold"},
      {"truncated at the NUL", "Ari", "Bold"},
      {"parts moved between family and style", "ab", "c"},
      {"the other split", "a", "bc"},
      {"control characters", "\n\r\t", "\x01"},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    const std::string path = cachePath(folder, c.family, c.style);
    EXPECT_TRUE(std::regex_match(path, name)) << c.what << ": " << path;
    EXPECT_EQ(path, cachePath(folder, c.family, c.style)) << c.what << ": the same name twice";
    EXPECT_TRUE(seen.insert(path).second) << c.what << ": shares its file with another font";
  }
  // A font without a family is the "<Unknown>" family; a suffix makes another picture of the font.
  EXPECT_EQ(cachePath(folder, "", "Bold"), cachePath(folder, "<Unknown>", "Bold"));
  EXPECT_NE(cachePath(folder, "Arial", "Bold", "example"), cachePath(folder, "Arial", "Bold"));
}

TEST(FontPreviewCachePath, RefusesWhatItCannotName) {
  ScopedGlobal global;
  char out[80] = "x";
  EXPECT_EQ(dvkFontPreviewCachePath(nullptr, "a", "b", "", out, sizeof out), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(dvkFontPreviewCachePath("", "a", "b", "", out, sizeof out), DVK_ERR_INVALID_ARG);
  // 64 digits and ".png" do not fit in 80 bytes after a 20-character folder.
  EXPECT_EQ(dvkFontPreviewCachePath("/twenty/characters/", "a", "b", "", out, 80), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(out, "");
}

// The template document and a one-entry font list of a Liberation face, with the family and style
// the test gives it (as a PDF's or a font file's naming table might).
class FontPreviewTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<OpenedEditDoc> opened;
  ZPFontListEntry* list = nullptr;

  void SetUp() override {
    if (!exists(kSerif)) GTEST_SKIP() << "needs fonts-liberation2 (" << kSerif << ")";
    if (!have("convert")) GTEST_SKIP() << "needs imagemagick";
    opened = std::make_unique<OpenedEditDoc>(kTemplate);
    ASSERT_NE(opened->doc, nullptr) << dvkErrorGetMessage();
    list = zpFontListCreate(1);
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    if (list) zpFontListFree(list, 1);
  }
  void entry(const char* family, const char* style) {
    ASSERT_EQ(zpFontListSetEntry(list, 0, "Liberation Serif", kSerif, family, style, 0, 0), 0);
  }
  DVKFontPreview request(const std::string& path, int width = 200, int height = 40) {
    DVKFontPreview r{};
    r.doc = opened->doc;
    r.list = list;
    r.count = 1;
    r.index = 0;
    r.width = width;
    r.height = height;
    r.path = nullptr;
    r.missingChars = 1;
    pathText = path;
    r.path = pathText.c_str();
    return r;
  }
  // The size of a picture and its number of dark pixels.
  static std::string facts(const std::string& png) {
    return run("convert " + q(png) + " -colorspace gray -threshold 50% -format '%w %h %[fx:round((1-mean)*w*h)]' info:")
        .out;
  }
  static int dark(const std::string& png) {
    int w = 0, h = 0, n = -1;
    sscanf(facts(png).c_str(), "%d %d %d", &w, &h, &n);
    return n;
  }
  std::string pathText;
};

TEST_F(FontPreviewTest, HostileNamesStayInTheCacheFolder) {
  const std::string cache = dir.file("font-example");
  for (const char* family : {"../../escaped", "a/b", "/tmp/owned"}) {
    entry(family, "../Bold");
    DVKFontPreview r = request(cache, 70, 21);
    r.folderMode = 1;
    r.example = 1;
    ASSERT_EQ(dvkFontPreviewCreate(&r), 0) << family << ": " << dvkErrorGetMessage();
    EXPECT_EQ(std::filesystem::path(r.written).parent_path(), cache) << family;
    EXPECT_GT(dark(r.written), 20) << family << ": the example shows the sample";
    free(r.missing);
  }
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 3) << "one picture a name, all in the cache folder";
  EXPECT_FALSE(exists("/tmp/owned.png"));
}

TEST_F(FontPreviewTest, DrawsTheSampleAndFindsTheCharactersTheFontLacks) {
  entry("Liberation Serif", "Regular");
  const std::string png = dir.file("preview.png");
  const std::u16string text = u"Hello \u6F22";
  DVKFontPreview r = request(png);
  r.sample = text.c_str();
  ZPPage* page = zpDocGetPage(dvkDocGetZPDoc(opened->doc), 0);
  int status = 0;
  zpPageGetVisList(page, &status);
  ZPVisual* lastBefore = zpPageGetLastVisual(page);
  ASSERT_EQ(dvkPageRenderFontPreview(&r), 0) << dvkErrorGetMessage();
  EXPECT_EQ(r.written, png);
  int w = 0, h = 0, n = 0;
  ASSERT_EQ(sscanf(facts(png).c_str(), "%d %d %d", &w, &h, &n), 3);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 40);
  EXPECT_GT(n, 100) << "the sample is drawn";
  ASSERT_NE(r.missing, nullptr);
  EXPECT_STREQ(r.missing, "\xE6\xBC\xA2") << "Liberation Serif has no CJK characters";
  free(r.missing);
  // The page keeps no sample, and the entry gives back the font it had (none): the next document
  // loads its own.
  EXPECT_EQ(zpPageGetLastVisual(page), lastBefore);
  EXPECT_EQ(list[0].font, nullptr);
  zpPageRelease(page);

  // A second preview of the same document: a font it has all characters of, and a default sample.
  DVKFontPreview again = request(dir.file("again.png"));
  ASSERT_EQ(dvkPageRenderFontPreview(&again), 0) << dvkErrorGetMessage();
  EXPECT_EQ(again.missing, nullptr);
  EXPECT_GT(dark(again.written), 100);
}

TEST_F(FontPreviewTest, KeepsAnExistingPictureUnlessCreatedAnew) {
  entry("Liberation Serif", "Regular");
  const std::string png = dir.file("kept.png");
  writeFile(png, "not a picture");
  DVKFontPreview r = request(png);
  ASSERT_EQ(dvkPageRenderFontPreview(&r), 0);
  EXPECT_EQ(readFile(png), "not a picture");
  ASSERT_EQ(dvkFontPreviewCreate(&r), 0) << dvkErrorGetMessage();
  EXPECT_GT(dark(png), 100) << "created anew: the old file is replaced by the picture";
  free(r.missing);
}

TEST_F(FontPreviewTest, RefusesWhatItCannotDraw) {
  entry("Liberation Serif", "Regular");
  const std::string png = dir.file("refused.png");
  struct Case {
    const char* what;
    void (*change)(DVKFontPreview&);
    int code;
  } cases[] = {
      {"zero width", [](DVKFontPreview& r) { r.width = 0; }, DVK_ERR_OUT_OF_RANGE},
      {"huge picture", [](DVKFontPreview& r) { r.height = 100000; }, DVK_ERR_OUT_OF_RANGE},
      {"index past the list", [](DVKFontPreview& r) { r.index = 1; }, DVK_ERR_OUT_OF_RANGE},
      {"negative index", [](DVKFontPreview& r) { r.index = -1; }, DVK_ERR_OUT_OF_RANGE},
      {"no document", [](DVKFontPreview& r) { r.doc = nullptr; }, DVK_ERR_INVALID_ARG},
  };
  for (const Case& c : cases) {
    DVKFontPreview r = request(png);
    c.change(r);
    EXPECT_EQ(dvkPageRenderFontPreview(&r), c.code) << c.what;
    EXPECT_FALSE(exists(png)) << c.what;
  }
  // A family in one picture needs the entry's family name.
  entry("", "Regular");
  DVKFontPreview nameless = request(png);
  nameless.familyMode = 1;
  EXPECT_EQ(dvkPageRenderFontPreview(&nameless), DVK_ERR_DOES_NOT_EXIST);
  EXPECT_FALSE(exists(png));
  entry("Liberation Serif", "Regular");
  ASSERT_EQ(zpFontListSetEntry(list, 0, "Gone", "/nonexistent/font.ttf", "Gone", "Regular", 0, 0), 0);
  DVKFontPreview r = request(png);
  EXPECT_NE(dvkPageRenderFontPreview(&r), 0) << "a font file that is gone";
  EXPECT_FALSE(exists(png));
}

TEST(FontPreviewTool, WritesAPictureOfAnInstalledFont) {
  if (!exists(kSerif)) GTEST_SKIP() << "needs fonts-liberation2";
  TempDir dir;
  const std::string png = dir.file("out.png");
  const ToolRun r = tvtool("font-preview 'Liberation Serif' " + q(png) + " --style Bold --size 300x50 --text 'Ab \xE6\xBC\xA2' --template " +
                           q(kTemplate) + " --cache " + q(dir.file("cache")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("(Liberation Serif Bold)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("missing \xE6\xBC\xA2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("picture " + dir.file("cache") + "/"), std::string::npos) << r.out;
  EXPECT_EQ(run("pngcheck " + q(png)).status, 0);
  EXPECT_EQ(run("identify -format '%w %h' " + q(png)).out, "300 50");
  for (const char* bad : {"'No Such Font Family' x.png", "'Liberation Serif' x.jpg", "'Liberation Serif' x.png --size 0x5"})
    EXPECT_NE(tvtool(std::string("font-preview ") + bad).status, 0) << bad;
  // The family, fitted and glyph-sample pictures: each draws something other than the plain one.
  const std::string plain = dir.file("plain.png");
  ASSERT_EQ(tvtool("font-preview 'Liberation Serif' " + q(plain) + " --text '\xE6\xBC\xA2 and a text too long to fit' "
                   "--template " + q(kTemplate)).status, 0);
  for (const char* flag : {"--family", "--fitted", "--glyph-samples"}) {
    const std::string other = dir.file(std::string(flag + 2) + ".png");
    const ToolRun drawn = tvtool("font-preview 'Liberation Serif' " + q(other) + " " + flag +
                                 " --text '\xE6\xBC\xA2 and a text too long to fit' --template " + q(kTemplate));
    ASSERT_EQ(drawn.status, 0) << flag << drawn.out;
    EXPECT_NE(readFile(other), readFile(plain)) << flag;
  }
}

// The dark pixels of a band of a picture: columns x0 to x1 and rows y0 to y1 (ends excluded).
int darkIn(const std::string& png, int x0, int y0, int x1, int y1) {
  const std::string crop = std::to_string(x1 - x0) + "x" + std::to_string(y1 - y0) + "+" + std::to_string(x0) + "+" +
                           std::to_string(y0);
  int n = -1;
  sscanf(run("convert " + q(png) + " -crop " + crop + " +repage -colorspace gray -threshold 50% -format "
             "'%[fx:round((1-mean)*w*h)]' info:")
             .out.c_str(),
         "%d", &n);
  return n;
}

TEST_F(FontPreviewTest, FittedTextIsScaledIntoThePictureWhereUnfittedTextIsCut) {
  entry("Liberation Serif", "Regular");
  const std::u16string text = u"A sample far too long for a picture of two hundred pixels";
  DVKFontPreview cut = request(dir.file("cut.png"));
  cut.sample = text.c_str();
  ASSERT_EQ(dvkPageRenderFontPreview(&cut), 0) << dvkErrorGetMessage();
  EXPECT_GT(darkIn(cut.written, 190, 0, 200, 40), 0) << "unfitted, the text runs off the right edge";
  for (int alignment : {0, int('L'), int('R')}) {
    DVKFontPreview fitted = request(dir.file("fitted" + std::to_string(alignment) + ".png"));
    fitted.sample = text.c_str();
    fitted.fitted = 1;
    fitted.alignment = alignment;
    ASSERT_EQ(dvkPageRenderFontPreview(&fitted), 0) << alignment << ": " << dvkErrorGetMessage();
    EXPECT_GT(dark(fitted.written), 100) << alignment;
    // Fitted, the text ends inside the picture (right-aligned, at its edge, leaving the left free).
    if (alignment == 'R')
      EXPECT_EQ(darkIn(fitted.written, 0, 0, 8, 40), 0) << "right-aligned";
    else
      EXPECT_EQ(darkIn(fitted.written, 198, 0, 200, 40), 0) << alignment << ": fitted, the text ends inside";
    free(fitted.missing);
  }
  free(cut.missing);
}

TEST_F(FontPreviewTest, AFamilyInOnePictureGivesEachFaceALineOfItsOwn) {
  zpFontListFree(list, 1);
  list = zpFontListCreate(4);
  ASSERT_NE(list, nullptr);
  const std::string folder = "/usr/share/fonts/truetype/liberation2/";
  const char* faces[][2] = {{"Regular", "LiberationSerif-Regular.ttf"},
                            {"Bold", "LiberationSerif-Bold.ttf"},
                            {"Italic", "LiberationSerif-Italic.ttf"}};
  for (int i = 0; i < 3; i++)
    ASSERT_EQ(zpFontListSetEntry(list, i, "Liberation Serif", (folder + faces[i][1]).c_str(), "Liberation Serif",
                                 faces[i][0], 0, 0),
              0);
  ASSERT_EQ(zpFontListSetEntry(list, 3, "Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               "Liberation Sans", "Regular", 0, 0),
            0);
  auto picture = [&](const char* name, int familyMode, int familyCount) {
    DVKFontPreview r = request(dir.file(name), 300, 120);
    r.count = 4;
    r.familyMode = familyMode;
    r.familyCount = familyCount;
    EXPECT_EQ(dvkPageRenderFontPreview(&r), 0) << name << ": " << dvkErrorGetMessage();
    free(r.missing);
    return std::string(r.written);
  };
  // A face alone: one line across the middle third.
  const std::string one = picture("one.png", 0, 0);
  EXPECT_EQ(darkIn(one, 0, 0, 300, 30), 0);
  EXPECT_GT(darkIn(one, 0, 40, 300, 80), 100);
  // The family: a line in each third, and the next family is not in it.
  const std::string family = picture("family.png", 1, 0);
  for (int band = 0; band < 3; band++) EXPECT_GT(darkIn(family, 0, band * 40, 300, band * 40 + 40), 100) << band;
  const std::string two = picture("two.png", 1, 2);
  EXPECT_GT(darkIn(two, 0, 0, 300, 60), 100);
  EXPECT_GT(darkIn(two, 0, 60, 300, 120), 100);
  EXPECT_EQ(darkIn(two, 0, 55, 300, 65), 0) << "two lines, each in its half";
  // The fixture frees a list of one entry.
  zpFontListFree(list, 4);
  list = nullptr;
}

TEST_F(FontPreviewTest, GlyphSamplesStandInForASampleTheFontCannotShow) {
  entry("Liberation Serif", "Regular");
  const std::u16string text = u"\u6F22\u5B57";  // Liberation Serif has no CJK characters
  DVKFontPreview plain = request(dir.file("plain.png"));
  plain.sample = text.c_str();
  ASSERT_EQ(dvkPageRenderFontPreview(&plain), 0) << dvkErrorGetMessage();
  DVKFontPreview samples = request(dir.file("samples.png"));
  samples.sample = text.c_str();
  samples.glyphSamples = 1;
  ASSERT_EQ(dvkPageRenderFontPreview(&samples), 0) << dvkErrorGetMessage();
  EXPECT_NE(readFile(samples.written), readFile(plain.written));
  EXPECT_GT(dark(samples.written), 30) << "the font's own characters are drawn";
  ASSERT_NE(samples.missing, nullptr) << "the sample's characters stay reported as missing";
  free(plain.missing);
  free(samples.missing);

  // A font that shows the sample keeps it.
  DVKFontPreview kept = request(dir.file("kept.png"));
  kept.glyphSamples = 1;
  DVKFontPreview same = request(dir.file("same.png"));
  ASSERT_EQ(dvkPageRenderFontPreview(&kept), 0);
  ASSERT_EQ(dvkPageRenderFontPreview(&same), 0);
  EXPECT_EQ(readFile(kept.written), readFile(same.written));
  free(kept.missing);
  free(same.missing);
}

}  // namespace
