// tvtool export --images judged on real files made at test time by five producers (reportlab,
// img2pdf, pycairo, LibreOffice Writer, Ghostscript) and one of unusual depths written byte for
// byte (tests/export/picture_producers.py): the pictures written equal what pdfimages -list reads off the pages (count, size, bits per
// component), each file decodes (pngcheck, identify), and the exported HTML names every file and
// only those, with the depth and resolution pdfimages gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char kConfig[] = R"(DRAVIK PREFS
OWNER:PALLEX
VERSION:100

[DOCUMENT FEATURES]
Illustrations =true;
[-- END --]

[DOCUMENT]
Start =<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>-</title>
</head>
<body>
;
End =</body>
</html>
;
[-- END --]

[PAGE]
Start =<div>
;
End =</div>
;
[-- END --]

[PARA]
Start =<p>;
End =</p>
;
[-- END --]

[PIC]
Start =<img src="[FTRUNC [HTTP_SAFE [CLEAN_FILENAME]][PAGENUM]-[PIC_NUM]][PIC_EXT]" width="[PIX_WIDTH]" height="[PIX_HEIGHT]" alt="[PIC_DEPTH]" data-ppi="[PIC_REZ]">
;
[-- END --]
)";

// One picture: width, height, bits per component.
using Picture = std::tuple<int, int, int>;

struct Listed {
  Picture picture;
  std::string colour;
  int components;
  std::string ppi;  // "XxY"
};

// The image rows of pdfimages -list (a soft mask belongs to its image's picture).
std::vector<Listed> pdfimagesList(const std::string& pdf) {
  std::vector<Listed> out;
  ToolRun r = runStdout("pdfimages -list " + q(pdf) + " 2>/dev/null");
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string page, num, type, colour;
    int width = 0, height = 0, comp = 0, bpc = 0;
    if (!(f >> page >> num >> type >> width >> height >> colour >> comp >> bpc)) continue;
    // The columns after bpc end in x-ppi, y-ppi, size and ratio (an inline image's object is one word).
    std::vector<std::string> rest;
    for (std::string word; f >> word;) rest.push_back(word);
    if (rest.size() < 4) continue;
    const std::string ppi = rest[rest.size() - 4] + "x" + rest[rest.size() - 3];
    if (type == "image" || type == "stencil") out.push_back({{width, height, bpc}, colour, comp, ppi});
  }
  return out;
}

// What a PNG file holds by pngcheck -v: width, height and bits a sample; -1s when unreadable.
Picture pngFacts(const std::string& path) {
  ToolRun r = run("pngcheck -v " + q(path));
  std::smatch m;
  static const std::regex kImage(R"((\d+) x (\d+) image, (\d+)-bit (grayscale\+alpha|grayscale|palette|RGB\+alpha|RGB))");
  if (r.status != 0 || !std::regex_search(r.out, m, kImage)) return {-1, -1, -1};
  const std::string kind = m[4];
  const int channels = kind == "RGB+alpha" ? 4 : kind == "RGB" ? 3 : kind == "grayscale+alpha" ? 2 : 1;
  return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]) / channels};
}

std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> out;
  for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i) out.push_back((*i)[1]);
  return out;
}

class PictureExportFiles : public ::testing::TestWithParam<const char*> {
 protected:
  static TempDir& dir() {
    static TempDir d;
    return d;
  }
  static std::string& why() {
    static std::string w;
    return w;
  }
  static void SetUpTestSuite() {
    if (!have("pdfimages") || !have("pngcheck") || !have("identify")) {
      why() = "pdfimages, pngcheck or identify missing";
      return;
    }
    ToolRun r = run("/usr/bin/python3 " + q(testFile("export/picture_producers.py")) + " " + q(dir().path));
    if (r.status != 0) why() = "the producers could not make the files: " + r.out;
    writeFile(dir().file("pictures.cfg"), kConfig);
  }
};

TEST_P(PictureExportFiles, PicturesEqualPdfimagesAndTheHtmlNamesThem) {
  if (!why().empty()) GTEST_SKIP() << why();
  const std::string name = GetParam();
  const std::string pdf = dir().file(name + ".pdf");
  const std::string out = dir().file(name + "-out");
  const std::vector<Listed> listed = pdfimagesList(pdf);
  ASSERT_FALSE(listed.empty()) << name;
  ASSERT_EQ(run("mkdir -p " + q(out)).status, 0);

  ToolRun r = tvtool("export " + q(pdf) + " " + q(out + "/" + name + ".html") + " --config " +
                     q(dir().file("pictures.cfg")) + " --images " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> files = matches(r.out, std::regex(R"(picture: (\S+))"));
  ASSERT_EQ(files.size(), listed.size()) << r.out;

  // Sizes and depths as multisets: the export writes in reading order, pdfimages in drawing order.
  // A PNG keeps a palette's depth, grey of 1, 2, 4, 8 and 16 bits and RGB of 8 and 16; it has no
  // RGB of 2 or 4 bits, which is written at 8 (as are CMYK and Lab, converted to RGB).
  std::multiset<Picture> expected, found;
  std::multiset<std::pair<Picture, std::string>> depthsListed;
  for (const Listed& l : listed) {
    auto [w, h, bpc] = l.picture;
    depthsListed.insert({l.picture, l.ppi});
    const bool kept = l.colour == "index" || (l.colour != "lab" && l.components == 1) ||
                      (l.colour != "lab" && l.components == 3 && bpc == 16);
    expected.insert({w, h, kept ? bpc : 8});
  }
  for (const std::string& file : files) {
    const std::string path = out + "/" + file;
    EXPECT_EQ(file.find('/'), std::string::npos);
    found.insert(pngFacts(path));
    EXPECT_EQ(run("identify " + q(path)).status, 0) << path;
  }
  EXPECT_EQ(found, expected) << name;

  // The HTML names exactly the files written, with the document's own size, depth and resolution.
  const std::string html = readFile(out + "/" + name + ".html");
  std::vector<std::string> sources = matches(html, std::regex(R"re(<img src="([^"]*)")re"));
  std::vector<std::string> written = files;
  std::sort(sources.begin(), sources.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(sources, written) << html;
  std::multiset<std::pair<Picture, std::string>> tagged;
  static const std::regex kTag(R"re(<img src="[^"]*" width="(\d+)" height="(\d+)" alt="(\d+)" data-ppi="(\d+x\d+)">)re");
  for (std::sregex_iterator i(html.begin(), html.end(), kTag), end; i != end; ++i)
    tagged.insert({{std::stoi((*i)[1]), std::stoi((*i)[2]), std::stoi((*i)[3])}, (*i)[4]});
  EXPECT_EQ(tagged, depthsListed) << html;
  if (have("xmllint")) EXPECT_EQ(run("xmllint --html --noout " + q(out + "/" + name + ".html")).out, "");
}

INSTANTIATE_TEST_SUITE_P(Producers, PictureExportFiles,
                         ::testing::Values("reportlab", "img2pdf", "cairo", "libreoffice", "ghostscript", "depths"));

// The images of depths.pdf: size, components, bits per component; sample i of row y is level
// (i * 5 + y * 3) modulo the levels of its depth.
struct Made {
  int width, height, components, bits;
};
const Made kMade[] = {{21, 9, 1, 2}, {17, 11, 1, 4}, {13, 7, 1, 16}, {9, 5, 3, 4}, {11, 6, 3, 16}};

// The picture file's samples against the image's levels, read back by ImageMagick at 16 bits
// (level * 65535 / max; a picture written at 8 bits holds the high byte of each). The samples that
// differ, or -1 when the file holds another size.
int wrongSamples(const std::string& path, const Made& m, int writtenBits) {
  ToolRun raw = runStdout("convert " + q(path) + " -endian MSB -depth 16 " + (m.components == 1 ? "gray:-" : "rgb:-"));
  if (raw.out.size() != static_cast<size_t>(m.width) * m.height * m.components * 2) return -1;
  const int max = (1 << m.bits) - 1;
  int wrong = 0;
  for (int y = 0; y < m.height; y++)
    for (int i = 0; i < m.width * m.components; i++) {
      const size_t at = (static_cast<size_t>(y) * m.width * m.components + i) * 2;
      const int got = (static_cast<uint8_t>(raw.out[at]) << 8) | static_cast<uint8_t>(raw.out[at + 1]);
      int want = static_cast<int>(static_cast<int64_t>((i * 5 + y * 3) % (max + 1)) * 65535 / max);
      if (writtenBits == 8) want = (want >> 8) * 257;
      if (got != want) wrong++;
    }
  return wrong;
}

// Pictures kept at their own depth hold the image's own samples: PNG through the export, TIFF
// through tvtool images (which also keeps RGB of 4 bits at 8: the writers take colour at 8 or 16).
TEST_F(PictureExportFiles, PicturesOfTheirOwnDepthHoldTheImagesSamples) {
  if (!why().empty()) GTEST_SKIP() << why();
  if (!have("convert")) GTEST_SKIP() << "convert missing";
  const std::string out = dir().file("samples-out");
  ASSERT_EQ(run("mkdir -p " + q(out)).status, 0);
  ToolRun r = tvtool("export " + q(dir().file("depths.pdf")) + " " + q(out + "/depths.html") + " --config " +
                     q(dir().file("pictures.cfg")) + " --images " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> files = matches(r.out, std::regex(R"(picture: (\S+))"));
  ASSERT_EQ(files.size(), 5u) << r.out;
  int checked = 0;
  for (const std::string& file : files) {
    auto [w, h, bits] = pngFacts(out + "/" + file);
    for (const Made& m : kMade)
      if (m.width == w && m.height == h) {
        EXPECT_EQ(wrongSamples(out + "/" + file, m, bits), 0) << file;
        checked++;
      }
  }
  EXPECT_EQ(checked, 5);

  const std::string tiffs = dir().file("samples-tiff");
  ASSERT_EQ(run("mkdir -p " + q(tiffs)).status, 0);
  r = tvtool("images " + q(dir().file("depths.pdf")) + " " + q(tiffs) + " --format tif");
  ASSERT_EQ(r.status, 0) << r.out;
  // In display order: p1-1.tif is the first image drawn.
  for (size_t n = 0; n < 5; n++) {
    const Made& m = kMade[n];
    const int kept = m.components == 3 && m.bits == 4 ? 8 : m.bits;
    const std::string path = tiffs + "/p1-" + std::to_string(n + 1) + ".tif";
    EXPECT_EQ(runStdout("identify -format %z " + q(path)).out, std::to_string(kept)) << n;
    EXPECT_EQ(wrongSamples(tiffs + "/p1-" + std::to_string(n + 1) + ".tif", m, kept), 0) << n;
  }
}

TEST_F(PictureExportFiles, WithoutIllustrationsNoPictureIsWritten) {
  if (!why().empty()) GTEST_SKIP() << why();
  std::string config = kConfig;
  config.replace(config.find("Illustrations =true"), 19, "Illustrations =false");
  writeFile(dir().file("plain.cfg"), config);
  const std::string out = dir().file("plain-out");
  ToolRun r = tvtool("export " + q(dir().file("reportlab.pdf")) + " " + q(dir().file("plain.html")) + " --config " +
                     q(dir().file("plain.cfg")) + " --images " + q(out));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pictures: 0"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(dir().file("plain.html")).find("<img"), std::string::npos);
}

}  // namespace
