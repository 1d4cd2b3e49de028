// Stamping headers, footers and Bates numbers: each page gets a form of its own holding the items'
// texts for that page, drawn over the page's contents; an earlier stamp is taken off first, and a
// run of files shares its numbers. Every form names the items it was made from, so that the
// fields can be refreshed from them later.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "annots/zpheaderfooter_stamp.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/dvkheaderitem.h"
#include "document/zpdoc.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zpdocmerge.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpstdmetrics.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/file.h"
#include "runtime/gstr.h"

namespace {

constexpr const char* kHeaderKey = "DravikHeader";
constexpr const char* kFormPrefix = "DravikFormH-";
constexpr const char* kFontName = "FH";
constexpr const char* kStateName = "GSH";

void appendNumber(std::string& out, float x) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  if (ec != std::errc()) {
    out += "0 ";
    return;
  }
  out.append(buffer, end);
  out += ' ';
}

// The standard font that stands for the item's font name, and whether it is bold.
std::string standardFont(const char* name) {
  std::string lower;
  for (const char* p = name ? name : ""; *p; p++) lower += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  bool bold = lower.find("bold") != std::string::npos;
  if (lower.find("times") != std::string::npos) return bold ? "Times-Bold" : "Times-Roman";
  if (lower.find("courier") != std::string::npos) return bold ? "Courier-Bold" : "Courier";
  return bold ? "Helvetica-Bold" : "Helvetica";
}

// WinAnsiEncoding's codes 128-159; 0 where the code has no character.
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The text in WinAnsiEncoding; characters the encoding lacks become '?'.
std::string winAnsi(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    int code = '?';
    for (int i = 0; i < 32; i++)
      if (kWinAnsiHigh[i] && kWinAnsiHigh[i] == c) code = 0x80 + i;
    out += static_cast<char>(code);
  }
  return out;
}

// Width of the encoded text in thousandths of the font size. Codes of the standard encoding that
// WinAnsi shares (the printable ASCII ones but the two quotes) take their own widths; others an
// average, which only moves right and centred text a little.
float textWidth(const ZPBuiltinMetrics* metrics, const std::string& bytes) {
  float total = 0;
  for (unsigned char c : bytes) {
    int32_t w = 0;
    if (metrics && c >= 0x20 && c < 0x7F && c != 0x27 && c != 0x60) w = zpBuiltinMetricsGetWidth(metrics, c);
    if (w <= 0) w = metrics ? zpBuiltinMetricsGetWidth(metrics, 'o') : 556;
    if (w <= 0) w = 556;
    total += static_cast<float>(w);
  }
  return total;
}

std::string literal(const std::string& bytes) {
  std::string out = "(";
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char octal[8];
      snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// The operator that sets the colour for filling ("g", "k", "rg") or, with stroke, for stroking
// ("G", "K", "RG"); black for a colour without a device form.
std::string colourOperator(const ZPColour* colour, bool stroke) {
  std::string out;
  if (colour && colour->kind == ZP_CS_DEVICE_GRAY && colour->count >= 1) {
    appendNumber(out, std::clamp(colour->components[0], 0.0f, 1.0f));
    return out + (stroke ? "G\n" : "g\n");
  }
  if (colour && colour->kind == ZP_CS_DEVICE_CMYK && colour->count >= 4) {
    for (int i = 0; i < 4; i++) appendNumber(out, std::clamp(colour->components[i], 0.0f, 1.0f));
    return out + (stroke ? "K\n" : "k\n");
  }
  if (colour && colour->kind == ZP_CS_DEVICE_RGB && colour->count >= 3) {
    for (int i = 0; i < 3; i++) appendNumber(out, std::clamp(colour->components[i], 0.0f, 1.0f));
    return out + (stroke ? "RG\n" : "rg\n");
  }
  return stroke ? "0 G\n" : "0 g\n";
}

// The colours and text rendering mode of the item: filled, stroked or both (filled when neither
// is given, so that the text shows).
std::string paintOperators(const DVKHeaderItem& item) {
  if (item.strokeColour && !item.fillColour) return colourOperator(item.strokeColour, true) + "1 Tr\n";
  std::string out = colourOperator(item.fillColour, false);
  if (item.strokeColour) out += colourOperator(item.strokeColour, true) + "2 Tr\n";
  return out;
}

// The drawing of one item's text in its box on the page box: lines from the top of a top box, the
// last line on the bottom of a bottom box.
std::string itemDrawing(const DVKHeaderItem& item, const std::u16string& text, const ZPRect& pageBox) {
  ZPRect box{};
  zpHeaderFooterBox(&item, &pageBox, &box);
  std::string font = standardFont(item.fontName);
  const ZPBuiltinMetrics* metrics = zpBuiltinMetricsFind(font.c_str());
  float size = item.fontSize > 0 && item.fontSize < 1000 ? item.fontSize : 10.0f;
  std::vector<std::string> lines;
  std::u16string line;
  for (char16_t c : text) {
    if (c == u'\n' || c == u'\r') {
      lines.push_back(winAnsi(line));
      line.clear();
    } else {
      line += c;
    }
  }
  lines.push_back(winAnsi(line));
  const float leading = size * 1.2f;
  const bool bottom = item.position >= 5 && item.position <= 7;
  // Helvetica's ascender and descender, near enough for the other standard fonts.
  float firstBaseline = bottom ? box.bottom + size * 0.207f + leading * static_cast<float>(lines.size() - 1)
                               : box.top - size * 0.718f;
  char align = zpHeaderFooterAlignLetter(item.position);
  std::string out = "BT\n" + paintOperators(item) + "/" + kFontName + " ";
  appendNumber(out, size);
  out += "Tf\n";
  for (size_t i = 0; i < lines.size(); i++) {
    float width = textWidth(metrics, lines[i]) * size / 1000.0f;
    float x = align == 'R' ? box.right - width : align == 'C' ? (box.left + box.right - width) / 2 : box.left;
    float y = firstBaseline - leading * static_cast<float>(i);
    out += "1 0 0 1 ";
    appendNumber(out, x);
    appendNumber(out, y);
    out += "Tm\n" + literal(lines[i]) + " Tj\n";
  }
  return out + "ET\n";
}

ZPStream* streamOf(ZPDoc* doc, ZPObj* value) {
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
  dvkErrorClear();
  return value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
}

bool isHeaderStream(ZPDoc* doc, ZPObj* value) {
  ZPStream* stream = streamOf(doc, value);
  ZPDict* dict = stream ? zpStreamGetDict(stream) : nullptr;
  return dict && zpDictFind(dict, zpNameIntern(kHeaderKey)) != nullptr;
}

// The page's own Resources, copied from what it inherits when it has none of its own, so that
// pages sharing resources are not changed.
ZPDict* ownResources(ZPPage* page) {
  ZPDoc* doc = page->doc;
  if (ZPDictEntry* own = zpDictFind(page->dict, zpNameIntern("Resources"))) {
    ZPObj* value = own->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, own->value.payload.ref) : &own->value;
    dvkErrorClear();
    if (value && value->kind == ZPOBJ_DICT && value->payload.dict) return page->resources = value->payload.dict;
  }
  ZPDict* inherited = zpPageGetResources(page);
  dvkErrorClear();
  ZPDict* resources = inherited ? zpDictCopy(inherited) : zpDictCreate(doc);
  if (!resources || zpDictPutDict(page->dict, "Resources", resources) != 0) return nullptr;
  return page->resources = resources;
}

ZPDict* subDict(ZPDoc* doc, ZPDict* parent, const char* key) {
  if (ZPDict* found = zpDictProbeDict(parent, key)) return found;
  ZPDict* made = zpDictCreate(doc);
  if (!made || zpDictPutDict(parent, key, made) != 0) return nullptr;
  return made;
}

ZPArray* rectArray(ZPDoc* doc, const ZPRect& r) {
  ZPArray* array = zpArrayCreate(doc, 0);
  ZPObj v{};
  for (float x : {r.left, r.bottom, r.right, r.top})
    if (!array || zpArrayAppend(array, zpObjSetReal(x, &v)) != 0) return nullptr;
  return array;
}

// What one stamping of a document shares over its pages: the font, the opacity state and the
// stored items (a reference, or a dictionary stored directly by another writer).
struct StampShared {
  uint32_t fontRef = 0;
  uint32_t stateRef = 0;
  ZPObj items{};
};

int makeShared(ZPDoc* doc, const DVKHeaderItem& first, float opacity, StampShared* out) {
  ZPDict* font = zpDictCreateIndirect(doc);
  if (!font) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string base = standardFont(first.fontName);
  int rc = zpDictPutName(font, "Type", "Font");
  if (!rc) rc = zpDictPutName(font, "Subtype", "Type1");
  if (!rc) rc = zpDictPutName(font, "BaseFont", base.c_str());
  if (!rc) rc = zpDictPutName(font, "Encoding", "WinAnsiEncoding");
  if (rc) return rc;
  out->fontRef = zpDictGetID(font);
  if (opacity > 0 && opacity < 1) {
    ZPDict* state = zpDictCreateIndirect(doc);
    if (!state) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    rc = zpDictPutName(state, "Type", "ExtGState");
    if (!rc) rc = zpDictPutReal(state, "ca", opacity);
    if (!rc) rc = zpDictPutReal(state, "CA", opacity);
    if (rc) return rc;
    out->stateRef = zpDictGetID(state);
  }
  return 0;
}

// A page with unsaved edits would be written from its display list at the save, dropping a stamp
// added to its Contents: its edits are written into its Contents first, so both are kept. A page
// whose edits cannot be written that way is refused rather than stamped without them.
int writeEditedPage(ZPDoc* doc, ZPPage* page) {
  if (zpPageHasParaStyles(page) && !zpPageHasGalleys(page)) {
    DVKERR(DVK_ERR_NOT_READY, "Page %d has edits that must be saved before it is stamped", int(page->index) + 1);
    return DVK_ERR_NOT_READY;
  }
  // Every object deleted: the page draws nothing but its new stamp (the rewrite keeps the
  // contents of a page whose list is empty as they were).
  if (!zpPageGetFirstVisual(page)) {
    uint32_t ref = 0;
    if (!zpStreamCreateDeflated(doc, "", 0, &ref) || !ref) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return zpDictPutRef(page->dict, "Contents", ref);
  }
  return zpDocRewritePageContents(doc, page, 0, nullptr, -1, nullptr);
}

// Puts the form drawing the page's texts on the page. 0 or the error code.
int stampPage(ZPDoc* doc, ZPPage* page, int32_t index, const std::string& drawing, const StampShared& shared) {
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  std::string content = shared.stateRef ? std::string("/") + kStateName + " gs\n" + drawing : drawing;
  uint32_t formRef = 0;
  ZPStream* form = zpStreamCreateDeflated(doc, content.data(), content.size(), &formRef);
  ZPDict* dict = form ? zpStreamGetDict(form) : nullptr;
  if (!dict || !formRef) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* bbox = rectArray(doc, crop);
  ZPDict* resources = zpDictCreate(doc);
  ZPDict* fonts = zpDictCreate(doc);
  if (!bbox || !resources || !fonts) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutName(dict, "Type", "XObject");
  if (!rc) rc = zpDictPutName(dict, "Subtype", "Form");
  if (!rc) rc = zpDictPutArray(dict, "BBox", bbox);
  if (!rc) rc = zpDictPutName(dict, kHeaderKey, "HeaderMain");
  if (!rc && shared.items.kind != ZPOBJ_NULL) rc = zpDictPut(dict, zpNameIntern(ZP_HEADER_ITEMS_KEY), &shared.items);
  if (!rc) rc = zpDictPutRef(fonts, kFontName, shared.fontRef);
  if (!rc) rc = zpDictPutDict(resources, "Font", fonts);
  if (!rc && shared.stateRef) {
    ZPDict* states = zpDictCreate(doc);
    if (!states) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    rc = zpDictPutRef(states, kStateName, shared.stateRef);
    if (!rc) rc = zpDictPutDict(resources, "ExtGState", states);
  }
  if (!rc) rc = zpDictPutDict(dict, "Resources", resources);
  if (rc) return rc;

  ZPDict* pageResources = ownResources(page);
  ZPDict* xobjects = pageResources ? subDict(doc, pageResources, "XObject") : nullptr;
  if (!xobjects) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::string name = kFormPrefix + std::to_string(index);
  if ((rc = zpDictPutRef(xobjects, name.c_str(), formRef))) return rc;
  // The page's contents are saved and restored around, so the stamp is drawn in the page's
  // untouched space whatever its contents leave behind.
  if ((rc = zpPageWrapContents(page, "q\n", ("Q\nq\n/" + name + " Do\nQ\n").c_str()))) return rc;
  // Both wrapping streams carry the mark, so a later stamp (or its removal) finds them.
  ZPObj* contents = zpDictProbe(page->dict, "Contents");
  if (!contents || contents->kind != ZPOBJ_ARRAY || !contents->payload.array) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
  ZPArray* items = contents->payload.array;
  int32_t n = zpArrayGetCount(items);
  for (int32_t i : {0, n - 1}) {
    ZPStream* stream = streamOf(doc, zpArrayGet(items, i));
    ZPDict* streamDict = stream ? zpStreamGetDict(stream) : nullptr;
    if (!streamDict) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    if ((rc = zpDictPutName(streamDict, kHeaderKey, "HeaderDraw"))) return rc;
  }
  zpDocSetModified(doc);
  return 0;
}

// Every item's current number (the page index plus its start number) and page count for the page.
void setNumbers(DVKHeaderItem* items, int32_t count, int32_t index, int32_t pages) {
  for (int32_t i = 0; i < count; i++) {
    // Start numbers come from the user or a stored stamp: the sum stays a number.
    items[i].currentNumber =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(index) + items[i].startNumber, INT32_MIN, INT32_MAX));
    items[i].pageCount = pages;
  }
}

// A stamp that came onto the page with copied objects (pasted, cloned across pages) is an earlier
// stamp too: it goes with the page's own, so that the page shows the new numbers alone.
void dropStampCopies(ZPDoc* doc, ZPPage* page) {
  std::vector<ZPVisual*> copies;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_GROUP || reinterpret_cast<ZPGroup*>(v)->kind != ZPGROUP_FORM) continue;
    ZPStream* stream = reinterpret_cast<ZPFormGroup*>(v)->stream;
    ZPDict* dict = stream ? zpStreamGetDict(stream) : nullptr;
    if (!dict || !zpDictFind(dict, zpNameIntern(kHeaderKey))) continue;
    bool inCopy = false;  // deleting the outer copy deletes this one with it
    for (ZPVisual* up = zpVisualGetParent(v); up && !inCopy; up = zpVisualGetParent(up))
      inCopy = std::find(copies.begin(), copies.end(), up) != copies.end();
    if (!inCopy) copies.push_back(v);
  }
  for (ZPVisual* v : copies) zpPageDeleteVisual(page, v);
  if (!copies.empty()) zpDocSetModified(doc);
}

// Stamps the page with the items' texts for its numbers, replacing its earlier stamp.
int stampItems(ZPDoc* doc, int32_t index, DVKHeaderItem* items, int32_t count, const ZPHeaderFooterRun* run,
               const StampShared& shared) {
  // Every page's texts are made for that page alone, so no page ever shows another's number.
  std::string drawing = "q\n";
  for (int32_t i = 0; i < count; i++) {
    ichar* text = zpHeaderFooterExpandText(items, i, run);
    if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPPage* page = zpDocGetPage(doc, index);
    if (!page) {
      free(text);
      return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    }
    ZPRect crop{};
    zpPageGetCropBox(page, &crop);
    zpPageRelease(page);
    drawing += itemDrawing(items[i], text, crop);
    free(text);
  }
  drawing += "Q\n";
  int32_t removed = 0;
  if (int rc = zpHeaderFooterRemove(doc, index, &removed)) return rc;
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int rc = 0;
  if (page->parsed && page->editCount != 0) {
    dropStampCopies(doc, page);
    rc = writeEditedPage(doc, page);
  }
  if (!rc) {
    if (page->parsed) zpPageDiscardContents(page);
    rc = stampPage(doc, page, index, drawing, shared);
  }
  zpPageRelease(page);
  return rc;
}

bool inSubset(int32_t pageIndex, int32_t subset) {
  if (subset == 1) return pageIndex % 2 == 1;  // even page numbers: 2, 4, ...
  if (subset == 2) return pageIndex % 2 == 0;
  return true;
}

}  // namespace

int zpHeaderFooterRemove(ZPDoc* doc, int32_t pageIndex, int32_t* removed) {
  if (removed) *removed = 0;
  ZPPage* page = doc ? zpDocGetPage(doc, pageIndex) : nullptr;
  if (!page) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
  int32_t taken = 0;
  ZPDictEntry* entry = zpDictFind(page->dict, zpNameIntern("Contents"));
  ZPObj* value = entry ? (entry->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, entry->value.payload.ref) : &entry->value)
                       : nullptr;
  dvkErrorClear();
  if (value && value->kind == ZPOBJ_ARRAY && value->payload.array) {
    ZPArray* items = value->payload.array;
    for (int32_t i = zpArrayGetCount(items) - 1; i >= 0; i--) {
      if (!isHeaderStream(doc, zpArrayGet(items, i))) continue;
      zpArrayDelete(items, i);
      taken++;
    }
  }
  int32_t forms = 0;
  // The stamps are named in the page's own resources only; inherited ones are left as they are.
  ZPDict* own = page->dict ? zpDictProbeDict(page->dict, "Resources") : nullptr;
  if (ZPDict* xobjects = own ? zpDictProbeDict(own, "XObject") : nullptr) {
    std::vector<const ZPName*> names;
    for (ZPDictEntry* e = zpDictFirstEntry(xobjects); e; e = zpDictNextEntry(e))
      if (isHeaderStream(doc, &e->value)) names.push_back(zpNameIntern(e->key));
    for (const ZPName* name : names) zpDictRemove(xobjects, name);
    forms = static_cast<int32_t>(names.size());
  }
  if (taken || forms) zpDocSetModified(doc);
  zpPageRelease(page);
  if (removed) *removed = taken / 2 > forms ? taken / 2 : forms;
  return 0;
}

int zpHeaderFooterStampDoc(ZPDoc* doc, DVKHeaderItem* items, int32_t count, ZPHeaderFooterRun* run) {
  if (!doc || !items || count <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHeaderFooterStampDoc");
    return DVK_ERR_INVALID_ARG;
  }
  for (int32_t i = 0; i < count; i++) {
    if (!items[i].text || !items[i].text[0]) {
      DVKERR(1, "%s", "zpHeaderSplitTextIntoMacros");
      return 1;
    }
  }
  const int32_t pages = doc->pageCount;
  if (pages <= 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("The document has no pages"));
    return DVK_ERR_INVALID_ARG;
  }
  DVKHeaderItem& first = items[0];
  int32_t from = std::max<int32_t>(first.firstPage, 0);
  int32_t to = first.lastPage < 0 || first.lastPage >= pages ? pages - 1 : first.lastPage;
  float opacity = run ? run->opacity : 1.0f;
  StampShared shared;
  if (int rc = makeShared(doc, first, opacity, &shared)) return rc;
  // The items are stored as they are before the first page takes its Bates number.
  uint32_t stored = zpHeaderFooterJobWrite(doc, items, count, run);
  if (!stored) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpObjSetRef(stored, &shared.items);
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t index = from; index <= to; index++) {
    if (!inSubset(index, first.pageSubset)) continue;
    if (progress) {
      dvkProgressMessage(progress, 1, zpGStrTr("Adding Header/Footers to Page %d of %d..."), index + 1, pages);
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    }
    setNumbers(items, count, index, pages);
    if (int rc = stampItems(doc, index, items, count, run, shared)) return rc;
    if (first.batesNumber < INT32_MAX) first.batesNumber++;
    if (run) run->pagesStamped++;
  }
  return 0;
}

int zpHeaderFooterTarget(const char* source, const char* output, char* out, size_t size) {
  if (!source || !output || !out || size == 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpHeaderFooterTarget");
    return DVK_ERR_INVALID_ARG;
  }
  size_t length = strlen(output);
  std::string target;
  if (length >= 4 && strcasecmp(output + length - 4, ".pdf") == 0) {
    target = output;
  } else {
    const char* slash = strrchr(source, '/');
    target = output;
    if (!target.empty() && target.back() != '/') target += '/';
    target += slash ? slash + 1 : source;
  }
  if (target.size() >= size) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", "zpHeaderFooterTarget");
    return DVK_ERR_BUFFER_TOO_SMALL;
  }
  memcpy(out, target.c_str(), target.size() + 1);
  return 0;
}

namespace {

// Writes doc to target with the engine's save, fonts unsubset and without the run's progress (its
// messages are the stamping's): 0 or the save's error, the target as it was on failure.
int saveStamped(const char* target, ZPDoc* doc, bool portfolio) {
  uint8_t subset = zpSetSubsetFonts(0);
  DVKProgress* progress = zpGetTLocalProgress();
  zpSetTLocalProgress(nullptr);
  int rc = portfolio ? zpDocSaveCollection(target, doc, 0, 0, 0, 0, 0, nullptr)
                     : zpSerialise(target, doc, 0, 0, 0, 0, 0, nullptr, 0);
  zpSetTLocalProgress(progress);
  zpSetSubsetFonts(subset);
  return rc;
}

// A portfolio is stamped member by member: each PDF member is stamped, written to a new temporary
// file of the portfolio that its entry then opens from, and the portfolio is saved with every PDF
// member embedded again from its entry's file. The portfolio's own pages are left alone.
int stampCollection(ZPDoc* portfolio, DVKHeaderItem* items, int32_t count, const char* target,
                    ZPHeaderFooterRun* run) {
  int32_t members = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &members);
  for (int32_t i = 0; i < members; i++) {
    ZPExternalFile& entry = files[i];
    if (entry.kind != ZPEXTFILE_PDF) continue;
    ZPDoc* member = zpDocOpen(entry.openPath);
    if (!member) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
    dvkErrorClear();
    if (run) run->documentNumber++;
    int rc = zpHeaderFooterStampDoc(member, items, count, run);
    char stamped[ZPCOLLECTION_PATH_SIZE] = {};
    if (!rc) {
      if (int err = platTempFileCreate(".pdf", stamped, sizeof stamped, nullptr)) {
        DVKERR(DVK_ERR_CREATE_FAILED, "Temporary file: %s", strerror(err));
        rc = DVK_ERR_CREATE_FAILED;
      } else if (zpDocAddTempFile(portfolio, stamped) != 0) {
        dvkUnlink(stamped);
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
    }
    if (!rc) rc = saveStamped(stamped, member, false);
    zpDocClose(member);
    if (rc) return rc;
    // The member's earlier file is the portfolio's own temporary extraction, deleted when it closes.
    memcpy(entry.openPath, stamped, sizeof entry.openPath);
    entry.openPath[sizeof entry.openPath - 1] = 0;
    if (DVKProgress* progress = zpGetTLocalProgress(); progress && dvkProgressCancelled(progress))
      return DVK_ERR_CANCEL;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  if (progress) dvkProgressMessage(progress, 1, "%s", zpGStrTr("Saving File..."));
  int32_t stamping = zpSetStampingPortfolio(1);
  int rc = saveStamped(target, portfolio, true);
  zpSetStampingPortfolio(stamping);
  return rc;
}

}  // namespace

int dvkHeaderFooterStampFile(const char* path, DVKHeaderItem* items, int32_t count, const char* output,
                             ZPHeaderFooterRun* run) {
  if (!path || !items || count <= 0 || !output) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkHeaderFooterStampFile");
    return DVK_ERR_INVALID_ARG;
  }
  char target[ZPDOC_PATH_SIZE];
  if (int rc = zpHeaderFooterTarget(path, output, target, sizeof target)) return rc;
  ZPDoc* doc = zpDocOpen(path);
  if (!doc) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  if (zpDocIsCollection(doc)) {
    dvkErrorClear();
    int rc = stampCollection(doc, items, count, target, run);
    zpDocClose(doc);
    return rc;
  }
  dvkErrorClear();
  if (run) run->documentNumber++;
  int rc = zpHeaderFooterStampDoc(doc, items, count, run);
  if (!rc) {
    DVKProgress* progress = zpGetTLocalProgress();
    if (progress) dvkProgressMessage(progress, 1, "%s", zpGStrTr("Saving File..."));
    if (progress && dvkProgressCancelled(progress)) rc = DVK_ERR_CANCEL;
  }
  // The save writes a temporary file that takes the target's place only when it is complete, so
  // a failed save leaves the target (the source itself, too) as it was.
  if (!rc) rc = saveStamped(target, doc, false);
  zpDocClose(doc);
  return rc;
}

void zpHeaderFooterReportFree(ZPHeaderFooterReport* report) {
  if (!report) return;
  for (int32_t i = 0; i < report->failureCount; i++) {
    free(report->failures[i].path);
    free(report->failures[i].message);
  }
  free(report->failures);
  *report = ZPHeaderFooterReport{};
}

namespace {

int addFailure(ZPHeaderFooterReport* report, const char* path, int code) {
  const char* message = dvkErrorGetCode() ? dvkErrorGetMessage() : dvkErrorCodeText(code);
  dvkTrace(__FILE__, __LINE__, "Error %s: %s\n", path, message ? message : "");
  if (!report) return code;
  auto* grown = static_cast<ZPHeaderFooterFailure*>(
      realloc(report->failures, sizeof(ZPHeaderFooterFailure) * static_cast<size_t>(report->failureCount + 1)));
  if (!grown) return DVK_ERR_NO_MEMORY;
  report->failures = grown;
  ZPHeaderFooterFailure& f = grown[report->failureCount++];
  f.path = strdup(path);
  f.code = code;
  f.message = strdup(message ? message : "");
  return code;
}

}  // namespace

int dvkHeaderFooterAddToFiles(DVKHeaderItem* items, int32_t count, const char* const* paths, int32_t fileCount,
                              const char* output, float opacity, ZPHeaderFooterReport* report) {
  if (report) *report = ZPHeaderFooterReport{};
  if (!items || count <= 0 || !paths || fileCount <= 0 || !output) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkHeaderFooterAddToFiles");
    return DVK_ERR_INVALID_ARG;
  }
  ZPHeaderFooterRun run{};
  run.opacity = opacity;
  // The documents of the run are counted first, for "[DOCCOUNT]"; a file that cannot be read is
  // reported and left out.
  std::vector<char> readable(static_cast<size_t>(fileCount), 0);
  int firstFailure = 0;
  for (int32_t i = 0; i < fileCount; i++) {
    dvkErrorClear();
    ZPDoc* doc = paths[i] ? zpDocOpen(paths[i]) : nullptr;
    if (!doc) {
      int code = addFailure(report, paths[i] ? paths[i] : "", dvkErrorCodeOr(DVK_ERR_OPEN_FAILED));
      if (!firstFailure) firstFailure = code;
      continue;
    }
    readable[static_cast<size_t>(i)] = 1;
    // A portfolio counts as its PDF members, which are what is stamped.
    int32_t members = 0;
    ZPExternalFile* files = zpDocIsCollection(doc) ? zpDocGetCollectionFiles(doc, &members) : nullptr;
    int32_t documents = files ? 0 : 1;
    for (int32_t k = 0; files && k < members; k++) documents += files[k].kind == ZPEXTFILE_PDF ? 1 : 0;
    run.documentCount += documents;
    zpDocClose(doc);
  }
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < fileCount; i++) {
    if (!readable[static_cast<size_t>(i)]) continue;
    if (progress) {
      dvkProgressMessage(progress, 0, zpGStrTr("Adding Header/Footer to File %d of %d..."), i + 1, fileCount);
      dvkProgressSetPosition(progress, 0, i, fileCount);
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    }
    dvkErrorClear();
    // A file that is not written uses up no numbers: the next file goes on from where this began.
    const int32_t bates = items[0].batesNumber;
    const int32_t number = run.documentNumber;
    int rc = dvkHeaderFooterStampFile(paths[i], items, count, output, &run);
    if (rc) {
      items[0].batesNumber = bates;
      run.documentNumber = number;
    }
    if (rc == DVK_ERR_CANCEL) return rc;
    if (rc) {
      int code = addFailure(report, paths[i], rc);
      if (!firstFailure) firstFailure = code;
      continue;
    }
    if (report) report->stamped++;
  }
  if (progress) dvkProgressSetPosition(progress, 0, fileCount, fileCount);
  return firstFailure;
}

// ---- Refreshing the fields ----------------------------------------------------------------------

namespace {

constexpr int32_t kNoStamp = -1;
constexpr int32_t kUnkept = -2;
constexpr int32_t kDamaged = -3;

// One stamping's items as the refresh found them on the pages.
struct StoredJob {
  ZPObj value{};        // as the forms name it
  ZPDict* dict = nullptr;
  ZPHeaderFooterJob job{};
  int rc = 0;           // the read's error: its pages are left as they are
  bool shared = false;  // font and opacity state made
  StampShared stamp;
  int32_t pagesSeen = 0;
};

// What the page's stamp names: -1 no stamp, -2 a stamp that names no items, -3 one whose items
// name no dictionary, else the index of its stamping in jobs (added when new).
int32_t pageStamping(ZPDoc* doc, int32_t index, std::vector<StoredJob>& jobs) {
  ZPPage* page = zpDocGetPage(doc, index);
  if (!page) {
    dvkErrorClear();
    return kNoStamp;
  }
  int32_t found = kNoStamp;
  ZPDict* own = page->dict ? zpDictProbeDict(page->dict, "Resources") : nullptr;
  ZPDict* xobjects = own ? zpDictProbeDict(own, "XObject") : nullptr;
  for (ZPDictEntry* e = xobjects ? zpDictFirstEntry(xobjects) : nullptr; e && found == kNoStamp; e = zpDictNextEntry(e)) {
    if (!isHeaderStream(doc, &e->value)) continue;
    found = kUnkept;
    ZPDict* streamDict = zpStreamGetDict(streamOf(doc, &e->value));
    ZPDictEntry* named = zpDictFind(streamDict, zpNameIntern(ZP_HEADER_ITEMS_KEY));
    if (!named) continue;
    ZPObj* value = named->value.kind == ZPOBJ_REF || named->value.kind == ZPOBJ_DICT
                       ? zpDictProbe(streamDict, ZP_HEADER_ITEMS_KEY)
                       : nullptr;
    dvkErrorClear();
    ZPDict* dict = value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
    if (!dict) {
      found = kDamaged;
      continue;
    }
    for (size_t k = 0; k < jobs.size() && found < 0; k++)
      if (jobs[k].dict == dict) found = static_cast<int32_t>(k);
    if (found < 0) {
      StoredJob job;
      job.value = named->value;
      job.dict = dict;
      jobs.push_back(job);
      found = static_cast<int32_t>(jobs.size() - 1);
    }
  }
  zpPageRelease(page);
  return found;
}

}  // namespace

int zpHeaderFooterUpdateDoc(ZPDoc* doc, DVKHeaderItem* items, int32_t count, DVKFieldMacroCallback callback,
                            void* user, int32_t firstPage, int32_t lastPage, ZPFieldUpdateReport* report) {
  if (report) *report = ZPFieldUpdateReport{};
  if (!doc || (items && (count <= 0 || count > ZP_HEADER_MAX_ITEMS))) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocUpdateFieldMacros");
    return DVK_ERR_INVALID_ARG;
  }
  for (int32_t i = 0; items && i < count; i++) {
    if (!items[i].text || !items[i].text[0]) {
      DVKERR(1, "%s", "zpHeaderSplitTextIntoMacros");
      return 1;
    }
  }
  const int32_t pages = doc->pageCount;
  const int32_t from = std::max<int32_t>(firstPage, 0);
  const int32_t to = lastPage < 0 || lastPage >= pages ? pages - 1 : lastPage;
  if (pages <= 0 || from > to) return 0;

  // Which stamping each page carries, over the whole document: Bates numbers run over a
  // stamping's pages in page order wherever the range begins.
  std::vector<StoredJob> jobs;
  std::vector<int32_t> stamping(static_cast<size_t>(pages), kNoStamp);
  for (int32_t i = 0; i < pages; i++) stamping[static_cast<size_t>(i)] = pageStamping(doc, i, jobs);
  struct JobsFree {
    std::vector<StoredJob>& jobs;
    ~JobsFree() {
      for (StoredJob& job : jobs) zpHeaderFooterJobFree(&job.job);
    }
  } freeJobs{jobs};
  // The first damage is what the refresh reports at its end; the stamping of the other pages
  // clears the recorded error on its way.
  std::string damage;
  for (StoredJob& job : jobs) {
    dvkErrorClear();
    job.rc = zpHeaderFooterJobRead(doc, &job.value, &job.job);
    if ((job.rc || job.job.skipped) && damage.empty()) {
      const char* message = dvkErrorGetMessage();
      damage = message && *message ? message : "The stored header and footer items cannot be read";
    }
  }
  dvkErrorClear();
  // Given items make one new stamping of the range's stamped pages.
  StoredJob given;
  if (items) {
    given.job.items = items;
    given.job.count = count;
    given.job.firstBates = items[0].batesNumber;
    given.job.documentNumber = given.job.documentCount = 1;
    given.job.opacity = 1;
    uint32_t stored = zpHeaderFooterJobWrite(doc, items, count, nullptr);
    if (!stored) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpObjSetRef(stored, &given.value);
  }

  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t index = 0; index <= to; index++) {
    const int32_t which = stamping[static_cast<size_t>(index)];
    if (which == kNoStamp) continue;
    StoredJob* job = items ? &given : which >= 0 ? &jobs[static_cast<size_t>(which)] : nullptr;
    const int32_t ordinal = job && (!items || index >= from) ? job->pagesSeen++ : 0;
    if (index < from) continue;
    if (!job && which == kDamaged) {
      if (report) report->damaged++;
      if (damage.empty()) damage = "A header stamp names stored items that are not a dictionary";
      continue;
    }
    if (!job) {
      if (report) report->unkept++;
      continue;
    }
    if (job->rc) {
      if (report) report->damaged++;
      continue;
    }
    if (progress) {
      dvkProgressSetPosition(progress, 1, index - from, to - from + 1);
      if (dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
    }
    ZPHeaderFooterJob& stored = job->job;
    if (!job->shared) {
      ZPObj keep = job->value;
      if (int rc = makeShared(doc, stored.items[0], stored.opacity, &job->stamp)) return rc;
      job->stamp.items = keep;
      job->shared = true;
    }
    ZPHeaderFooterRun run{};
    run.documentNumber = stored.documentNumber;
    run.documentCount = stored.documentCount;
    run.opacity = stored.opacity;
    stored.items[0].batesNumber =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(stored.firstBates) + ordinal, INT32_MIN, INT32_MAX));
    setNumbers(stored.items, stored.count, index, pages);
    if (int rc = stampItems(doc, index, stored.items, stored.count, &run, job->stamp)) return rc;
    if (report) report->refreshed++;
    if (callback)
      if (int rc = callback(user, index)) return rc;
  }
  // Given items go on from the last page they numbered, as a stamping leaves them.
  if (items && given.pagesSeen) {
    items[0].batesNumber = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(given.job.firstBates) + given.pagesSeen, INT32_MIN, INT32_MAX));
  }
  if (progress) dvkProgressSetPosition(progress, 1, to - from + 1, to - from + 1);
  if (!damage.empty()) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", damage.c_str());
    return DVK_ERR_INVALID_DATA;
  }
  return 0;
}

int dvkDocUpdateFieldMacros(DVKDoc* doc, DVKHeaderItem* items, int32_t count, DVKFieldMacroCallback callback,
                            void* user, int32_t firstPage, int32_t lastPage, ZPFieldUpdateReport* report) {
  ZPDoc* pdf = doc ? dvkDocGetZPDoc(doc) : nullptr;
  if (!pdf) {
    if (report) *report = ZPFieldUpdateReport{};
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkDocUpdateFieldMacros");
    return DVK_ERR_INVALID_ARG;
  }
  return zpHeaderFooterUpdateDoc(pdf, items, count, callback, user, firstPage, lastPage, report);
}
