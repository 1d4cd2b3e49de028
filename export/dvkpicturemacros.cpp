/*
 * Expands the picture macros of a template and writes the markup of one picture item. The handlers
 * share one path: find the current picture of the run's current page, take a value from the
 * picture or its output style, and append text at *pos without passing end. outputPictureItem
 * supplies what they depend on, since it sets the page's current picture before the markup
 * sections that may use the macros are written. Registration must have put the handlers on the
 * run's engine first. CAPTION takes a longer way round: it writes galleys into a memory nozzle and
 * copies the result back.
 */
#include "export/dvkpicturemacros.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkpicstyle.h"
#include "analysis/dvkproforma.h"
#include "analysis/runway.h"
#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "content/zplayer.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkpicoutput.h"
#include "export/dvkstyle.h"
#include "macros/dvkmacroargs.h"
#include "macros/dvkrunwaymacros.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/zpmatrix.h"

namespace {

// The current page's current picture, with the scope check of the page first.
int currentPicture(Runway* runway, const char* name, DVKPage** pageOut, DVKImage** pictureOut) {
  *pageOut = nullptr;
  *pictureOut = nullptr;
  // Both outputs are already null here, so a caller that gets an error never holds a stale page or
  // picture.
  if (int rc = macrosRequirePage(runway, name)) return rc;
  DVKDoc* doc = runwayGetDoc(runway);
  // The current page number is checked against the document before it is used as an index into
  // pages.
  DVKPage* page = doc->pages && dvkDocHasPage(doc, doc->currentPage) ? doc->pages[doc->currentPage] : nullptr;
  if (!page || !page->currentPicture) return macroFail(DVK_ERR_NOT_IN_SCOPE, name, false);
  *pageOut = page;
  *pictureOut = page->currentPicture;
  return 0;
}

// The room asked for is one more than the text length: "00" asks for three places, not two.
int writeText(ichar** pos, ichar* end, const char* text) {
  return macroWriteC(pos, end, text, static_cast<int64_t>(strlen(text)) + 1, "Buffer too small");
}

// Text from the document, escaped for the markup the top nozzle writes (as it is while a file
// name is made: that is made safe as a whole).
int writeDocumentText(Runway* runway, ichar** pos, ichar* end, const ichar* text) {
  // shown points either at the caller's text or at the escaped copy. Only the copy is freed here;
  // without escaping, escaped stays null and free does nothing.
  const ichar* shown = text;
  ichar* escaped = nullptr;
  // A negative nozzleTop means no nozzle is on the stack. There is then no markup to escape for,
  // and the text goes out unchanged.
  if (!dvkPicNameExpansion() && runway->nozzleTop >= 0 && runway->nozzles[runway->nozzleTop]) {
    escaped = dvkMarkupEscape(runway->nozzles[runway->nozzleTop]->markup, text);
    if (!escaped) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    shown = escaped;
  }
  const size_t length = istrlen(shown);
  int rc = macroWrite(pos, end, shown, length, static_cast<int64_t>(length) + 1, "Buffer too small");
  free(escaped);
  return rc;
}

// Widens the text first so that UTF-8 strings go through the same escaping as wide ones.
int writeDocumentTextUtf8(Runway* runway, ichar** pos, ichar* end, const char* text) {
  ichar* wide = utf8toistrAlloc(text);
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = writeDocumentText(runway, pos, end, wide);
  free(wide);
  return rc;
}

// The format must take exactly one long, as "%ld" and "%02ld" do. 32 bytes hold a 64-bit value
// with its sign and terminator.
int writeNumber(ichar** pos, ichar* end, const char* format, long value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return writeText(pos, end, text);
}

// The output size of the picture under the style's picture style.
bool outputSize(Runway* runway, const DVKImage* picture, int32_t* width, int32_t* height) {
  // False means there is no current style or no picture style could be had; the outputs are
  // untouched then. True does not promise a usable size.
  DVKStyle* style = runwayGetStyle(runway);
  DVKPicStyle* picStyle = style ? dvkPicStyleForOutput(style) : nullptr;
  if (!picStyle) return false;
  int32_t resolution = 72;
  *width = 0;
  *height = 0;
  // The zeros set before this call matter: the computation leaves its outputs alone for a picture
  // placed without width or height, so the size macros then yield 0 rather than an uninitialised
  // number.
  dvkPicStyleComputeSize(picStyle, picture, width, height, &resolution);
  return true;
}

// PIC_NUM, PIC_DISP_NUM and PIC_COUNT: 00 while a scope error is recorded.
int writePictureNumber(Runway* runway, ichar** pos, ichar* end, const char* name, int which) {
  // Read before currentPicture runs, because that call can record the same code itself and the two
  // cases could not be told apart afterwards.
  const bool scopeError = dvkErrorGetCode() == DVK_ERR_NOT_IN_SCOPE;
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, name, &page, &picture)) return rc;
  // which selects the field: 0 index, 1 foundNumber, 2 pictureNumber. PIC_COUNT therefore writes
  // this picture's own number and not a total.
  const long value = scopeError ? 0 : which == 0 ? picture->index : which == 1 ? picture->foundNumber
                                                                                : picture->pictureNumber;
  // At least two digits: 7 becomes "07", 123 stays "123". A successful write clears the recorded
  // scope error, so the next number macro writes its real value instead of 00.
  int rc = writeNumber(pos, end, "%02ld", value);
  if (!rc) dvkErrorClear();
  return rc;
}

// Makes one match function per macro name. It gives 1 for that name and 0 otherwise, and ignores
// the user pointer.
#define PIC_MATCH(fn, text) \
  int fn(const ichar* name, void*) { return istrcmpc(name, text) == 0; }

PIC_MATCH(picCountMatch, "PIC_COUNT")
PIC_MATCH(picNumMatch, "PIC_NUM")
PIC_MATCH(picSpaceMatch, "PIC_SPACE")
PIC_MATCH(picDepthMatch, "PIC_DEPTH")
PIC_MATCH(picLayerMatch, "PICLAYER")
PIC_MATCH(picLayerVisMatch, "PICLAYERVIS")
PIC_MATCH(picExtMatch, "PIC_EXT")
PIC_MATCH(bytesPerLineMatch, "BYTES_PER_LINE")
PIC_MATCH(numBytesMatch, "NUM_BYTES")
PIC_MATCH(picDispNumMatch, "PIC_DISP_NUM")
PIC_MATCH(opiMatch, "OPI")
PIC_MATCH(opiNameMatch, "OPINAME")
PIC_MATCH(picRezMatch, "PIC_REZ")
#undef PIC_MATCH

int picCountPlain(ichar** pos, ichar* end, void* user) {
  return writePictureNumber(static_cast<Runway*>(user), pos, end, "PIC_COUNT", 2);
}
int picNumPlain(ichar** pos, ichar* end, void* user) {
  return writePictureNumber(static_cast<Runway*>(user), pos, end, "PIC_NUM", 0);
}
int picDispNumPlain(ichar** pos, ichar* end, void* user) {
  return writePictureNumber(static_cast<Runway*>(user), pos, end, "PIC_DISP_NUM", 1);
}

int picSpacePlain(ichar** pos, ichar* end, void* user) {
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(static_cast<Runway*>(user), "PIC_SPACE not in scope", &page, &picture)) return rc;
  int32_t bits = 0, components = 0, kind = -1;
  dvkPicFacts(picture, &bits, &components, &kind);
  // kind stays -1 when neither the picture nor its image gives a colour space, and also when it
  // falls back to a stencil image. Both are written as UNKNOWN.
  const char* name = kind >= 0 ? zpColourSpaceKindName(kind) : nullptr;
  return writeText(pos, end, name ? name : "UNKNOWN");
}

int picDepthPlain(ichar** pos, ichar* end, void* user) {
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(static_cast<Runway*>(user), "PIC_DEPTH not in scope, no active picture", &page,
                              &picture))
    return rc;
  int32_t bits = 0, components = 0, kind = 0;
  dvkPicFacts(picture, &bits, &components, &kind);
  return writeNumber(pos, end, "%ld", bits);
}

// A rendered region has no visual and therefore no layer.
ZPDict* layerOf(const DVKImage* picture) { return picture->visual ? picture->visual->ocMembership : nullptr; }

int picLayerPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, "PICLAYER", &page, &picture)) return rc;
  ZPDict* layer = layerOf(picture);
  // No layer, or a layer without a name, is not an error: the macro expands to nothing.
  if (!layer) return 0;
  ichar* name = zpLayerGetName(layer);
  if (!name) return 0;
  int rc = writeDocumentText(runway, pos, end, name);
  free(name);
  return rc;
}

int picLayerVisPlain(ichar** pos, ichar* end, void* user) {
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(static_cast<Runway*>(user), "PICLAYERVIS", &page, &picture)) return rc;
  ZPDict* layer = layerOf(picture);
  // Hidden needs a layer, a core page and a negative visibility answer. In every other case, such
  // as a picture on no layer, the macro writes 1.
  const bool hidden = layer && page->corePage && !zpLayerIsVisible(page->corePage, layer);
  return writeText(pos, end, hidden ? "0" : "1");
}

int picExtPlain(ichar** pos, ichar* end, void* user) {
  auto* runway = static_cast<Runway*>(user);
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, "PIC_EXT", &page, &picture)) return rc;
  DVKStyle* style = runwayGetStyle(runway);
  DVKPicStyle* picStyle = style ? dvkPicStyleForOutput(style) : nullptr;
  if (!picStyle) return macroFail(DVK_ERR_NOT_IN_SCOPE, "PIC_EXT", false);
  return writeText(pos, end, dvkPicStyleFileExtension(picStyle));
}

int64_t bytesPerLine(const DVKImage* picture, int32_t width) {
  int32_t bits = 0, components = 0, kind = 0;
  dvkPicFacts(picture, &bits, &components, &kind);
  // Rounds a row up to whole bytes: 10 pixels of one 1-bit component give (10 + 7) / 8 = 2, and
  // 100 pixels of three 8-bit components give 2407 / 8 = 300. The cast stands on the first factor
  // so that the whole product is computed in 64 bits.
  return (static_cast<int64_t>(bits) * components * width + 7) / 8;
}

int bytesPlain(ichar** pos, ichar* end, void* user, bool all) {
  auto* runway = static_cast<Runway*>(user);
  const char* name = all ? "NUM_BYTES" : "BYTES_PER_LINE";
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, name, &page, &picture)) return rc;
  int32_t width = 0, height = 0;
  if (!outputSize(runway, picture, &width, &height)) return macroFail(DVK_ERR_NOT_IN_SCOPE, name, false);
  // The width is the output width under the picture style, not the stored pixel width. For 100 x
  // 50 output pixels with three 8-bit components a line is 300 bytes and NUM_BYTES is 15000.
  const int64_t line = bytesPerLine(picture, width);
  char text[32];
  snprintf(text, sizeof text, "%lld", static_cast<long long>(all ? line * height : line));
  return writeText(pos, end, text);
}
int bytesPerLinePlain(ichar** pos, ichar* end, void* user) { return bytesPlain(pos, end, user, false); }
int numBytesPlain(ichar** pos, ichar* end, void* user) { return bytesPlain(pos, end, user, true); }

int opiArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (argc != 1) return macroFail(DVK_ERR_SYNTAX, "key argument required for [OPI]");
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, "OPI", &page, &picture)) return rc;
  ZPDict* opi = picture->visual ? zpImageGetOPI(picture->visual) : nullptr;
  char* key = istrtoUTF8Alloc(argv[0]);
  // A picture without visual, without OPI dictionary or without this key leaves value null. The
  // macro then expands to nothing and still succeeds.
  ZPObj* value = opi && key ? zpDictProbe(opi, key) : nullptr;
  free(key);
  int rc = 0;
  if (value) {
    char* text = zpObjToStr(value);
    rc = text ? writeDocumentTextUtf8(runway, pos, end, text) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    free(text);
  }
  if (!rc) dvkErrorClear();
  return rc;
}
// Registered as the plain form so that OPI used without a key reports what is wanted.
int opiPlain(ichar**, ichar*, void*) { return macroFail(DVK_ERR_SYNTAX, "key argument required for [OPI]"); }

int opiNameArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  auto* runway = static_cast<Runway*>(user);
  if (argc != 1) return macroFail(DVK_ERR_SYNTAX, "default argument required for [OPINAME]");
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, "OPINAME", &page, &picture)) return rc;
  char* name = picture->visual ? zpImageGetOPIName(picture->visual) : nullptr;
  int rc = 0;
  // A missing, empty or badly encoded name falls back to the macro's argument. The name comes from
  // the document and is escaped; the argument comes from the template and is written as it stands.
  if (name && *name && dvkIsValidUTF8(name)) {
    rc = writeDocumentTextUtf8(runway, pos, end, name);
  } else {
    const size_t length = istrlen(argv[0]);
    rc = macroWrite(pos, end, argv[0], length, static_cast<int64_t>(length) + 1, "Buffer too small");
  }
  free(name);
  if (!rc) dvkErrorClear();
  return rc;
}
int opiNamePlain(ichar**, ichar*, void*) {
  return macroFail(DVK_ERR_SYNTAX, "default argument required for [OPINAME]");
}

// The cast drops the fraction towards zero, so half is added in the direction of the sign first:
// 2.5 gives 3 and -2.5 gives -3.
long roundHalfAway(double v) { return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5); }

int picRezPlain(ichar** pos, ichar* end, void* user) {
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(static_cast<Runway*>(user), "PIC_REZ", &page, &picture)) return rc;
  float sx = 0, sy = 0;
  zpMatrixGetScale(&sx, &sy, &picture->placement);
  double x = picture->pixelWidth, y = picture->pixelHeight;
  // Pixels divided by the placed size in points, times 72, give dots per inch: 600 pixels over 144
  // points give 300. With a zero scale the division is skipped and the plain pixel counts are
  // written.
  if (sx != 0 && sy != 0) {
    x = x / sx * 72.0;
    y = y / sy * 72.0;
  }
  char text[64];
  snprintf(text, sizeof text, "%ldx%ld", roundHalfAway(x), roundHalfAway(y));
  int rc = writeText(pos, end, text);
  if (!rc) dvkErrorClear();
  return rc;
}

// ---- PIX_WIDTH and PIX_HEIGHT: one target, its record keeps which name matched ----
struct PixRecord {
  // Set by pixMatch and read by pixPlain, so an expansion must follow its own match before another
  // PIX name is matched.
  int32_t kind;  // 1 width, 2 height
  Runway* runway;
};

int pixMatch(const ichar* name, void* user) {
  auto* record = static_cast<PixRecord*>(user);
  if (istrcmpc(name, "PIX_WIDTH") == 0) {
    record->kind = 1;
    return 1;
  }
  if (istrcmpc(name, "PIX_HEIGHT") == 0) {
    record->kind = 2;
    return 1;
  }
  return 0;
}

int pixPlain(ichar** pos, ichar* end, void* user) {
  auto* record = static_cast<PixRecord*>(user);
  // Only 2 means height. The 0 a fresh record starts with is treated as width.
  const char* name = record->kind == 2 ? "PIX_HEIGHT" : "PIX_WIDTH";
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(record->runway, name, &page, &picture)) return rc;
  int32_t width = 0, height = 0;
  if (!outputSize(record->runway, picture, &width, &height)) return macroFail(DVK_ERR_NOT_IN_SCOPE, name, false);
  return writeNumber(pos, end, "%ld", record->kind == 2 ? height : width);
}

// ---- CAPTION ----
int captionMatch(const ichar* name, void* user) {
  // Matching has a side effect: while the engine scans a pro-forma, each match also adds a caption
  // node to that pro-forma's grammar.
  if (istrcmpc(name, "CAPTION") != 0) return 0;
  auto* runway = static_cast<Runway*>(user);
  Srep* engine = runwayGetSrep(runway);
  const int32_t caption = runwayFindEntity(runway, "Caption");
  if (engine && engine->schemeScan && caption >= 0) {
    // The grammar of the pro-forma being scanned gains the caption entity (occurrence kind 2).
    DVKSchemeNode* node = schemeNodeCreate(caption, 2);
    // On success the pro-forma keeps the node; when adding fails it is still ours and is freed
    // here.
    if (node && proformaAddEntityNode(runway, runwayGetProForma(runway), node) != 0) free(node);
    if (!node) dvkErrorClear();
  }
  return 1;
}

// Writes the captions whose side is in mask to a memory nozzle on top of the nozzle stack, so the
// ordinary galley output can be used, then copies the collected text into the macro buffer.
int writeCaptions(Runway* runway, ichar** pos, ichar* end, uint32_t mask) {
  DVKPage* page = nullptr;
  DVKImage* picture = nullptr;
  if (int rc = currentPicture(runway, "CAPTION not in scope, no active picture", &page, &picture)) return rc;
  DVKDoc* doc = page->document;
  DVKStyle* style = runwayGetStyle(runway);
  DVKNozzle* memory = dvkMemNozzleCreate(runway);
  if (!memory) return macroFail(DVK_ERR_NO_MEMORY, "Could not create Memory Nozzle");
  if (runway->nozzleTop >= 0 && runway->nozzles[runway->nozzleTop])
    dvkNozzleSetMarkup(memory, runway->nozzles[runway->nozzleTop]->markup);
  // Until the push succeeds the nozzle has to be closed here; afterwards it is released through
  // runwayPopNozzle.
  if (int rc = runwayPushNozzle(runway, memory)) {
    memory->close(memory);
    return rc;
  }
  int rc = 0;
  int32_t guard = 0;
  // The guard stops after 1000 nodes, so a list linked back onto itself cannot loop for ever.
  for (DVKCaptionNode* node = picture->captions; node && !rc && guard < 1000; node = node->next, guard++) {
    DVKGalley* galley = node->galley;
    // A galley already marked written is skipped, which keeps a caption put out elsewhere from
    // appearing twice.
    if (!galley || !(static_cast<uint32_t>(node->side) & mask) || galley->hdr.written) continue;
    page->currentZoneBox = galley->hdr.box;
    rc = outputSectionMarkup(doc, style, DVK_SECTION_CAPTION, 1);
    // Cleared before the body so that the opening section cannot make the galley count as done,
    // and cleared again at the end of the round so that a later CAPTION can write it once more.
    galley->hdr.written = 0;
    if (!rc) rc = outputGalleyItem(style, galley);
    page->currentZoneBox = galley->hdr.box;
    if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_CAPTION, 0);
    galley->hdr.written = 0;
  }
  int64_t length = 0;
  // The text is fetched before the pop, while the memory nozzle still exists, and is freed by this
  // function.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(memory, &length);
  runwayPopNozzle(runway);
  if (rc) return rc;
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // One place must stay free: a caption of 10 characters needs room for 11.
  if (end - *pos <= length) {
    free(text);
    return macroFail(DVK_ERR_BUFFER_TOO_SMALL, "Picture caption too large");
  }
  // length counts ichars while memcpy counts bytes, hence the factor.
  memcpy(*pos, text, static_cast<size_t>(length) * sizeof(ichar));
  *pos += length;
  free(text);
  page->currentZoneBox = picture->hdr.box;
  return 0;
}

int captionPlain(ichar** pos, ichar* end, void* user) {
  // 31 is 1 + 2 + 4 + 8 + 16, every side bit in the word table of captionArgs.
  return writeCaptions(static_cast<Runway*>(user), pos, end, 31);
}

int captionArgs(ichar** pos, ichar* end, int32_t argc, ichar** argv, void* user) {
  if (argc > 1) return macroFail(DVK_ERR_TOO_MANY_ARGS, "Too many arguments for CAPTION macro");
  // Each word stands for a bit tested against the caption's side. A caption with side 4 is written
  // for "top" and "all" but not for "left".
  static constexpr struct {
    const char* word;
    uint32_t mask;
  } kWords[] = {{"all", 31}, {"left", 1}, {"right", 2}, {"top", 4}, {"bottom", 8}, {"inside", 16}};
  for (const auto& w : kWords)
    if (istrcmpc(argv[0], w.word) == 0) return writeCaptions(static_cast<Runway*>(user), pos, end, w.mask);
  return macroFail(DVK_ERR_INVALID_ARG, "CAPTION requires left,right,top or bottom");
}

}  // namespace

// The picture's own values win and its image only fills the gaps. With bits 0 and components 3 on
// the picture, bits comes from the image while components and colour family stay the picture's. A
// zero colour family could be a real kind, so it counts only when bits or components is set.
void dvkPicFacts(const DVKImage* picture, int32_t* bits, int32_t* components, int32_t* spaceKind) {
  *bits = picture ? picture->bitsPerComponent : 0;
  *components = picture ? picture->components : 0;
  *spaceKind = picture && (picture->bitsPerComponent || picture->components) ? picture->colourFamily : -1;
  const ZPImage* image = picture && picture->visual ? zpVisualGetImage(picture->visual) : nullptr;
  if (!image || !image->details) return;
  if (!*bits) *bits = image->details->bitsPerComponent;
  // A stencil is a one-component mask without a colour space of its own, so it gives 1 here and
  // leaves the kind at -1.
  if (!*components) *components = image->details->stencil ? 1 : image->details->colourSpace.count;
  if (*spaceKind < 0) *spaceKind = image->details->stencil ? -1 : image->details->colourSpace.kind;
}

ZPDict* dvkImageGetLabelAnnot(const DVKImage* picture) { return picture ? picture->label : nullptr; }

// Fails only when the run has no engine. A macro that cannot be added is left out, and the error
// it recorded is cleared at the end.
int registerPicLinkMacros(Runway* runway) {
  Srep* engine = runwayGetSrep(runway);
  if (!engine) return macroFail(DVK_ERR_INVALID_ARG, "registerPicLinkMacros", false);
  auto add = [&](DVKMacroMatchFn match, DVKMacroPlainFn plain, DVKMacroArgsFn args) {
    (void)macroAddTarget(engine, match, plain, args, runway, 0);
  };
  add(picCountMatch, picCountPlain, nullptr);
  add(picNumMatch, picNumPlain, nullptr);
  add(picSpaceMatch, picSpacePlain, nullptr);
  add(picDepthMatch, picDepthPlain, nullptr);
  add(picLayerMatch, picLayerPlain, nullptr);
  add(picLayerVisMatch, picLayerVisPlain, nullptr);
  add(captionMatch, captionPlain, captionArgs);
  // The PIX_WIDTH/PIX_HEIGHT record goes with the engine.
  if (auto* record = static_cast<PixRecord*>(calloc(1, sizeof(PixRecord)))) {
    record->runway = runway;
    DVKMacroTarget* target = CreatTarget(pixMatch, pixPlain, nullptr, record);
    if (target) {
      // The record comes from calloc, so plain free is the matching release function.
      srepTargetSetFreeUserData(target, free);
      target->freeUserData = 1;
      target->buffered = 0;
    }
    if (!target || srepAddTarget(engine, target) != 0) {
      free(target);
      free(record);
    }
  }
  add(picExtMatch, picExtPlain, nullptr);
  add(bytesPerLineMatch, bytesPerLinePlain, nullptr);
  add(numBytesMatch, numBytesPlain, nullptr);
  add(picDispNumMatch, picDispNumPlain, nullptr);
  add(opiMatch, opiPlain, opiArgs);
  add(opiNameMatch, opiNamePlain, opiNameArgs);
  add(picRezMatch, picRezPlain, nullptr);
  dvkErrorClear();
  return 0;
}

int outputPictureItem(DVKStyle* style, DVKImage* picture, int noEntityMarkup) {
  // The written flag makes a second call for the same picture a successful no-op.
  if (!picture || picture->hdr.written) return 0;
  DVKPage* page = picture->hdr.page;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "outputPictureItem");
    return DVK_ERR_INVALID_ARG;
  }
  // A region without a visual is written only when the document has the Illustrations feature or
  // the user drew the box.
  if (!picture->visual && !(doc->features & DVK_FEATURE_ILLUSTRATIONS) &&
      !(picture->hdr.flags & DVK_IMAGE_FLAG_USER_BOX))
    return 0;
  DVKPicStyle* picStyle = dvkPicStyleForOutput(style);
  if (!picStyle) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A picture turned down here or above is not marked written, so a later call with another style
  // can still write it.
  if (!dvkPicIsWritten(picture, picStyle)) return 0;
  Runway* runway = doc->runway;
  // Saved and put back so that a call made while another picture is current leaves that one in
  // place.
  DVKImage* savedPicture = page->currentPicture;
  page->currentPicture = picture;
  page->currentZoneBox = picture->hdr.box;
  // With the scan off, a CAPTION matched while this markup is written adds nothing to the
  // pro-forma's grammar.
  runwaySetSchemeScan(runway, 0);
  // The picture section is nested inside the entity's opening and closing markup. The first
  // failure stops the sequence, so the closing markup follows only a successful section.
  int rc = noEntityMarkup ? 0 : outputEntityMarkup(doc, style, picture->hdr.entity, 1);
  if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_PIC, 1);
  if (!rc && !noEntityMarkup) rc = outputEntityMarkup(doc, style, picture->hdr.entity, 0);
  page->currentPicture = savedPicture;
  // Set whatever rc is, so a picture whose markup failed is not tried again.
  picture->hdr.written = 1;
  return rc;
}
