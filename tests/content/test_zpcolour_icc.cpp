// ICCBased colours through their embedded profiles: each profile is opened once per document
// however many streams and colours use it, and a CMYK device keeps a CMYK profile's own inks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/zpcolour.h"
#include "content/zpiccprofile.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "render/icc_testutil.h"

namespace {

class IccColour : public MemDocTest {
 protected:
  ZPPage* page = nullptr;
  void TearDown() override {
    if (page) zpPageRelease(page);
  }
  // A profile stream of n components under the label.
  ZPStream* profile(const std::string& label, const std::string& bytes, int n) {
    ZPStream* s = m.stream(label, bytes);
    ZPObj count{};
    count.kind = ZPOBJ_INT;
    count.payload.i = n;
    zpDictPut(s->dict, zpNameIntern("N"), &count);
    return s;
  }
  // The colour space [/ICCBased @label] parsed on the page.
  ZPColour space(const std::string& label) {
    if (!page) {
      EXPECT_EQ(m.definePages(1), 0);
      page = zpDocGetPage(m.doc, 0);
    }
    ZPObj array = m.value("[/ICCBased @" + label + "]", ZPOBJ_ARRAY);
    ZPColour colour{};
    EXPECT_EQ(zpColourSpaceFromObj(page, &array, &colour), 0) << dvkErrorGetMessage();
    return colour;
  }
};

TEST_F(IccColour, EachProfileIsOpenedOncePerDocument) {
  std::string wide = icctest::wideLinearRgb(), grey = icctest::linearGrey();
  ZPStream* first = profile("a", wide, 3);
  ZPStream* copy = profile("b", wide, 3);
  ZPStream* other = profile("c", grey, 1);
  ZPStream* broken = profile("d", wide.substr(0, 300), 3);
  ZPIccProfile* opened = zpIccProfileOf(first, 3);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(zpIccProfileOf(first, 3), opened);
  EXPECT_EQ(zpIccProfileOf(copy, 3), opened) << "the same bytes in another stream";
  ZPIccProfile* greyProfile = zpIccProfileOf(other, 1);
  ASSERT_NE(greyProfile, nullptr);
  EXPECT_NE(greyProfile, opened);
  EXPECT_EQ(zpIccProfileOutputCount(greyProfile), 1);
  EXPECT_EQ(zpIccProfileOf(broken, 3), nullptr);
  EXPECT_EQ(zpIccProfileOf(broken, 3), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0) << "a profile that cannot be used records nothing";

  // A colour of the space resolves through it: a linear 0.5 is sRGB 188.
  ZPColour colour = space("a");
  colour.components[0] = colour.components[1] = colour.components[2] = 0.5f;
  ZPColour device{};
  EXPECT_EQ(zpColourResolve(page, &device, &colour, nullptr), 0);
  EXPECT_EQ(device.kind, ZP_CS_DEVICE_RGB);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(device.components[i] * 255, 188, 1.5) << i;
}

TEST_F(IccColour, CmykDevicesKeepTheInksOfACmykProfile) {
  std::string inks = icctest::greyInks();
  ASSERT_FALSE(inks.empty());
  profile("p", inks, 4);
  ZPColour colour = space("p");
  ASSERT_EQ(colour.count, 4);
  const float cmyk[4] = {0.6f, 0, 0, 0.5f};
  for (int i = 0; i < 4; i++) colour.components[i] = cmyk[i];

  // On an RGB device the profile makes it a neutral grey of lightness 50 (sRGB about 119), where the
  // alternate would give a dark cyan (0, 128, 128).
  ZPColour rgb{};
  EXPECT_EQ(zpColourResolveFor(page, &rgb, &colour, nullptr, ZP_CS_DEVICE_RGB), 0);
  ASSERT_EQ(rgb.kind, ZP_CS_DEVICE_RGB);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(rgb.components[i] * 255, 119, 3) << i;

  ZPColour ink{};
  EXPECT_EQ(zpColourResolveFor(page, &ink, &colour, nullptr, ZP_CS_DEVICE_CMYK), 0);
  ASSERT_EQ(ink.kind, ZP_CS_DEVICE_CMYK);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(ink.components[i], cmyk[i]) << i;
}

}  // namespace
