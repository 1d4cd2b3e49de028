// The picture properties of an image: its colour space, channels, bits, pixel and placed size,
// resolution, memory in the unit its size calls for, the base space and colour table of an indexed
// image, the encoding, the mask flag and the OPI entries, always as name and value pairs; tvtool
// image-props against pdfimages on the same file; and the picture extension of a file name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpimage.h"
#include "export/dvkimageattribs.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Packs the bytes as a zlib stream at level 9, the form FlateDecode reads. compressBound gives the
// worst-case size, so a failure of compress2 is not a matter of room; it is answered with an empty
// string.
std::string deflated(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                uLong(data.size()), 9) != Z_OK)
    return std::string();
  // compress2 has replaced size with the length really written. Without the cut the stream and its
  // /Length would also take in the unused zero bytes.
  out.resize(size);
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The call hands back one flat array in which names and values alternate. The texts are copied
// into strings before the array is freed, so the pairs outlive it. An odd count fails the test,
// and the loop then leaves out the last, unpaired text instead of reading past the end.
Pairs pairsOf(ZPPage* page, ZPVisual* image) {
  int32_t count = 0;
  char** texts = zpImageAttributeTexts(page, image, &count);
  Pairs out;
  EXPECT_EQ(count % 2, 0);
  for (int32_t i = 0; i + 1 < count; i += 2) out.emplace_back(texts[i], texts[i + 1]);
  zpImageAttributeTextsFree(texts, count);
  return out;
}

// Gives the value of the first pair with that name. The answer "(missing)" keeps an absent name
// apart from one listed with an empty value, as "Clut:2 entries" is.
std::string valueOf(const Pairs& pairs, const std::string& name) {
  for (const auto& [n, v] : pairs)
    if (n == name) return v;
  return "(missing)";
}

bool hasName(const Pairs& pairs, const std::string& name) {
  for (const auto& p : pairs)
    if (p.first == name) return true;
  return false;
}

class ImageAttributeTexts : public ContentFileTest {};

TEST_F(ImageAttributeTexts, ListsTheImagesPropertiesInPairs) {
  // 1: RGB 4 x 2 placed 144 x 72 (2 x 1 inches); 2: indexed 2-entry, an OPI dictionary; 3: a
  // stencil mask; 4: a large image whose samples are never read; 5: an inline image.
  const std::string content =
      "q 144 0 0 72 0 0 cm /A Do Q q 72 0 0 72 200 0 cm /B Do Q q 72 0 0 72 300 0 cm /C Do Q "
      "q 72 0 0 72 400 0 cm /D Do Q q 10 0 0 10 0 100 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI Q";
  // 2048 x 2048 pixels of 3 bytes are 12582912 bytes, exactly 12 x 1024 x 1024, which is where the
  // expected "12.00 MBytes" comes from. Packed, the zeros add little to the file.
  const std::string large = deflated(std::string(size_t(2048) * 2048 * 3, '\0'));
  // The resources name these objects 5 to 8, so their order here decides which image /A to /D
  // paint. The first holds 4 x 2 x 3 = 24 samples as 48 hex digits, and the closing > makes its
  // /Length 49.
  const std::vector<std::string> objects = {
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Filter /ASCIIHexDecode /Length 49 >>\nstream\n" + std::string(48, 'F') + ">\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed "
      "/DeviceRGB 1 <FF000000FF00>] /OPI << /2.0 << /Type /OPI /Version 2.0 /F (photo.tif) >> >> /Length 2 "
      ">>\nstream\n\x00\x01\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /Length 1 >>\nstream\n\xF0\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 2048 /Height 2048 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
      "/Filter /FlateDecode /Length " + std::to_string(large.size()) + " >>\nstream\n" + large + "\nendstream"};
  ASSERT_NE(loadContent(content, "0 0 600 200", "<< /XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >>", objects),
            nullptr);
  int32_t n = 0;
  ZPVisual** images = zpPageGetImageArray(page, &n, 1);
  // The checks below pick images by index, so they rely on the array following the order of
  // painting, with the inline image last.
  ASSERT_EQ(n, 5);

  const Pairs rgb = pairsOf(page, images[0]);
  ASSERT_GE(rgb.size(), 4u);
  EXPECT_EQ(rgb[0], (std::pair<std::string, std::string>{"Colour space", "DeviceRGB"}));
  EXPECT_EQ(rgb[1].second, "3 channels");
  EXPECT_EQ(rgb[2].second, "8 bits/channels");
  EXPECT_EQ(rgb[3], (std::pair<std::string, std::string>{"Size(pixels)", "4x2 px"}));
  EXPECT_EQ(valueOf(rgb, "Size(inches)"), "2.00(X), 1.00(Y)");
  // 4 pixels over 2 inches and 2 pixels over 1 inch both give 2 dots per inch.
  EXPECT_EQ(valueOf(rgb, "DPI"), "2(X), 2(Y)");
  EXPECT_EQ(valueOf(rgb, "Memory"), "24 Bytes");
  EXPECT_EQ(valueOf(rgb, "Encoding"), "ASCIIHexDecode");
  EXPECT_EQ(valueOf(rgb, "Image mask"), "False");
  EXPECT_TRUE(hasName(rgb, "No OPI information found"));

  const Pairs indexed = pairsOf(page, images[1]);
  EXPECT_EQ(valueOf(indexed, "Colour space"), "Indexed");
  // These entries carry their detail in the name and leave the value empty. Comparing with ""
  // still proves that they are there, since an absent name would give "(missing)".
  EXPECT_EQ(valueOf(indexed, "Sub-space format:DeviceRGB, 3 channels"), "");
  EXPECT_EQ(valueOf(indexed, "Clut:2 entries"), "");
  EXPECT_FALSE(hasName(indexed, "Encoding"));
  EXPECT_FALSE(hasName(indexed, "No OPI information found"));
  // The OPI version dictionary's entries close the list.
  ASSERT_GE(indexed.size(), 3u);
  EXPECT_EQ(indexed[indexed.size() - 3].first, "F");
  EXPECT_NE(indexed[indexed.size() - 3].second.find("photo.tif"), std::string::npos);
  EXPECT_EQ(indexed.back().first, "Version");

  const Pairs mask = pairsOf(page, images[2]);
  EXPECT_EQ(valueOf(mask, "Colour space"), "DeviceGray");
  EXPECT_EQ(valueOf(mask, "No of channels"), "1 channels");
  // 8 pixels of one bit fill a single byte. The mask has no /ColorSpace of its own, yet it is
  // listed as gray with one channel.
  EXPECT_EQ(valueOf(mask, "Memory"), "1 Bytes");
  EXPECT_EQ(valueOf(mask, "Image mask"), "True");

  EXPECT_EQ(valueOf(pairsOf(page, images[3]), "Memory"), "12.00 MBytes");
  const Pairs inlined = pairsOf(page, images[4]);
  EXPECT_EQ(valueOf(inlined, "Colour space"), "DeviceGray");
  EXPECT_TRUE(hasName(inlined, "Inline Image (not XObject)"));
  free(images);

  // The count starts at 5 so that the check for 0 shows the failing call really wrote it.
  int32_t count = 5;
  EXPECT_EQ(zpImageAttributeTexts(page, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_IMAGE);
  dvkErrorClear();
}

TEST_F(ImageAttributeTexts, TheToolAgreesWithPdfimages) {
  if (!have("pdfimages")) GTEST_SKIP() << "needs poppler-utils";
  const std::string file = dir.file("two.pdf");
  const std::string content = "q 72 0 0 36 10 10 cm /A Do Q q 36 0 0 36 100 10 cm /B Do Q";
  // The /Length values follow from the samples: 6 x 3 x 3 bytes are 108 hex digits, 109 with the
  // closing >. The 5 x 5 image has one bit per pixel, but each row is padded to a whole byte, so
  // it takes 10 digits, 11 with the >.
  writeFile(file, onePagePdf(
                      content, "0 0 200 100", "<< /XObject << /A 5 0 R /B 6 0 R >> >>",
                      {"<< /Type /XObject /Subtype /Image /Width 6 /Height 3 /BitsPerComponent 8 /ColorSpace "
                       "/DeviceRGB /Filter /ASCIIHexDecode /Length 109 >>\nstream\n" + std::string(108, 'A') +
                           ">\nendstream",
                       "<< /Type /XObject /Subtype /Image /Width 5 /Height 5 /BitsPerComponent 1 /ColorSpace "
                       "/DeviceGray /Filter /ASCIIHexDecode /Length 11 >>\nstream\n0000000000>\nendstream"}));
  const ToolRun list = run("pdfimages -list " + q(file));
  ASSERT_EQ(list.status, 0) << list.out;
  for (int index = 1; index <= 2; index++) {
    const ToolRun props = tvtool("image-props " + q(file) + " 1 " + std::to_string(index));
    ASSERT_EQ(props.status, 0) << props.out;
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < props.out.size()) {
      const size_t end = props.out.find('\n', at);
      const std::string line = props.out.substr(at, end - at);
      const size_t tab = line.find('\t');
      // The first tab parts name from value; lines without one are passed over. When the last line
      // has no newline, end is npos, and both substr and the next step then run to the end of the
      // output.
      if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
      at = end == std::string::npos ? props.out.size() : end + 1;
    }
    // pdfimages: "page num type width height color comp bpc ..." from the third line on.
    std::vector<std::string> row;
    size_t line = 0;
    // Index 1 skips two lines, the heading and the rule under it, and index 2 also skips the first
    // image's line.
    for (int skip = 0; skip < index + 1; skip++) line = list.out.find('\n', line) + 1;
    const std::string text = list.out.substr(line, list.out.find('\n', line) - line);
    // Runs of blanks count as one separator, so the fields get fixed places: 3 and 4 are width and
    // height, 6 is the number of components, 7 the bits per component.
    for (size_t p = 0; p < text.size();) {
      const size_t from = text.find_first_not_of(' ', p);
      if (from == std::string::npos) break;
      const size_t to = text.find(' ', from);
      row.push_back(text.substr(from, to - from));
      p = to == std::string::npos ? text.size() : to;
    }
    ASSERT_GE(row.size(), 8u) << list.out;
    EXPECT_EQ(values["Size(pixels)"], row[3] + "x" + row[4] + " px");
    EXPECT_EQ(values["No of channels"], row[6] + " channels");
    EXPECT_EQ(values["Bits per sample"], row[7] + " bits/channels");
  }
  // The page has two images, so index 3 is one past the end. Standard error is joined to the
  // output to let the message be searched.
  const ToolRun past = tvtool("image-props " + q(file) + " 1 3 2>&1");
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.out.find("error 17"), std::string::npos) << past.out;
}

// Only an extension at the very end counts: "a.jpg.bak" gets a second one, while "a.jpg.x.jpg"
// stays as it is despite the earlier match. An empty name becomes the bare extension.
TEST(ImageSuffix, AppendsTheExtensionUnlessTheNameEndsWithItInAnyCase) {
  const struct {
    const char* name;
    const char* suffix;
    const char* expected;
  } cases[] = {
      {"photo.JPG", ".jpg", "photo.JPG"},      {"a.jpg.bak", ".jpg", "a.jpg.bak.jpg"},
      {"a.jpg.x.jpg", ".jpg", "a.jpg.x.jpg"},  {"x", ".jpg", "x.jpg"},
      {"pic 0", ".png", "pic 0.png"},          {"", ".tif", ".tif"},
  };
  for (const auto& c : cases) {
    char* name = strdup(c.name);
    name = addSuffixToImageName(name, c.suffix);
    // The returned pointer replaces the one passed in, and only the returned one is freed, so the
    // name has to come from the heap.
    EXPECT_STREQ(name, c.expected) << c.name;
    free(name);
  }
  // A name too long for a path is left alone.
  char* longName = strdup(std::string(600, 'a').c_str());
  char* same = addSuffixToImageName(longName, ".png");
  EXPECT_EQ(same, longName);
  free(same);
}

}  // namespace
