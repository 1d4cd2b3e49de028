// Paths and colours as content operators (see zppathtofile.h).
#include "content/zppathtofile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "content/zppagestream.h"
#include "content/zppath.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/realnum.h"

namespace {

const char* num(double x) { return dvkFloatToStr(x); }

// A coordinate as written: wild values are clamped so that the path keeps its shape elsewhere; a
// value that is not a number cannot be drawn and becomes 0.
float clampCoord(float v) {
  if (v != v) return 0;
  if (v > ZP_PATH_WRITE_LIMIT) return ZP_PATH_WRITE_LIMIT;
  if (v < -ZP_PATH_WRITE_LIMIT) return -ZP_PATH_WRITE_LIMIT;
  return v;
}

ZPPath* asPath(ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

bool isClipPaint(uint16_t type) { return type >= ZPPAINT_CLIP_FILL_STROKE && type <= ZPPAINT_CLIP_FILL_EO; }

void writeName(FILE* file, const char* format, const char* name) {
  char buffer[ZPSER_NAME_BUFFER];
  fprintf(file, format, zpNameEscape(name, buffer));
}

// A number with every digit it was read with: three decimals move a colour of 0.100098 to 0.1 (a
// different device value for readers) and a shading matrix of 0.6495 to 0.65.
const char* exact(double v) {
  const char* text = dvkRealToShortest(static_cast<float>(v));
  return text ? text : "0";
}

// Components of a colour; Lab is stored normalised and written in its own ranges.
void writeComponents(FILE* file, const ZPColour* colour, int count) {
  for (int i = 0; i < count && i < ZP_COLOUR_MAX_COMPONENTS; i++) {
    float v = colour->components[i];
    if (colour->kind == ZP_CS_LAB) v = i == 0 ? v * 100 : v * 255 - 128;
    zpContentPut(file, {" ", exact(v)});
  }
}

// A number entry, probed without recording an error when it is absent.
ZPObj* dictNumber(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  return v && (v->kind == ZPOBJ_INT || v->kind == ZPOBJ_REAL) ? v : nullptr;
}

// Separation, DeviceN and ICCBased colours take scn: sc is only for the device, CIE-based and
// Indexed spaces.
bool needsScn(uint8_t kind) { return kind == ZP_CS_SEPARATION || kind == ZP_CS_DEVICE_N || kind == ZP_CS_ICC_BASED; }

// A stroke written in the user space it was read in: page points go back through the inverse of its
// matrix (in double, written with every digit the float has, so that they land where they were).
struct UserSpace {
  double a, b, c, d;  // the inverse, without translation
};

void toUser(const UserSpace& u, float x, float y, double* ux, double* uy) {
  *ux = u.a * x + u.c * y;
  *uy = u.b * x + u.d * y;
}

// Whether every point of the path maps into the numbers the writer writes unclamped.
bool fitsUserSpace(const ZPPath* path, const UserSpace& u) {
  int64_t steps = 0;
  for (const ZPPathSeg* s = path->segments; s && steps < ZP_PATH_DISPLAY_SEGMENT_LIMIT; s = s->next, steps++) {
    const float* v = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    uint8_t kind = zpPathSegKind(s);
    if (kind == ZPSEG_CIRCLE || n % 2) return false;
    auto fits = [&](float x, float y) {
      double ux, uy;
      toUser(u, x, y, &ux, &uy);
      return std::fabs(x) <= ZP_PATH_WRITE_LIMIT && std::fabs(y) <= ZP_PATH_WRITE_LIMIT &&
             std::fabs(ux) <= ZP_PATH_WRITE_LIMIT && std::fabs(uy) <= ZP_PATH_WRITE_LIMIT;
    };
    for (uint32_t i = 0; i + 1 < n; i += 2)
      if (!fits(v[i], v[i + 1])) return false;
    // A rectangle's other two corners as well.
    if (kind == ZPSEG_RECT && n >= 4 && !(fits(v[0], v[3]) && fits(v[2], v[1]))) return false;
  }
  return steps < ZP_PATH_DISPLAY_SEGMENT_LIMIT;
}

// Whether the subpath starting at the move is what re draws: the corners (x, y), (x + w, y),
// (x + w, y + h), (x, y + h) in that order, then closed.
bool isRectangleAt(const ZPPathSeg* move) {
  const ZPPathSeg* s[5] = {move};
  for (int i = 1; i < 5; i++) {
    s[i] = s[i - 1]->next;
    if (!s[i]) return false;
  }
  for (int i = 1; i < 4; i++)
    if (zpPathSegKind(s[i]) != ZPSEG_LINE || zpPathSegCount(s[i]) < 2) return false;
  if (zpPathSegKind(s[4]) != ZPSEG_CLOSE || zpPathSegCount(move) < 2) return false;
  const float* p0 = zpPathSegValues(s[0]);
  const float* p1 = zpPathSegValues(s[1]);
  const float* p2 = zpPathSegValues(s[2]);
  const float* p3 = zpPathSegValues(s[3]);
  return p1[1] == p0[1] && p2[0] == p1[0] && p3[0] == p0[0] && p3[1] == p2[1];
}

// The segment list, walked with a second pointer at half speed so that a chain that loops back on
// itself ends instead of writing forever. With user, points are written in that user space (a
// rectangle as its four corners: it is no rectangle there).
int writeSegments(FILE* file, const ZPPath* path, const UserSpace* user = nullptr) {
  const ZPPathSeg* slow = path->segments;
  int64_t steps = 0;
  int skip = 0;  // segments already written as part of a re
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (++steps % 2 == 0) {
      slow = slow->next;
      if (slow == s->next && s->next) {
        DVKERR(DVK_ERR_INVALID_DATA, "%s", "zpPathWrite: segment list loops");
        return DVK_ERR_INVALID_DATA;
      }
    }
    const float* v = zpPathSegValues(s);
    uint32_t n = zpPathSegCount(s);
    auto at = [&](uint32_t i) { return i < n ? clampCoord(v[i]) : 0.0f; };
    if (user) {
      auto point = [&](float x, float y) {
        double ux, uy;
        toUser(*user, x, y, &ux, &uy);
        fprintf(file, "%s %s", exact(ux), exact(uy));
      };
      auto points = [&](uint32_t count, const char* op) {
        fputc('\n', file);
        for (uint32_t i = 0; i < count; i++) {
          if (i) fputc(' ', file);
          point(at(2 * i), at(2 * i + 1));
        }
        fprintf(file, " %s", op);
      };
      switch (zpPathSegKind(s)) {
        case ZPSEG_MOVE: if (n >= 2) points(1, "m"); break;
        case ZPSEG_LINE: points(1, "l"); break;
        case ZPSEG_CURVE: points(3, "c"); break;
        case ZPSEG_CURVE_V:
        case ZPSEG_TWO_POINT: points(2, "v"); break;
        case ZPSEG_CURVE_Y: points(2, "y"); break;
        case ZPSEG_RECT: {
          float x0 = at(0), y0 = at(1), x1 = at(2), y1 = at(3);
          fputc('\n', file);
          point(x0, y0);
          fputs(" m\n", file);
          point(x1, y0);
          fputs(" l\n", file);
          point(x1, y1);
          fputs(" l\n", file);
          point(x0, y1);
          fputs(" l\nh", file);
          break;
        }
        case ZPSEG_CLOSE: fputs("\nh", file); break;
        default: break;
      }
      continue;
    }
    if (skip > 0) {
      skip--;
      continue;
    }
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
        if (n >= 2 && isRectangleAt(s)) {
          // What re drew is written as re: readers fill a rectangle by rules of its own.
          const float* c = zpPathSegValues(s->next->next);
          zpContentPut(file, {"\n", num(at(0)), " ", num(at(1))});
          zpContentPut(file, {" ", num(clampCoord(c[0]) - at(0)), " ", num(clampCoord(c[1]) - at(1)), " re"});
          skip = 4;
        } else if (n >= 2) {
          zpContentPut(file, {"\n", num(at(0)), " ", num(at(1)), " m"});
        }
        break;
      case ZPSEG_LINE:
        zpContentPut(file, {"\n", num(at(0)), " ", num(at(1)), " l"});
        break;
      case ZPSEG_CURVE:
        zpContentPut(file, {"\n", num(at(0)), " ", num(at(1))});
        zpContentPut(file, {" ", num(at(2)), " ", num(at(3)), " ", num(at(4)), " ", num(at(5)), " c"});
        break;
      case ZPSEG_CURVE_V:
      case ZPSEG_TWO_POINT:
        zpContentPut(file, {"\n", num(at(0)), " ", num(at(1)), " ", num(at(2)), " ", num(at(3)), " v"});
        break;
      case ZPSEG_CURVE_Y:
        zpContentPut(file, {"\n", num(at(0)), " ", num(at(1)), " ", num(at(2)), " ", num(at(3)), " y"});
        break;
      case ZPSEG_RECT: {
        // Clamped corners, so that a far corner keeps the rectangle's near edges in place.
        float x0 = at(0), y0 = at(1), x1 = at(2), y1 = at(3);
        zpContentPut(file, {"\n", num(x0), " ", num(y0), " ", num(x1 - x0), " ", num(y1 - y0), " re"});
        break;
      }
      case ZPSEG_CLOSE:
        fputs("\nh", file);
        break;
      default:
        // Circles live only in the shapes of shadings, whose segments are not written.
        break;
    }
  }
  return 0;
}

void writeMatrixLine(FILE* file, const ZPMatrix& m) {
  const char* gap = "\n";
  for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    zpContentPut(file, {gap, exact(v)});
    gap = " ";
  }
  fputs(" cm", file);
}

// The page's name for the shading of a shading colour; NULL with the error.
const char* shadingName(ZPPage* page, const ZPColour* colour) {
  ZPName* name = zpPageResolveColourSpace(page, colour);
  if (!name && !dvkErrorGetCode()) DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpPathWritePaint: shading has no name");
  return name ? zpNameGetStr(name) : nullptr;
}

// Colours in a space of the resources are written through its name (cs/CS and sc/scn); device
// colours with their own operators. Calibrated spaces are not device spaces: readers render them
// through their white point and gamma.
bool writtenByName(const ZPColour* c) {
  return c->spaceName && (c->kind == ZP_CS_BAD || c->kind >= ZP_CS_CAL_GRAY);
}

bool isShading(const ZPColour* c) { return c && (c->patternMarker == ZP_CS_SHADE || c->kind == ZP_CS_SHADE); }

}  // namespace

// ---- Colours ---------------------------------------------------------------------------------------

int zpColourDiffers(const ZPColour* a, const ZPColour* b) {
  if (!a || !b) return a != b;
  if (a->kind != b->kind) return 1;
  if (a->kind < ZP_CS_DEVICE_GRAY || a->kind > ZP_CS_DEVICE_N) return 1;
  if (a->count != b->count) return 1;
  for (int i = 0; i < a->count && i < ZP_COLOUR_MAX_COMPONENTS; i++)
    if (std::fabs(a->components[i] - b->components[i]) >= 0.0005f) return 1;
  if (a->kind == ZP_CS_SEPARATION || a->kind == ZP_CS_DEVICE_N)
    return a->tintTransform != b->tintTransform || a->patternDict != b->patternDict ||
           a->colorantName != b->colorantName || a->spaceName != b->spaceName;
  // Two named spaces of one kind (two ICC profiles, two calibrations) are different colours.
  if (a->kind >= ZP_CS_CAL_GRAY) return a->spaceName != b->spaceName;
  return 0;
}

int zpWriteColour(FILE* file, ZPPage* page, const ZPColour* colour, int upperCase, int* outShading) {
  if (outShading) *outShading = 0;
  if (!file || !colour) return 0;
  const char* cs = upperCase ? "CS" : "cs";
  bool named = writtenByName(colour);
  if (isShading(colour)) {
    if (outShading) *outShading = 1;
    return 0;
  }
  if (named) {
    ZPName* space = zpPageResolveColourSpace(page, colour);
    if (!space) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    char buffer[ZPSER_NAME_BUFFER];
    const char* spaceText = zpNameEscape(zpNameGetStr(space), buffer);
    if (colour->kind == ZP_CS_PATTERN) {
      ZPObj* patternType = dictNumber(colour->patternDict, "PatternType");
      if (!patternType) {
        DVKERR(DVK_ERR_MISSING_KEY, "%s", "zpWriteColour: pattern without PatternType");
        return DVK_ERR_MISSING_KEY;
      }
      ZPObj* paintType = dictNumber(colour->patternDict, "PaintType");
      int pattern = static_cast<int>(zpObjGetReal(patternType));
      int paint = paintType ? static_cast<int>(zpObjGetReal(paintType)) : 1;
      if (paintType && paint != 1) fprintf(file, "\n%s %s\n", spaceText, cs);
      else fprintf(file, "\n/Pattern %s\n", cs);
      int count = colour->count;
      if (pattern == 2 || (pattern == 1 && paint == 1)) count = 0;
      else if (pattern == 1) count = colour->base ? colour->base->count : 1;
      writeComponents(file, colour, count);
      ZPName* patternName = zpPageResolvePattern(page, colour);
      if (!patternName) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      writeName(file, " %s", zpNameGetStr(patternName));
      fprintf(file, " %s", upperCase ? "SCN" : "scn");
      return 0;
    }
    fprintf(file, "\n%s %s\n", spaceText, cs);
    writeComponents(file, colour, colour->count);
    const char* op = needsScn(colour->kind) ? "scn" : "sc";
    fprintf(file, " %s", upperCase ? (needsScn(colour->kind) ? "SCN" : "SC") : op);
    return 0;
  }
  const float* c = colour->components;
  switch (colour->count) {
    case 1:
      zpContentPut(file, {"\n", exact(c[0]), " ", upperCase ? "G" : "g"});
      break;
    case 3:
      zpContentPut(file, {"\n", exact(c[0])});
      zpContentPut(file, {" ", exact(c[1])});
      zpContentPut(file, {" ", exact(c[2]), " ", upperCase ? "RG" : "rg"});
      break;
    case 4:
      zpContentPut(file, {"\n", exact(c[0])});
      zpContentPut(file, {" ", exact(c[1])});
      zpContentPut(file, {" ", exact(c[2])});
      zpContentPut(file, {" ", exact(c[3]), " ", upperCase ? "K" : "k"});
      break;
    default:
      break;
  }
  return 0;
}

int zpWriteFillColour(FILE* file, ZPPage* page, const ZPColour* colour, int* outShading) {
  return zpWriteColour(file, page, colour, 0, outShading);
}

int zpWriteStrokeColour(FILE* file, ZPPage* page, const ZPColour* colour) {
  return zpWriteColour(file, page, colour, 1, nullptr);
}

// ---- Paths -----------------------------------------------------------------------------------------

int zpPathWritePaint(ZPPage* page, FILE* file, ZPVisual* v) {
  ZPPath* path = asPath(v);
  if (!path || !file) return 0;
  const ZPColour* prior = path->priorFill;
  switch (path->paintType) {
    case ZPPAINT_FILL_STROKE:
      fputs("\nB", file);
      return 0;
    case ZPPAINT_CLIP_FILL_STROKE:
      fputs("\nW\nB", file);
      return 0;
    case ZPPAINT_FILL_STROKE_EO:
      fputs("\nB*", file);
      return 0;
    case ZPPAINT_CLIP_FILL_STROKE_EO:
      fputs("\nW*\nB*", file);
      return 0;
    case ZPPAINT_FILL:
    case ZPPAINT_CLIP_FILL: {
      if (isShading(prior)) {
        // The path's segments were written with W* n: the shading paints inside them.
        const char* name = shadingName(page, prior);
        if (!name) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        fputs("\nq", file);
        writeMatrixLine(file, path->editMatrix);
        writeName(file, "\nBX\n%s", name);
        fputs(" sh\nEX\nQ", file);
        return 0;
      }
      fputs(path->paintType == ZPPAINT_CLIP_FILL ? "\nW\nf" : "\nf", file);
      return 0;
    }
    case ZPPAINT_FILL_EO:
      fputs("\nf*", file);
      return 0;
    case ZPPAINT_CLIP_FILL_EO:
      fputs("\nW*\nf*", file);
      return 0;
    case ZPPAINT_NONE:
      fputs("\nn", file);
      return 0;
    case ZPPAINT_STROKE:
      fputs("\nS", file);
      return 0;
    case ZPPAINT_SHADE: {
      const char* name = shadingName(page, &path->fillColour);
      if (!name) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      fputs("\nq", file);
      writeMatrixLine(file, path->editMatrix);
      writeName(file, "\n%s", name);
      fputs(" sh\nQ", file);
      return 0;
    }
    case ZPPAINT_CLIP:
      fputs("\nW\nn", file);
      return 0;
    case ZPPAINT_CLIP_EO:
      fputs("\nW*\nn", file);
      return 0;
    default:
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Unknown Path painting operator"));
      return DVK_ERR_NO_SUCH_OBJECT;
  }
}

ZPVisual* zpPathWrite(ZPPage* page, ZPVisual* v, FILE* file, ZPGState* state, ZPDict* resourceOwner) {
  ZPPath* path = asPath(v);
  if (!page || !path || !file || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPathWrite");
    return nullptr;
  }
  uint16_t type = path->paintType;
  ZPVisual* parent = zpVisualGetParent(v);
  // A Shade group's stroke-only copy of its shape is drawn by the group's own outline.
  if (type == ZPPAINT_STROKE && parent && zpGroupIsShade(parent)) return v;
  // Guides, margin lines and field frames are the editor's, not the page's.
  if (path->guideFlags) return v;
  // A line the writer draws for underlined or struck-through text: the mark ties it to its slot,
  // so that reading takes its colour back and drops it, and the text's decoration draws it again.
  char uid[ZPPAGESTREAM_UID_SIZE];
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  if (zpGetAddPallexInfo() && hooks && hooks->decorationUid && hooks->decorationUid(page, v, uid) &&
      zpContentPrintf(file, "\n/%s << /uid /%s >> DP\n", "DvkTDA", uid))
    return nullptr;

  bool clipOnly = type == ZPPAINT_CLIP || type == ZPPAINT_CLIP_EO;
  bool clipPaint = isClipPaint(type);
  bool paints = zpPathIsStroked(v, 1) || zpPathUsesFillColour(v);
  if (paints && !clipOnly) {
    if (v->renderingIntent && v->renderingIntent != state->renderingIntent) {
      writeName(file, "\n%s ri", zpNameGetStr(v->renderingIntent));
      state->renderingIntent = v->renderingIntent;
    }
    if (!state->writerTextBytes[1]) {
      // A path that clips must not open a q of its own: the clip would end with it. Its group has
      // put the gs operators in place already; they are repeated here without a bracket.
      ZPExtGStateBlock block{file, page, v, state, resourceOwner, clipPaint ? 0 : 1, 0, path->editMatrix};
      if (zpWriteExtGStateStack(&block) != 0) return nullptr;
    }
  }

  // Fill colour. A clip that also paints does so in the colour it had before it became a clip,
  // when it was recoloured since. A fill whose first colour was a shading paints that shading
  // inside its segments.
  const ZPColour* prior = path->priorFill;
  bool shadingPrior = isShading(prior) && (type == ZPPAINT_FILL || type == ZPPAINT_CLIP_FILL);
  if (!shadingPrior && (type == ZPPAINT_FILL_STROKE || type == ZPPAINT_FILL_STROKE_EO || type == ZPPAINT_FILL ||
                        type == ZPPAINT_FILL_EO || clipPaint)) {
    const ZPColour* fill = clipPaint && prior ? prior : &path->fillColour;
    if (zpColourDiffers(fill, &state->fillColour)) {
      state->fillColour = *fill;
      if (zpWriteFillColour(file, page, fill, nullptr) != 0) return nullptr;
    }
  }

  // A stroke under a matrix that is no similarity is written under that matrix, with its width and
  // dashes in user units: no one page width draws its elliptical pen. Paths that clip keep the page
  // form (a bracket would end their clip).
  ZPUserStroke pen{};
  UserSpace user{};
  bool userStroke = (type == ZPPAINT_STROKE || type == ZPPAINT_FILL_STROKE || type == ZPPAINT_FILL_STROKE_EO) &&
                    !shadingPrior && zpPathGetUserStroke(v, &pen);
  if (userStroke) {
    const ZPMatrix& m = pen.matrix;
    double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    user = UserSpace{m.d / det, -m.b / det, -m.c / det, m.a / det};
    userStroke = fitsUserSpace(path, user);
  }

  // Stroke colour and line style.
  if (type == ZPPAINT_FILL_STROKE || type == ZPPAINT_FILL_STROKE_EO || type == ZPPAINT_STROKE ||
      type == ZPPAINT_CLIP_FILL_STROKE || type == ZPPAINT_CLIP_FILL_STROKE_EO) {
    if (type == ZPPAINT_STROKE && path->priorFill && path->priorFill->patternMarker == ZP_CS_PATTERN) {
      if (zpWriteStrokeColour(file, page, path->priorFill) != 0) return nullptr;
    } else if (zpColourDiffers(&path->strokeColour, &state->strokeColour)) {
      state->strokeColour = path->strokeColour;
      if (zpWriteStrokeColour(file, page, &path->strokeColour) != 0) return nullptr;
    }
    if (path->lineJoin != state->lineJoin) {
      state->lineJoin = path->lineJoin;
      fprintf(file, "\n%d j", path->lineJoin);
    }
    if (path->lineCap != state->lineCap) {
      state->lineCap = path->lineCap;
      fprintf(file, "\n%d J", path->lineCap);
    }
    float miter = path->miterLimit == 0 ? 10.0f : path->miterLimit;
    if (miter != state->miterLimit) {
      state->miterLimit = miter;
      zpContentPut(file, {"\n", num(miter), " M"});
    }
    // A stroke written under its matrix sets its width and dashes inside that bracket, below; the
    // state keeps its own.
    if (!userStroke) {
      float width = path->effectiveWidth;
      if (!path->widthSet && v->lineWidthKnown) {
        float factor = zpVisualGetExtLineWidth(v);
        if (factor > 0) width = path->lineWidth * factor;
      }
      if (std::fabs(width - state->lineWidth) >= 0.0005f) {
        state->lineWidth = width;
        zpContentPut(file, {"\n", width > 0 ? num(width) : "0", " w"});
      }
      if (path->dashArray && path->dashArray != state->dashArray) {
        fputs("\n[", file);
        for (int32_t i = 0; i < zpArrayGetCount(path->dashArray); i++)
          fprintf(file, "%s ", num(zpObjGetReal(zpArrayGet(path->dashArray, i))));
        fprintf(file, "] %s d\n", num(path->dashPhase));
        state->dashArray = path->dashArray;
        state->dashPhase = path->dashPhase;
      } else if (!path->dashArray && state->dashArray) {
        fputs("[] 0 d\n", file);
        state->dashArray = nullptr;
        state->dashPhase = 0;
      }
    }
  }

  // Marks and optional content.
  if (v->locked) writeName(file, "\n%s BMC\n", "DravikLock");
  if (path->redactMark) writeName(file, "\n%s BMC\n", "Redact");
  if (zpWriteOCTransition(page, v, file) != 0) return nullptr;

  if (type != ZPPAINT_SHADE) {
    if (path->flatness != static_cast<float>(state->flatness)) {
      float f = path->flatness;
      state->flatness = static_cast<uint8_t>(f > 0 ? (f < 255 ? f : 255) : 0);
      fputs("\n0 i", file);
    }
    // A plain fill keeps the shading's clip to itself.
    if (shadingPrior && type == ZPPAINT_FILL) fputs("\nq", file);
    if (userStroke) {
      const ZPMatrix& m = pen.matrix;
      fprintf(file, "\nq %s %s %s %s 0 0 cm", exact(m.a), exact(m.b), exact(m.c), exact(m.d));
      fprintf(file, "\n%s w", pen.width > 0 ? exact(pen.width) : "0");
      if (path->dashArray) {
        fputs("\n[", file);
        for (int32_t i = 0; i < zpArrayGetCount(path->dashArray); i++)
          fprintf(file, "%s ", exact(zpObjGetReal(zpArrayGet(path->dashArray, i)) / pen.dashScale));
        fprintf(file, "] %s d", exact(path->dashPhase / pen.dashScale));
      } else if (state->dashArray) {
        fputs("\n[] 0 d", file);
      }
    }
    if (writeSegments(file, path, userStroke ? &user : nullptr) != 0) return nullptr;
    if (shadingPrior) fputs("\nW*\nn", file);
  }
  if (zpPathWritePaint(page, file, v) != 0) return nullptr;
  if (userStroke) fputs("\nQ", file);
  if (shadingPrior && type == ZPPAINT_FILL) fputs("\nQ", file);
  if (path->redactMark) fputs("\nEMC\n", file);
  if (v->locked) fputs("\nEMC\n", file);
  return v;
}

// ---- Deflate ---------------------------------------------------------------------------------------

int deflateFileNew2(const char* inputPath, const char* outputPath) {
  if (!inputPath || !outputPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "deflateFileNew2");
    return DVK_ERR_INVALID_ARG;
  }
  FILE* in = fopen(inputPath, "rb");
  if (!in) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s: %s", inputPath, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + got);
  bool readError = ferror(in) != 0;
  fclose(in);
  if (readError) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", "deflate read error");
    return DVK_ERR_READ_FAILED;
  }
  if (data.empty()) {
    dvkErrorClear();
    return 0;
  }
  DVKBuffer packed{};
  int rc = zpDeflateContent(data.data(), data.size(), &packed);
  if (rc) {
    free(packed.data);
    return rc;
  }
  FILE* o = fopen(outputPath, "wb");
  if (!o) {
    free(packed.data);
    DVKERR(DVK_ERR_OPEN_FAILED, "%s: %s", outputPath, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  size_t produced = static_cast<size_t>(packed.length);
  bool ok = fwrite(packed.data, 1, produced, o) == produced;
  free(packed.data);
  if (fclose(o) != 0) ok = false;
  if (!ok) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", "deflate write error");
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}
