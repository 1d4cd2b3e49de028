// The text of a page's text boxes as the editor holds it, for tests that change it.
#pragma once
#include <cstdlib>
#include <string>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

// Every line of every box of the page, each followed by '|'; "" for no page.
inline std::u16string boxLinesText(ZPPage* page) {
  std::u16string out;
  for (ZPTextGalley* g = page ? zpPageGetGalleyList(page) : nullptr; g; g = g->nextGalley)
    for (ZPTLine* l = zpGalleyGetFirstLine(g); l; l = l->next) {
      ichar* t = zpTLGetText(l);
      if (t) out += reinterpret_cast<const char16_t*>(t);
      free(t);
      out += u"|";
    }
  return out;
}
