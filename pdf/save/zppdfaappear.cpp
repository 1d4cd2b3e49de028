// Annotation appearances drawn again with embeddable fonts and RGB colours for a PDF/A save, and
// the colour conversion the page content shares with them.
#include "pdf/save/zppdfaappear.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "annots/zpannot_appear.h"
#include "content/zpcolour.h"
#include "content/zpform.h"
#include "content/zppath.h"
#include "content/zpresdict.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zppdfafonts.h"
#include "pdf/save/zppdfaobjects.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

namespace {

using zppdfa::dictOf;
using zppdfa::resolve;

// The reader's own preference for its layout data stays out of an appearance.
struct NoPrivateInfo {
  // Member initialisers run before the constructor body, so this reads the caller's value before
  // it is set to 0. The destructor puts it back on every way out of the scope, early returns
  // included.
  int32_t saved = zpGetAddPallexInfo();
  NoPrivateInfo() { zpSetAddPallexInfo(0); }
  ~NoPrivateInfo() { zpSetAddPallexInfo(saved); }
};

// A missing Matrix counts as the identity, the default in PDF. Anything but an array of six finite
// numbers does not, nor does an element more than 1e-6 off: [1 0 0 1 0 0.5] fails at i = 5.
bool identityMatrix(ZPDoc* doc, ZPDict* form) {
  ZPObj* m = resolve(doc, zpDictProbe(form, "Matrix"));
  ZPArray* list = m ? zpObjGetArray(m) : nullptr;
  if (!m) return true;
  if (!list || list->count != 6) return false;
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; i++) {
    float v = 0;
    if (!zpObjGetFiniteNumber(resolve(doc, &list->items[i]), &v) || std::fabs(v - identity[i]) > 1e-6f) return false;
  }
  return true;
}

// Follows the chain of base colours, so a colour built on device CMYK counts as well. The limit of
// eight levels ends the walk even if the chain is circular; a null colour gives false.
bool usesDeviceCmyk(const ZPColour* colour) {
  for (int i = 0; colour && i < 8; i++, colour = colour->base)
    if (colour->kind == ZP_CS_DEVICE_CMYK) return true;
  return false;
}

// The DeviceRGB colour a colour that paints through device CMYK is drawn as (a pattern's or a
// colorant None's: false).
bool rgbOf(ZPPage* page, const ZPColour* colour, ZPColour* out) {
  if (colour->patternMarker) return false;
  ZPColour resolved{};
  int paint = 1;
  zpColourResolve(page, &resolved, colour, &paint);
  if (!paint) return false;
  ZPColour rgb{};
  // A colour that already resolved to DeviceRGB keeps its components; any other is converted, and
  // the check below refuses whatever did not end up as DeviceRGB.
  if (resolved.kind == ZP_CS_DEVICE_RGB) rgb = resolved;
  else zpColourToRGB(&rgb, &resolved);
  if (rgb.kind != ZP_CS_DEVICE_RGB) return false;
  zpColourSetRGB(out, rgb.components[0], rgb.components[1], rgb.components[2]);
  out->useMark = colour->useMark;
  return true;
}

}  // namespace

bool zpPDFAVisualColoursToRGB(ZPPage* page, ZPVisual* v, bool* changed) {
  *changed = false;
  ZPColour* fill = nullptr;
  ZPColour* stroke = nullptr;
  if (ZPText* text = zpVisualAsText(v)) {
    fill = &text->fillColour;
    stroke = &text->strokeColour;
  } else if (v && v->type == ZPVISUAL_PATH) {
    fill = &reinterpret_cast<ZPPath*>(v)->fillColour;
    stroke = &reinterpret_cast<ZPPath*>(v)->strokeColour;
  } else {
    return true;
  }
  // A colour whose useMark is -1 is passed over. The scan in zpPDFAFixAppearance applies the same
  // test, and the two must agree on which visuals need converting.
  const bool fillCmyk = fill->useMark != -1 && usesDeviceCmyk(fill);
  const bool strokeCmyk = stroke->useMark != -1 && usesDeviceCmyk(stroke);
  if (!fillCmyk && !strokeCmyk) return true;
  ZPColour rgbFill{}, rgbStroke{};
  // Both colours are worked out before either is set, so a stroke that cannot be converted does
  // not leave the fill already changed.
  if ((fillCmyk && !rgbOf(page, fill, &rgbFill)) || (strokeCmyk && !rgbOf(page, stroke, &rgbStroke))) return false;
  if (fillCmyk && zpVisualSetFillColour(page, v, &rgbFill) != 0) return false;
  if (strokeCmyk) zpVisualSetStrokeColour(v, &rgbStroke);
  *changed = true;
  return true;
}

// Goes over the visuals three times: to find out whether anything needs changing, to convert
// colours and fonts, and to collect the fonts in use afterwards. The form's dictionary is first
// changed once the first two have succeeded.
int zpPDFAFixAppearance(ZPPage* page, ZPDict* annot, ZPStream* form, bool* cmykLeft) {
  bool unused = false;
  if (!cmykLeft) cmykLeft = &unused;
  *cmykLeft = false;
  ZPDoc* doc = page ? zpPageGetDoc(page) : nullptr;
  if (!doc || !annot || !form || !form->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPDFAFixAppearance");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDict* shared = dictOf(resolve(doc, zpDictProbe(form->dict, "Resources")));
  if (!shared || !identityMatrix(doc, form->dict)) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "an appearance with a Matrix or without resources is not drawn again");
    return DVK_ERR_NOT_AVAILABLE;
  }
  DVKChain* pool = dvkChainCreate(16384);
  if (!pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Declared ahead of quiet and scope, so it is destroyed after them: the pool that holds the
  // visuals is freed last, on every return.
  struct PoolFree {
    DVKChain* pool;
    ~PoolFree() { dvkChainFree(pool); }
  } poolFree{pool};
  ZPAnnotQuietPage quiet(page);
  ZPAnnotPoolScope scope(page, pool);
  const ZPRect own{};
  ZPVisual* group = zpAnnotReadAppearanceStream(page, form, pool, &own);
  ZPVisual* first = group ? zpGroupGetFirstChild(group) : nullptr;
  // An appearance that reads as an empty group ends here too, as an error.
  if (!first) {
    DVKERR(DVK_ERR_PARSING, "%s", "the appearance cannot be read");
    return DVK_ERR_PARSING;
  }
  bool needed = false;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPText* text = zpVisualAsText(v);
    if (text && text->font && text->font->dict && !zpFontDictIsEmbedded(text->font->dict)) needed = true;
    ZPColour* colours[2] = {nullptr, nullptr};
    if (text) colours[0] = &text->fillColour, colours[1] = &text->strokeColour;
    if (v->type == ZPVISUAL_PATH)
      colours[0] = &reinterpret_cast<ZPPath*>(v)->fillColour, colours[1] = &reinterpret_cast<ZPPath*>(v)->strokeColour;
    // CMYK sets both flags, so returning early with needed false also means *cmykLeft is false.
    // Once set, it stays true through every error return below and is cleared only on success.
    for (ZPColour* c : colours)
      if (c && c->useMark != -1 && usesDeviceCmyk(c)) needed = *cmykLeft = true;
  }
  if (!needed) return 0;
  // Resources of its own: others that share the old dictionary keep what they draw with.
  ZPDict* resources = zpDictCreate(doc);
  if (!resources) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Values are carried over as they are, except Font: it gets a dictionary of its own, because
  // entries are removed from it at the end and the shared one must keep them.
  for (ZPDictEntry* e = zpDictFirstEntry(shared); e; e = zpDictNextEntry(e)) {
    ZPObj value = e->value;
    ZPObj copy;
    if (ZPDict* inner = dictOf(resolve(doc, &e->value)); inner && strcmp(e->key, "Font") == 0) {
      ZPDict* fonts = zpDictCreate(doc);
      if (!fonts) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      for (ZPDictEntry* f = zpDictFirstEntry(inner); f; f = zpDictNextEntry(f))
        if (int rc = zpDictPut(fonts, zpNameIntern(f->key), &f->value)) return rc;
      value = *zpObjSetDict(fonts, &copy);
    }
    if (int rc = zpDictPut(resources, zpNameIntern(e->key), &value)) return rc;
  }
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    bool changed = false;
    if (!zpPDFAVisualColoursToRGB(page, v, &changed)) {
      DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "a CMYK colour of the appearance cannot be made RGB");
      return DVK_ERR_NOT_AVAILABLE;
    }
    // A form the appearance draws holds the visual: it is written again too.
    if (changed) zpFormMarkModified(page, v);
    ZPText* text = zpVisualAsText(v);
    if (!text || !text->font || !text->font->dict) continue;
    // Every text with a font dictionary is passed on, even one whose font is embedded and even
    // when only a colour made the redraw necessary.
    if (int rc = zpPdfaFontRewriteChar(page, v, annot, resources)) return rc;
  }
  // Collected after the rewriting, so that it holds the fonts the texts ended up with.
  std::set<const ZPDict*> used;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v))
    if (ZPText* text = zpVisualAsText(v); text && text->font && text->font->dict) used.insert(text->font->dict);
  int rc = 0;
  {
    NoPrivateInfo noPrivate;
    ZPDict* previous = zpDictProbeDict(form->dict, "Resources");
    dvkErrorClear();
    if ((rc = zpDictPutDict(form->dict, "Resources", resources)) != 0) return rc;
    // The page stands in with the form's resources while the content is written. Its own are put
    // back before rc is looked at, so a failure cannot leave the page with the wrong dictionary.
    ZPDict* pageResources = page->resources;
    page->resources = resources;
    rc = zpFormCreateContentStream(page, form, first, nullptr);
    page->resources = pageResources;
    if (!rc) rc = zpResDictTmpResFlush(resources);
    if (rc) {
      if (previous) zpDictPutDict(form->dict, "Resources", previous);
      return rc;
    }
  }
  // The fonts the text left are listed no more.
  ZPDict* fonts = dictOf(resolve(doc, zpDictProbe(resources, "Font")));
  // Names are gathered first and removed afterwards, so that the dictionary does not change while
  // it is being walked.
  std::vector<const ZPName*> gone;
  for (ZPDictEntry* e = fonts ? zpDictFirstEntry(fonts) : nullptr; e; e = zpDictNextEntry(e)) {
    ZPDict* font = dictOf(resolve(doc, &e->value));
    // Both conditions must hold: a font without an embedded program that no text uses goes, while
    // an embedded one stays listed even if unused. Fonts are compared by dictionary address, hence
    // the resolve above.
    if (font && !zpFontDictIsEmbedded(font) && !used.count(font)) gone.push_back(zpNameIntern(e->key));
  }
  for (const ZPName* name : gone) zpDictRemove(fonts, name);
  dvkErrorClear();
  *cmykLeft = false;
  return 0;
}
