// Check-box and radio-button appearances: see zpcheckbox.h.
#include "annots/zpcheckbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "annots/zpacroform.h"
#include "annots/zpacroform_internal.h"
#include "annots/zpradiostate.h"
#include "content/text/zptextlayout.h"
#include "content/zpcolour.h"
#include "content/zppagedraw.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

constexpr const char* kZaDb = "ZaDb";
// A check style is one character; anything longer than this is no style at all.
constexpr size_t kMaxMarkType = 99;

ZPColour grayColour(float v) {
  ZPColour c{};
  zpColourSetGray(&c, v);
  return c;
}

ZPColour rgbColour(const int32_t rgb[3], float scale) {
  ZPColour c{};
  zpColourSetRGB(&c, float(rgb[0]) / 255 * scale, float(rgb[1]) / 255 * scale, float(rgb[2]) / 255 * scale);
  return c;
}

// The background in full (scale 1) or half (the pressed look); white, or gray 0.76 pressed, without one.
ZPColour backgroundColour(const ZPCheckBoxJob* job, bool down) {
  if (job->backgroundGiven) return rgbColour(job->background, down ? 0.5f : 1.0f);
  return grayColour(down ? 0.76f : 1.0f);
}

ZPColour borderColour(const ZPCheckBoxJob* job) {
  return job->borderGiven ? rgbColour(job->borderColour, 1.0f) : grayColour(0);
}

float formWidth(const ZPCheckBoxJob* job) { return job->base.rect.right - job->base.rect.left; }
float formHeight(const ZPCheckBoxJob* job) { return job->base.rect.top - job->base.rect.bottom; }

// The largest square centred in the form-space rectangle.
ZPRect centredSquare(const ZPCheckBoxJob* job) {
  const float w = formWidth(job), h = formHeight(job), s = std::min(w, h);
  const float left = (w - s) / 2, bottom = (h - s) / 2;
  return ZPRect{bottom + s, left, bottom, left + s};
}

ZPRect inset(const ZPRect& r, float by) { return ZPRect{r.top - by, r.left + by, r.bottom + by, r.right - by}; }

bool isStyle(const char* markType, const char* style) { return markType && strcmp(markType, style) == 0; }

// A drawing step that made nothing: the drawing layer's error, else one of ours.
int drawFailed(const char* what) {
  if (int rc = dvkErrorGetCode()) return rc;
  return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s: nothing to draw for %s", "zpCheckBoxCreateAppearance", what);
}

void setFill(ZPVisual* shape, const ZPColour& colour) { reinterpret_cast<ZPPath*>(shape)->fillColour = colour; }

// The normal-off list: the background shape over the box, then the border inset by half its width.
int makeBox(ZPCheckBoxJob* job, bool round) {
  ZPPage* page = job->base.page;
  const ZPColour fill = backgroundColour(job, false), stroke = borderColour(job);
  const float half = job->borderWidth > 0 ? job->borderWidth / 2 : 0.5f;
  ZPVisual* back = nullptr;
  ZPVisual* border = nullptr;
  if (round) {
    const ZPRect square = centredSquare(job);
    const ZPRect inner = inset(square, half);
    back = zpPageDrawEllipse(page, &square, nullptr, 0, nullptr, &fill, 1.0f);
    if (back) border = zpPageDrawEllipse(page, &inner, nullptr, 0, &stroke, nullptr, job->borderWidth);
  } else {
    const ZPRect all{formHeight(job), 0, 0, formWidth(job)};
    const ZPRect inner = inset(all, half);
    back = zpPageDrawRect(page, &all, nullptr, nullptr, 0, nullptr, &fill, 0);
    if (back) border = zpPageDrawRect(page, &inner, nullptr, nullptr, 0, &stroke, nullptr, job->borderWidth);
  }
  if (!back || !border) return drawFailed("the box");
  zpVisualLink(back, border);
  job->base.list = back;
  job->borderVisual = border;
  return 0;
}

// The DR's ZapfDingbats under ZaDb, added when the DR has none; a font the form has is never
// replaced. A ZaDb that is not a referred dictionary serves the form as it is, and the stream gets
// a font of its own. The font dictionary, or NULL with the error.
// (Adding a font to the form's resources is form creation's; this is the one font the builder needs.)
ZPDict* zapfDingbatsDict(ZPCheckBoxJob* job) {
  ZPDoc* doc = job->base.doc;
  ZPDict* dr = job->acroFormResources;
  if (!dr && job->base.acroForm) {
    dr = zpDictProbeDict(job->base.acroForm, "DR");
    dvkErrorClear();
    if (!dr) {
      if (!(dr = zpDictCreate(doc))) return nullptr;
      if (zpDictPutDict(job->base.acroForm, "DR", dr)) return nullptr;
    }
    job->acroFormResources = dr;
  }
  ZPDict* fonts = nullptr;
  if (dr) {
    fonts = zpDictProbeDict(dr, "Font");
    ZPObj* own = fonts ? zpDictProbe(fonts, kZaDb) : nullptr;
    dvkErrorClear();
    ZPDictEntry* entry = fonts ? zpDictFind(fonts, zpNameIntern(kZaDb)) : nullptr;
    if (entry && entry->value.kind == ZPOBJ_REF && own && own->kind == ZPOBJ_DICT) return own->payload.dict;
    if (entry) fonts = nullptr;  // kept as it is; the stream's font is made below
    else if (!fonts && (!(fonts = zpDictCreate(doc)) || zpDictPutDict(dr, "Font", fonts))) return nullptr;
  }
  ZPDict* font = zpDictCreateIndirect(doc);
  if (!font) return nullptr;
  int rc = zpDictPutName(font, "BaseFont", "ZapfDingbats");
  if (!rc) rc = zpDictPutName(font, "Name", kZaDb);
  if (!rc) rc = zpDictPutName(font, "Subtype", "Type1");
  if (!rc) rc = zpDictPutName(font, "Type", "Font");
  if (!rc && fonts) rc = zpDictPutRef(fonts, kZaDb, zpDictGetID(font));
  return rc ? nullptr : font;
}

// The check mark "4" in ZapfDingbats, centred in the box from (0, 0.08 h) to (w, 1.08 h) at
// 0.87 h: one text visual rather than a text box of the field text builder, which would bring its
// layout marks into every state stream. It lives on the heap until zpCheckBoxFreeText.
ZPText* checkMarkText(ZPFont* font, float w, float h) {
  const float size = std::max(1.0f, std::trunc(0.87f * h));
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "zpCheckBoxCreateAppearance");
  if (!chars) return nullptr;
  chars->count = 1;
  chars->chars[0].code = '4';
  chars->chars[0].unicode = 0x2714;  // HEAVY CHECK MARK, what the glyph is
  ZPRect box{size, 0, 0, 0};
  ZPText* t = zpTextCreate(font, size, 0, &box, chars);
  if (!t) {
    free(chars);
    return nullptr;
  }
  t->fontSize = t->effectiveFontSize = size;
  t->horizontalScale = 100;
  t->fillColour = grayColour(0);
  t->matrix = ZPMatrix{size, 0, 0, size, 0, 0};
  ZPMatrix work = t->matrix;
  const float advance = zpTextComputeGlyphBoxes(t, &work).x;
  // Vertically the font's box is centred: the glyphs of a symbol font have no x-height to go by.
  float top = font->bbox.top, bottom = font->bbox.bottom;
  if (!(top > bottom)) top = 800, bottom = -200;
  const float x = (w - advance) / 2;
  const float y = 0.58f * h - size * (top + bottom) / 2000;
  t->matrix = ZPMatrix{size, 0, 0, size, x, y};
  work = t->matrix;
  zpTextComputeGlyphBoxes(t, &work);
  return t;
}

// The ZapfDingbats check mark, clipped to the box inside a one-point margin, after the border.
int addCheckMark(ZPCheckBoxJob* job) {
  ZPDoc* doc = job->base.doc;
  ZPPage* page = job->base.page;
  ZPDict* fontDict = zapfDingbatsDict(job);
  ZPFont* font = fontDict ? zpFontLoadFromDict(doc, fontDict, nullptr) : nullptr;
  if (!font) return dvkErrorCodeOr(DVK_ERR_NOT_AVAILABLE);
  ZPDict* resourceFonts = zpDictProbeDict(job->stateResources, "Font");
  if (!resourceFonts) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  if (int rc = zpDictPutRef(resourceFonts, kZaDb, zpDictGetID(fontDict))) return rc;
  const float w = formWidth(job), h = formHeight(job);
  ZPText* mark = checkMarkText(font, w, h);
  if (!mark) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  job->markText = &mark->header;
  const ZPColour fill = backgroundColour(job, false);
  const ZPRect clipRect{h - 1, 1, 1, w - 1};
  ZPVisual* clip = zpPageDrawRect(page, &clipRect, nullptr, nullptr, 0, nullptr, &fill, 0);
  ZPVisual* markList = job->markText;
  if (clip) {
    reinterpret_cast<ZPPath*>(clip)->paintType = ZPPAINT_CLIP_EO;
    zpVisualLink(clip, job->markText);
    if (!(markList = zpGroupCreate(page, ZPGROUP_CLIP, clip, nullptr))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else if (int rc = dvkErrorGetCode()) {
    return rc;
  }  // a box of two points or less has no inside to clip to: the mark is drawn as it is
  zpVisualLink(job->borderVisual, markList);
  job->base.font = font;
  job->base.fontResource = kZaDb;
  return 0;
}

ZPDict* makeStateResources(ZPDoc* doc) {
  ZPDict* resources = zpDictCreate(doc);
  ZPDict* fonts = resources ? zpDictCreate(doc) : nullptr;
  ZPArray* procSet = fonts ? zpArrayCreate(doc, 0) : nullptr;
  if (!procSet) return nullptr;
  for (const char* name : {"PDF", "Text"}) {
    ZPObj value{};
    value.kind = ZPOBJ_NAME;
    value.payload.name = zpNameIntern(name);
    if (zpArrayAppend(procSet, &value)) return nullptr;
  }
  if (zpDictPutDict(resources, "Font", fonts) || zpDictPutArray(resources, "ProcSet", procSet)) return nullptr;
  return resources;
}

// What the writer declared in a stream's own resources goes into the shared ones, so that every
// name the stream uses stays defined.
int mergeResources(ZPDict* shared, ZPDict* own) {
  if (!own || own == shared) return 0;
  for (ZPDictEntry* e = zpDictFirstEntry(own); e; e = zpDictNextEntry(e)) {
    const ZPName* key = zpNameIntern(e->key);
    ZPDictEntry* mine = zpDictFind(shared, key);
    if (!mine) {
      if (int rc = zpDictPut(shared, key, &e->value)) return rc;
      continue;
    }
    if (e->value.kind != ZPOBJ_DICT || mine->value.kind != ZPOBJ_DICT) continue;
    ZPDict* into = mine->value.payload.dict;
    for (ZPDictEntry* n = zpDictFirstEntry(e->value.payload.dict); n; n = zpDictNextEntry(n)) {
      const ZPName* name = zpNameIntern(n->key);
      if (!zpDictFind(into, name))
        if (int rc = zpDictPut(into, name, &n->value)) return rc;
    }
  }
  return 0;
}

// Writes the current list as AP/N, gives it the shared resources and files it under the name in
// the normal or down states, taking N out of AP again so that the next write makes a new stream.
int storeState(ZPCheckBoxJob* job, const char* name, bool normal) {
  ZPDoc* doc = job->base.doc;
  if (int rc = zpWidgetWriteAppearance(&job->base)) return rc;
  if (!job->apDict && !(job->apDict = zpDictProbeDict(job->base.widget, "AP")))
    return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPObj* n = zpDictProbe(job->apDict, "N");
  if (!n || n->kind != ZPOBJ_STREAM || !n->payload.stream || !n->payload.stream->dict)
    return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
  ZPDict* form = n->payload.stream->dict;
  if (!job->stateResources && !(job->stateResources = makeStateResources(doc)))
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (int rc = mergeResources(job->stateResources, zpDictProbeDict(form, "Resources"))) return rc;
  dvkErrorClear();
  if (int rc = zpDictPutDict(form, "Resources", job->stateResources)) return rc;
  zpDictRemove(job->apDict, zpNameIntern("N"));
  ZPDict** states = normal ? &job->normalStates : &job->downStates;
  if (!*states && !(*states = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutRef(*states, name, form->id);
}

// The widget's present on-state name, or "" when its AP N has none.
std::string presentOnState(ZPDict* widget, int* status) {
  char* name = zpWidgetGetDefaultName(widget);
  if (!name) {
    *status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return "";
  }
  ZPDict* ap = zpDictProbeDict(widget, "AP");
  ZPDict* normal = ap ? zpDictProbeDict(ap, "N") : nullptr;
  dvkErrorClear();
  // "Yes" also stands for none: it counts only when N holds it.
  std::string out = normal && zpDictFind(normal, zpNameIntern(name)) ? name : "";
  free(name);
  return out;
}

// The on-state name of the build. A widget that has one keeps it: its AS and its field's V name it,
// and a new name would leave the button showing off. A new check box is "Yes"; a new radio button
// gets the first name no button of its group uses.
std::string onStateName(ZPDoc* doc, ZPDict* widget, int32_t kind, int* status) {
  *status = 0;
  std::string present = presentOnState(widget, status);
  if (*status || !present.empty()) return present;
  if (kind != ZPCHECKBOX_KIND_RADIO) return "Yes";
  char* fresh = zpRadioGetNewStateName(doc, widget);
  if (!fresh) {
    *status = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return "";
  }
  std::string out = fresh;
  free(fresh);
  return out;
}

// Builds the four states with AP standing in for the widget's own; fills job->normalStates and
// job->downStates.
int buildStates(ZPCheckBoxJob* job, const std::string& onName) {
  const char* markType = job->base.markType;
  const bool round = job->base.kind == ZPCHECKBOX_KIND_RADIO && (!markType || isStyle(markType, "l"));
  const bool checkMark = isStyle(markType, "4") || (!markType && job->base.kind != ZPCHECKBOX_KIND_RADIO);
  if (!checkMark && markType && !isStyle(markType, "l") && !isStyle(markType, "n") && !isStyle(markType, "8") &&
      !isStyle(markType, "u") && !isStyle(markType, "H"))
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "%s", "Unknown check type for zpCheckBoxAddShapeStream");
  if (int rc = makeBox(job, round)) return rc;
  ZPVisual* back = job->base.list;
  if (int rc = storeState(job, "Off", true)) return rc;
  setFill(back, backgroundColour(job, true));
  if (int rc = storeState(job, "Off", false)) return rc;
  if (int rc = checkMark ? addCheckMark(job) : zpCheckBoxAddShapeStream(job)) return rc;
  if (int rc = storeState(job, onName.c_str(), false)) return rc;
  setFill(back, backgroundColour(job, false));
  return storeState(job, onName.c_str(), true);
}

}  // namespace

int zpCheckBoxAddShapeStream(ZPCheckBoxJob* job) {
  if (!job || !job->base.page || !job->borderVisual)
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s", "zpCheckBoxAddShapeStream: missing argument");
  ZPPage* page = job->base.page;
  const char* type = job->base.markType;
  const ZPColour black = grayColour(0);
  const ZPRect square = centredSquare(job);
  const float s = square.right - square.left;
  auto markBox = [&](float d) { return d > 0 ? inset(square, s / d) : square; };
  ZPVisual* mark = nullptr;
  if (!type || isStyle(type, "l")) {
    const ZPRect box = markBox(4);
    if (!(mark = zpPageDrawEllipse(page, &box, nullptr, 0, nullptr, &black, 1.0f))) return drawFailed("the dot");
  } else if (isStyle(type, "n")) {
    const ZPRect box = markBox(6);
    if (!(mark = zpPageDrawRect(page, &box, nullptr, nullptr, 0, nullptr, &black, 0))) return drawFailed("the square");
  } else if (isStyle(type, "8")) {
    const ZPRect box = markBox(0);
    mark = zpPageDrawLine(page, box.left, box.top, box.right, box.bottom, nullptr, 0, &black, nullptr, 1.0f);
    ZPVisual* other =
        mark ? zpPageDrawLine(page, box.right, box.top, box.left, box.bottom, nullptr, 0, &black, nullptr, 1.0f)
             : nullptr;
    if (!other) return drawFailed("the cross");
    zpVisualLink(mark, other);
  } else if (isStyle(type, "u") || isStyle(type, "H")) {
    const bool star = isStyle(type, "H");
    const ZPRect box = markBox(star ? 8 : 6);
    const float cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    ZPPoint points[11];
    int32_t count = 0;
    if (star) {
      // Corners every 36 degrees from straight up, outer and inner in turn.
      const float outer = (box.right - box.left) / 2, inner = 0.4f * outer;
      for (int i = 0; i < 10; i++) {
        const double angle = M_PI / 2 + i * M_PI / 5;
        const float r = i % 2 ? inner : outer;
        points[count++] = ZPPoint{cx + r * float(std::cos(angle)), cy + r * float(std::sin(angle))};
      }
    } else {
      points[count++] = ZPPoint{cx, box.top};
      points[count++] = ZPPoint{box.left, cy};
      points[count++] = ZPPoint{cx, box.bottom};
      points[count++] = ZPPoint{box.right, cy};
    }
    points[count++] = points[0];
    ZPPolygonRequest request{};
    request.points = points;
    request.count = count;
    request.fill = &black;
    request.closed = 1;
    if (!(mark = zpPageDrawPolygon(page, &request))) return drawFailed(star ? "the star" : "the diamond");
  } else {
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "%s", "Unknown check type for zpCheckBoxAddShapeStream");
  }
  zpVisualLink(job->borderVisual, mark);
  return 0;
}

void zpCheckBoxFreeText(ZPVisual* markText) {
  if (ZPText* t = zpVisualAsText(markText)) zpTextFree(t);
}

int zpCheckBoxCreateAppearance(ZPDoc* doc, ZPPage* page, ZPDict* widget, const ZPRect* rect, ZPDict* acroForm,
                               const int32_t* background, const int32_t* border, float borderWidth, int32_t kind,
                               const char* markType) {
  if (!doc || !page || !widget || !rect)
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s", "zpCheckBoxCreateAppearance: missing argument");
  if (markType && strlen(markType) > kMaxMarkType)
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "%s", "Unknown check type for zpCheckBoxAddShapeStream");
  ZPCheckBoxJob job{};
  job.base.doc = doc;
  job.base.page = page;
  job.base.widget = widget;
  job.base.acroForm = acroForm;
  job.base.rect = *rect;
  dvkRectNormalise(&job.base.rect);
  job.base.kind = kind;
  job.base.markType = markType && *markType ? markType : nullptr;
  job.borderWidth = std::isfinite(borderWidth) && borderWidth > 0 ? borderWidth : 0;
  if ((job.backgroundGiven = background != nullptr))
    for (int i = 0; i < 3; i++) job.background[i] = std::clamp(background[i], 0, 255);
  if ((job.borderGiven = border != nullptr))
    for (int i = 0; i < 3; i++) job.borderColour[i] = std::clamp(border[i], 0, 255);

  int status = 0;
  const std::string onName = onStateName(doc, widget, kind, &status);
  if (status) return status;
  // The states are written through a stand-in AP: the widget's own stays as it was until all four
  // have succeeded, and is given back after a failure.
  const ZPName* apKey = zpNameIntern("AP");
  ZPDictEntry* old = zpDictFind(widget, apKey);
  const bool hadAP = old != nullptr;
  const ZPObj oldAP = hadAP ? old->value : ZPObj{};
  if (!(job.apDict = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = zpDictPutDict(widget, "AP", job.apDict);
  if (!rc) rc = buildStates(&job, onName);
  zpCheckBoxFreeText(job.markText);
  job.markText = nullptr;
  if (!rc) {
    zpDictRemove(job.apDict, zpNameIntern("N"));
    if (!(rc = zpDictPutDict(job.apDict, "N", job.normalStates))) rc = zpDictPutDict(job.apDict, "D", job.downStates);
  }
  if (rc) {
    const int code = rc;
    if (hadAP) zpDictPut(widget, apKey, &oldAP);
    else zpDictRemove(widget, apKey);
    return code;
  }
  return 0;
}

int zpAcroFormUpdateCheckBox(ZPPage* page, ZPAcroForm* record) {
  if (!page || !page->doc || !record || !record->widget)
    return ZPFIELD_ERR(DVK_ERR_INVALID_ARG, "%s", "zpAcroFormUpdateCheckBox: missing argument");
  if (record->kind != ZPFIELD_BUTTON || (record->flags & ZPFIELD_PUSHBUTTON))
    return ZPFIELD_ERR(DVK_ERR_TYPE_CHECK, "%s", "zpAcroFormUpdateCheckBox: not a check box or radio button");
  ZPDoc* doc = page->doc;
  const int32_t* background = record->background[0] != -1 ? record->background : nullptr;
  const int32_t* border = record->borderColour[0] != -1 ? record->borderColour : nullptr;
  const int32_t kind = zpAcroFormIsRadio(record) ? ZPCHECKBOX_KIND_RADIO : ZPCHECKBOX_KIND_CHECK;
  char* markType = record->value ? istrtoUTF8Alloc(record->value) : nullptr;
  if (record->value && !markType) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* acroForm = record->acroForm ? record->acroForm : zpDocGetAcroForm(doc);
  const int saved = zpDocSetWidgetAppearanceMode(doc, 1);
  int rc = zpCheckBoxCreateAppearance(doc, page, record->widget, &record->rect, acroForm, background, border,
                                      record->borderWidth, kind, markType);
  zpDocSetWidgetAppearanceMode(doc, saved);
  free(markType);
  if (rc) return rc;
  // The record reads its states and its appearance again from what was written.
  zpAcroFormReadStateNames(record);
  zpAcroFormForgetAppearance(record);
  record->dirty = 0;
  zpDocSetModified(doc);
  return 0;
}
