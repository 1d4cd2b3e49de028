// The document's colour catalogue: what the pages offer, in what order and space, what edits add,
// finding and copying out entries, and the bounds that hostile pages meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpcolourcat.h"
#include "content/zpvisual_style.h"
#include "content_testutil.h"
#include "pdf/zpsettings.h"
#include "content/zpdoccontent.h"
#include "pdf/zpfdict.h"

namespace {

// An entry as "KIND c1 c2 ... text|path", components rounded to three places.
std::string describe(const ZPColourEntry& e) {
  std::ostringstream out;
  out << zpColourSpaceKindName(e.colour->kind);
  for (int i = 0; i < e.colour->count; i++) out << " " << std::round(e.colour->components[i] * 1000) / 1000;
  out << (e.textFlag ? " text" : " path");
  return out.str();
}

constexpr const char* kSpotSpace =
    "<< /ColorSpace << /CS1 [/Separation /Spot1 /DeviceCMYK 5 0 R] >> /Font << /F1 6 0 R >> >>";
const std::vector<std::string> kSpotObjects = {
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};

class ColourCatalogueTest : public ContentFileTest {
 protected:
  std::vector<std::string> catalogue(const std::string& content) {
    loadContent(content, "0 0 100 100", kSpotSpace, kSpotObjects);
    dvkErrorClear();
    int32_t n = -1;
    const ZPColourEntry* entries = doc ? zpDocGetColourCatalogue(doc, &n) : nullptr;
    std::vector<std::string> out;
    for (int32_t i = 0; entries && i < n; i++) {
      EXPECT_EQ(entries[i].index, i);
      out.push_back(describe(entries[i]));
    }
    return out;
  }
};

TEST_F(ColourCatalogueTest, DistinctColoursInOrderOfFirstUseInTheirOwnSpaces) {
  struct Case {
    const char* content;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Black text only: the defaults, black once, marked as a text colour.
      {"BT /F1 12 Tf 0 g 10 10 Td (Hi) Tj ET", {"DeviceGray 0 text", "DeviceRGB 1 0 0 text"}},
      // Repeats count once; a path colour later used by text becomes a text colour; red text
      // merges with the red default.
      {"0 0 1 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f 0.5 g 0 0 5 5 re f "
       "BT /F1 12 Tf 0.5 g 10 10 Td (A) Tj 1 0 0 rg (B) Tj ET",
       {"DeviceRGB 0 0 1 path", "DeviceGray 0.5 text", "DeviceRGB 1 0 0 text", "DeviceGray 0 text"}},
      // CMYK and grey stay in their spaces; stroke colours count for stroked paths only; an
      // unpainted path, a clip and invisible text offer nothing.
      {"1 0 0 0 k 0.2 0.3 0.4 0.5 K 0 0 5 5 re B 0.25 g 0 0 5 5 re n 0.75 g 0 0 5 5 re W n "
       "BT /F1 12 Tf 3 Tr 0 1 0 rg (x) Tj ET",
       {"DeviceCMYK 1 0 0 0 path", "DeviceCMYK 0.2 0.3 0.4 0.5 path", "DeviceGray 0 text", "DeviceRGB 1 0 0 text"}},
      // A Separation keeps its space and tint.
      {"/CS1 cs 0.4 scn 0 0 5 5 re f", {"Separation 0.4 path", "DeviceGray 0 text", "DeviceRGB 1 0 0 text"}},
  };
  for (const Case& c : cases) EXPECT_EQ(catalogue(c.content), c.expected) << c.content;
}

TEST_F(ColourCatalogueTest, SeparationEntryCarriesItsEvaluatedAlternate) {
  catalogue("/CS1 cs 0.4 scn 0 0 5 5 re f");
  int32_t n = 0;
  const ZPColourEntry* entries = zpDocGetColourCatalogue(doc, &n);
  ASSERT_GE(n, 1);
  const ZPColour* spot = entries[0].colour;
  ASSERT_EQ(spot->kind, ZP_CS_SEPARATION);
  EXPECT_STREQ(spot->colorantName, "Spot1");
  EXPECT_EQ(spot->tintTransform, nullptr);
  ASSERT_NE(spot->base, nullptr);
  EXPECT_EQ(spot->base->kind, ZP_CS_DEVICE_CMYK);
  EXPECT_NEAR(spot->base->components[1], 0.4, 1e-4);
}

TEST_F(ColourCatalogueTest, MalformedColourOperandsLeaveAUsableCatalogue) {
  // Too few, too many, wrong kinds, an unknown space, a pattern without a pattern: no crash, and
  // the well-formed colour around them still counts.
  auto got = catalogue(
      "0 0 1 rg 0 0 5 5 re f 1 2 rg 0 0 5 5 re f (x) g 0 0 5 5 re f /Nope cs 7 scn 0 0 5 5 re f "
      "/CS1 cs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 sc "
      "0 0 5 5 re f /Pattern cs /P0 scn 0 0 5 5 re f");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "DeviceRGB 0 0 1 path");
  EXPECT_EQ(got.back(), "DeviceRGB 1 0 0 text");
}

TEST_F(ColourCatalogueTest, APageOfCountlessColoursIsBounded) {
  std::string content;
  char line[64];
  for (int i = 0; i < 6000; i++) {
    snprintf(line, sizeof line, "0.%02d 0.%02d 0 rg 0 0 1 1 re f\n", i % 100, i / 100);
    content += line;
  }
  auto got = catalogue(content);
  EXPECT_EQ(got.size(), size_t(ZP_CATALOGUE_MAX_ENTRIES));
  EXPECT_EQ(got[1], "DeviceRGB 0.01 0 0 path");
}

TEST_F(ColourCatalogueTest, FindingCopyingOutAndEditedColours) {
  catalogue("0 0 1 rg 0 0 5 5 re f /CS1 cs 0.4 scn 0 0 5 5 re f");
  int32_t n = 0;
  ASSERT_NE(zpDocGetColourCatalogue(doc, &n), nullptr);
  ASSERT_EQ(n, 4);  // blue, spot, black, red

  ZPColour near{}, absent{}, unpainted{};
  zpColourSetRGB(&near, 0.0004f, 0, 1);
  zpColourSetRGB(&absent, 0.3f, 0.3f, 0.3f);
  unpainted = near;
  unpainted.useMark = -1;
  EXPECT_EQ(zpDocFindCatalogueColour(doc, &near, 0), 0);
  EXPECT_EQ(zpDocFindCatalogueColour(doc, &absent, 0), -2);
  EXPECT_EQ(zpDocColourIndex(doc, &absent), 2);  // the first near-black entry
  EXPECT_EQ(zpDocColourIndex(doc, &unpainted), -1);

  // A copied-out entry stays valid on a visual after the catalogue is rebuilt.
  ZPColour spot{};
  ASSERT_EQ(zpDocGetCatalogueColour(&spot, doc, 1), 1);
  EXPECT_EQ(zpDocGetCatalogueColour(&spot, doc, 9), 0);
  ZPColour first{};
  ASSERT_EQ(zpDocGetCatalogueColour(&first, doc, -1), 1);
  EXPECT_EQ(first.useMark, -1);
  zpDocRebuildColourCatalogue(doc, &n);
  ASSERT_NE(spot.base, nullptr);
  EXPECT_NEAR(spot.base->components[1], 0.4, 1e-4);

  // A colour chosen while editing joins the catalogue once, as a path colour.
  ZPVisual* v = zpPageGetVisList(page, &status);
  while (v && v->type != ZPVISUAL_PATH) v = zpVisualWalkNext(v);
  ASSERT_NE(v, nullptr);
  ZPColour green{};
  zpColourSetRGB(&green, 0, 1, 0);
  ASSERT_EQ(zpVisualChangeFillColour(page, v, &green, 1, 0), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpVisualChangeFillColour(page, v, &green, 1, 0), 0);
  const ZPColourEntry* entries = zpDocGetColourCatalogue(doc, &n);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(describe(entries[4]), "DeviceRGB 0 1 0 path");
  EXPECT_EQ(entries[4].index, 4);
  EXPECT_EQ(zpDocCatalogueNextIndex(doc), 5);
}

TEST_F(ColourCatalogueTest, SwitchesAndPageByPageMode) {
  loadContent("0 0 1 rg 0 0 5 5 re f");
  int32_t n = -1;
  {
    const uint8_t was = zpSetNoColourCatalogue(1);
    EXPECT_EQ(zpDocGetColourCatalogue(doc, &n), nullptr);
    EXPECT_EQ(n, 0);
    zpSetNoColourCatalogue(was);
  }
  const uint8_t was = zpSetCollectColours(1);
  EXPECT_EQ(zpDocGetColourCatalogue(doc, &n), nullptr);
  ASSERT_EQ(zpDocAddPageColours(doc, page), 0);
  ASSERT_EQ(zpDocAddPageColours(doc, page), 0);  // a page adds its colours once
  EXPECT_TRUE(zpDocHasColourCatalogue(doc));
  EXPECT_EQ(zpDocContent(doc)->colourCount, 3);
  zpDocFreeColourCatalogue(doc);
  // Asked for now, it is built in one go although the mode is on.
  EXPECT_NE(zpDocGetColourCatalogueNow(doc, &n), nullptr);
  EXPECT_EQ(n, 3);
  zpSetCollectColours(was);
}

// Only the first 100 pages are read when the catalogue is built in one go.
// The space a page paints with most: each visual counts once, by its stroke when it strokes.
TEST_F(ColourCatalogueTest, MainColourSpaceIsTheOneMostVisualsPaintWith) {
  struct Case {
    const char* content;
    int32_t expected;
  };
  const Case cases[] = {
      {"", -1},
      {"0 0 5 5 re n", -1},
      {"0.5 g 0 0 5 5 re f", ZP_CS_DEVICE_GRAY},
      {"0 0 1 0 k 0 0 5 5 re f 1 0 0 rg 0 0 5 5 re f 0 1 0 0 k 1 1 2 2 re f", ZP_CS_DEVICE_CMYK},
      // A stroked and filled path counts by its stroke only.
      {"1 0 0 rg 0 0 1 0 K 0 0 5 5 re B 0 1 0 rg 1 1 1 1 re f 0 0 1 0 k 2 2 1 1 re f", ZP_CS_DEVICE_CMYK},
      // A tie goes to the lower kind.
      {"1 0 0 rg 0 0 5 5 re f 0 0 1 0 k 1 1 1 1 re f", ZP_CS_DEVICE_RGB},
      {"/CS1 cs 0.4 scn 0 0 5 5 re f /CS1 cs 1 scn 1 1 2 2 re f 0 g 2 2 1 1 re f", ZP_CS_SEPARATION},
      {"BT /F1 12 Tf 0 0 1 rg 10 10 Td (Hi) Tj ET 0.2 g 0 0 5 5 re f 0.3 g 0 0 5 5 re f", ZP_CS_DEVICE_GRAY},
  };
  for (const Case& c : cases) {
    loadContent(c.content, "0 0 100 100", kSpotSpace, kSpotObjects);
    ASSERT_NE(page, nullptr) << c.content;
    EXPECT_EQ(zpPageGetMainColourSpace(page), c.expected) << c.content;
  }
  EXPECT_EQ(zpPageGetMainColourSpace(nullptr), -1);
}

// tvtool main-colour-space names the space of each page of a compressed file; a page number past
// the end is an error.
TEST(ColourCatalogueFile, ToolPrintsEachPagesMainColourSpace) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  const std::string contents[] = {"0 1 1 0 k 0 0 5 5 re f 1 0 0 rg 0 0 5 5 re f 0 0 1 0 K 1 1 2 2 re S", "0.5 g 0 0 5 5 re f",
                                  "0 0 5 5 re n"};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
  for (int i = 0; i < 3; i++) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + std::to_string(4 + 2 * i) +
                      " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] + "\nendstream");
  }
  const std::string plain = dir.file("plain.pdf"), packed = dir.file("packed.pdf");
  writeFile(plain, makePdf(objects));
  ASSERT_EQ(run("qpdf --compress-streams=y " + q(plain) + " " + q(packed)).status, 0);
  const char* expected[] = {"DeviceCMYK\n", "DeviceGray\n", "none\n"};
  for (int i = 0; i < 3; i++) {
    const ToolRun r = tvtool("main-colour-space " + q(packed) + " " + std::to_string(i + 1));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, expected[i]) << i;
  }
  EXPECT_NE(tvtool("main-colour-space " + q(packed) + " 4").status, 0);
}

TEST(ColourCatalogueFile, OnlyTheFirstHundredPagesContribute) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  constexpr int kPages = 101;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < kPages; i++) {
    const int pageObj = 3 + 2 * i;
    kids += std::to_string(pageObj) + " 0 R ";
    // Every page paints grey except the last, which paints green.
    std::string content = i == kPages - 1 ? "0 1 0 rg 0 0 5 5 re f" : "0.5 g 0 0 5 5 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + std::to_string(pageObj + 1) +
                      " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const std::string path = dir.file("pages.pdf");
  writeFile(path, makePdf(objects));
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  int32_t n = 0;
  const ZPColourEntry* entries = zpDocGetColourCatalogue(doc, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(describe(entries[0]), "DeviceGray 0.5 path");
  zpDocClose(doc);
}

// tvtool swatches lists the distinct device colours of a compressed page in the order its content
// stream sets them, as qpdf shows that stream.
TEST(ColourCatalogueFile, ToolListsTheColoursTheContentStreamSets) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  const std::string content =
      "0.2 0.4 0.6 rg 0 0 5 5 re f 0 0 0 1 K 5 5 5 5 re S 0.2 0.4 0.6 rg 1 1 2 2 re f "
      "1 0 0 0 k 0.25 G 0 0 9 9 re B 0.9 g 2 2 2 2 re f";
  const std::string plain = dir.file("plain.pdf"), packed = dir.file("packed.pdf"), qdf = dir.file("qdf.pdf");
  writeFile(plain, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
                            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                "\nendstream"}));
  ASSERT_EQ(run("qpdf --compress-streams=y " + q(plain) + " " + q(packed)).status, 0);
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(packed) + " " + q(qdf)).status, 0);

  // The colours in the order the operators set them, each once, as the tool prints them.
  std::vector<std::string> expected;
  const std::string text = readFile(qdf);
  const std::regex op(R"(((?:[0-9.]+ )+)(rg|RG|k|K|g|G)\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), op); it != std::sregex_iterator(); ++it) {
    std::string numbers = (*it)[1].str();
    numbers.pop_back();
    const std::string o = (*it)[2].str();
    const char* space = (o == "rg" || o == "RG") ? "DeviceRGB" : (o == "k" || o == "K") ? "DeviceCMYK" : "DeviceGray";
    std::string entry = std::string(space) + " " + numbers;
    if (std::find(expected.begin(), expected.end(), entry) == expected.end()) expected.push_back(entry);
  }
  ASSERT_EQ(expected.size(), 5u);

  ToolRun listed = tvtool("swatches " + q(packed));
  ASSERT_EQ(listed.status, 0) << listed.out;
  std::vector<std::string> got;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("swatches:", 0) == 0) break;
    // "INDEX SPACE COMPONENTS... path": the space and components.
    const size_t first = line.find(' '), last = line.rfind(' ');
    got.push_back(line.substr(first + 1, last - first - 1));
  }
  ASSERT_GE(got.size(), expected.size()) << listed.out;
  got.resize(expected.size());
  EXPECT_EQ(got, expected) << listed.out;
  EXPECT_NE(listed.out.find("swatches: 7"), std::string::npos) << listed.out;  // and black, red
}

TEST(ColourCatalogueFile, ToolFailsCleanlyOnAFileThatIsNoPdf) {
  TempDir dir;
  const std::string path = dir.file("junk.pdf");
  writeFile(path, "not a pdf at all");
  ToolRun listed = tvtool("swatches " + q(path));
  EXPECT_EQ(listed.status, 1) << listed.out;
  EXPECT_NE(listed.out.find("error "), std::string::npos) << listed.out;
}

}  // namespace

namespace {

// A catalogue the document carries (the form ICA_AP with ICA_OFFSET 10) gives the entries from
// index 10 on, leaves the catalog, and page 1, loaded while it is read, keeps its display list.
TEST(ColourCatalogueFile, AStoredCatalogueIsReadWithItsOffsetAndThePageKeepsItsList) {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  const std::string form = "0 0 1 rg 0 0 5 5 re f 0 1 0 RG 0 0 5 5 re S";
  const std::string content = "0.5 g 0 0 5 5 re f 1 0 0 rg 1 1 2 2 re f";
  const std::string path = dir.file("stored.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R /ICA_AP 5 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /ICA_OFFSET 10 /Length " +
                               std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"}));
  ZPDoc* doc = zpDocOpen(path.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  std::vector<ZPVisual*> before;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) before.push_back(v);
  ASSERT_EQ(before.size(), 2u);

  int32_t n = 0;
  const ZPColourEntry* entries = zpDocGetColourCatalogue(doc, &n);
  ASSERT_GE(n, 2);
  EXPECT_EQ(entries[0].index, 10);
  EXPECT_EQ(describe(entries[0]), "DeviceRGB 0 0 1 path");
  EXPECT_EQ(describe(entries[1]), "DeviceRGB 0 1 0 path");
  EXPECT_EQ(zpDocCatalogueNextIndex(doc), 10 + n);
  EXPECT_EQ(zpDictProbe(zpDocGetCatalog(doc), "ICA_AP"), nullptr);

  std::vector<ZPVisual*> after;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) after.push_back(v);
  EXPECT_EQ(after, before);
  zpPageRelease(page);
  zpDocClose(doc);
}

}  // namespace
