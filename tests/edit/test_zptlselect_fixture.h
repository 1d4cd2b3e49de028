// Text selections over the lines of the text-editing fixture: owned selections, their text, and
// soft hyphens made in place.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "edit/test_textedit_fixture.h"
#include "text/zptlselect.h"
#include "pdf/zpfdict.h"
#include "text/zpstyle.h"

struct SelFreer {
  void operator()(void* p) const { free(p); }
};
using Sel = std::unique_ptr<ZPTLSelect, SelFreer>;

class TextSelectTest : public TextEditTest {
 protected:
  static std::u16string selText(ZPTLSelect* s) {
    if (!s) return u"(null)";
    ichar* t = zpTLSelectGetText(s);
    std::u16string out = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"(no text)";
    free(t);
    return out;
  }

  void makeSoft(ZPVisual* v) {
    ZPText* t = zpVisualAsText(v);
    t->textAttribs = zpDictCreate(doc);
    zpStyleSetInt(t->textAttribs, "SoftHyphen", 1);
  }
};
