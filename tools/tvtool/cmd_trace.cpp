// tvtool trace FILE [PAGE] [--password PW]
//
// Prints each page's display list (or page PAGE's) in drawing order, one line per painting event,
// in the words other PDF tracers use: fill_path, stroke_path, clip_path, clip_stroke_path,
// fill_image, fill_image_mask, fill_shade, begin_tile/end_tile, and begin_group/end_group around the
// content of a form. The page is read as drawn: the clip simplifications made for editing are
// switched off for the run, and visuals that are hidden, removed or on a layer that is off are left
// out (counted in a line "hidden N").
//
// A path that fills with a shading pattern is drawn as the shading clipped to the path, and one
// that fills with a tiling pattern as the pattern's cell repeated inside the path: both are printed
// that way (the cell's own content is not in the page's list, so a tile has no events inside).
// A text visual prints as mutool names it by its render mode (fill_text, stroke_text, clip_text,
// ignore_text for invisible text) with its font, size and glyph count, then one line per glyph
// with its Unicode and its origin.
//
// After the page's list, the appearance of each annotation and form field that shows (not Hidden,
// not NoView, its layer on) prints between "begin_annot subtype=/NAME" and "end_annot", in the order
// of the page's annotations, its boxes and glyph origins placed on the page.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpannot_appear.h"
#include "content/zpcolour.h"
#include "content/zpimage.h"
#include "content/zplayer.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

#include "tools/tvtool/glyph_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// While an annotation's appearance is printed: the matrix that places its list on the page, so that
// boxes and glyph origins print in page space as the page's own do.
thread_local const ZPMatrix* tPlace = nullptr;

// A number in the C locale, at most two decimals, trailing zeros dropped ("-0" prints as "0").
void putNumber(std::string* out, double value) {
  if (!(value == value)) {
    *out += "nan";
    return;
  }
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    *out += "inf";
    return;
  }
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  *out += text;
}

void putRect(std::string* out, const char* key, const ZPRect& box) {
  ZPRect r = box;
  if (tPlace) {
    ZPQuad corners, mapped;
    dvkRectToQuad(&corners, &box);
    zpMatrixTransformQuad(&mapped, tPlace, &corners);
    zpQuadBounds(&r, &mapped);
    dvkRectNormalise(&r);
  }
  *out += ' ';
  *out += key;
  *out += "=[";
  putNumber(out, r.left);
  *out += ' ';
  putNumber(out, r.bottom);
  *out += ' ';
  putNumber(out, r.right);
  *out += ' ';
  putNumber(out, r.top);
  *out += ']';
}

const char* nameText(const ZPName* name) {
  const char* text = name ? zpNameGetStr(const_cast<ZPName*>(name)) : nullptr;
  return text ? text : "";
}

// " colorspace=NAME color=[c ...]": the colour as the path or mask holds it, before any conversion.
void putColour(std::string* out, const ZPColour& c) {
  *out += " colorspace=";
  *out += zpColourSpaceKindName(c.kind);
  if (c.kind == ZP_CS_PATTERN || c.kind == ZP_CS_SHADE) {
    *out += " pattern=/";
    *out += nameText(c.patternName);
    return;
  }
  *out += " color=[";
  int n = std::min<int>(c.count, ZP_COLOUR_MAX_COMPONENTS);
  for (int i = 0; i < n; i++) {
    if (i) *out += ' ';
    putNumber(out, c.components[i]);
  }
  *out += ']';
}

// The PatternType of the pattern a colour paints with: 1 tiling, 2 shading, 0 none or unknown.
int patternType(const ZPColour& c) {
  if (c.kind != ZP_CS_PATTERN) return 0;
  ZPDict* dict = c.patternDict;
  if (!dict && c.patternStream) dict = c.patternStream->dict;
  ZPObj* type = dict ? zpDictProbe(dict, "PatternType") : nullptr;
  return type && type->kind == ZPOBJ_INT ? static_cast<int>(type->payload.i) : 0;
}

struct Printer {
  std::string line;
  int depth = 0;

  void begin(const char* event) {
    line.assign(static_cast<size_t>(depth) * 2, ' ');
    line += event;
  }
  void end() {
    line += '\n';
    fputs(line.c_str(), stdout);
  }
};

// The fill of a path: plain, or as the pattern it paints with is drawn.
void printFill(Printer* p, const ZPPath* path, const char* rule, const ZPRect& box) {
  int pattern = patternType(path->fillColour);
  if (pattern == 2 || pattern == 1) {
    p->begin("clip_path");
    p->line += rule;
    putRect(&p->line, "bbox", box);
    p->end();
    p->depth++;
    p->begin(pattern == 2 ? "fill_shade" : "begin_tile");
    p->line += " pattern=/";
    p->line += nameText(path->fillColour.patternName);
    putRect(&p->line, "bbox", box);
    p->end();
    if (pattern == 1) {
      p->begin("end_tile");
      p->end();
    }
    p->depth--;
    return;
  }
  p->begin("fill_path");
  p->line += rule;
  putColour(&p->line, path->fillColour);
  putRect(&p->line, "bbox", box);
  p->end();
}

void printStroke(Printer* p, const ZPPath* path, const ZPRect& box) {
  int pattern = patternType(path->strokeColour);
  p->begin(pattern ? "clip_stroke_path" : "stroke_path");
  p->line += " linewidth=";
  putNumber(&p->line, path->effectiveWidth);
  if (pattern) {
    putRect(&p->line, "bbox", box);
    p->end();
    p->depth++;
    p->begin(pattern == 2 ? "fill_shade" : "begin_tile");
    p->line += " pattern=/";
    p->line += nameText(path->strokeColour.patternName);
    p->end();
    if (pattern == 1) {
      p->begin("end_tile");
      p->end();
    }
    p->depth--;
    return;
  }
  if (path->dashArray) p->line += " dashed";
  putColour(&p->line, path->strokeColour);
  putRect(&p->line, "bbox", box);
  p->end();
}

void printClip(Printer* p, const char* rule, const ZPRect& box) {
  p->begin("clip_path");
  p->line += rule;
  putRect(&p->line, "bbox", box);
  p->end();
}

// The events of one path, in the order a renderer meets them: paint, then the clip it installs.
void printPath(Printer* p, const ZPVisual* v) {
  const auto* path = reinterpret_cast<const ZPPath*>(v);
  const ZPRect box = zpVisualGetBBox(v);
  static const char kNonzero[] = " winding=nonzero";
  static const char kEvenOdd[] = " winding=eofill";
  switch (zpPathGetPaintType(v)) {
    case ZPPAINT_FILL_STROKE:
      printFill(p, path, kNonzero, box);
      printStroke(p, path, box);
      break;
    case ZPPAINT_FILL_STROKE_EO:
      printFill(p, path, kEvenOdd, box);
      printStroke(p, path, box);
      break;
    case ZPPAINT_FILL:
      printFill(p, path, kNonzero, box);
      break;
    case ZPPAINT_FILL_EO:
      printFill(p, path, kEvenOdd, box);
      break;
    case ZPPAINT_STROKE:
      printStroke(p, path, box);
      break;
    case ZPPAINT_SHADE:
      p->begin("fill_shade");
      p->line += " shading=/";
      p->line += nameText(path->fillColour.patternName);
      putRect(&p->line, "bbox", box);
      p->end();
      break;
    case ZPPAINT_CLIP:
      printClip(p, kNonzero, box);
      break;
    case ZPPAINT_CLIP_EO:
      printClip(p, kEvenOdd, box);
      break;
    case ZPPAINT_CLIP_FILL_STROKE:
      printFill(p, path, kNonzero, box);
      printStroke(p, path, box);
      printClip(p, kNonzero, box);
      break;
    case ZPPAINT_CLIP_FILL_STROKE_EO:
      printFill(p, path, kEvenOdd, box);
      printStroke(p, path, box);
      printClip(p, kEvenOdd, box);
      break;
    case ZPPAINT_CLIP_FILL:
      printFill(p, path, kNonzero, box);
      printClip(p, kNonzero, box);
      break;
    case ZPPAINT_CLIP_FILL_EO:
      printFill(p, path, kEvenOdd, box);
      printClip(p, kEvenOdd, box);
      break;
    default:  // n: nothing is drawn
      break;
  }
}

void printImage(Printer* p, ZPVisual* v) {
  const ZPImage* image = zpVisualGetImage(v);
  const ZPImageDetails* details = image ? image->details : nullptr;
  bool mask = details && details->stencil;
  p->begin(mask ? "fill_image_mask" : "fill_image");
  if (zpVisualIsInlineImage(v)) p->line += " inline";
  // The head of a joined strip chain prints as the image it draws: its own size and box.
  bool head = zpImageIsChained(v) != 0;
  if (image) {
    uint32_t width = head && image->savedWidth ? image->savedWidth : image->width;
    uint32_t height = head && image->savedHeight ? image->savedHeight : image->height;
    p->line += " size=" + std::to_string(width) + "x" + std::to_string(height);
    if (mask) {
      putColour(&p->line, image->fillColour);
    } else if (details) {
      p->line += " colorspace=";
      p->line += zpColourSpaceKindName(details->colourSpace.kind);
      p->line += " bpc=" + std::to_string(details->bitsPerComponent);
    }
  }
  ZPRect box = zpVisualGetBBox(v);
  if (head) box = reinterpret_cast<const ZPImageVisual*>(v)->savedBox;
  putRect(&p->line, "bbox", box);
  p->end();
}

// Images chained under a head are never more than the images of a page; the bound ends a chain
// that a damaged list made circular.
constexpr int kMaxChain = 1 << 20;

// An image and the strips joined under it, each as drawn; strips hidden or on a layer that is off
// are counted as hidden.
void printImageChain(Printer* p, ZPPage* page, ZPVisual* v, int* hidden) {
  printImage(p, v);
  int guard = 0;
  for (ZPVisual* s = zpImageGetNextStrip(v); s && guard < kMaxChain; s = zpImageGetNextStrip(s), guard++) {
    if (zpVisualIsRemoved(s) || zpVisualIsHidden(page, s) || (s->ocMembership && !zpLayerIsVisible(page, s->ocMembership)))
      (*hidden)++;
    else
      printImage(p, s);
  }
}

// A form's group line: its resource name, and whether it is a transparency group.
void printFormBegin(Printer* p, ZPVisual* g) {
  const auto* form = reinterpret_cast<const ZPFormGroup*>(g);
  p->begin("begin_group");
  p->line += " form=/";
  p->line += nameText(form->resourceName);
  ZPDict* group = form->stream && form->stream->dict ? zpDictProbeDict(form->stream->dict, "Group") : nullptr;
  ZPObj* kind = group ? zpDictProbe(group, "S") : nullptr;
  if (kind && kind->kind == ZPOBJ_NAME && strcmp(nameText(kind->payload.name), "Transparency") == 0) p->line += " transparency";
  putRect(&p->line, "bbox", zpVisualGetBBox(g));
  p->end();
}

// The code points of UTF-8 text as "U+0041", joined by commas; "none" for empty text.
std::string codePoints(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    uint32_t cp = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n && i + k < utf8.size(); k++) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += n;
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%sU+%04X", out.empty() ? "" : ",", cp);
    out += buffer;
  }
  return out.empty() ? "none" : out;
}

// The events a render mode draws, as mutool names them.
std::vector<const char*> textEvents(uint8_t mode) {
  switch (mode & ZPTEXT_RENDER_MODE_MASK) {
    case 0: return {"fill_text"};
    case 1: return {"stroke_text"};
    case 2: return {"fill_text", "stroke_text"};
    case 3: return {"ignore_text"};
    case 4: return {"fill_text", "clip_text"};
    case 5: return {"stroke_text", "clip_text"};
    case 6: return {"fill_text", "stroke_text", "clip_text"};
    case 7: return {"clip_text"};
    default: return {"fill_text"};
  }
}

void printText(Printer* p, ZPText* t) {
  std::string name;
  if (t->font) {
    char buffer[256] = "";
    int32_t n = zpFontGetName(t->font, buffer, sizeof buffer);
    if (n > 0) name.assign(buffer, std::min<size_t>(static_cast<size_t>(n), strlen(buffer)));
  }
  for (char& c : name)
    if (c == ' ' || static_cast<unsigned char>(c) < 0x20) c = '_';
  int glyphs = 0;
  ZPCharArray* chars = t->chars;
  uint64_t count = chars && chars->chars ? chars->count : 0;
  for (uint64_t i = 0; i < count; i++)
    if (!tvGlyphIsBreak(chars->chars[i])) glyphs++;
  for (const char* event : textEvents(t->renderMode)) {
    p->begin(event);
    p->line += " font=" + (name.empty() ? std::string("none") : name) + " size=";
    putNumber(&p->line, t->effectiveFontSize);
    p->line += " glyphs=" + std::to_string(glyphs);
    if (strcmp(event, "fill_text") == 0) putColour(&p->line, t->fillColour);
    if (strcmp(event, "stroke_text") == 0) putColour(&p->line, t->strokeColour);
    putRect(&p->line, "bbox", zpVisualGetBBox(&t->header));
    p->end();
    p->depth++;
    for (uint64_t i = 0; i < count; i++) {
      const ZPChar& c = chars->chars[i];
      if (tvGlyphIsBreak(c)) continue;
      ZPPoint origin = zpCharGetStart(&c);
      if (tPlace) {
        ZPPoint at = origin;
        zpMatrixTransformPoint(&origin, tPlace, &at);
      }
      p->begin("g unicode=");
      p->line += codePoints(tvGlyphText(t->font, c));
      p->line += " x=";
      putNumber(&p->line, origin.x);
      p->line += " y=";
      putNumber(&p->line, origin.y);
      p->end();
    }
    p->depth--;
  }
}

// Prints one page's list; hidden counts the visuals (or whole groups) left out.
void printList(ZPPage* page, ZPVisual* first, int* hidden) {
  Printer p;
  // Groups entered and not yet left; a form's end line is printed when the walk leaves it.
  std::vector<ZPVisual*> open;
  std::vector<bool> printed;
  zpPageCacheParents(page);
  auto leave = [&]() {
    if (printed.back()) {
      p.depth--;
      p.begin("end_group");
      p.end();
    }
    open.pop_back();
    printed.pop_back();
  };
  ZPVisual* v = first;
  while (v) {
    ZPVisual* parent = zpVisualGetParent(v);
    while (!open.empty() && open.back() != parent) leave();
    // Hidden by the user, or on a layer that is off (a form's own layer hides the whole form).
    bool skip = zpVisualIsRemoved(v) || zpVisualIsHidden(page, v) ||
                (v->ocMembership && !zpLayerIsVisible(page, v->ocMembership));
    if (skip) {
      (*hidden)++;
      // A hidden group hides all it holds: the walk goes on after it.
      ZPVisual* next = zpVisualGetNext(v);
      v = next ? next : zpVisualNextUp(v);
      continue;
    }
    if (zpVisualIsGroup(v)) {
      bool form = zpVisualIsFormGroup(v) && zpGroupGetKind(v) == ZPGROUP_FORM;
      if (form) {
        printFormBegin(&p, v);
        p.depth++;
      }
      open.push_back(v);
      printed.push_back(form);
    } else if (zpVisualGetType(v) == ZPVISUAL_PATH) {
      if (!zpPathGetGuideFlags(v)) printPath(&p, v);
    } else if (zpVisualIsImage(v)) {
      printImageChain(&p, page, v, hidden);
    } else if (ZPText* t = zpVisualAsText(v)) {
      printText(&p, t);
    }
    v = zpVisualWalkNext(v);
  }
  while (!open.empty()) leave();
}

// The events of one annotation's appearance between "begin_annot subtype=/NAME" and "end_annot".
int printAppearance(ZPAnnot*, ZPDict* dict, uint8_t, ZPVisual* list, const ZPMatrix* place, float, void* user) {
  auto* page = static_cast<std::pair<ZPPage*, int*>*>(user);
  ZPObj* subtype = zpDictProbe(dict, "Subtype");
  printf("begin_annot subtype=/%s\n", subtype && subtype->kind == ZPOBJ_NAME ? nameText(subtype->payload.name) : "");
  tPlace = place;
  printList(page->first, list, page->second);
  tPlace = nullptr;
  printf("end_annot\n");
  return 0;
}

// Traces page n (0-based). 0, or the error of reading the page (after printing what was read).
int tracePage(ZPDoc* doc, int32_t n) {
  TvPageList list;
  if (int code = tvtoolPageListOpen(doc, n, &list)) return code;
  ZPRect media{};
  zpPageGetMediaBox(list.page, &media);
  std::string header = "page " + std::to_string(n + 1);
  putRect(&header, "mediabox", media);
  printf("%s\n", header.c_str());
  int hidden = 0;
  printList(list.page, list.first, &hidden);
  // Then the appearances of the annotations and form fields that show, in the page's order.
  std::pair<ZPPage*, int*> visit{list.page, &hidden};
  zpPageVisitAppearances(list.page, ZPANNOT_VISIT_MARKUP | ZPANNOT_VISIT_WIDGETS, printAppearance, &visit);
  if (hidden) printf("hidden %d\n", hidden);
  return tvtoolPageListFinish(n, &list);
}

// Restores the thread's clip switch when the command ends.
struct KeepClipsScope {
  uint8_t old = zpSetKeepClips(1);
  ~KeepClipsScope() { zpSetKeepClips(old); }
};

}  // namespace

int tvtoolTrace(TvArgs& args) {
  int32_t only = 0;
  if (args.positional.size() > 1 && !tvtoolPageNumber(args, "PAGE", args.positional[1], &only)) return 2;
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  KeepClipsScope keepClips;
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  if (only > doc->pageCount) {
    int count = doc->pageCount;
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[1], count);
  }
  int failed = 0;
  for (int32_t n = only ? only - 1 : 0; n < (only ? only : doc->pageCount); n++) {
    if (tracePage(doc, n)) failed++;
  }
  zpDocClose(doc);
  return failed ? 1 : 0;
}
