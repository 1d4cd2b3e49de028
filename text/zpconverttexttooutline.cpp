#include "text/zpconverttexttooutline.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpglyphoutline.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "text/zptext.h"

namespace {

// Groups nest as deep as the content allowed; a list deeper than this is not walked further.
constexpr int kMaxGroupDepth = 1024;

// The element kinds that end a subpath's drawing and need a close before the next move.
bool drawsSegment(uint8_t kind) { return kind != ZPSEG_CLOSE && kind != ZPSEG_MOVE; }

// The header and paint of the text given to a glyph's path: the text's common visual fields (layer,
// tag, graphics-state stack, opacity) with the path's own kind, id and links.
void applyTemplate(ZPVisual* pathVisual, const ZPText* text, uint16_t paintType) {
  ZPVisual keep = *pathVisual;
  pathVisual->hidden = text->header.hidden;
  pathVisual->locked = text->header.locked;
  pathVisual->blendMode = text->header.blendMode;
  pathVisual->modeMark = text->header.modeMark;
  pathVisual->ocMembership = text->header.ocMembership;
  pathVisual->renderingIntent = text->header.renderingIntent;
  pathVisual->tag = text->header.tag;
  pathVisual->extGStateStack = text->header.extGStateStack;
  pathVisual->extGStateTop = text->header.extGStateTop;
  pathVisual->maskMatrix = text->header.maskMatrix;
  pathVisual->alphaOverride = text->header.alphaOverride;
  pathVisual->alpha = text->header.alpha;
  pathVisual->lineWidthKnown = text->header.lineWidthKnown;
  pathVisual->lineWidthOverride = text->header.lineWidthOverride;
  pathVisual->type = ZPVISUAL_PATH;
  pathVisual->id = keep.id;
  pathVisual->pageIndex = -1;

  auto* path = reinterpret_cast<ZPPath*>(pathVisual);
  path->paintType = paintType;
  path->fillColour = text->fillColour;
  path->strokeColour = text->strokeColour;
  // The text's width is already a page width, as the points are page points.
  path->lineWidth = text->lineWidth;
  path->effectiveWidth = text->lineWidth;
  path->userPageWidth = text->lineWidth;
  path->userStroke = 0;
  path->lineJoin = text->lineJoin;
  path->lineCap = text->lineCap;
  // Text is stroked with the state's miter limit, which the text record does not keep: the
  // state's default is what the page most likely used.
  path->miterLimit = 10.0f;
  path->flatness = 0;  // the graphics state's, as paths read from content have
  zpMatrixSetIdentity(&path->editMatrix);
  zpMatrixSetIdentity(&path->creationMatrix);
  zpPathComputeQuad(pathVisual);
}

// The outline of glyph index of the text (page space) or NULL for a glyph that draws nothing.
// Type 1 programs are asked by the encoding's glyph name when the code finds no outline.
int glyphOutline(ZPText* text, FT_FaceRec_* face, int kind, const ZPChar& entry, uint64_t index, DVKChain* pool,
                 ZPVisual** out) {
  *out = nullptr;
  ZPGlyphRequest request{};
  request.code = entry.code;
  ZPPoint start = zpCharGetStart(&entry);
  request.startX = start.x;
  request.startY = start.y;
  request.scale = 1.0f;
  int status = zpFtOutlineByCode(&text->header, face, &request, pool, out);
  if ((status == ZPGLYPH_NO_OUTLINE || status == ZPGLYPH_NONE) &&
      (kind == ZPFONT_FILE_TYPE1 || kind == ZPFONT_FILE_TYPE1C)) {
    ZPGlyphRequest byName = request;
    if (text->chars && index < text->chars->count && !(text->flags & ZPTEXT_UNICODE))
      byName.code = text->chars->chars[index].code;
    status = zpFtOutlineByName(&text->header, face, &byName, pool, out);
  }
  // A glyph the font does not have, or one without contours, draws nothing here as on screen.
  if (status == ZPGLYPH_NO_OUTLINE || status == ZPGLYPH_NONE) {
    dvkErrorClear();
    *out = nullptr;
    return 0;
  }
  return status;
}

void countKept(ZPOutlineCounts* counts) {
  if (counts) counts->kept++;
}

// Whether the text is one that outlines replace: painted, in a font with outline glyphs.
bool outlined(const ZPText* text) {
  if (!text || text->header.removed || !text->font || zpFontIsSpecial(text->font)) return false;
  if (!text->chars || text->chars->count == 0 || !zpTextOutlinePaintType(text->renderMode)) return false;
  return zpFontGetFileType(text->font) != ZPFONT_FILE_TYPE3 && !(zpFontGetKind(text->font) & ZPFONT_KIND_TYPE3);
}

// Whether any visual of the list (groups entered, up to the depth) is text that outlines replace.
bool holdsText(ZPVisual* first, int depth) {
  for (ZPVisual* v = first; v; v = v->next) {
    if (outlined(zpVisualAsText(v))) return true;
    if (zpVisualIsGroup(v) && depth < kMaxGroupDepth && holdsText(zpGroupGetFirstChild(v), depth + 1))
      return true;
  }
  return false;
}

int visualsToOutlines(ZPPage* page, ZPVisual* first, ZPOutlineCounts* counts, int depth) {
  if (depth > kMaxGroupDepth) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Groups nested too deeply for zpVisualsToOutlines");
    return DVK_ERR_LIMIT_CHECK;
  }
  int firstError = 0;
  std::string firstMessage;  // later conversions clear the error record
  for (ZPVisual* v = first; v;) {
    ZPVisual* next = v->next;  // taken before the visual is replaced
    int rc = 0;
    if (zpVisualAsText(v)) {
      rc = zpTextToOutlines(page, v, counts);
    } else if (zpVisualIsTextGroup(v)) {
      // A text box holds text lines over its characters; it cannot be dissolved yet without
      // leaving them behind, so its text stays text.
      if (holdsText(zpGroupGetFirstChild(v), depth + 1))
        rc = dvkErrorNotInVersion("zpVisualsToOutlines (text in text boxes)");
    } else if (zpVisualIsGroup(v)) {
      rc = visualsToOutlines(page, zpGroupGetFirstChild(v), counts, depth + 1);
    }
    if (rc && !firstError) {
      firstError = rc;
      firstMessage = dvkErrorGetMessage();
    }
    v = next;
  }
  if (firstError) DVKERR(firstError, "%s", firstMessage.c_str());
  return firstError;
}

}  // namespace

uint16_t zpTextOutlinePaintType(uint8_t renderByte) {
  if (renderByte & 0x8) return 0;
  switch (renderByte & 0x7) {
    // Glyph outlines fill by the non-zero rule, as the text drew: overlapping contours of one glyph
    // must not punch holes into each other.
    case 0: return ZPPAINT_FILL;
    case 1: return ZPPAINT_STROKE;
    case 2: return ZPPAINT_FILL_STROKE;
    default: return 0;
  }
}

int zpPathCloseSubpaths(ZPPage* page, ZPVisual* pathVisual) {
  if (!page || !pathVisual || pathVisual->type != ZPVISUAL_PATH) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpPathCloseSubpaths");
    return DVK_ERR_INVALID_ARG;
  }
  DVKChain* pool = zpPageGetVisPool(page);
  for (ZPPathSeg* s = reinterpret_cast<ZPPath*>(pathVisual)->segments; s; s = s->next) {
    if (!drawsSegment(zpPathSegKind(s))) continue;
    if (s->next && zpPathSegKind(s->next) != ZPSEG_MOVE) continue;
    size_t size = zpPathSegSize(0);
    auto* close = static_cast<ZPPathSeg*>(pool ? dvkChainAlloc(pool, size) : nullptr);
    if (!close) {
      DVKERR(DVK_ERR_NO_MEMORY, "zpPathCloseSubpaths: no memory for a close-path element");
      return DVK_ERR_NO_MEMORY;
    }
    memset(close, 0, size);
    close->header = static_cast<uint32_t>(ZPSEG_CLOSE) << 24;
    close->next = s->next;
    s->next = close;
    s = close;
  }
  return 0;
}

int zpTextToOutlines(ZPPage* page, ZPVisual* visual, ZPOutlineCounts* counts) {
  ZPText* text = zpVisualAsText(visual);
  if (!page || !text) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpTextToOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  // Removed text stays linked only for undo; control-font marks draw nothing.
  if (visual->removed || !text->font || zpFontIsSpecial(text->font)) return 0;
  if (!text->chars || text->chars->count == 0) return 0;
  const uint16_t paintType = zpTextOutlinePaintType(text->renderMode);
  // Invisible text paints nothing and clipping text shapes the clip of what follows it: paths
  // cannot take their place, so they stay text.
  if (!paintType) {
    countKept(counts);
    return 0;
  }
  ZPFont* font = text->font;
  const int kind = zpFontGetFileType(font);
  if (kind == ZPFONT_FILE_TYPE3 || (zpFontGetKind(font) & ZPFONT_KIND_TYPE3)) {
    countKept(counts);  // glyph procedures are content of their own, not outlines
    return 0;
  }
  char name[256] = "";
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  if (!raw) {
    // Without the program there is nothing to draw the outlines from; the text must not be lost.
    zpFontGetName(font, name, sizeof name);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "The font program of %s cannot be loaded: its text stays as text",
           name[0] ? name : "a font");
    return DVK_ERR_NOT_AVAILABLE;
  }
  ZPDoc* doc = zpPageGetDoc(page);
  FT_FaceRec_* face = zpFTGetFontFace(doc, font);
  if (!face) {
    zpFontGetName(font, name, sizeof name);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "The font program of %s cannot be read: its text stays as text",
           name[0] ? name : "a font");
    return DVK_ERR_NOT_AVAILABLE;
  }
  ZPCharArray* codes = zpFtGetGlyphCodes(raw, font, visual, face, nullptr);
  if (!codes) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  DVKChain* pool = zpPageGetVisPool(page);
  std::vector<ZPVisual*> paths;
  int status = 0;
  const uint64_t count = codes->count < text->chars->count ? codes->count : text->chars->count;
  for (uint64_t i = 0; i < count && !status; i++) {
    const ZPChar& entry = codes->chars[i];
    if (zpCharIsUnset(&text->chars->chars[i])) continue;
    ZPVisual* path = nullptr;
    status = glyphOutline(text, face, kind, entry, i, pool, &path);
    if (status || !path) continue;
    status = zpPathCloseSubpaths(page, path);
    if (status) break;
    applyTemplate(path, text, paintType);
    paths.push_back(path);
  }
  free(codes);
  // Any failure leaves the text as it was: the paths made so far stay unlinked in the pool.
  if (status) return status;

  zpFormMarkModified(page, visual);
  if (paths.empty()) {
    zpPageUnlinkVisual(page, visual);  // blanks only: nothing to draw, nothing to read
  } else {
    zpPageReplaceVisual(page, visual, paths.data(), static_cast<int32_t>(paths.size()));
  }
  if (counts) counts->converted++;
  return 0;
}

int zpVisualsToOutlines(ZPPage* page, ZPVisual* first, ZPOutlineCounts* counts) {
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpVisualsToOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  return visualsToOutlines(page, first, counts, 0);
}

int zpPageConvertTextToOutlines(ZPPage* page, ZPOutlineCounts* counts) {
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpPageConvertTextToOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  ZPOutlineCounts local{};
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  int rc = zpVisualsToOutlines(page, first, &local);
  if (local.converted) zpPageSetEdited(page);
  if (counts) {
    counts->converted += local.converted;
    counts->kept += local.kept;
  }
  return rc;
}

int zpDocConvertTextToOutlines(ZPDoc* doc) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpDocConvertTextToOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t pages = zpDocGetPageCount(doc);
  if (pages <= 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "StartPage or endPage invalid for zpDocConvertTextToOutlines");
    return DVK_ERR_OUT_OF_RANGE;
  }
  DVKProgress* progress = zpGetTLocalProgress();
  for (int32_t i = 0; i < pages; i++) {
    if (dvkProgressCancelled(progress)) {
      DVKERR(DVK_ERR_CANCEL, "zpDocConvertTextToOutlines cancelled");
      return DVK_ERR_CANCEL;
    }
    dvkProgressMessage(progress, 1, zpGStrTr("converting text on page %d..."), i + 1);
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) continue;
    int rc = zpPageConvertTextToOutlines(page, nullptr);
    zpPageRelease(page);
    if (rc) return rc;
  }
  return 0;
}

int zpDocCreateTextOutlines(ZPDoc* doc) {
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "Invalid arguments to function zpDocCreateTextOutlines");
    return DVK_ERR_INVALID_ARG;
  }
  int rc = zpDocConvertTextToOutlines(doc);
  if (DVKProgress* progress = zpGetTLocalProgress()) dvkProgressMessage(progress, 1, "%s", "");
  return rc;
}
