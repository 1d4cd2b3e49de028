#include "fonts/zpfonthooks.h"

#include "content/zpdisplaylist.h"
#include "document/zpdoc.h"
#include "document/zprecordhooks.h"
#include "fonts/zpdocfonts.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpglyphoutline.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

namespace {

int docMade(ZPDoc* doc) {
  doc->fontPart = static_cast<ZPDocFonts*>(zpDocTryMakePart(sizeof(ZPDocFonts), "document fonts"));
  return doc->fontPart ? 0 : DVK_ERR_NO_MEMORY;
}

// The CMaps the document's fonts load are kept by name in its pool.
int docOpened(ZPDoc* doc) {
  ZPDocFonts* part = zpDocFonts(doc);
  part->cmapCache = zpDictCreate(doc);
  return part->cmapCache ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

constexpr ZPRecordHooks kHooks = {
    .docMade = docMade,
    .docOpened = docOpened,
    .docClosed = zpDocFontsClear,
    .resourcesChanged = zpDocDropFontLists,
};

}  // namespace

void zpFontsInstallHooks() {
  zpDocInstallRecordHooks(ZPHOOKS_FONTS, &kHooks);
  // The display list's clean-up measures text by its glyph outlines.
  zpTextOutlineBoundsInstallHook(zpTextGlyphOutlineBounds);
}
