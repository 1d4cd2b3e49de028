// Text selections whose characters differ in font or script: fonts like the fixture's under other
// names, and raised or lowered characters at the script scale.
#pragma once
#include <memory>
#include <vector>

#include "edit/test_zptlselect_fixture.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"

class TextAttribsTest : public TextSelectTest {
 protected:
  std::vector<std::unique_ptr<ZPFont>> fonts;

  // A font like the fixture's under another BaseFont (the style tests read the name).
  ZPFont* named(const char* baseFont) {
    fonts.push_back(std::make_unique<ZPFont>(*font));
    ZPFont* f = fonts.back().get();
    f->dict = zpDictCopy(font->dict);
    EXPECT_EQ(zpDictPutName(f->dict, "BaseFont", baseFont), 0);
    return f;
  }

  // Raised (1) or lowered (-1) at the script scale of the fixture's size 10.
  void script(ZPVisual* v, int value) {
    ZPText* t = zpVisualAsText(v);
    t->textAttribs = zpDictCreate(doc);
    zpStyleSetInt(t->textAttribs, "SuperScript", value);
    t->fontSize = t->effectiveFontSize = 10 * 0.625f;
  }
};
