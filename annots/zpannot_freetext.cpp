// Free-text annotation editing support: see zpannot_freetext.h.
#include "annots/zpannot_freetext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/zpacroform_da.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpfannot.h"
#include "annots/zpfannot_edit.h"
#include "annots/zpwidgetappear.h"
#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/utils.h"

namespace {

// Sizes past any page are taken as that limit: the size becomes an integer, and a float beyond
// the integer range has none.
constexpr float kMaxFontSize = 10000.0f;

// The dictionary of an entry that is a dictionary or a stream (references resolved); NULL else.
ZPDict* dictOf(ZPDoc* doc, ZPObj* value) {
  // A null doc leaves a reference unresolved, and it then falls through to the NULL at the end
  // like other kinds.
  if (value && value->kind == ZPOBJ_REF && doc) value = zpDocLoadObj(doc, value->payload.ref, nullptr);
  if (!value) return nullptr;
  if (value->kind == ZPOBJ_DICT) return value->payload.dict;
  // The stream case lets a caller walk from AP through N to Resources: N is normally a stream, and
  // its keys sit in the stream's dictionary.
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) return value->payload.stream->dict;
  return nullptr;
}

struct FirstEntry {
  ZPObj value;
};

// Copies the entry out by value, so that the caller can use it once the enumeration is over.
int takeFirst(const char*, ZPObj* value, void* user) {
  static_cast<FirstEntry*>(user)->value = *value;
  return DVK_ERR_CANCEL;  // the enumeration's stop code: the first entry is enough
}

}  // namespace

ZPVisual* zpFreeTextAnnotToPage(ZPPage* page, ZPAnnot* annot) {
  if (!page || !annot || !annot->normal.list) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s", "No Existing contents stream for Free Text Annot");
    return nullptr;
  }
  int status = 0;
  // Reading the content first makes the last visual below the real end of the page, so the group
  // is linked after everything the page draws.
  zpPageGetVisList(page, &status);
  if (status) return nullptr;
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_SELECT, annot->normal.list, nullptr);
  if (!group) return nullptr;
  zpPageInsertVisualAfter(page, zpPageGetLastVisual(page), group);
  return group;
}

// Walks AP, N, Resources and Font one dictionary at a time, a missing step making the later ones
// NULL. Where N holds states instead of a stream, no state is chosen, so AS plays no part here.
ZPFont* zpFreeTextAnnotGetAPFont(ZPPage* page, ZPAnnot* annot) {
  if (!page || !page->doc || !annot || !annot->dict) return nullptr;
  ZPDoc* doc = page->doc;
  ZPDict* ap = dictOf(doc, zpDictProbe(annot->dict, "AP"));
  ZPDict* normal = ap ? dictOf(doc, zpDictProbe(ap, "N")) : nullptr;
  ZPDict* resources = normal ? dictOf(doc, zpDictProbe(normal, "Resources")) : nullptr;
  ZPDict* fonts = resources ? dictOf(doc, zpDictProbe(resources, "Font")) : nullptr;
  // A missing entry is an ordinary answer here, so errors from the look-ups are dropped before
  // returning NULL.
  dvkErrorClear();
  if (!fonts) return nullptr;
  FirstEntry first{};
  // The cancel code coming back is the sign that takeFirst ran; another result means there was no
  // entry to take, and first would still be empty.
  if (zpDictEnumContents(fonts, takeFirst, &first) != DVK_ERR_CANCEL) return nullptr;
  ZPObj* value = &first.value;
  if (value->kind == ZPOBJ_REF) value = zpDocLoadObj(doc, value->payload.ref, nullptr);
  if (!value || value->kind != ZPOBJ_DICT) {
    dvkErrorClear();
    return nullptr;
  }
  // Unlike the steps before, an error recorded by the font loader is left for the caller to see.
  return zpFontLoadFromDict(doc, value->payload.dict, nullptr);
}

int zpFreeTextAnnotParseDA(ZPPage* page, ZPAnnot* annot, char** fontName, int32_t* fontSize, ZPColour* colour) {
  // Outputs get their defaults before the first return, so a caller may free fontName whatever the
  // result.
  if (fontSize) *fontSize = -1;
  if (fontName) *fontName = nullptr;
  if (colour) {
    *colour = ZPColour{};
    colour->kind = ZP_CS_DEVICE_GRAY;
    colour->count = 1;
  }
  ZPObj* da = annot && annot->dict ? zpDictProbe(annot->dict, "DA") : nullptr;
  if (!da || da->kind != ZPOBJ_STRING || !da->payload.str) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s", "No /DA for freetext annot");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // The string's bytes carry no terminator; a NUL inside ends the fragment.
  std::string text(da->payload.str->bytes ? da->payload.str->bytes : "", da->payload.str->length);
  text.resize(strlen(text.c_str()));
  ZPGState state;
  if (int rc = zpPageRunDA(page, text.c_str(), &state)) return rc;
  // The limit is applied before the cast, because converting a float outside the integer's range
  // is undefined in C++. A size of 12.7 gives 12 and 1e9 gives 10000, while -5 or an infinite size
  // becomes 0 and is then reported as 8.
  float size = std::isfinite(state.fontSize) ? std::min(state.fontSize, kMaxFontSize) : 0.0f;
  int32_t whole = size > 0 ? static_cast<int32_t>(size) : 0;
  if (fontSize) *fontSize = whole <= 1 ? 8 : whole;
  if (fontName && state.fontResourceName[0]) {
    state.fontResourceName[ZP_GSTATE_FONT_NAME_SIZE - 1] = 0;
    if (!(*fontName = dvkStrdup(state.fontResourceName))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (colour) {
    colour->kind = state.fillColour.kind;
    colour->count = std::min<uint8_t>(state.fillColour.count, ZP_COLOUR_MAX_COMPONENTS);
    for (uint8_t i = 0; i < colour->count; i++) colour->components[i] = state.fillColour.components[i];
  }
  return 0;
}

// The order matters: the stream is written, the record's list is rebuilt from that stream, and
// then the text entries follow. A failure ends the work at its step, and what earlier steps stored
// stays.
int zpFreeTextAnnotWriteAppearance(ZPPage* page, ZPVisual* group, ZPAnnot* annot, const ichar* contents,
                                   ZPFont* font) {
  if (!page || !page->doc || !group || !annot || !annot->dict) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFreeTextAnnotWriteAppearance: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc;
  ZPAppearanceJob job{};
  job.doc = doc;
  job.page = page;
  job.widget = annot->dict;
  job.rect = annot->rect;
  job.kind = -1;
  job.fromFormSpace = 1;
  job.font = font;
  job.fontResource = "";
  // Just the first child is handed over as the head of the list to write.
  job.list = zpGroupGetFirstChild(group);
  if (int rc = zpWidgetWriteAppearance(&job)) return rc;

  if (!annot->normal.pool && !(annot->normal.pool = dvkChainCreate(ZPANNOT_POOL_BLOCK)))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPAnnotAppearanceRequest request;
  zpAnnotAppearanceRequestFor(&request, page, annot, 1, annot->normal.pool, &annot->rect, &annot->normal.box);
  request.userStamp = -1;
  request.hasColour = 1;
  request.opacity = annot->opacity;
  // Building from the stored stream, not from the edited group, makes the record show what a
  // reader of the file gets.
  ZPVisual* list = zpAnnotBuildAppearance(&request);
  if (!list) return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
  // Assigned after the build has succeeded, so a failed rebuild leaves the record pointing at its
  // earlier list.
  annot->normal.list = list;
  // The stream just written is the appearance: nothing is left to rewrite at save.
  annot->normal.changed = 0;
  if (int rc = zpAnnotSetString(doc, annot->dict, nullptr, contents, "Contents")) return rc;
  // The old text is freed before the new one is duplicated, so contents must not point at
  // annot->contents itself.
  free(annot->contents);
  annot->contents = contents ? istrdup(contents) : nullptr;
  // A DS that is already a string is kept as it is; a missing one or one of another kind is
  // written anew.
  ZPObj* ds = zpDictProbe(annot->dict, "DS");
  dvkErrorClear();
  if (!ds || ds->kind != ZPOBJ_STRING)
    if (int rc = zpFreeTextAnnotWriteDS(doc, annot, nullptr)) return rc;
  // RC holds a rich text version of the contents, which would no longer agree with the text just
  // stored.
  zpAnnotRemoveKey(annot->dict, "RC");
  zpAnnotRemoveKey(annot->dict, "IT");
  dvkErrorClear();
  zpPageSetEdited(page);
  return 0;
}
