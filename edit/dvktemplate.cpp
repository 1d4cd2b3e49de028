// Filling a template document (see dvktemplate.h).
#include "edit/dvktemplate.h"

#include <cstdlib>
#include <cstring>

#include "analysis/dvkpage.h"
#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "analysis/runway.h"
#include "fonts/zpfontlist.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"

namespace {

// More placeholders than any template holds: the walk ends even if removing one fails to shrink
// the page.
constexpr int32_t kMaxPlaceholders = 1000;

int missing() {
  DVKERR(DVK_ERR_CANCEL, "%s", "The template field cannot be filled");
  return DVK_ERR_CANCEL;
}

// The first named picture of the page not yet processed, from the page's images in order; NULL
// when none is left.
ZPVisual* nextPlaceholder(ZPPage* page, ZPVisual* const* skip, int32_t skipped) {
  int32_t count = 0;
  ZPVisual** images = zpPageGetImageArray(page, &count, 0);
  ZPVisual* found = nullptr;
  for (int32_t i = 0; i < count && !found; i++) {
    ZPVisual* v = images[i];
    ZPDict* dict = zpImageGetDict(v);
    if (!dict || zpDictFind(dict, zpNameIntern("ISBeenProcessed"))) continue;
    if (!zpImageGetName(v, 0)) continue;
    bool seen = false;
    for (int32_t k = 0; k < skipped && !seen; k++) seen = skip[k] == v;
    if (!seen) found = v;
  }
  free(images);
  dvkErrorClear();
  return found;
}

}  // namespace

int dvkTemplateFieldText(ZPTLSelect* match, const char* calloutName, void* context, int32_t* flag) {
  if (flag) *flag = 0;
  auto* fill = static_cast<DVKTemplateFill*>(context);
  ZPReplaceInfo* info = fill ? fill->info : nullptr;
  if (!match || !info || !calloutName) return missing();
  ZPDict* field = zpTLSelectGetFieldDict(match);
  if (!field) return missing();

  // The options of one field never carry over to the next: each starts from the fill's own.
  info->reflowMode = ZPREPLACE_REFLOW_PARA;
  info->align = 0;
  info->letterSpacingSet = 0;
  info->letterSpacing = 0;
  if (ZPName* mode = zpStyleGetName(field, "ReflowMode")) info->reflowMode = zpReplaceReflowModeFromName(mode);
  if (ZPName* align = zpStyleGetName(field, "Align")) info->align = zpStyleAlignFromName(align);
  if (zpStyleGetObj(field, "LetterSpace")) {
    info->letterSpacing = float(zpStyleGetInt(field, "LetterSpace"));
    info->letterSpacingSet = 1;
  }
  dvkErrorClear();  // keys a field leaves out are no error

  // The replacement reads the text after this returns: the fill keeps it until the next field.
  free(fill->text);
  fill->text = fill->provider ? fill->provider(calloutName, 0, fill->data) : nullptr;
  if (fill->text) {
    const int32_t mode = zpReplaceCaseFromName(zpStyleGetName(field, "Case"));
    if (mode == 1 || mode == 2) istrChangeCase(fill->text, fill->text, mode);
  }
  dvkErrorClear();
  info->text = fill->text;
  return 0;
}

int dvkFillTemplateImages(DVKDoc* templateDoc, DVKPage* page, DVKTemplateFill* fill) {
  if (!templateDoc || !page || !fill) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFillTemplateImages");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = dvkDocGetZPDoc(templateDoc);
  const int32_t index = dvkPageGetIndex(page);
  if (dvkPageBeginEdit(page, nullptr)) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  ZPPage* core = page->corePage;
  if (!core) return dvkErrorCodeOr(DVK_ERR_INTERNAL);

  // Placeholders the provider had no file for are passed over on the next round.
  ZPVisual* asked[kMaxPlaceholders];
  int32_t askedCount = 0;
  while (askedCount < kMaxPlaceholders) {
    ZPVisual* placeholder = nextPlaceholder(core, asked, askedCount);
    if (!placeholder) return 0;
    const char* name = zpImageGetName(placeholder, 0);
    if (!name) return missing();
    ichar* file = fill->provider ? fill->provider(name, 1, fill->data) : nullptr;
    if (!file) {
      asked[askedCount++] = placeholder;
      continue;
    }
    char* path = istrtoUTF8Alloc(file);
    free(file);
    if (!path) return missing();
    if (*path) {
      // A new picture in the placeholder's box with its scale and alignment, then the placeholder
      // goes: what replacing the picture in place would show.
      ZPRect box = zpVisualGetBBox(placeholder);
      ZPImageInsert request{};
      request.doc = doc;
      request.pageIndex = uint32_t(index);
      request.path = path;
      request.placementRect = &box;
      request.inRect = 1;
      request.scaleMode = uint8_t(zpImageGetScale(placeholder));
      request.alignV = uint8_t(zpImageGetAlignV(placeholder));
      request.alignH = uint8_t(zpImageGetAlignH(placeholder));
      request.noUndo = 1;
      const int rc = zpImageInsert(&request);
      free(path);
      if (rc) return dvkErrorCodeOr(rc);
      zpPageUnlinkVisual(core, placeholder);
      zpPageSetEdited(core);
      return 0;
    }
    free(path);
    // An empty path takes the placeholder off the page.
    zpPageUnlinkVisual(core, placeholder);
    zpPageSetEdited(core);
    if (dvkPageBeginEdit(page, nullptr)) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  return 0;
}

int dvkFillTemplateFields(DVKDoc* editor, DVKTemplateTextFn provider, void* data, int32_t* matched) {
  if (matched) *matched = 0;
  DVKTemplateFill fill{nullptr, provider, data, nullptr};
  DVKFind* find = dvkFindCreate(editor, u"[*]", 1, 0);
  fill.info = find ? zpReplaceInfoCreate() : nullptr;
  int rc = fill.info ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkFindSetZPDoc(find, dvkDocGetZPDoc(editor));
    dvkFindSetWildcards(find, 1);
    dvkFindSetFieldsMode(find, 1);
    dvkFindSetSkipWhiteSpace(find);
    dvkFindSetPageRange(find, 0, 0);
    fill.info->getText = dvkTemplateFieldText;
    fill.info->userData = &fill;
    fill.info->reflowMode = ZPREPLACE_REFLOW_PARA;
    rc = dvkReplaceAll(find, fill.info);
    if (matched) *matched = find->matchCount;
  }
  zpReplaceInfoFree(fill.info);
  dvkFindFree(find);
  free(fill.text);
  return rc;
}

int dvkFillTemplateDocument(DVKDoc* document, const char* templatePath, char* tempPath, DVKTemplateTextFn provider,
                            void* data) {
  if (tempPath) tempPath[0] = 0;
  if (!document || !templatePath || !tempPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkFillTemplateDocument");
    return DVK_ERR_INVALID_ARG;
  }
  Runway* runway = runwayCreate(nullptr);
  if (!runway) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  DVKDoc* editor = dvkDocOpen(runway, templatePath, 0);
  if (!editor) {
    const int rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    runwayFree(runway);
    return rc;
  }
  ZPDoc* zpdoc = dvkDocGetZPDoc(editor);
  int32_t fontCount = 0;
  zpDocGetFontList(zpdoc, &fontCount);
  dvkErrorClear();

  // The first page is held from the find to the save: what the replacement edits on it must still
  // be there when the page is written.
  DVKPage* page = dvkDocGetPage(editor, 0);
  int rc = page ? 0 : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  if (!rc) rc = dvkFillTemplateFields(editor, provider, data, nullptr);
  if (!rc) dvkErrorClear();
  DVKTemplateFill fill{nullptr, provider, data, nullptr};
  if (!rc) rc = dvkFillTemplateImages(editor, page, &fill);
  char path[512] = {};
  if (!rc) rc = dvkTmpName(path, sizeof path) ? dvkErrorCodeOr(DVK_ERR_CREATE_FAILED) : 0;
  if (!rc) rc = zpSerialise(path, zpdoc, 0, 0, 0, 0, 0, nullptr, 0);
  zpSelectUndoFlush(zpDocGetSelect(zpdoc));
  dvkPageFree(page);
  dvkDocFree(editor);
  runwayFree(runway);
  if (rc) {
    if (path[0]) remove(path);
    return rc;
  }
  if (int reg = zpDocAddTempFile(dvkDocGetZPDoc(document), path)) {
    remove(path);
    return reg;
  }
  strcpy(tempPath, path);
  return 0;
}
