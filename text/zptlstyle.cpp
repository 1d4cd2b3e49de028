// Paragraph attributes of text lines: the end mark's dict, its keys with undo and reflow marking,
// leading, squeeze limits, SpaceAfter statistics and the paragraph marks of generated content.
#include "text/zptlstyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/zpcolourcat.h"
#include "content/zppagestream.h"
#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "text/zptlgalley.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlreflow.h"
#include "text/zpdoclayout.h"

namespace {

// A chain that runs into itself ends after as many lines as a page can hold.
constexpr int64_t kLineGuard = int64_t(1) << 20;

ZPText* textAt(ZPTLine* line, int32_t index) {
  if (!line || !line->chars || index < 0 || index >= line->count) return nullptr;
  return zpVisualAsText(line->chars[index]);
}

bool isMark(const ZPText* t) {
  if (!t || !zpFontIsSpecial(t->font)) return false;
  int32_t code = zpTextGetCode(&t->header);
  return code == ZPTL_PARA_MARK || code == ZPTL_PROVISIONAL_MARK;
}

bool endsWithMark(ZPTLine* line) { return line && line->count > 0 && isMark(textAt(line, line->count - 1)); }

// The line ending the paragraph of line (the first from line on that ends with a mark), NULL when
// none lies ahead.
ZPTLine* markLineOf(ZPTLine* line) {
  int64_t guard = kLineGuard;
  for (ZPTLine* l = line; l && guard-- > 0; l = l->next)
    if (endsWithMark(l)) return l;
  return nullptr;
}

// The first mark of the trailing run of marks of a line that ends with one.
ZPText* firstMarkOf(ZPTLine* line) {
  int32_t i = line->count - 1;
  while (i > 0 && isMark(textAt(line, i - 1))) i--;
  return textAt(line, i);
}

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

ZPObj realObj(float x) {
  ZPObj v{};
  v.kind = ZPOBJ_REAL;
  v.payload.f = x;
  return v;
}

ZPObj nameObj(const char* text) {
  ZPObj v{};
  v.kind = ZPOBJ_NAME;
  v.payload.name = zpNameIntern(text);
  return v;
}

// Records the old value of key in holder (null when absent) for the character, while no reflow
// runs. 0 or the recorder's error.
int recordAttribUndo(ZPTLine* line, ZPVisual* character, ZPDict* holder, const ZPName* key, const ZPObj* old) {
  ZPDoc* doc = docOf(line);
  if (!zpDocNotReflowing(doc)) return 0;
  ZPUndoAttribEntry entry{};
  ZPObj none{};
  memcpy(entry.oldValue, old ? old : &none, sizeof(ZPObj));
  entry.dict = holder;
  entry.key = key;
  return zpSelectUndoStatus(
      zpDocUndoSaveText(zpDocGetSelect(doc), character, &entry, sizeof entry, ZPUNDO_TL_ATTRIB, zpTLGetPageNum(line)));
}

// A named style (a dict without Parent) is shared: the holder gets a private dict derived from it.
// The dict to write, NULL with the error recorded.
ZPDict* privateDict(ZPDict* dict) {
  if (zpStyleHasParent(dict)) return dict;
  ZPDict* own = zpStyleDeriveFromPara(dict);
  if (!own && !dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "zpStyleDeriveFromPara");
  return own;
}

// Gives the mark a private copy of its shared dict, recording the dict it held (while no reflow
// runs) so that an undo gives the mark its shared style back. The private dict, NULL with the error.
ZPDict* makeMarkDictPrivate(ZPTLine* line, ZPVisual* mark) {
  ZPText* t = zpVisualAsText(mark);
  ZPDict* own = privateDict(t->paraStyle);
  if (!own || own == t->paraStyle) return own;
  ZPDoc* doc = docOf(line);
  if (zpDocNotReflowing(doc) &&
      zpSelectUndoStatus(zpDocUndoSaveText(zpDocGetSelect(doc), mark, nullptr, 0, ZPUNDO_TL_PARA_DICT, zpTLGetPageNum(line))))
    return nullptr;
  t->paraStyle = own;
  return own;
}

// Half away from zero, so that negative values round as their positive twins do.
float rounded3(float x) { return float(std::round(double(x) * 1000) / 1000); }

// The leading mode ("Auto" when absent) and Leading (1.2 for Auto when absent or 0).
const char* leadingOf(ZPTLine* line, float* leading) {
  ZPName* mode = zpTLGetLeadingMode(line);
  const char* text = mode ? zpNameGetStr(mode) : "Auto";
  *leading = zpTLGetParaReal(line, "Leading");
  if (strcmp(text, "Auto") == 0 && *leading == 0) *leading = 1.2f;
  return text;
}

// The line's size in the galley's unscaled text; 0 when the line has none.
float unscaledSize(ZPTLine* line) {
  float s = line->size;
  if (line->galley && line->galley->textScale != 0) s = float(s / line->galley->textScale);
  return s;
}

// Converts the leading from mode `from` to mode `to` by multiplying with factor(size).
int convertLeading(ZPTLine* line, const char* from, const char* to, bool multiply) {
  if (!line || line->size == 0 || !zpTLGetParaAttribs(line, nullptr)) return 0;
  float leading = 0;
  if (strcmp(leadingOf(line, &leading), from) != 0) return 0;
  float s = unscaledSize(line);
  if (s == 0) return 0;
  ZPObj mode = nameObj(to);
  if (zpTLSetParaAttr(line, "LeadingMode", &mode)) return 0;
  if (zpTLSetParaRealAttr(line, "Leading", multiply ? leading * s : leading / s)) return 0;
  return 1;
}

struct StatEntry {
  float value;
  int32_t count;
};

DVKBuffer* statRecordOf(ZPDict* dict) {
  ZPDictEntry* e = dict ? zpDictFind(dict, zpNameIntern("StatRecord")) : nullptr;
  return e && e->value.kind == ZPOBJ_OPERATOR ? static_cast<DVKBuffer*>(e->value.payload.p) : nullptr;
}

int writeMark(FILE* file, const char* tag) { return zpContentPrintf(file, "/%s MP\n", tag); }

}  // namespace

// ---- Finding and reading -----------------------------------------------------------------------

ZPDict* zpTLGetParaAttribs(ZPTLine* line, ZPVisual** mark) {
  if (mark) *mark = nullptr;
  ZPTLine* end = markLineOf(line);
  if (!end) return nullptr;
  ZPText* t = firstMarkOf(end);
  if (mark) *mark = &t->header;
  return t->paraStyle;
}

ZPObj* zpTLGetParaAttr(ZPTLine* line, const char* key) {
  ZPDict* dict = zpTLGetParaAttribs(line, nullptr);
  return dict ? zpStyleGetObj(dict, key) : nullptr;
}

float zpTLGetParaReal(ZPTLine* line, const char* key) {
  ZPObj* v = zpTLGetParaAttr(line, key);
  if (!v) return 0;
  if (v->kind == ZPOBJ_REAL) return v->payload.f;
  if (v->kind == ZPOBJ_INT) return float(v->payload.i);
  return 0;
}

int32_t zpTLGetNoHyphenate(ZPTLine* line) {
  ZPObj* v = zpTLGetParaAttr(line, "NoHyphenate");
  return v && v->kind == ZPOBJ_INT ? int32_t(v->payload.i) : 0;
}

ZPName* zpTLGetLeadingMode(ZPTLine* line) {
  ZPObj* v = zpTLGetParaAttr(line, "LeadingMode");
  return v && v->kind == ZPOBJ_NAME ? v->payload.name : nullptr;
}

// ---- Writing -----------------------------------------------------------------------------------

int zpTLSetParaAttr(ZPTLine* line, const char* key, const ZPObj* value) {
  if (!line || !key || !value) return 0;
  ZPVisual* markVisual = nullptr;
  ZPDict* dict = zpTLGetParaAttribs(line, &markVisual);
  if (!dict) return dvkErrorGetCode();
  const ZPName* k = zpNameIntern(key);
  ZPDict* holder = nullptr;
  ZPObj* present = zpStyleLookup(dict, k, &holder);
  if (present && zpObjEqual(present, value)) return 0;
  ZPObj old = present ? *present : ZPObj{};
  if (!(dict = makeMarkDictPrivate(line, markVisual))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (strcmp(key, "EditCount") != 0) {
    zpTLSetChanged(zpTLGetParaFirstLine(line));
    if (ZPTLine* end = markLineOf(line)) zpTLSetChanged(end->next);
  }
  if (int rc = recordAttribUndo(line, markVisual, holder ? holder : dict, k, present ? &old : nullptr)) return rc;
  return zpStyleSetObj(dict, key, value);
}

int zpTLSetParaRealAttr(ZPTLine* line, const char* key, float x) {
  ZPObj v = realObj(rounded3(x));
  return zpTLSetParaAttr(line, key, &v);
}

int zpTLSetLeadingMode(ZPTLine* line, const char* mode) {
  if (!mode) return 0;
  ZPObj v = nameObj(mode);
  return zpTLSetParaAttr(line, "LeadingMode", &v);
}

int zpTLSetParaAttribs(ZPTLine* line, ZPDict* attributes) {
  if (!line) return 0;
  ZPVisual* mark = nullptr;
  zpTLGetParaAttribs(line, &mark);
  // No dict and no mark: there is nothing to give, and a mark holding nothing would add a
  // paragraph to the text.
  if (!mark && !attributes) return 0;
  ZPTLine* last = zpTLGetLastLine(line);
  if (!mark) {
    if (int rc = zpTLSetEndMark(last, ZPTL_PARA_MARK)) return rc;
    zpTLGetParaAttribs(line, &mark);
    if (!mark) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpTLSetParaAttribs: no paragraph mark");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
  }
  zpVisualAsText(mark)->paraStyle = attributes;
  last->needsRepaint = 1;
  last->needsReflow = 1;
  // Measuring the leading between the last two lines (for a dict without Leading) needs the line
  // analysis of page text, which comes with the building of lines from pages.
  return 0;
}

int zpTLSetCharAttrib(ZPTLine* line, ZPVisual* character, int32_t value) {
  ZPText* t = zpVisualAsText(character);
  if (!line || !t) return 0;
  ZPDoc* doc = docOf(line);
  if (!t->textAttribs) {
    ZPDict* fresh = zpDictCreate(doc);
    if (!fresh) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj null{};
    if (int rc = zpDictPut(fresh, zpNameIntern("Parent"), &null)) return rc;
    t->textAttribs = fresh;
  }
  const ZPName* key = zpNameIntern("SuperScript");
  ZPDict* holder = nullptr;
  ZPObj* present = zpStyleLookup(t->textAttribs, key, &holder);
  ZPObj v{};
  v.kind = ZPOBJ_INT;
  v.payload.i = value;
  if (present && zpObjEqual(present, &v)) return 0;
  ZPObj old = present ? *present : ZPObj{};
  ZPDict* shared = t->textAttribs;
  if (!zpStyleHasParent(shared)) {
    ZPDict* own = privateDict(shared);
    if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    t->textAttribs = own;
  }
  if (int rc = recordAttribUndo(line, character, holder ? holder : shared, key, present ? &old : nullptr)) return rc;
  return zpStyleSetObj(t->textAttribs, "SuperScript", &v);
}

// ---- Leading -----------------------------------------------------------------------------------

int zpTLLeadingToAuto(ZPTLine* line) { return convertLeading(line, "Exactly", "Auto", false); }

int zpTLLeadingToExactly(ZPTLine* line) { return convertLeading(line, "Auto", "Exactly", true); }

int zpTLNudgeLeading(ZPTLine* line, ZPDict*, void* up) {
  if (!line) return 0;
  bool more = up && *static_cast<int*>(up) != 0;
  float leading = 0;
  const char* mode = leadingOf(line, &leading);
  if (strcmp(mode, "AtLeast") == 0 || strcmp(mode, "Exactly") == 0)
    leading += more ? 1 : -1;
  else if (strcmp(mode, "Auto") == 0)
    leading *= more ? 1.1f : 0.9f;
  return zpTLSetParaRealAttr(line, "Leading", leading);
}

// ---- Font and squeeze limits --------------------------------------------------------------------

int zpTLSetParaFontFromFirstChar(ZPTLine* line) {
  ZPText* t = zpVisualAsText(zpTLGetVisibleCharAt(line, 0, nullptr));
  if (!t) return 0;
  int32_t fill = 0, stroke = -1;
  if (!zpFontIsSpecial(t->font)) {
    // The swatches are numbers in the colour catalogue: a paragraph of another colour than black
    // builds the catalogue (once) so that text typed into it once it is empty keeps its colour.
    ZPDoc* doc = line->page ? line->page->doc : nullptr;
    if (doc && !zpDocHasColourCatalogue(doc)) {
      ZPColour fc{}, sc{};
      zpTextGetColours(&t->header, &fc, &sc);
      const int mode = zpTextGetRenderMode(&t->header);
      if ((zpTextModeFills(mode) && !zpColourIsNearBlack(&fc)) || zpTextModeStrokes(mode)) {
        zpDocGetColourCatalogueNow(doc, nullptr);
        dvkErrorClear();  // without a catalogue the paragraph keeps the defaults
      }
    }
    if (int rc = zpTextGetColourIndexes(&t->header, &fill, &stroke)) return rc;
    // -2: the document has no colour catalogue, so the colours are the defaults.
    if (fill == -2) fill = 0;
    if (stroke == -2) stroke = -1;
  }
  ZPVisual* mark = nullptr;
  ZPDict* dict = zpTLGetParaAttribs(line, &mark);
  if (!dict) return dvkErrorGetCode();
  // What is remembered lays nothing out: the lines that setting it marks changed (the paragraph's
  // first line and the next paragraph's) keep the marks they had, so that a reflow after a
  // deletion lays out only the lines it changed.
  ZPTLine* first = zpTLGetParaFirstLine(line);
  ZPTLine* next = zpTLGetNextPara(line);
  const uint8_t firstMark = first ? first->needsReflow : 0, nextMark = next ? next->needsReflow : 0;
  auto remember = [&]() -> int {
    // The font is an internal pointer, which the undo record cannot carry: the key is stored as it
    // is, in a private dict so that the named style stays as it was.
    ZPDict* own = makeMarkDictPrivate(line, mark);
    if (!own) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpStyleSetFont(own, t->font)) return rc;
    if (int rc = zpTLSetParaRealAttr(line, "FontSize", t->fontSize)) return rc;
    ZPObj f{}, s{};
    f.kind = s.kind = ZPOBJ_INT;
    f.payload.i = fill;
    s.payload.i = stroke;
    if (int rc = zpTLSetParaAttr(line, "FSwatch", &f)) return rc;
    return zpTLSetParaAttr(line, "SSwatch", &s);
  };
  const int rc = remember();
  if (first) first->needsReflow = firstMark;
  if (next) next->needsReflow = nextMark;
  return rc;
}

void zpTLGetSqueezeLimits(ZPTLine* line, float* minChar, float* maxChar, float* minWord, float* maxWord) {
  const char* keys[] = {"MinCharSqueeze", "MaxCharSqueeze", "MinWordSqueeze", "MaxWordSqueeze"};
  float* outs[] = {minChar, maxChar, minWord, maxWord};
  for (int i = 0; i < 4; i++) {
    float v = zpTLGetParaReal(line, keys[i]);
    if (v != 0 && outs[i]) *outs[i] = v;
  }
}

void zpTLWidenSqueezeLimits(ZPTLine* line, float minChar, float maxChar, float minWord, float maxWord) {
  ZPDict* dict = zpTLGetParaAttribs(line, nullptr);
  if (!dict) return;
  float lim[4] = {1, 1, 1, 1};
  zpTLGetSqueezeLimits(line, &lim[0], &lim[1], &lim[2], &lim[3]);
  if (minChar < lim[0]) zpStyleSetReal(dict, "MinCharSqueeze", minChar);
  if (maxChar > lim[1]) zpStyleSetReal(dict, "MaxCharSqueeze", maxChar);
  if (minWord < lim[2]) zpStyleSetReal(dict, "MinWordSqueeze", minWord);
  if (maxWord > lim[3]) zpStyleSetReal(dict, "MaxWordSqueeze", maxWord);
}

int zpTLGetParaColours(ZPTLine* line, ZPColour* fill, ZPColour* stroke) {
  ZPDoc* doc = line && line->page ? line->page->doc : nullptr;
  ZPDict* dict = line ? zpTLGetParaAttribs(line, nullptr) : nullptr;
  dvkErrorClear();  // a paragraph without attributes takes the defaults
  const int32_t fillIndex = dict ? zpStyleGetIntDef(dict, "FSwatch", 0) : 0;
  const int32_t strokeIndex = dict ? zpStyleGetIntDef(dict, "SSwatch", -1) : -1;
  const bool fillFound = fill && zpDocGetCatalogueColour(fill, doc, fillIndex);
  const bool strokeFound = stroke && zpDocGetCatalogueColour(stroke, doc, strokeIndex);
  if (!fillFound && !strokeFound && fill) {
    // The gray keeps the value the caller put in the first component.
    fill->kind = 1;
    fill->count = 1;
  }
  return strokeFound ? 1 : 0;
}

// ---- SpaceAfter statistics ----------------------------------------------------------------------

int zpStatRecordAdd(ZPDict* dict, float value) {
  if (!dict) return 0;
  DVKBuffer* record = statRecordOf(dict);
  if (!record) {
    if (!(record = dvkBufferCreateX())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (int rc = zpStyleSetInternal(dict, "StatRecord", record)) {
      dvkBufferFree(record);
      return rc;
    }
  }
  auto* entries = reinterpret_cast<StatEntry*>(dvkBufferGetData(record));
  int64_t n = dvkBufferGetLength(record) / int64_t(sizeof(StatEntry));
  for (int64_t i = 0; i < n; i++)
    if (std::fabs(entries[i].value - value) < 0.0005f) {
      entries[i].count++;
      return 0;
    }
  StatEntry e{value, 1};
  return dvkBufferAppend(record, &e, sizeof e) ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

int zpStatRecordAddFonts(const char*, ZPDict* dict, const char* key) {
  DVKBuffer* record = statRecordOf(dict);
  if (!record || !key) return 0;
  auto* entries = reinterpret_cast<StatEntry*>(dvkBufferGetData(record));
  int64_t n = dvkBufferGetLength(record) / int64_t(sizeof(StatEntry));
  int64_t best = -1;
  for (int64_t i = 0; i < n; i++)
    if (best < 0 || entries[i].count > entries[best].count) best = i;
  int rc = best >= 0 ? zpStyleSetReal(dict, key, entries[best].value) : 0;
  zpStatRecordDrop(dict);
  return rc;
}

void zpStatRecordDrop(ZPDict* dict) {
  DVKBuffer* record = statRecordOf(dict);
  if (!record) return;
  dvkBufferFree(record);
  zpDictRemove(dict, zpNameIntern("StatRecord"));
}

int zpTLSettleSpaceAfter(ZPTLine* line) {
  if (!line) return 0;
  // What each paragraph's space after would be for the page to stand as it does, tallied per
  // paragraph dict; each dict then keeps the value most of its paragraphs asked for.
  bool first = true;
  int64_t guard = kLineGuard;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && l->next && guard-- > 0; l = l->next) {
    if (!zpTLEndsWithParaMark(l) || l->next->galley != l->galley) continue;
    const float misfit = zpTLGetBaselineMisfit(first ? line : l, l->next);
    first = false;
    if (!std::isfinite(misfit)) continue;
    const float v = zpTLGetSpaceAfter(l) + std::trunc(misfit * 100) / 100;
    if (int rc = zpStatRecordAdd(zpTLGetParaAttribs(l, nullptr), std::max(v, 0.0f))) return rc;
  }
  ZPDoc* doc = line->page ? line->page->doc : nullptr;
  if (!doc) return 0;
  if (int rc = zpDocSettleAnonSpaceAfter(doc)) return rc;
  return zpDocEnumNamedStyles(
      doc, "Para", [](ZPDict* style, void*) { return zpStatRecordAddFonts("Para", style, "SpaceAfter"); }, nullptr);
}

// ---- Paragraph structure in generated content --------------------------------------------------

int zpTLWriteParaMarks(FILE* file, ZPPage* page, ZPVisual* character, ZPTLParaMarkState* state) {
  if (!file || !page || !character || !state || !state->galley) return 0;
  int32_t index = 0;
  ZPTLine* line = nullptr;
  auto holds = [&](ZPTLine* l) {
    for (int32_t i = 0; l->chars && i < l->count; i++)
      if (l->chars[i] == character) {
        line = l;
        index = i;
        return true;
      }
    return false;
  };
  // The character's own line when it knows it; the page writer asks this for every run, and a walk
  // of the whole chain each time would cost the square of its length.
  ZPText* t = zpVisualAsText(character);
  if (!(t && t->line && t->line->galley == state->galley && holds(t->line))) {
    int64_t guard = kLineGuard;
    for (ZPTLine* l = zpTLGetFirstLine(state->galley->firstLine); l && !line && guard-- > 0; l = l->next) holds(l);
  }
  if (!line) {
    DVKLOG("Unable to locate text in galley, assuming it'sbold text just added\n");
    return 0;
  }
  ZPDict* dict = zpTLGetParaAttribs(line, nullptr);
  if (!dict) {
    char* text = zpTLDebugStr(line);
    DVKLOG("Unable to get para style for '%s'\n", text ? text : "");
    free(text);
    return 0;
  }
  if (dict != state->lastDict) {
    // The record is scratch of the statistics and never reaches a file.
    zpStatRecordDrop(dict);
    ZPObj value{};
    value.kind = ZPOBJ_DICT;
    value.payload.dict = dict;
    // A dict the page's resources hold already (read with the page) keeps its name.
    const char* known = zpPageFindResourceNameFor(page, character, dict, "Para");
    dvkErrorClear();
    ZPName* name = known ? nullptr : zpPageAddTmpResource(page, page->doc, &value, "Para");
    if (!known && !name) return 0;
    char escaped[ZPSER_NAME_BUFFER];
    zpNameEscape(known ? known : zpNameGetStr(name), escaped);
    if (zpContentPrintf(file, "/%s <<\n", "DravikObject") || zpContentPrintf(file, "/Type /Para\n") ||
        zpContentPrintf(file, "/Name %s\n", escaped) || zpContentPrintf(file, ">> DP\n"))
      return 0;
    state->lastDict = dict;
    if (zpStyleRegisterParent(nullptr, dict)) return 0;
    return 1;
  }
  if (index != 0) return 0;
  ZPTLine* prev = line->prev;
  const char* tag = nullptr;
  if (!prev || prev->page != line->page)
    tag = "LineWrap";
  else if (zpTLEndsWithLineBreak(prev))
    tag = "LineBreak";
  else if (zpTLEndsWithSoftHyphen(prev))
    tag = "LineHyphen";
  if (tag && writeMark(file, tag)) return 0;
  if (prev && prev->hasTabTrailers) writeMark(file, "TabTrailers");
  return 0;
}

int zpDocSettleAnonSpaceAfter(ZPDoc* doc) {
  ZPDocText* docText = zpDocText(doc);
  int32_t count = zpDocGetAnonDictCount(doc);
  if (count == 0) return 0;
  int32_t start = docText->anonParaStart >= 0 && docText->anonParaStart <= count ? docText->anonParaStart : 0;
  ZPDict** dicts = reinterpret_cast<ZPDict**>(dvkBufferGetData(docText->anonParaDicts));
  int first = 0;
  for (int32_t i = start; i < count; i++) {
    int rc = zpStatRecordAddFonts("AnonDict", dicts[i], "SpaceAfter");
    if (rc && !first) first = rc;
  }
  return first;
}

