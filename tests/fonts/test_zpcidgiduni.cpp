// cid:gid:uni records of a font and the pending map texts that fill them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpfont.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

namespace {

// A font record of no document, as the records need nothing more.
struct BareFont {
  ZPFont* font = static_cast<ZPFont*>(calloc(1, sizeof(ZPFont)));
  ~BareFont() {
    dvkBufferFree(font->uniMapData);
    dvkBufferFree(font->addedWidths);
    zpFontDropSavedCidToGid(font);
    free(font->cidToGid);
    free(font);
  }
};

struct Pending {
  ZPPendingGlyphMap map{};
  explicit Pending(const char* text) { map.mapText = strdup(text); }
  ~Pending() { free(map.mapText); }
};

}  // namespace

TEST(CidGidUni, APairIsRecordedOnceWhateverCidComesLater) {
  BareFont f;
  EXPECT_EQ(zpFontCheckGlyphMapping(f.font, 0xE010, 57, 0xFB01), 0);
  EXPECT_EQ(zpFontCheckGlyphMapping(f.font, 0xE011, 57, 0xFB01), 0);
  EXPECT_EQ(zpFontCheckGlyphMapping(f.font, 0xE012, 58, 0xFB02), 0);
  int32_t count = 0;
  ZPCidGidUni* records = zpFontGlyphMapGet(f.font, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[0].cid, 0xE010);
  EXPECT_EQ(zpFontFindGlyphMapping(f.font, 57, 0xFB01), 0xE010);
  EXPECT_EQ(zpFontFindGlyphMapping(f.font, 57, 0x66), -1);
  EXPECT_EQ(zpFontGlyphMapIsUsed(f.font, 0xE012), 0);
  zpFontGlyphMapMarkUsed(f.font, 0xE012);
  EXPECT_EQ(zpFontGlyphMapIsUsed(f.font, 0xE012), 1);
  EXPECT_EQ(zpFontGlyphMapFindCID(f.font, 0xE099), nullptr);
}

TEST(CidGidUni, PendingMapTextsSetTheMapsAndCountTheItemsFollowedByASpace) {
  BareFont f;
  Pending p("e003:39:fb01 e004:3a:fb02:w e005:3b:fb03");
  ASSERT_EQ(pendingToMapping(f.font, &p.map), 0);
  EXPECT_EQ(p.map.count, 2);
  EXPECT_EQ(p.map.font, f.font);
  EXPECT_EQ(zpFontGetGlyphMapChanged(f.font), 1);
  ASSERT_NE(f.font->cidToGid, nullptr);
  EXPECT_EQ(f.font->cidToGid[0xE003], 0x39);
  EXPECT_EQ(f.font->cidToGid[0xE005], 0x3B);
  // The item with a fourth part marks its record used (its zero width goes to the W additions).
  EXPECT_EQ(zpFontGlyphMapIsUsed(f.font, 0xE004), 1);
  EXPECT_EQ(zpFontGlyphMapIsUsed(f.font, 0xE003), 0);
}

TEST(CidGidUni, AMalformedItemStopsTheMapAndKeepsWhatCameBefore) {
  BareFont f;
  Pending p("e003:39:fb01 e004:zz e005:3b:fb03");
  EXPECT_EQ(pendingToMapping(f.font, &p.map), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_NE(strstr(dvkErrorGetMessage(), "Expected cid:gid:uni but go 'e004:zz'"), nullptr);
  EXPECT_EQ(zpFontFindGlyphMapping(f.font, 0x39, 0xFB01), 0xE003);
  EXPECT_EQ(zpFontFindGlyphMapping(f.font, 0x3B, 0xFB03), -1);
  // Values past 16 bits are malformed too, never cut to fit.
  BareFont g;
  Pending big("1e003:39:fb01");
  EXPECT_EQ(pendingToMapping(g.font, &big.map), DVK_ERR_UNEXPECTED_FORMAT);
  dvkErrorClear();
}
