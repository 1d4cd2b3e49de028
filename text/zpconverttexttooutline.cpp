#include "text/zpconverttexttooutline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/zpglyphoutline.h"
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zprawfont.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "content/zpdisplaylist.h"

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

// The outline of glyph index of the text (page space, moved by dx, dy) or NULL for a glyph that
// draws nothing. Type 1 programs are asked by the encoding's glyph name when the code finds none.
int glyphOutline(ZPText* text, FT_FaceRec_* face, int kind, const ZPChar& entry, uint64_t index, ZPPoint shift,
                 DVKChain* pool, ZPVisual** out) {
  *out = nullptr;
  ZPGlyphRequest request{};
  request.code = entry.code;
  ZPPoint start = zpCharGetStart(&entry);
  request.startX = start.x + shift.x;
  request.startY = start.y + shift.y;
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

// Render modes 4 to 7 add their glyphs to the clip at the end of the text object.
enum class Fate { Skip, Keep, Convert };

// What becomes of a text visual. Removed text stays linked only for undo and control-font marks
// draw nothing: both are left alone. Invisible text, text clipped away (written as invisible) and
// glyph procedures (content of their own, not outlines) stay text.
Fate fateOf(const ZPText* text) {
  if (!text || text->header.removed || !text->font || zpFontIsSpecial(text->font)) return Fate::Skip;
  if (!text->chars || text->chars->count == 0) return Fate::Skip;
  if (text->flags & ZPTEXT_CLIPPED) return Fate::Keep;
  if (!zpTextOutlinePaintType(text->renderMode) && !zpTextModeClips(text->renderMode)) return Fate::Keep;
  if (zpFontGetFileType(text->font) == ZPFONT_FILE_TYPE3 || (zpFontGetKind(text->font) & ZPFONT_KIND_TYPE3))
    return Fate::Keep;
  return Fate::Convert;
}

// The paths that stand for a run of texts: one per painted glyph, and one clip path holding every
// clipping glyph. Glyphs of one text object clip to their union, so one path (non-zero rule; the
// glyphs of a font turn one way) replaces them: a clip per glyph would intersect them to nothing.
struct Outlines {
  std::vector<ZPVisual*> paints;
  ZPVisual* clip = nullptr;
  ZPPathSeg* clipTail = nullptr;
  ZPText* clipTemplate = nullptr;
};

void addToClip(Outlines* out, ZPText* text, ZPVisual* glyph) {
  ZPPathSeg* segments = reinterpret_cast<ZPPath*>(glyph)->segments;
  if (!segments) return;
  if (!out->clip) {
    out->clip = glyph;
    out->clipTemplate = text;
  } else {
    out->clipTail->next = segments;
  }
  ZPPathSeg* tail = segments;
  while (tail->next) tail = tail->next;
  out->clipTail = tail;
}

// Adds the glyph paths of one text to out. A fake-bold character is drawn with two copies beside it,
// a fiftieth of its size along its baseline either way: its outlines are drawn the same way.
int outlineText(ZPPage* page, ZPText* text, Outlines* out) {
  ZPFont* font = text->font;
  const int kind = zpFontGetFileType(font);
  char name[256] = "";
  ZPRawFont* raw = zpFontGetRawFont(font, zpGetFontFolder());
  if (!raw) {
    // Without the program there is nothing to draw the outlines from; the text must not be lost.
    zpFontGetName(font, name, sizeof name);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "The font program of %s cannot be loaded: its text stays as text",
           name[0] ? name : "a font");
    return DVK_ERR_NOT_AVAILABLE;
  }
  FT_FaceRec_* face = zpFTGetFontFace(zpPageGetDoc(page), font);
  if (!face) {
    zpFontGetName(font, name, sizeof name);
    DVKERR(DVK_ERR_NOT_AVAILABLE, "The font program of %s cannot be read: its text stays as text",
           name[0] ? name : "a font");
    return DVK_ERR_NOT_AVAILABLE;
  }
  ZPCharArray* codes = zpFtGetGlyphCodes(raw, font, &text->header, face, nullptr);
  if (!codes) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);

  std::vector<ZPPoint> shifts{ZPPoint{0, 0}};
  const double length = std::hypot(static_cast<double>(text->matrix.a), static_cast<double>(text->matrix.b));
  if (zpTextIsFakeBold(&text->header) && length > 0 && std::isfinite(length)) {
    const double step = text->effectiveFontSize / 50.0 / length;
    const ZPPoint d{static_cast<float>(text->matrix.a * step), static_cast<float>(text->matrix.b * step)};
    if (std::isfinite(d.x) && std::isfinite(d.y)) {
      shifts.push_back(d);
      shifts.push_back(ZPPoint{-d.x, -d.y});
    }
  }
  const uint16_t paintType = zpTextOutlinePaintType(text->renderMode);
  const bool clips = zpTextModeClips(text->renderMode);
  DVKChain* pool = zpPageGetVisPool(page);
  int status = 0;
  const uint64_t count = codes->count < text->chars->count ? codes->count : text->chars->count;
  for (uint64_t i = 0; i < count && !status; i++) {
    if (zpCharIsUnset(&text->chars->chars[i])) continue;
    for (const ZPPoint& shift : shifts) {
      // The paint and the clip each take a path of their own: the clip's segments are chained.
      for (int pass = 0; pass < 2 && !status; pass++) {
        if ((pass == 0 && !paintType) || (pass == 1 && !clips)) continue;
        ZPVisual* path = nullptr;
        status = glyphOutline(text, face, kind, codes->chars[i], i, shift, pool, &path);
        if (status || !path) continue;
        status = zpPathCloseSubpaths(page, path);
        if (status) break;
        if (pass == 0) {
          applyTemplate(path, text, paintType);
          out->paints.push_back(path);
        } else {
          addToClip(out, text, path);
        }
      }
      if (status) break;
    }
  }
  free(codes);
  return status;
}

// Puts the chain of visuals before anchor in anchor's list.
void insertBefore(ZPPage* page, ZPVisual* anchor, std::vector<ZPVisual*>& chain) {
  if (chain.empty()) return;
  ZPVisual* first = zpVisualArrayLink(chain.data(), static_cast<int32_t>(chain.size()));
  ZPVisual* last = chain.back();
  ZPVisual* prev = zpVisualGetPrev(anchor);
  if (zpVisualIsGroup(prev) && zpGroupGetFirstChild(prev) == anchor) {
    zpGroupInsertChainFirst(prev, first, last);
  } else if (prev) {
    zpPageMoveVisualsAfter(page, prev, first, last);
  }
}

// Replaces the run of sibling texts first..last (each one to convert) by their paths. On any
// failure nothing changes: the paths made so far stay unlinked in the pool.
int convertRun(ZPPage* page, ZPVisual* first, ZPVisual* last, ZPOutlineCounts* counts) {
  std::vector<ZPVisual*> run;
  for (ZPVisual* v = first; v; v = v->next) {
    run.push_back(v);
    if (v == last) break;
  }
  Outlines out;
  for (ZPVisual* v : run)
    if (int rc = outlineText(page, zpVisualAsText(v), &out)) return rc;
  if (out.clip) applyTemplate(out.clip, out.clipTemplate, ZPPAINT_CLIP);
  const bool clips = zpTextModeClips(zpVisualAsText(first)->renderMode);
  if (clips && !out.clip) {
    // Clipping text without one outline: a path of no glyph cannot stand for its clip.
    for (size_t i = 0; i < run.size(); i++) countKept(counts);
    return 0;
  }

  for (ZPVisual* v : run) zpFormMarkModified(page, v);
  // A clipping text that opens its group (the clip holds until the state is restored) makes the
  // group a Clip group headed by the clip path; what the text painted is painted before it.
  ZPVisual* group = zpVisualGetParent(first);
  const bool headsGroup = out.clip && zpGroupIsTextClip(group) && zpGroupGetFirstChild(group) == first;
  std::vector<ZPVisual*> placed = out.paints;
  if (out.clip && !headsGroup) placed.push_back(out.clip);
  for (size_t i = 1; i < run.size(); i++) zpPageUnlinkVisual(page, run[i]);
  if (headsGroup) {
    zpPageReplaceVisual(page, first, &out.clip, 1);
    zpGroupSetKind(group, ZPGROUP_CLIP);
    insertBefore(page, group, out.paints);
  } else if (placed.empty()) {
    zpPageUnlinkVisual(page, first);  // blanks only: nothing to draw, nothing to read
  } else {
    zpPageReplaceVisual(page, first, placed.data(), static_cast<int32_t>(placed.size()));
  }
  if (counts) counts->converted += static_cast<int32_t>(run.size());
  return 0;
}

// A text box whose text was converted: its children take its place, and the box leaves its text
// flow and is marked removed (it stays in the page's box list, which frees it with the page).
void dissolveTextBox(ZPPage* page, ZPVisual* box) {
  auto* galley = reinterpret_cast<ZPTextGalley*>(box);  // every Text group is a box record
  // Its lines hold the converted characters no longer: the links are cut, no paragraph closed.
  zpTLCutForeignLinks(galley->firstLine);
  galley->removed = 1;
  if (ZPVisual* child = zpGroupGetFirstChild(box)) {
    ZPVisual* lastChild = zpVisualGetLast(child);
    zpGroupSetFirstChild(box, nullptr);
    zpPageMoveVisualsAfter(page, box, child, lastChild);
  }
  zpPageUnlinkVisual(page, box);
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
    if (ZPText* text = zpVisualAsText(v)) {
      ZPVisual* last = v;
      if (fateOf(text) == Fate::Convert && zpTextModeClips(text->renderMode)) {
        // The clipping characters of one text object clip together.
        while (ZPText* n = zpVisualAsText(last->next)) {
          if (fateOf(n) != Fate::Convert || !zpTextModeClips(n->renderMode) || n->clipText != text->clipText) break;
          last = last->next;
        }
        next = last->next;
        rc = convertRun(page, v, last, counts);
      } else {
        rc = zpTextToOutlines(page, v, counts);
      }
    } else if (zpVisualIsGroup(v)) {
      rc = visualsToOutlines(page, zpGroupGetFirstChild(v), counts, depth + 1);
      if (zpVisualIsTextGroup(v)) dissolveTextBox(page, v);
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
    case 0:
    case 4: return ZPPAINT_FILL;
    case 1:
    case 5: return ZPPAINT_STROKE;
    case 2:
    case 6: return ZPPAINT_FILL_STROKE;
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
  switch (fateOf(text)) {
    case Fate::Skip: return 0;
    case Fate::Keep: countKept(counts); return 0;
    case Fate::Convert: return convertRun(page, visual, visual, counts);
  }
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

namespace {

// Whether a list (and its groups) still shows text, or holds a form whose contents may take their
// fonts from the page's resources; visuals taken off (kept for undo) are not written and do not
// count.
bool listNeedsFonts(const ZPVisual* v, int depth) {
  // Groups nest as the contents nested them; a list damaged into a very deep one keeps its fonts.
  if (depth > 256) return true;
  for (; v; v = v->next) {
    if (v->removed) continue;
    if (v->type == ZPVISUAL_TEXT || v->type == ZPVISUAL_TEXT_GALLEY || v->type == ZPVISUAL_FORM_START) return true;
    if (zpVisualIsGroup(v)) {
      const auto* group = reinterpret_cast<const ZPGroup*>(v);
      if (group->kind == ZPGROUP_FORM || listNeedsFonts(group->firstChild, depth + 1)) return true;
    }
  }
  return false;
}

// After every page of the document lost its text: the pages' fonts are no longer used, and a
// file that still names them would still carry them to every reader. Done only when no page
// needs them, since pages may share one resource dictionary.
void dropUnusedPageFonts(ZPDoc* doc, int32_t pages) {
  for (int32_t i = 0; i < pages; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) return;
    int status = 0;
    const bool needed = listNeedsFonts(zpPageGetVisList(page, &status), 0) || status != 0;
    zpPageRelease(page);
    if (needed) return;
  }
  const ZPName* font = zpNameIntern("Font");
  for (int32_t i = 0; i < pages; i++) {
    ZPPage* page = zpDocGetPage(doc, i);
    if (!page) continue;
    if (page->resources && font) {
      zpDictRemove(page->resources, font);
      zpPageSetEdited(page);
    }
    zpPageRelease(page);
  }
}

}  // namespace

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
  dropUnusedPageFonts(doc, pages);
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
