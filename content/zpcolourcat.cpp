// The document's colour catalogue: building it from the first pages' display lists, adding pages
// and edited colours, finding and copying out entries.
#include "content/zpcolourcat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "content/zpdoccontent.h"
#include "content/zpdisplaylist.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"

namespace {

// Base chains longer than this are not followed (a colour space never nests deeper).
constexpr int kMaxChain = 8;

// The entry count is not in the buffer, so each buffer travels with a separate count that has to
// match it.
ZPColourEntry* entriesOf(DVKBuffer* buffer) { return reinterpret_cast<ZPColourEntry*>(dvkBufferGetData(buffer)); }

// Frees the colour copies the entries own, then the buffer itself. A null buffer is accepted;
// count must be the number of entries really appended.
void freeEntries(DVKBuffer* buffer, int32_t count) {
  if (!buffer) return;
  ZPColourEntry* entries = entriesOf(buffer);
  for (int32_t i = 0; i < count; i++) zpColourFreeCopy(entries[i].colour);
  dvkBufferFree(buffer);
}

// Colours a catalogue never holds: null, the bad kind 0, patterns, shadings and kinds above 13.
// CalCMYK (6) and Indexed (11) pass.
bool refused(const ZPColour* colour) {
  return !colour || colour->kind == ZP_CS_BAD || colour->kind == ZP_CS_PATTERN || colour->kind == ZP_CS_SHADE ||
         colour->kind > ZP_CS_SHADE;
}

// Returns a position in the array, not the index stored in the entry. With an offset of 10,
// position 3 normally carries index 13.
int32_t findEqual(const ZPColourEntry* entries, int32_t count, const ZPColour* colour) {
  for (int32_t i = 0; i < count; i++)
    if (zpColourCompare(entries[i].colour, colour) == 0) return i;
  return -1;
}

// Appends an entry holding a copy of the colour. 0 or DVK_ERR_NO_MEMORY.
int appendEntry(DVKBuffer* buffer, int32_t* count, const ZPColour* colour, int32_t textFlag, int32_t index) {
  // The entry needs its own copy, as the caller's colour may be a local record or belong to a page
  // that is released afterwards.
  ZPColour* copy = zpColourCopy(colour);
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPColourEntry entry{copy, textFlag, index};
  // The buffer takes over the copy only when the append succeeds; on failure it is freed here and
  // the count stays as it was.
  if (int rc = dvkBufferAppend(buffer, &entry, sizeof entry)) {
    zpColourFreeCopy(copy);
    return rc;
  }
  (*count)++;
  return 0;
}

// The two colours every catalogue holds, offered as text colours.
int offerDefaults(ZPParseContext* context, DVKBuffer* buffer, int32_t* count, int32_t offset) {
  // Both are device colours without a base, so nothing is evaluated and context may be null. If a
  // path already brought one of them in, no second entry appears and the existing one becomes a
  // text colour.
  ZPColour black{}, red{};
  zpColourSetBlack(&black);
  zpColourSetRGB(&red, 1, 0, 0);
  if (int rc = zpCatalogueAddColour(context, buffer, count, &black, 0, offset)) return rc;
  return zpCatalogueAddColour(context, buffer, count, &red, 0, offset);
}

// Hands the buffer over to the document, which frees it in zpDocFreeColourCatalogue. A catalogue
// already there is not freed, so callers make sure there is none.
void keep(ZPDoc* doc, DVKBuffer* buffer, int32_t count) {
  zpDocContent(doc)->colourCatalogue = buffer;
  zpDocContent(doc)->colourCount = count;
}

}  // namespace

// ---- Colour copies ------------------------------------------------------------------------------

ZPColour* zpColourCopy(const ZPColour* colour) {
  // Copies the colour and its bases record by record, at most 8 deep. Lookup tables, names and
  // dictionaries stay shared with the original.
  if (!colour) return nullptr;
  ZPColour* head = nullptr;
  // Points at the place where the next copy is hooked in: first head, then the base field of the
  // copy before it.
  ZPColour** link = &head;
  int depth = 0;
  for (const ZPColour* c = colour; c && depth < kMaxChain; c = c->base, depth++) {
    auto* copy = static_cast<ZPColour*>(dvkMalloc(sizeof(ZPColour), "zpColourCopy"));
    if (!copy) {
      // The part built so far ends in a null base, so it can be freed like a finished chain.
      zpColourFreeCopy(head);
      return nullptr;
    }
    *copy = *c;
    // The copy outlives the page the colour was read on: it keeps what it paints, not how.
    copy->tintTransform = nullptr;
    // Cleared before linking: a chain cut off at the limit must not end in a pointer to the
    // original's base, which zpColourFreeCopy would then free.
    copy->base = nullptr;
    *link = copy;
    link = &copy->base;
  }
  return head;
}

// Only for chains made by zpColourCopy, since each record goes to free on its own. It uses the
// same depth limit as the copy, and null does nothing.
void zpColourFreeCopy(ZPColour* colour) {
  for (int depth = 0; colour && depth < kMaxChain; depth++) {
    // Read before the record is freed, as the link to the next one lies inside it.
    ZPColour* base = colour->base;
    free(colour);
    colour = base;
  }
}

// Returns 1 when the chosen colour of a path is no plain colour. A shading or clipping paint type
// makes both its fill and its stroke special; otherwise only the colour asked for counts. Visuals
// that are not paths give 0.
int zpPathColourIsSpecial(const ZPVisual* path, int fill) {
  if (zpVisualGetType(path) != ZPVISUAL_PATH) return 0;
  const auto* p = reinterpret_cast<const ZPPath*>(path);
  // The range test relies on the clipping paint types being numbered without a gap from
  // ZPPAINT_CLIP_FILL_STROKE to ZPPAINT_CLIP_FILL_EO.
  if (p->paintType == ZPPAINT_SHADE || (p->paintType >= ZPPAINT_CLIP_FILL_STROKE && p->paintType <= ZPPAINT_CLIP_FILL_EO))
    return 1;
  const ZPColour& c = fill ? p->fillColour : p->strokeColour;
  return c.kind == ZP_CS_PATTERN || c.kind == ZP_CS_SHADE ? 1 : 0;
}

// ---- Collection ---------------------------------------------------------------------------------

int zpCatalogueAddColour(ZPParseContext* context, DVKBuffer* buffer, int32_t* count, const ZPColour* colour,
                         int fromPath, int32_t offset) {
  // Unusable colours are skipped with 0, not reported, so that a page walk goes on past them.
  if (!buffer || !count || refused(colour)) return 0;
  ZPColourEntry* entries = entriesOf(buffer);
  int32_t at = findEqual(entries, *count, colour);
  if (at >= 0) {
    // The flag is only ever raised: a colour met first on a path and later in text becomes a text
    // colour, and a later path does not undo that.
    if (!fromPath) entries[at].textFlag = 1;
    return 0;
  }
  // Tested after the search for an equal entry, so a full catalogue can still raise text flags. A
  // new colour is then dropped without an error.
  if (*count >= ZP_CATALOGUE_MAX_ENTRIES) return 0;
  // The changes below go to local records; appendEntry copies the whole chain before they go out
  // of scope.
  ZPColour stored = *colour;
  ZPColour evaluatedBase{};
  if (colour->base && (colour->kind == ZP_CS_SEPARATION || colour->kind == ZP_CS_DEVICE_N ||
                       colour->kind == ZP_CS_ICC_BASED)) {
    // The entry's base holds what the colour paints, since its copy has no tint transform.
    evaluatedBase = *colour->base;
    // Starts at zero because all 32 values are copied into the base, whatever number the
    // evaluation fills. For a Separation at 0.5 whose transform gives CMYK 0, 0.5, 0.5, 0, the
    // base ends up with those four and zeros. If the evaluation fails, the base keeps its own
    // components.
    float out[ZP_COLOUR_MAX_COMPONENTS] = {};
    if (zpColourEvalBase(context, colour, out) == 0)
      std::copy(out, out + ZP_COLOUR_MAX_COMPONENTS, evaluatedBase.components);
    else
      dvkErrorClear();
    stored.base = &evaluatedBase;
  }
  // The index is worked out before the count rises: with offset 10, the first entry gets 10 and
  // the next one 11.
  return appendEntry(buffer, count, &stored, fromPath ? 0 : 1, offset + *count);
}

// Walks the chain starting at first, or the page's own display list when first is null. On an
// error the entries added so far stay in the buffer and in count, and the caller has to keep or
// free them.
int zpPageCollectColours(ZPPage* page, ZPVisual* first, int32_t offset, DVKBuffer* buffer, int32_t* count) {
  if (!page || !buffer || !count) return 0;
  ZPParseContext* context = zpPageGetParseContext(page);
  ZPVisual* v = first;
  if (!v) {
    int status = 0;
    v = zpPageGetVisList(page, &status);
    // A damaged page still gives the colours of what could be read.
    if (status) dvkErrorClear();
  }
  for (; v; v = zpVisualWalkNext(v)) {
    if (v->removed) continue;
    if (const ZPText* text = zpVisualAsText(v)) {
      if (zpTextIsSpecialFontChar(v)) continue;
      // A render mode can both fill and stroke, in which case the text adds two colours.
      const int mode = zpTextGetRenderMode(v);
      if (zpTextModeFills(mode))
        if (int rc = zpCatalogueAddColour(context, buffer, count, &text->fillColour, 0, offset)) return rc;
      if (zpTextModeStrokes(mode))
        if (int rc = zpCatalogueAddColour(context, buffer, count, &text->strokeColour, 0, offset)) return rc;
      continue;
    }
    if (v->type != ZPVISUAL_PATH || zpPathGetGuideFlags(v) || zpVisualIsClipPath(v)) continue;
    // Ordinary paint colours count too: they are the colours a person sees and wants to reuse.
    const auto* path = reinterpret_cast<const ZPPath*>(v);
    // Fill and stroke are judged apart: a path with a pattern fill and a plain red stroke still
    // adds the red.
    if (zpPathUsesFillColour(v) && !zpPathColourIsSpecial(v, 1))
      if (int rc = zpCatalogueAddColour(context, buffer, count, &path->fillColour, 1, offset)) return rc;
    if (zpPathIsStroked(v, 0) && !zpPathColourIsSpecial(v, 0))
      if (int rc = zpCatalogueAddColour(context, buffer, count, &path->strokeColour, 1, offset)) return rc;
  }
  return 0;
}

// Gives the colour-space kind used by the largest number of visuals on the page, or -1 without a
// page or a countable visual.
int32_t zpPageGetMainColourSpace(ZPPage* page) {
  if (!page) return -1;
  int status = 0;
  ZPVisual* v = zpPageGetVisList(page, &status);
  // A damaged page still answers from what could be read.
  if (status) dvkErrorClear();
  // One counter per kind, indexed by the kind itself; slot 0 stays unused.
  int32_t uses[ZP_CS_SHADE + 1] = {};
  for (; v; v = zpVisualWalkNext(v)) {
    if (v->removed) continue;
    const ZPColour* colour = nullptr;
    if (const ZPText* text = zpVisualAsText(v)) {
      if (zpTextIsSpecialFontChar(v)) continue;
      const int mode = zpTextGetRenderMode(v);
      // Each visual has one vote, so the stroke colour wins over the fill when both paint.
      if (zpTextModeStrokes(mode)) colour = &text->strokeColour;
      else if (zpTextModeFills(mode)) colour = &text->fillColour;
    } else if (v->type == ZPVISUAL_PATH && !zpPathGetGuideFlags(v) && !zpVisualIsClipPath(v)) {
      const auto* path = reinterpret_cast<const ZPPath*>(v);
      if (zpPathIsStroked(v, 0)) colour = &path->strokeColour;
      else if (zpPathUsesFillColour(v)) colour = &path->fillColour;
    }
    // The range check also keeps an unknown kind from indexing past the counters.
    if (colour && colour->kind > ZP_CS_BAD && colour->kind <= ZP_CS_SHADE) uses[colour->kind]++;
  }
  int32_t best = -1;
  for (int32_t kind = ZP_CS_BAD + 1; kind <= ZP_CS_SHADE; kind++)
    if (uses[kind] > 0 && (best < 0 || uses[kind] > uses[best])) best = kind;
  return best;
}

// ---- The document's catalogue -------------------------------------------------------------------

int zpDocHasColourCatalogue(ZPDoc* doc) { return doc && zpDocContent(doc)->colourCatalogue ? 1 : 0; }

// Returns the entries, which stay the document's property, and sets count. The sources are tried
// in order: the catalogue already kept, the one stored in the file, then the first pages. Null
// with a count of 0 means none was built, be it switched off, cancelled, failed or empty.
ZPColourEntry* zpDocBuildColourCatalogue(ZPDoc* doc, int32_t* count, const char* message) {
  ZPDocContent* docContent = zpDocContent(doc);
  int32_t ignored = 0;
  // Lets the rest write the count without testing for a caller that does not want it.
  if (!count) count = &ignored;
  *count = 0;
  if (!doc || zpGetNoColourCatalogue()) return nullptr;
  if (docContent->colourCatalogue) {
    *count = docContent->colourCount;
    return entriesOf(docContent->colourCatalogue);
  }
  // A catalogue the document carries comes first.
  if (zpDocLoadStoredCatalogue(doc) == 0 && docContent->colourCatalogue) {
    *count = docContent->colourCount;
    return entriesOf(docContent->colourCatalogue);
  }
  // Page by page: the pages add their colours as they load.
  if (zpGetCollectColours()) return nullptr;
  // Belongs to this function until keep is called, so each early return below has to free it.
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  const int32_t offset = docContent->colourIndexOffset;
  const int32_t pages = std::min(zpDocGetPageCount(doc), ZP_CATALOGUE_MAX_PAGES);
  DVKProgress* progress = zpGetTLocalProgress();
  int32_t n = 0, read = 0;
  for (int32_t i = 0; i < pages; i++) {
    if (progress) {
      dvkProgressShowPercent(progress, 0, message ? message : "", pages, i);
      // Cancelling throws away what was collected and leaves the document without a catalogue; the
      // next call starts again from the first page.
      if (dvkProgressCancelled(progress)) {
        freeEntries(buffer, n);
        return nullptr;
      }
    }
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) {
      // A page that cannot be read adds nothing; the others still count.
      dvkErrorClear();
      continue;
    }
    int rc = zpPageCollectColours(page, nullptr, offset, buffer, &n);
    // The page can go at once, since the entries hold copies of its colour records.
    zpPageRelease(page);
    if (rc) {
      freeEntries(buffer, n);
      return nullptr;
    }
    read++;
  }
  // Black and red are added only if at least one page could be read; otherwise n stays 0 and no
  // catalogue is kept.
  if (read && offerDefaults(nullptr, buffer, &n, offset) != 0) {
    freeEntries(buffer, n);
    return nullptr;
  }
  if (n == 0) {
    dvkBufferFree(buffer);
    return nullptr;
  }
  keep(doc, buffer, n);
  *count = n;
  return entriesOf(buffer);
}

ZPColourEntry* zpDocGetColourCatalogue(ZPDoc* doc, int32_t* count) {
  return zpDocBuildColourCatalogue(doc, count, zpGStrTr("Building swatches catalogue..."));
}

// Builds the catalogue at once even while pages are adding their colours as they load. With that
// mode on, the build would return null, so it is switched off for the call and put back
// afterwards.
ZPColourEntry* zpDocGetColourCatalogueNow(ZPDoc* doc, int32_t* count) {
  const uint8_t was = zpSetCollectColours(0);
  ZPColourEntry* entries = zpDocGetColourCatalogue(doc, count);
  zpSetCollectColours(was);
  return entries;
}

// The old catalogue has to go first, because the build returns an existing one unchanged. Entry
// pointers obtained earlier are invalid after this.
ZPColourEntry* zpDocRebuildColourCatalogue(ZPDoc* doc, int32_t* count) {
  zpDocFreeColourCatalogue(doc);
  return zpDocGetColourCatalogue(doc, count);
}

// Pointer and count are reset together, so a second call is harmless. The index offset is left as
// it is.
void zpDocFreeColourCatalogue(ZPDoc* doc) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc) return;
  freeEntries(docContent->colourCatalogue, docContent->colourCount);
  docContent->colourCatalogue = nullptr;
  docContent->colourCount = 0;
}

// Also drops the marks of the pages already read, so that each page can add its colours again.
void zpDocFreeColourList(ZPDoc* doc) {
  if (!doc) return;
  zpDocFreeColourCatalogue(doc);
  free(zpDocContent(doc)->colourPageLoaded);
  zpDocContent(doc)->colourPageLoaded = nullptr;
}

// Adds the colours of a page once, in the mode where pages contribute as they load. Returns 0 as
// well when there is nothing to do.
int zpDocAddPageColours(ZPDoc* doc, ZPPage* page) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc || !page || !zpGetCollectColours() || zpGetNoColourCatalogue()) return 0;
  const int32_t pages = zpDocGetPageCount(doc);
  // The page index is used on the array of marks below, which has one byte per page.
  if (page->index < 0 || page->index >= pages) return 0;
  if (!docContent->colourPageLoaded) {
    docContent->colourPageLoaded = static_cast<uint8_t*>(dvkCalloc(size_t(pages), "zpDocCreatePageColourLoadedArray"));
    if (!docContent->colourPageLoaded) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (docContent->colourPageLoaded[page->index]) return 0;
  if (!docContent->colourCatalogue) {
    docContent->colourCatalogue = dvkBufferCreateX();
    if (!docContent->colourCatalogue) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Written back even after an error: entries appended before it are in the buffer, and their
  // copies are freed only if they are counted.
  int32_t n = docContent->colourCount;
  int rc = zpPageCollectColours(page, nullptr, docContent->colourIndexOffset, docContent->colourCatalogue, &n);
  if (rc == 0) rc = offerDefaults(zpPageGetParseContext(page), docContent->colourCatalogue, &n, docContent->colourIndexOffset);
  docContent->colourCount = n;
  // Marked only on success, so a page that failed is read again next time; colours it had already
  // added are then found as equal.
  if (rc == 0) docContent->colourPageLoaded[page->index] = 1;
  // Happens when the very first append failed. An empty catalogue is not kept, as
  // zpDocHasColourCatalogue would report it as present.
  if (docContent->colourCount == 0) zpDocFreeColourCatalogue(doc);
  return rc;
}

// Adds one colour to an existing catalogue and never creates one. A colour that does not paint, is
// already held or no longer fits is skipped with 0.
int zpDocAddCatalogueColour(ZPDoc* doc, const ZPColour* colour, int fromPath) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc || !docContent->colourCatalogue || !colour || colour->useMark == -1 || refused(colour)) return 0;
  // Searches without fallback, since the near-black substitute would make a new colour look
  // present.
  if (zpDocFindCatalogueColour(doc, colour, 0) >= 0 || docContent->colourCount >= ZP_CATALOGUE_MAX_ENTRIES) return 0;
  const ZPColourEntry* entries = entriesOf(docContent->colourCatalogue);
  // Continues from the last entry: after index 14 comes 15, and an empty catalogue starts at 0.
  const int32_t index = docContent->colourCount ? entries[docContent->colourCount - 1].index + 1 : 0;
  int32_t n = docContent->colourCount;
  int rc = appendEntry(docContent->colourCatalogue, &n, colour, fromPath ? 0 : 1, index);
  docContent->colourCount = n;
  return rc;
}

// Returns the stored index of an equal colour, -1 for a colour that does not paint, or -2 without
// a catalogue or a match. With fallback set, a missing colour gets the first near-black entry
// instead, or else the first entry.
int32_t zpDocFindCatalogueColour(ZPDoc* doc, const ZPColour* colour, int fallback) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!doc || !docContent->colourCatalogue || docContent->colourCount <= 0) return -2;
  if (!colour || colour->useMark == -1) return -1;
  const ZPColourEntry* entries = entriesOf(docContent->colourCatalogue);
  int32_t at = findEqual(entries, docContent->colourCount, colour);
  if (at >= 0) return entries[at].index;
  if (!fallback) return -2;
  for (int32_t i = 0; i < docContent->colourCount; i++)
    if (zpColourIsNearBlack(entries[i].colour)) return entries[i].index;
  return entries[0].index;
}

// Returns 1 and fills out, or returns 0 and leaves out untouched. Index -1 stands for not
// painting, as in zpDocFindCatalogueColour: it gives the first entry's colour with use mark -1.
int zpDocGetCatalogueColour(ZPColour* out, ZPDoc* doc, int32_t index) {
  ZPDocContent* docContent = zpDocContent(doc);
  if (!out || !doc || !docContent->colourCatalogue || docContent->colourCount <= 0) return 0;
  const ZPColourEntry* entries = entriesOf(docContent->colourCatalogue);
  const ZPColourEntry* found = nullptr;
  if (index == -1) {
    found = &entries[0];
  } else {
    // Searches by stored index, because positions and indices differ once the catalogue has an
    // offset.
    for (int32_t i = 0; i < docContent->colourCount && !found; i++)
      if (entries[i].index == index) found = &entries[i];
  }
  if (!found) return 0;
  // The copy goes onto visuals, which outlive a rebuilt catalogue: its base chain moves into the
  // document's pool, where the bases of the document's colours live.
  ZPColour copy = *found->colour;
  ZPColour** link = &copy.base;
  // Each pool copy still points at the catalogue's next base until the following round replaces
  // that link; the last one already ends in null.
  for (const ZPColour* b = found->colour->base; b; b = b->base) {
    auto* kept = static_cast<ZPColour*>(dvkChainMemdup(zpDocFile(doc)->pool, b, sizeof(ZPColour)));
    if (!kept) return 0;
    *link = kept;
    link = &kept->base;
  }
  *out = copy;
  if (index == -1) out->useMark = -1;
  return 1;
}

// With offset 10 and 4 entries this gives 14.
int32_t zpDocCatalogueNextIndex(ZPDoc* doc) { return doc ? zpDocContent(doc)->colourIndexOffset + zpDocContent(doc)->colourCount : 0; }

// Reads the colours painted by a form into buffer, numbered from the offset the form carries. On
// an error, buffer may already hold entries counted in count, which the caller frees.
int zpDocCatalogueFromForm(ZPStream* form, DVKBuffer* buffer, int32_t* count, int32_t* offset) {
  if (!form || !form->dict || !buffer || !count) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDocCatalogueFromForm");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = zpStreamGetDoc(form);
  ZPObj* subtype = zpDictProbe(form->dict, "Subtype");
  const ZPName* name = subtype && subtype->kind == ZPOBJ_NAME ? subtype->payload.name : nullptr;
  if (!doc || !name || strcmp(zpNameGetStr(name), "Form") != 0) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", "the stored colour catalogue is no form");
    return DVK_ERR_TYPE_CHECK;
  }
  int32_t first = 0;
  // A negative offset is raised to 0, which keeps new indices clear of the special values -1 and
  // -2.
  if (ZPObj* value = zpDictProbe(form->dict, "ICA_OFFSET"); value && value->kind == ZPOBJ_INT) {
    first = std::max<int32_t>(0, zpObjGetInt(value));
    dvkTrace(__FILE__, __LINE__, "Colour array offset: %d\n", first);
  }
  if (offset) *offset = first;
  ZPMatrix matrix;
  if (zpDictGetMatrix(form->dict, "Matrix", &matrix) != 0) dvkErrorClear();
  // The form is parsed in the context of the first page, so a document whose first page cannot be
  // read gives an error here.
  ZPPage* page = zpDocGetPage(doc, 0);
  if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  int status = 0;
  zpPageGetVisList(page, &status);
  // The form is read into a chain of its own: the page keeps its display list as it is.
  ZPVisual* chain = zpPageParseStreamToVisuals(page, form, page->visPool, &matrix, nullptr);
  int rc = chain ? zpPageCollectColours(page, chain, first, buffer, count) : dvkErrorCodeOr(DVK_ERR_PARSING);
  if (!rc) rc = offerDefaults(nullptr, buffer, count, first);
  zpPageRelease(page);
  return rc;
}

// Returns 0 also when the file has no stored catalogue or one is already kept, so callers must
// look at colourCatalogue to learn whether there is one.
int zpDocLoadStoredCatalogue(ZPDoc* doc) {
  ZPDict* catalog = doc ? zpDocGetCatalog(doc) : nullptr;
  ZPDocContent* docContent = doc ? zpDocContent(doc) : nullptr;
  if (!catalog || !docContent || docContent->colourCatalogue) return 0;
  ZPObj* value = zpDictProbe(catalog, "ICA_AP");
  // The entry may be an indirect reference, which is followed to its stream.
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  if (!value || value->kind != ZPOBJ_STREAM || !value->payload.stream) {
    dvkErrorClear();
    return 0;
  }
  zpDocFreeColourCatalogue(doc);
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int32_t n = 0, offset = 0;
  int rc = zpDocCatalogueFromForm(value->payload.stream, buffer, &n, &offset);
  // Read once: the document's catalogue is kept from now on, and the file no longer carries it.
  zpDictRemove(catalog, zpNameIntern("ICA_AP"));
  // A failed or empty read leaves the offset unchanged, and zpDocBuildColourCatalogue goes on to
  // collect from the pages.
  if (rc || n == 0) {
    freeEntries(buffer, n);
    return rc;
  }
  // Set together with the catalogue, because entries added later by zpDocAddPageColours are
  // numbered from the same offset.
  docContent->colourIndexOffset = offset;
  keep(doc, buffer, n);
  return 0;
}
