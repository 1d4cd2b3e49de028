// Inline images (BI ... ID data EI) of a one-page PDF: the samples each filter gives, and content
// after the image read on, also when the image is damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "content_testutil.h"
#include "document/zppage.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

class InlineImageTest : public ContentFileTest {
 protected:
  // The page's visuals in order after loading the content.
  std::vector<ZPVisual*> load(const std::string& content) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = loadContent(content); v; v = zpVisualWalkNext(v)) out.push_back(v);
    return out;
  }

  static std::string samples(ZPVisual* v) {
    ZPImage* image = zpVisualGetImage(v);
    if (!image || !image->details || !image->details->data) return "";
    return std::string(reinterpret_cast<char*>(image->details->data), image->details->dataLength);
  }
};

// The bytes of a literal, zeros included.
template <size_t N>
std::string lit(const char (&text)[N]) {
  return std::string(text, N - 1);
}

}  // namespace

TEST_F(InlineImageTest, SamplesComeThroughTheirFiltersAndTheContentGoesOn) {
  static const char kContent[] =
      "BI /W 4 /H 1 /BPC 8 /CS /G ID \x45\x49\x00\xff EI "
      "BI /W 2 /H 1 /BPC 8 /CS /RGB /F /AHx ID\r\n\r\nff0000 00ff00> EI "
      "BI /W 3 /H 1 /BPC 8 /CS /G /F [/AHx /RL] ID 02 61 62 63 80> EI "
      "BI /W 8 /H 2 /IM true /D [1 0] ID \xaa\x55 EI "
      "0 0 5 5 re f";
  std::vector<ZPVisual*> list = load(std::string(kContent, sizeof kContent - 1));
  EXPECT_EQ(status, 0) << dvkErrorGetMessage();
  ASSERT_EQ(list.size(), 5u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(zpVisualGetType(list[i]), ZPVISUAL_INLINE_IMAGE) << i;
  EXPECT_EQ(samples(list[0]), std::string("\x45\x49\x00\xff", 4));  // "EI" inside the data is data
  EXPECT_EQ(samples(list[1]), std::string("\xff\x00\x00\x00\xff\x00", 6));
  EXPECT_EQ(samples(list[2]), "abc");
  EXPECT_EQ(zpVisualGetImage(list[3])->details->stencil, 1);
  EXPECT_EQ(samples(list[3]), std::string("\x55\xaa", 2));  // Decode [1 0] inverts the mask
  EXPECT_EQ(zpVisualGetType(list[4]), ZPVISUAL_PATH);
  EXPECT_NE(reinterpret_cast<ZPImageVisual*>(list[0])->inlineStream, nullptr);
}

TEST_F(InlineImageTest, DamagedInlineImagesAreLeftOutAndTheContentGoesOn) {
  struct Case {
    const char* name;
    const char* image;
  } cases[] = {
      {"a size past every budget", "BI /W 100000 /H 100000 /BPC 8 /CS /G ID abcd EI "},
      {"a size past 64 bits", "BI /W 2147483647 /H 2147483647 /BPC 16 /CS /CMYK ID abcd EI "},
      {"no size", "BI /BPC 8 /CS /G ID abcd EI "},
      {"an unknown colour space", "BI /W 1 /H 1 /BPC 8 /CS /Nothing ID a EI "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> list = load(std::string(c.image) + "0 0 5 5 re f");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(zpVisualGetType(list.back()), ZPVISUAL_PATH);  // what follows EI is read
    EXPECT_EQ(list.size(), 1u);  // the damaged image is left out
  }
  // Data cut short by the end of the content keeps what is there.
  std::vector<ZPVisual*> list = load("0 0 5 5 re f BI /W 10 /H 10 /BPC 8 /CS /G ID ab");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(samples(list[1]), "ab");
}

TEST_F(InlineImageTest, TheEndMarkerIsFoundAfterAnyRunOfE) {
  struct Case {
    const char* name;
    std::string content;
    std::string samples;
  } cases[] = {
      {"data ending in E", "BI /W 4 /H 1 /BPC 8 /CS /G ID abcEEI 0 0 5 5 re f", "abcE"},
      {"EEI right after the data", "BI /W 3 /H 1 /BPC 8 /CS /G ID abcEEI 0 0 5 5 re f", "abc"},
      {"EEEI after the data", "BI /W 3 /H 1 /BPC 8 /CS /G ID abcEEEI\n0 0 5 5 re f", "abc"},
      {"EI and a tab do not end it", "BI /W 3 /H 1 /BPC 8 /CS /G ID abcEI\tEEI\r0 0 5 5 re f", "abc"},
      {"text data ending in E", "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 4546> EEI 0 0 5 5 re f", "EF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> list = load(c.content);
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(samples(list[0]), c.samples);
    EXPECT_EQ(zpVisualGetType(list[1]), ZPVISUAL_PATH);  // the operators after EI are read
    EXPECT_FLOAT_EQ(list[1]->bbox.right, 5);
  }
}

TEST_F(InlineImageTest, DecodeMapsTheSamplesOfEveryColourSpace) {
  struct Case {
    const char* name;
    std::string image;
    std::string samples;
    int applied = 1;  // the samples held carry the mapping
  } cases[] = {
      {"RGB inverted", lit("BI /W 2 /H 1 /BPC 8 /CS /RGB /D [1 0 1 0 1 0] ID \x00\x40\xff\x10\x20\x30 EI"),
       lit("\xff\xbf\x00\xef\xdf\xcf")},
      {"CMYK, two channels inverted and one halved",
       lit("BI /W 1 /H 1 /BPC 8 /CS /CMYK /D [0 1 1 0 0 0.5 1 0] ID \x10\x20\xc8\x00 EI"),
       lit("\x10\xdf\x64\xff")},
      {"RGB at 1 bit", lit("BI /W 8 /H 1 /BPC 1 /CS /RGB /D [1 0 0 1 0 1] ID \xff\xff\xff EI"),
       lit("\x6d\xb6\xdb")},  // the red bit of each pixel cleared
      {"identity leaves the samples", std::string("BI /W 1 /H 1 /BPC 8 /CS /RGB /D [0 1 0 1 0 1] ID abc EI"),
       "abc"},
      // Lab samples map onto the space's own ranges: they are held as coded, with their Decode.
      {"Lab keeps its coded samples",
       std::string("BI /W 1 /H 1 /BPC 8 /CS [/Lab << /WhitePoint [0.95 1 1.09] >>] /D [100 0 -100 100 -100 100] ID abc EI"),
       "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZPVisual*> list = load(c.image + " 0 0 5 5 re f");
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(zpVisualGetImage(list[0])->details->decodeFlag, 1);
    EXPECT_EQ(samples(list[0]), c.samples);
    EXPECT_EQ(zpImageDecodeApplied(zpVisualGetImage(list[0])->details), c.applied);
  }
}
