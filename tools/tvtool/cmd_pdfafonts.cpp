// tvtool embed-fonts IN OUT [--password PW]
// tvtool pdfa-fonts IN OUT [--password PW]
//
// embed-fonts gives every text of the pages whose font has no embedded program an embedded
// installed font that stands for it, its characters re-coded, and saves. pdfa-fonts does that
// step for every text (embedded fonts are repaired) and saves with the PDF/A font step; it is about
// fonts and claims no PDF/A conformance.
#include <cstdio>
#include <set>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zppdfafonts.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"

#include "pdf/save/zpsave.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Runs the per-visual step over the text of every page. onlyUnembedded: only texts whose font has
// no embedded program, and a font nothing can stand for is named on standard error and left;
// otherwise the first failure stops the walk. A page whose content cannot be read to its end is
// left as it is (written again, it would lose what was not read). 0 or the error.
int rewritePages(ZPDoc* doc, bool onlyUnembedded, int32_t* embedded) {
  std::set<ZPFont*> replaced, failed;
  bool unread = false;
  int32_t count = zpDocGetPageCount(doc);
  for (int32_t n = 0; n < count; n++) {
    TvPageList list;
    if (int rc = tvtoolPageListOpen(doc, n, &list)) return rc;
    int rc = 0;
    if (!list.status) {
      for (ZPVisual* v = list.first; v && !rc; v = zpVisualWalkNext(v)) {
        ZPText* text = zpVisualAsText(v);
        if (!text || !text->font || !text->font->dict) continue;
        ZPFont* font = text->font;
        bool unembedded = !zpFontDictIsEmbedded(font->dict);
        if (onlyUnembedded && (!unembedded || failed.count(font))) continue;
        int status = zpPdfaFontRewriteChar(list.page, v, nullptr, nullptr);
        if (status && onlyUnembedded) {
          char name[ZPFONT_NAME_WORK] = {0};
          zpFontGetName(font, name, sizeof name);
          fprintf(stderr, "font %s: not embedded: error %d: %s\n", name[0] ? name : "[none]", status,
                  dvkErrorGetMessage());
          dvkErrorClear();
          failed.insert(font);
        } else if (status) {
          rc = status;
        } else if (unembedded && text->font != font) {
          replaced.insert(font);
        }
      }
    }
    if (list.status) unread = true;
    tvtoolPageListFinish(n, &list);  // a page left as it is says why
    if (rc) return rc;
  }
  *embedded = static_cast<int32_t>(replaced.size());
  // The fonts replaced leave the resources, unless a page left as it is may still draw with them.
  std::vector<ZPFont*> old(replaced.begin(), replaced.end());
  for (int32_t n = 0; n < count && !unread && !old.empty(); n++) {
    ZPPage* page = zpDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    int rc = zpPageDropFontResources(page, old.data(), static_cast<int32_t>(old.size()), nullptr);
    zpPageRelease(page);
    if (rc) return rc;
  }
  return 0;
}

int run(TvArgs& args, bool pdfa) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolOpenError();
  int32_t embedded = 0;
  int rc = rewritePages(doc, !pdfa, &embedded);
  if (!rc) {
    ZPSerialiser* ctx = zpSerialiserCreate(out, doc);
    if (!ctx) {
      rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    } else {
      zpSerialiseSetOptions(ctx, 0, 0, 0, 0, 0, 0);
      ctx->pdfa = pdfa ? 1 : 0;  // the font step alone
      rc = zpSerialiseRun(ctx);
    }
  }
  int result = rc ? tvtoolError() : 0;
  if (!rc) printf("embedded: %d font%s\nsaved: %s\n", embedded, embedded == 1 ? "" : "s", out);
  zpDocDropPdfaFontList(doc);
  zpDocClose(doc);
  return result;
}

}  // namespace

int tvtoolEmbedFonts(TvArgs& args) { return run(args, false); }
int tvtoolPdfaFonts(TvArgs& args) { return run(args, true); }
