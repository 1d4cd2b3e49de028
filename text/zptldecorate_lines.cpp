// Temporary underline and strike-through lines drawn from the characters' decoration records.
#include "text/zptldecorate_lines.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zppath.h"
#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpfontsubst.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/randname.h"
#include "text/zppagetext.h"
#include "text/zptext.h"
#include "text/zptldecorate.h"

namespace {

constexpr int64_t kWalkLimit = int64_t(1) << 24;

using TempNode = ZPPageTempLine;

// The page's temporary lines: a list kept in the page record while it is drawn or written.
struct TempList {
  DVKBuffer* buffer;
  int push(const TempNode& n) { return dvkBufferAppend(buffer, &n, sizeof n); }
  TempNode* begin() { return reinterpret_cast<TempNode*>(dvkBufferGetData(buffer)); }
  TempNode* end() { return begin() + dvkBufferGetLength(buffer) / int64_t(sizeof(TempNode)); }
};

struct Run {
  std::vector<ZPVisual*> members;  // the visuals of the run in order
  ZPVisual* end = nullptr;         // the visual that ended it (NULL at the end of the walk)
  ZPTextDecoration* record = nullptr;
};

// The record a visual contributes to a run: text outside the control font (the blank marker
// aside) gives its own, anything else none.
ZPTextDecoration* contribution(const ZPVisual* v) {
  if (!zpVisualAsText(v)) return nullptr;
  if (zpTextIsSpecialFontChar(v) && zpTextGetCode(v) != ZPTEXT_BLANK) return nullptr;
  return zpTextGetDecoration(v);
}

// Puts a path beneath the text starting at before: just ahead of it in its list.
void insertBefore(ZPPage* page, ZPVisual* path, ZPVisual* before) {
  ZPVisual* p = before->prev;
  if (p && (p->type == ZPVISUAL_GROUP || p->type == ZPVISUAL_TEXT_GALLEY || p->type == ZPVISUAL_FORM_START ||
            p->type == ZPVISUAL_INTERACTIVE_FORM) &&
      reinterpret_cast<ZPGroup*>(p)->firstChild == before) {
    zpGroupSetFirstChild(p, path);
    zpVisualLink(path, before);
    return;
  }
  zpPageInsertVisualAfter(page, p ? p : page->head, path);
}

// A stroked heap path through the points (page space). NULL with the error.
ZPVisual* strokedPath(ZPPage* page, const std::vector<ZPPoint>& points, float width, const ZPColour& colour,
                      ZPVisual* model) {
  // Made in page space: a skewed matrix left by the content would turn the stroke into a fill.
  ZPMatrix ctm = page->run->gstate.ctm;
  zpMatrixSetIdentity(&page->run->gstate.ctm);
  ZPVisual* v = zpPathCreateFromPoints(page, 1, points.data(), int32_t(points.size()), ZPPAINT_STROKE, 0, 0);
  page->run->gstate.ctm = ctm;
  if (!v) return nullptr;
  auto* path = reinterpret_cast<ZPPath*>(v);
  path->paintType = ZPPAINT_STROKE;
  path->lineWidth = path->effectiveWidth = path->userWidth = path->userPageWidth = width;
  path->widthSet = 1;
  path->userStroke = 0;
  path->lineCap = 0;
  path->lineJoin = 0;
  path->dashArray = nullptr;
  path->strokeColour = colour;
  path->fillColour = colour;
  v->ocMembership = model ? model->ocMembership : nullptr;
  v->tag = ZPObj{};
  v->alpha = 1.0f;
  v->extGStateStack = nullptr;
  v->extGStateTop = -1;
  return v;
}

// A heap text visual of the codes for the units in the font at square size s, laid out from the
// origin along x; NULL with the error.
ZPText* labelText(ZPFont* font, const std::u16string& units, float s) {
  ZPCharArray* chars = zpCharArrayCreate(nullptr, units.size(), "zpTextCreateLineLabel");
  if (!chars) return nullptr;
  chars->count = units.size();
  // The reverse map asks the font program which code draws a character: load it first.
  if (!font->rawFont) zpFontGetRawFont(font, zpGetFontFolder());
  for (size_t i = 0; i < units.size(); i++) {
    int32_t code = zpFontUnicodeToCode(font, units[i], 0);
    chars->chars[i].code = code >= 0 ? code : 32;
    chars->chars[i].unicode = units[i];
  }
  dvkErrorClear();  // a unit the font lacks shows as its space
  ZPRect box{s, 0, 0, 0};
  ZPText* t = zpTextCreate(font, s, 0, &box, chars);
  if (!t) {
    free(chars);
    return nullptr;
  }
  t->fontSize = t->effectiveFontSize = s;
  t->horizontalScale = 100;
  return t;
}

// Lays the text out with the glyph matrix [s 0 0 s 0 0] turned by angle (degrees) and moved to
// origin; its advance.
float layLabel(ZPText* t, float s, double angle, ZPPoint origin) {
  const double radians = angle * M_PI / 180;
  const float c = float(std::cos(radians)), n = float(std::sin(radians));
  ZPMatrix m{s * c, s * n, -s * n, s * c, origin.x, origin.y};
  t->matrix = m;
  ZPMatrix work = m;
  ZPPoint end = zpTextComputeGlyphBoxes(t, &work);
  return std::hypot(end.x - origin.x, end.y - origin.y);
}

}  // namespace

// The text along a strike-through line, fitted into the band of the line from first to last (width
// wide): repeated, separated by spaces, as often as it fits, and centred. NULL without a label
// (a band too thin for text, an empty text) or with the error (26 without the font).
ZPVisual* zpTextCreateLineLabel(ZPPage* page, ZPPoint first, ZPPoint last, float width, const ZPColour* lineColour,
                                const char16_t* lineText) {
  dvkErrorClear();
  if (!page || !lineText || !lineText[0]) return nullptr;
  // The document's Arial, an installed one, else the font the alias table gives for the name.
  ZPFont* font = zpDocFindFont(page->doc, "Arial");
  if (!font) font = zpSystemFindFont(page->doc, "Arial");
  ZPFontSubstFile file{};
  if (!font && zpFontSubstFindFile("Arial", ZPFONTSUBST_GUESS, 0, 0, &file) == 0)
    font = zpSystemFontLoadByPath(page->doc, file.path);
  if (!font) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Font %s not available", "Arial");
    return nullptr;
  }
  dvkErrorClear();
  const std::u16string one(lineText, lineText + std::char_traits<char16_t>::length(lineText));
  // The band upright, shrunk by 0.5 on each side.
  const double angle = std::atan2(double(last.y) - first.y, double(last.x) - first.x) * 180 / M_PI;
  const float length = float(std::hypot(double(last.x) - first.x, double(last.y) - first.y)) - 1;
  const float h = width - 1;
  if (!(h > 0) || !(length > 0)) return nullptr;
  float s = 0.8f * h;
  std::u16string text = one;
  bool appended = false;
  float laid = 0;
  for (int round = 0; round < 100; round++) {
    ZPText* probe = labelText(font, text, s);
    ZPText* single = probe ? labelText(font, one, s) : nullptr;
    if (!single) {
      if (probe) zpTextFree(probe);
      return nullptr;
    }
    laid = layLabel(probe, s, 0, ZPPoint{0, 0});
    const float copy = layLabel(single, s, 0, ZPPoint{0, 0});
    zpTextFree(probe);
    zpTextFree(single);
    if (laid + copy < length) {
      text += u' ';
      text += one;
      appended = true;
    } else if (laid > length && !appended) {
      s *= 0.8f;
    } else {
      break;
    }
  }
  ZPText* label = labelText(font, text, s);
  if (!label) return nullptr;
  // Centred in the band: across by what is left of its length, up by (1.3 h - the text's height) / 2
  // from the band's bottom, the text's height being its size.
  ZPPoint origin{first.x, first.y};
  zpPointRotate(&origin, -angle, 0, 0);
  origin.x += 0.5f + (length - laid) / 2;
  origin.y += -width / 2 + 0.5f + (1.3f * h - s) / 2;
  zpPointRotate(&origin, angle, 0, 0);
  layLabel(label, s, angle, origin);
  ZPColour gray;
  zpColourToGray(&gray, lineColour);
  zpColourSetGray(&label->fillColour, gray.components[0] < 0.5f ? 1.0f : 0.0f);
  label->renderMode = 0;
  return &label->header;
}

namespace {

struct Drawer {
  ZPPage* page;
  TempList nodes;
  int labelError = 0;  // a label that could not be made; the line itself stands

  // Draws one slot of the run from member index from on; cuts continue as new pieces.
  int drawSlot(const Run& run, int slot, float size) {
    ZPTextDecoration* d = run.record;
    float offset = zpTDGetOffset(d, slot, size, nullptr);
    float width = zpTDGetWidth(d, slot, size, nullptr);
    float e = 0, after = 0;
    zpTDGetExtensions(d, slot, &e, &after);
    if (zpTDIsOn(zpTextGetDecoration(run.end), slot)) after = 0;
    ZPText* firstText = nullptr;
    for (ZPVisual* v : run.members)
      if ((firstText = zpVisualAsText(v))) break;
    if (!firstText) return 0;
    ZPColour colour;
    if (zpTDIsColourAuto(d, slot))
      colour = firstText->fillColour;
    else
      zpTDGetColour(d, slot, &colour);

    size_t i = 0;
    while (i < run.members.size()) {
      std::vector<ZPPoint> points;
      ZPVisual* pieceLast = nullptr;  // the last member taken into this piece
      bool lastBlank = false, cut = false;
      bool lastExtended = false;  // the last member's segment extended the line's end from endBefore
      float endBefore = 0;
      double angle = 0;
      float prevY = 0;
      bool havePrev = false;
      for (; i < run.members.size(); i++) {
        ZPVisual* v = run.members[i];
        ZPText* t = zpVisualAsText(v);
        if (!t || v->removed) {
          pieceLast = v;
          continue;
        }
        if (zpTextIsClipped(v) || zpVisualIsHidden(page, v)) return 0;  // nothing for this run or the rest
        if (!havePrev) angle = zpTextGetAngle(v);
        ZPPoint start{t->matrix.e, t->matrix.f}, end = start;
        if (t->chars && t->chars->count > 0) {
          start = zpCharGetStart(&t->chars->chars[0]);
          end = zpCharGetEnd(&t->chars->chars[t->chars->count - 1]);
        }
        if (angle != 0) {
          zpPointRotate(&start, -angle, 0, 0);
          zpPointRotate(&end, -angle, 0, 0);
        }
        if (havePrev && std::fabs(start.y - prevY) > 0.1f) {
          cut = true;
          break;
        }
        float y = start.y + offset;
        float left = std::min(start.x, end.x), right = std::max(start.x, end.x);
        if (points.empty()) left -= e;
        // Characters on one baseline that go on forwards extend the line they are on: a line of
        // one segment is drawn as the page drew it, where a polyline of each character's segment
        // (with its steps back over kerned pairs) shows lighter in a reader.
        lastExtended = points.size() >= 2 && points.back().y == y && left >= points.front().x && right >= points.back().x;
        if (lastExtended) {
          endBefore = points.back().x;
          points.back().x = right;
        } else {
          points.push_back({left, y});
          points.push_back({right, y});
        }
        prevY = start.y;
        havePrev = true;
        lastBlank = zpTextIsBlank(v) != 0;
        pieceLast = v;
      }
      ZPTDSlot* s = &d->slot[slot];
      if (cut && lastBlank && !s->trailBlank && points.size() >= 2) {
        if (lastExtended)
          points.back().x = endBefore;
        else
          points.resize(points.size() - 2);
      }
      if (!cut && !points.empty()) points.back().x += after;
      if (points.size() < 2) continue;
      if (angle != 0)
        for (ZPPoint& p : points) zpPointRotate(&p, angle, 0, 0);
      ZPVisual* path = strokedPath(page, points, width, colour, run.members.front());
      if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (slot == 0) {
        insertBefore(page, path, run.members.front());
      } else {
        ZPVisual* where = cut ? pieceLast : run.members.back();
        if (where)
          zpPageInsertVisualAfter(page, where, path);
        else
          zpPageAddVisual(page, path);
      }
      if (nodes.push(TempNode{path, d, slot})) {
        zpPageUnlinkVisual(page, path);
        free(path);
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      if (slot == 1 && s->lineText[0]) {
        ZPVisual* label = zpTextCreateLineLabel(page, points.front(), points.back(), width, &colour, s->lineText);
        if (!label) {
          if (int rc = dvkErrorGetCode()) labelError = labelError ? labelError : rc;
          continue;
        }
        zpPageInsertVisualAfter(page, path, label);
        if (nodes.push(TempNode{label, d, slot})) {
          zpPageUnlinkVisual(page, label);
          zpTextFree(zpVisualAsText(label));
          return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        }
      }
    }
    return 0;
  }

  int draw(const Run& run) {
    if (!run.record || run.members.empty()) return 0;
    double sum = 0, count = 0;
    for (ZPVisual* v : run.members)
      if (zpVisualAsText(v)) {
        sum += double(zpTextGetCodeCount(v)) * zpTextGetFontSize(v);
        count += zpTextGetCodeCount(v);
      }
    float size = count > 0 ? float(sum / count) : 0;
    for (int slot = 0; slot < 2; slot++)
      if (zpTDIsOn(run.record, slot))
        if (int rc = drawSlot(run, slot, size)) return rc;
    return 0;
  }
};

}  // namespace

int zpPageAddTempDecorations(ZPPage* page, ZPVisual* first, ZPVisual* end) {
  if (!page || !first) return 0;
  ZPPageText* part = zpPageText(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (part->tempDecorations) return 0;
  part->tempDecorations = dvkBufferCreateX();
  if (!part->tempDecorations) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  TempList nodes{part->tempDecorations};
  // The runs are found first and drawn afterwards: the walk never meets a line of its own.
  std::vector<Run> runs;
  Run run;
  ZPColour runFill{};
  int64_t guard = kWalkLimit;
  for (ZPVisual* v = first; v && v != end && guard-- > 0; v = zpVisualWalkNext(v)) {
    if (v->removed) continue;  // a clipped-away character is no removed one: it stops its run
    ZPTextDecoration* mine = contribution(v);
    const ZPText* t = zpVisualAsText(v);
    bool continues = !run.members.empty() && zpTDEqual(mine, run.record) &&
                     (!t || zpTextGetCode(v) == ZPTEXT_BLANK || zpColourCompare(&t->fillColour, &runFill) == 0);
    if (continues) {
      run.members.push_back(v);
      continue;
    }
    run.end = v;
    if (run.record) runs.push_back(run);
    run = Run{};
    run.members.push_back(v);
    run.record = mine;
    if (t) runFill = t->fillColour;
  }
  run.end = nullptr;
  if (run.record) runs.push_back(run);

  Drawer drawer{page, nodes};
  for (const Run& r : runs)
    if (int rc = drawer.draw(r)) return rc;
  // The text shown along a strike-through line needs the label font's layout.
  if (drawer.labelError) {
    // Reported after every line is drawn: a missing label font costs the labels only.
    if (!dvkErrorGetCode()) DVKERR(drawer.labelError, "Font %s not available", "Arial");
    return drawer.labelError;
  }
  return 0;
}

void zpPageRemoveTempDecorations(ZPPage* page) {
  ZPPageText* part = page ? page->textPart : nullptr;
  if (!part || !part->tempDecorations) return;
  TempList nodes{part->tempDecorations};
  for (TempNode& n : nodes) {
    zpPageUnlinkVisual(page, n.visual);
    if (ZPText* label = zpVisualAsText(n.visual))
      zpTextFree(label);
    else
      free(n.visual);
  }
  dvkBufferFree(part->tempDecorations);
  part->tempDecorations = nullptr;
}

int zpPageHasTempDecorations(ZPPage* page) {
  return page && page->textPart && page->textPart->tempDecorations ? 1 : 0;
}

int zpTempDecoGetUid(ZPPage* page, ZPVisual* path, char* out) {
  if (out) out[0] = 0;
  if (!page || !path || !out) return 0;
  ZPPageText* part = page->textPart;
  if (!part || !part->tempDecorations) return 0;
  TempList nodes{part->tempDecorations};
  for (TempNode& n : nodes) {
    if (n.visual != path || zpVisualGetType(path) != ZPVISUAL_PATH || !n.record || (n.slot != 0 && n.slot != 1))
      continue;
    ZPTDSlot* s = &static_cast<ZPTextDecoration*>(n.record)->slot[n.slot];
    if (!s->uid[0] && dvkRandomName(s->uid, ZPTD_UID_SIZE) != 0) return 0;
    if (!dvkIsNameString(s->uid)) return 0;
    memcpy(out, s->uid, ZPTD_UID_SIZE);
    out[ZPTD_UID_SIZE - 1] = 0;
    return 1;
  }
  return 0;
}
