// Writing appearance streams and regenerating form fields' appearances: see zpwidgetappear.h.
#include "annots/zpwidgetappear.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "annots/zpacroform.h"
#include "annots/zpannot.h"
#include "annots/zpannot_appear.h"
#include "annots/zpcheckbox.h"
#include "annots/zpfannot_write.h"
#include "annots/zpfielddisplay.h"
#include "annots/zppageannots.h"
#include "content/zpcolour.h"
#include "content/zpform.h"
#include "content/zppagedraw.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "content/zpgstate.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"

namespace {

// The private-information preference is off while an appearance is written: a reader sees the
// stream, not the editor's layout data.
class NoPrivateInfo {
 public:
  NoPrivateInfo() : saved_(zpGetAddPallexInfo()) { zpSetAddPallexInfo(0); }
  ~NoPrivateInfo() { zpSetAddPallexInfo(saved_); }
  NoPrivateInfo(const NoPrivateInfo&) = delete;
  NoPrivateInfo& operator=(const NoPrivateInfo&) = delete;

 private:
  int32_t saved_;
};

// The number of the indirect stream at AP/N, 0 when N is anything else.
uint32_t storedNormalRef(ZPDoc* doc, ZPDict* widget) {
  ZPObj* ap = zpFieldEntryLoaded(doc, widget, "AP");
  // The entry as stored: the probe would resolve the reference.
  ZPDictEntry* entry = ap && ap->kind == ZPOBJ_DICT ? zpDictFind(ap->payload.dict, zpNameIntern("N")) : nullptr;
  ZPObj* n = entry ? zpDictEntryGetObj(entry) : nullptr;
  uint32_t ref = n && n->kind == ZPOBJ_REF ? n->payload.ref : 0;
  ZPObj* value = ref ? zpFieldObjLoaded(doc, n) : nullptr;
  dvkErrorClear();
  return value && value->kind == ZPOBJ_STREAM && value->payload.stream ? ref : 0;
}

ZPColour rgb(float r, float g, float b) {
  ZPColour k{};
  k.kind = ZP_CS_DEVICE_RGB;
  k.count = 3;
  k.components[0] = r;
  k.components[1] = g;
  k.components[2] = b;
  return k;
}

ZPColour rgbOf(const int32_t c[3]) {
  return rgb(float(std::clamp(c[0], 0, 255)) / 255, float(std::clamp(c[1], 0, 255)) / 255,
             float(std::clamp(c[2], 0, 255)) / 255);
}

ZPColour grey(float g) {
  ZPColour k{};
  k.kind = ZP_CS_DEVICE_GRAY;
  k.count = 1;
  k.components[0] = g;
  return k;
}

int missingArgs() {
  DVKERR(DVK_ERR_INVALID_ARG, "%s", "missing page, document or field record");
  return DVK_ERR_INVALID_ARG;
}

bool hasColour(const int32_t c[3]) { return c[0] >= 0 && c[1] >= 0 && c[2] >= 0; }

ZPRect fieldSpace(const ZPAcroForm* record) {
  return ZPRect{std::fabs(record->rect.top - record->rect.bottom), 0, 0,
                std::fabs(record->rect.right - record->rect.left)};
}

float borderOf(const ZPAcroForm* record) {
  return std::isfinite(record->borderWidth) ? std::max(0.0f, record->borderWidth) : 0.0f;
}

// A rectangle path off the page, from the page's current pool.
ZPVisual* box(ZPPage* page, const ZPRect& r, const ZPColour* stroke, const ZPColour* fill, float width) {
  ZPColour none{};
  return zpPageDrawRect(page, &r, nullptr, nullptr, 0, stroke ? stroke : &none, fill ? fill : &none, width);
}

// A marked-content mark with tag Tx (BMC or EMC) from the page's current pool.
ZPVisual* txMark(ZPPage* page, uint8_t type) {
  ZPVisual* v = zpVisualCreate(page->visPool, type, nullptr);
  if (v && type == ZPVISUAL_BMC) zpObjSetName("Tx", &v->tag);
  return v;
}

void append(ZPVisual*& first, ZPVisual*& last, ZPVisual* v) {
  if (!v) return;
  if (!first) first = v;
  else zpVisualLink(last, v);
  last = zpVisualListGetLast(v);
}

// Writes list as the record's normal appearance and lets go of its text lines.
int writeList(ZPPage* page, ZPAcroForm* record, ZPVisual* list, int32_t kind) {
  ZPAppearanceJob job{};
  job.doc = page->doc;
  job.page = page;
  job.widget = record->widget;
  job.acroForm = record->acroForm;
  job.rect = record->rect;
  job.kind = kind;
  job.list = list;
  int rc = zpWidgetWriteAppearance(&job);
  zpVisListFreeTextLines(page, list);
  if (!rc) {
    record->appearance = list;
    record->bbox = fieldSpace(record);
  }
  return rc;
}

// The text field's list: frame, then the value in a Tx marked-content section.
ZPVisual* textFieldList(ZPPage* page, ZPAcroForm* record, const ichar* value) {
  ZPVisual *first = nullptr, *last = nullptr;
  append(first, last, zpAcroFormCreateFrameVisList(page, record));
  ZPVisual* text =
      value ? zpAcroFormCreateTextVisList(page, record, value, record->hAlign, record->vAlign, nullptr, nullptr, 0)
            : nullptr;
  if (value && !text) {
    zpVisListFreeTextLines(page, first);
    return nullptr;
  }
  if (text) {
    append(first, last, txMark(page, ZPVISUAL_BMC));
    append(first, last, text);
    append(first, last, txMark(page, ZPVISUAL_EMC));
  }
  return first;
}

// The combo box's list: its frame and the text it shows, as a one-line text field.
ZPVisual* comboBoxList(ZPPage* page, ZPAcroForm* record) {
  std::u16string shown;
  const bool any = zpAcroFormChoiceDisplayText(record, &shown);
  return textFieldList(page, record, any ? shown.c_str() : nullptr);
}

// The list box's list: its frame, the bars over the selected rows of the window and each row's
// option text, clipped to the frame.
ZPVisual* listBoxList(ZPPage* page, ZPAcroForm* record) {
  const int32_t count = record->optionCount;
  if (count <= 0 || !record->optionTexts) return nullptr;
  ZPRect frame = fieldSpace(record);
  frame = ZPRect{frame.top - 1, frame.left + 1, frame.bottom + 1, frame.right - 1};
  if (!(frame.top > frame.bottom && frame.right > frame.left)) return nullptr;
  ZPColour back = rgb(0.8f, 0.84f, 1.0f), bar = rgb(0.62f, 0.75f, 0.86f);
  ZPVisual* head = box(page, frame, nullptr, &back, 0);
  if (!head) return nullptr;
  const float size = record->fontSize > 0 ? float(record->fontSize) : 12.0f;
  const float rowHeight = size + 2;
  // Rows are added while fewer than the items, until one falls below the frame.
  int32_t rows = 1;
  // At most as many rows as a text box holds lines (a hostile file's field may be miles high).
  for (float top = frame.top; rows < count && rows < 200;) {
    top -= rowHeight;
    rows++;
    if (top < frame.bottom) break;
  }
  int32_t firstSelected = record->selected;
  if (firstSelected < 0 && record->selectedIndexes && record->selectedCount > 0)
    firstSelected = *std::min_element(record->selectedIndexes, record->selectedIndexes + record->selectedCount);
  int32_t start = std::max(firstSelected, 0);
  if (start == count - 1 || start + rows > count) start = std::max(count - rows, 0);
  auto isSelected = [&](int32_t i) {
    if (record->selected >= 0) return i == record->selected;
    for (int32_t k = 0; record->selectedIndexes && k < record->selectedCount; k++)
      if (record->selectedIndexes[k] == i) return true;
    return false;
  };
  ZPVisual *first = nullptr, *last = nullptr;
  append(first, last, txMark(page, ZPVISUAL_BMC));
  for (int32_t row = 0; row < rows && start + row < count; row++) {
    if (!isSelected(start + row)) continue;
    const float top = frame.top - row * rowHeight;
    ZPRect r{top, frame.left, std::max(top - rowHeight, frame.bottom), frame.right};
    if (r.top > r.bottom) append(first, last, box(page, r, nullptr, &bar, 0));
  }
  if (start != record->topIndex) zpAcroFormSetTopIndex(page->doc, record, start);
  ZPFont* font = zpAcroFormLoadDAFont(page->doc, record);
  for (int32_t row = 0; row < rows && start + row < count; row++) {
    const float top = frame.top - row * rowHeight;
    ZPRect r{top, frame.left, top - rowHeight, frame.right};
    const ichar* text = record->optionTexts[start + row];
    if (!text) continue;
    ZPVisual* item = zpAcroFormCreateTextVisList(page, record, text, 'L', 'T', font, &r, 0);
    if (!item) {
      zpVisListFreeTextLines(page, first);
      return nullptr;
    }
    append(first, last, item);
  }
  append(first, last, txMark(page, ZPVISUAL_EMC));
  // Everything after the background is clipped to the frame.
  ZPColour none{};
  ZPVisual* clip = zpPageDrawRect(page, &frame, nullptr, nullptr, 0, &none, &none, 0);
  if (!clip) return nullptr;
  zpPathSetPaintType(clip, ZPPAINT_CLIP);
  zpVisualLink(clip, first);
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_CLIP, clip, nullptr);
  if (!group) {
    zpVisListFreeTextLines(page, first);
    return nullptr;
  }
  zpVisualLink(head, group);
  return head;
}

}  // namespace

int zpWidgetWriteAppearance(ZPAppearanceJob* job) {
  ZPRect rect = job ? job->rect : ZPRect{};
  dvkRectNormalise(&rect);
  const float width = rect.right - rect.left, height = rect.top - rect.bottom;
  if (!job || !job->doc || !job->page || !job->widget || !job->list || !std::isfinite(width) ||
      !std::isfinite(height) || !std::isfinite(rect.left) || !std::isfinite(rect.bottom) || !(width > 0) ||
      !(height > 0)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpWidgetWriteAppearance: missing argument or empty rectangle");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = job->doc;
  ZPPage* page = job->page;
  // A field's stored stream keeps its number; an annotation's appearance (kind -1) is written as a
  // new object, as its reader expects.
  uint32_t oldRef = job->kind >= 0 ? storedNormalRef(doc, job->widget) : 0;
  // A stream another widget of the page shows too is left to it: this widget gets its own.
  for (int32_t i = 0, n = oldRef ? zpPageGetAnnotCount(page) : 0; i < n && oldRef; i++) {
    ZPDict* other = zpPageGetAnnot(page, i);
    if (other && other != job->widget && storedNormalRef(doc, other) == oldRef) oldRef = 0;
  }
  dvkErrorClear();
  ZPStream* stream = zpStreamCreate(doc, zpDocFile(doc)->pool);
  if (!stream) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A form under sizes below one point still has an area.
  const float w = std::max(1.0f, std::trunc(width)), h = std::max(1.0f, std::trunc(height));
  if (int rc = zpAnnotCreateAppearanceForm(doc, stream, w, h)) return rc;
  ZPDict* form = stream->dict;
  ZPDict* resources = zpDictProbeDict(form, "Resources");
  dvkErrorClear();
  if (job->font && job->fontResource && *job->fontResource) {
    ZPDict* fonts = resources ? zpDictProbeDict(resources, "Font") : nullptr;
    dvkErrorClear();
    if (!resources) return dvkErrorCodeOr(DVK_ERR_MISSING_KEY);
    if (!fonts && (!(fonts = zpDictCreate(doc)) || zpDictPutDict(resources, "Font", fonts)))
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPDict* fontDict = job->font->dict;
    if (!fontDict || !fontDict->id) {
      DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpWidgetWriteAppearance: the font has no object");
      return DVK_ERR_INVALID_ARG;
    }
    if (int rc = zpDictPutRef(fonts, job->fontResource, fontDict->id)) return rc;
  }

  // Writing the list is work on the widget, not an edit of the page's own content. The list is in
  // form space already: the form's BBox [0 0 width height] without a Matrix draws it where a list
  // moved onto the rectangle under BBox = the rectangle and a Matrix that moves it back would (text
  // boxes are not moved).
  ZPAnnotQuietPage quiet(page);
  int rc = 0;
  {
    NoPrivateInfo noPrivate;
    ZPDict* pageResources = page->resources;
    page->resources = resources;
    rc = zpFormCreateContentStream(page, stream, job->list, nullptr);
    page->resources = pageResources;
  }
  if (!rc && resources) rc = zpResDictTmpResFlush(resources);
  if (rc) return rc;
  // Only a stream written whole is put in the widget.
  if (oldRef) {
    // The stored stream's object takes the new stream: whatever refers to it (a down appearance,
    // another widget) sees the new look.
    const uint32_t made = form->id;
    ZPObj value;
    if ((rc = zpDocSetObj(doc, zpRefNumber(oldRef), zpRefGen(oldRef), zpObjSetStream(stream, &value))) != 0)
      return rc;
    form->id = oldRef;
    // The number the new stream was given goes unused (the stream lives on under the old one).
    zpDocForgetObj(doc, made);
    dvkErrorClear();
    return 0;
  }
  ZPDict* ap = zpDictProbeDict(job->widget, "AP");
  dvkErrorClear();
  if (!ap) {
    if (!(ap = zpDictCreate(doc))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if ((rc = zpDictPutDict(job->widget, "AP", ap)) != 0) return rc;
  }
  return zpDictPutRef(ap, "N", form->id);
}

ZPStream* zpAcroFormGetNormalAppearanceStream(ZPPage* page, ZPAcroForm* record) {
  if (!record || !record->widget) return nullptr;
  ZPDoc* doc = page ? page->doc : nullptr;
  ZPObj* ap = zpFieldEntryLoaded(doc, record->widget, "AP");
  ZPObj* n = ap && ap->kind == ZPOBJ_DICT ? zpFieldEntryLoaded(doc, ap->payload.dict, "N") : nullptr;
  return n && n->kind == ZPOBJ_STREAM ? n->payload.stream : nullptr;
}

ZPVisual* zpAcroFormLoadAppearance(ZPPage* page, ZPAcroForm* record, ZPDict* widget) {
  if (!page) return nullptr;
  if (record && record->appearance) return record->appearance;
  ZPDict* dict = widget ? widget : record ? record->widget : nullptr;
  ZPObj* ap = zpFieldEntryLoaded(page->doc, dict, "AP");
  ZPObj* n = ap && ap->kind == ZPOBJ_DICT ? zpFieldEntryLoaded(page->doc, ap->payload.dict, "N") : nullptr;
  ZPStream* stream = n && n->kind == ZPOBJ_STREAM ? n->payload.stream : nullptr;
  ZPObj* bb = stream && stream->dict ? zpDictProbe(stream->dict, "BBox") : nullptr;
  ZPRect bbox{};
  const bool boxed = bb && zpRectFromArrayObj(&bbox, bb) == 0;
  dvkErrorClear();
  if (!stream || !boxed) return nullptr;
  DVKChain* pool = page->visPool;
  if (record) {
    if (!record->pool && !(record->pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK))) return nullptr;
    pool = record->pool;
  }
  const ZPRect zero{};
  ZPVisual* list = zpAnnotReadAppearanceStream(page, stream, pool, &zero);
  dvkErrorClear();
  if (record && list) {
    dvkRectNormalise(&bbox);
    record->bbox = bbox;
    record->appearance = list;
  }
  return list;
}

void zpAcroFormRemoveAppearance(ZPAcroForm* record) {
  if (!record || !record->widget) return;
  zpDictRemove(record->widget, zpNameIntern("AP"));
  dvkErrorClear();
}

int zpAcroFormUpdatePushButton(ZPPage* page, ZPAcroForm* record) {
  if (!page || !page->doc || !record) return missingArgs();
  ZPVisual* list = nullptr;
  {
    ZPFieldBuildScope scope(page, record);
    if (!scope.ok()) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    const ZPRect all = fieldSpace(record);
    ZPColour fill = hasColour(record->background) ? rgbOf(record->background) : grey(1);
    ZPColour stroke = hasColour(record->borderColour) ? rgbOf(record->borderColour) : grey(0);
    const float b = borderOf(record);
    const float inset = b > 0 ? b / 2 : 0.5f;
    ZPVisual *first = nullptr, *last = nullptr;
    append(first, last, box(page, all, nullptr, &fill, 0));
    ZPRect inner{all.top - inset, all.left + inset, all.bottom + inset, all.right - inset};
    append(first, last, box(page, inner, &stroke, nullptr, b));
    if (record->value && record->value[0]) {
      ZPVisual* caption =
          zpAcroFormCreateTextVisList(page, record, record->value, 'C', 'M', nullptr, nullptr, 0);
      if (!caption) {
        zpVisListFreeTextLines(page, first);
        return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
      }
      append(first, last, caption);
    }
    if (!first) return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
    list = first;
    return writeList(page, record, list, 8);
  }
}

int zpAcroFormUpdateAppearance(ZPPage* page, ZPAcroForm* record) {
  if (!page || !page->doc || !record || !record->widget) return missingArgs();
  if (record->kind == ZPFIELD_BUTTON) {
    if (record->flags & ZPFIELD_PUSHBUTTON) return zpAcroFormUpdatePushButton(page, record);
    return zpAcroFormUpdateCheckBox(page, record);
  }
  if (record->kind != ZPFIELD_TEXT && record->kind != ZPFIELD_CHOICE) {
    // Signatures, pictures, link and icon buttons keep what they show.
    if (zpAcroFormGetNormalAppearanceStream(page, record)) return 0;
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "The field has no appearance stream");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  // What the record held was read from the old stream, or built for the screen: it goes with its
  // text lines.
  if (record->appearance) zpVisListFreeTextLines(page, record->appearance);
  record->appearance = nullptr;
  dvkChainFree(record->pool);
  record->pool = nullptr;
  ZPFieldBuildScope scope(page, record);
  if (!scope.ok()) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // A combo box shows its choice as a text field shows its value: without a stream of its own,
  // readers that build no appearances show it empty, and asking readers to build one has them
  // build every field of the form anew.
  const bool combo = record->kind == ZPFIELD_CHOICE && (record->flags & ZPFIELD_COMBO);
  ZPVisual* list = record->kind == ZPFIELD_TEXT ? textFieldList(page, record, record->value)
                   : combo                       ? comboBoxList(page, record)
                                                 : listBoxList(page, record);
  if (!list) {
    // Nothing to show (no value, no colours; a list box without options): an empty stream shows
    // that, where the old one would show the old value.
    if (int rc = dvkErrorGetCode(); rc && rc != DVK_ERR_CANCEL) return rc;
    ZPColour none{};
    ZPRect all = fieldSpace(record);
    list = zpPageDrawRect(page, &all, nullptr, nullptr, 0, &none, &none, 0);
    if (!list) return dvkErrorCodeOr(DVK_ERR_INVALID_DATA);
    zpPathSetPaintType(list, ZPPAINT_NONE);
  }
  return writeList(page, record, list, record->kind);
}

int zpAcroFormRewriteAppearanceStream(ZPPage* page, ZPAcroForm* record) {
  if (!page || !record || !record->appearance) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "%s", "Widget appearance stream missing for zpAcroFormRewriteAppearanceStream");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  ZPFieldBuildScope scope(page, record);
  if (!scope.ok()) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPAppearanceJob job{};
  job.doc = page->doc;
  job.page = page;
  job.widget = record->widget;
  job.acroForm = record->acroForm;
  job.rect = record->rect;
  job.kind = record->kind;
  job.list = record->appearance;
  return zpWidgetWriteAppearance(&job);
}

ZPVisual* zpAcroFormMakeHighlight(ZPPage* page, ZPAcroForm* record, DVKChain* pool) {
  if (!page || !record || !pool) return nullptr;
  DVKChain* saved = page->visPool;
  page->visPool = pool;
  ZPColour fill = rgb(221.0f / 255, 228.0f / 255, 1.0f);
  const ZPRect all = fieldSpace(record);
  ZPVisual* v = box(page, all, nullptr, &fill, 0);
  if (v) zpVisualSetOpacity(page, v, 0.7f);
  page->visPool = saved;
  return v;
}

ZPVisual* zpAcroFormGetHighlight(ZPPage* page, ZPAcroForm* record, ZPRect* rect, DVKChain** pool) {
  if (!page || !record) return nullptr;
  const uint8_t k = record->kind;
  if (k != ZPFIELD_SIGNATURE && k != ZPFIELD_IMAGE && k != ZPFIELD_LINK_BUTTON && !zpGetShowWidgets()) return nullptr;
  if (!record->pool && !(record->pool = dvkChainCreate(ZPACROFORM_POOL_BLOCK))) return nullptr;
  ZPVisual* v = zpAcroFormMakeHighlight(page, record, record->pool);
  if (!v) return nullptr;
  if (rect) *rect = record->rect;
  if (pool) *pool = record->pool;
  return v;
}

int zpAcroFormUsesStoredAppearance(ZPAcroForm* record, int always) {
  if (!record) return 0;
  if (always) return 1;
  switch (record->kind) {
    case ZPFIELD_SIGNATURE:
    case ZPFIELD_IMAGE:
    case ZPFIELD_LINK_BUTTON:
    case ZPFIELD_ICON_BUTTON: return 1;
    case ZPFIELD_TEXT: return (record->flags & ZPFIELD_READONLY) ? 1 : 0;
    default: return 0;
  }
}

int zpPageUpdateFieldAppearances(ZPPage* page) {
  ZPPageAnnots* part = page ? page->annotsPart : nullptr;
  // Only records already read: a page whose fields nobody touched has nothing dirty.
  if (!part || !part->fieldsRead) return 0;
  bool stale = false;
  for (ZPAcroForm* r = part->fields; r; r = r->next) {
    if (!r->dirty) continue;
    if (zpAcroFormUpdateAppearance(page, r) == 0) {
      r->dirty = 0;
      continue;
    }
    // The stored streams stay; readers are asked to build what they cannot show.
    dvkErrorClear();
    stale = true;
  }
  return stale ? zpDocSetNeedAppearances(page->doc, 1) : 0;
}
