// Paragraph attributes and line settings of a text selection.
#include "edit/zptlselect_para.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "content/zptextvisual.h"
#include "text/zptlselect_internal.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlfield.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptllist.h"
#include "text/zptlstyle.h"
#include "text/zptltab.h"

namespace {

ZPDoc* docOf(ZPTLine* line) { return line && line->page ? line->page->doc : nullptr; }

// The selection's start line and the last line of its end's paragraph. False with the error when
// either cannot be found.
bool paraRange(ZPTLSelect* s, ZPTLine** first, int32_t* firstIndex, ZPTLine** last) {
  ZPTLine *el = nullptr;
  int32_t ei = 0;
  if (!zpTLSelBounds(s, first, firstIndex, &el, &ei)) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_INVALID_ARG, "The text selection cannot be found");
    return false;
  }
  ZPTLSelect* endPara = zpTLSelectPara(el);
  if (!endPara) return false;
  ZPTLine *pl = nullptr, *pel = nullptr;
  int32_t pi = 0, pei = 0;
  bool found = zpTLSelBounds(endPara, &pl, &pi, &pel, &pei);
  free(endPara);
  if (!found) return false;
  *last = pel;
  return true;
}

// Calls fn(line) for the lines from first through last that carry paragraph attributes; stops on
// a non-zero answer, which it returns. The walk follows the chain and ends at its end.
template <typename Fn>
int forParaEnds(ZPTLine* first, ZPTLine* last, Fn fn) {
  for (ZPTLine* l = first; l; l = l->next) {
    if (zpTLEndsWithParaMark(l))
      if (int rc = fn(l)) return rc;
    if (l == last) break;
  }
  return 0;
}

ZPObj realObj(float x) {
  ZPObj v{};
  v.kind = ZPOBJ_REAL;
  v.payload.f = x;
  return v;
}

// Trampolines from the selection walks to lambdas.
template <typename Fn>
int eachPara(ZPTLSelect* s, Fn fn) {
  auto step = [](ZPTLine* l, ZPDict* attribs, void* data) -> int { return (*static_cast<Fn*>(data))(l, attribs); };
  return zpTLSelectEnumParaAttribs(s, step, &fn);
}
template <typename Fn>
int eachLine(ZPTLSelect* s, Fn fn) {
  auto step = [](ZPTLine* l, void* data) -> int { return (*static_cast<Fn*>(data))(l); };
  return zpTLSelectEnumLines(s, step, &fn);
}

}  // namespace

int zpTLSelectSetParaAttr(ZPTLSelect* s, const char* key, const ZPObj* value, int relayout) {
  if (!key || !value) return 0;
  ZPTLine *first = nullptr, *last = nullptr;
  int32_t firstIndex = 0;
  if (!paraRange(s, &first, &firstIndex, &last)) return dvkErrorGetCode();
  const ZPName* name = zpNameIntern(key);
  ZPDict* previous = nullptr;
  bool changed = false;
  int rc = forParaEnds(first, last, [&](ZPTLine* l) {
    ZPDict* dict = zpTLGetParaAttribs(l, nullptr);
    if (!dict || dict == previous) return 0;
    ZPObj* present = zpStyleLookup(dict, name, nullptr);
    if (present && zpObjEqual(present, value)) {
      previous = dict;
      return 0;
    }
    bool recording = zpDocNotReflowing(docOf(l)) != 0;
    if (recording)
      if (int r = zpTLSaveChainSnapShots(l)) return r;
    // The layout record only asks undo to lay the line out again: it goes first, so that a record
    // that cannot be made fails the edit before the paragraph changes.
    if (recording)
      if (int r = zpSelectUndoStatus(zpTLSaveLineUndo(l))) return r;
    // Records the old value and gives a paragraph on a shared style its own derived dictionary.
    if (int r = zpTLSetParaAttr(l, key, value)) return r;
    changed = true;
    // The dictionary now held: a next paragraph on the same shared style still needs its change.
    previous = zpTLGetParaAttribs(l, nullptr);
    return 0;
  });
  if (rc) return rc;
  if (changed && relayout) {
    ZPTLSelect* widened = zpTLSelectRange(first, firstIndex, last, last->count - 1);
    if (widened) zpTLSelectRelayout(widened);
    free(widened);
  }
  return 0;
}

ZPObj* zpTLSelectGetCommonParaAttrib(ZPTLSelect* s, const char* key, const char* format) {
  ZPTLine *first = nullptr, *last = nullptr;
  int32_t firstIndex = 0;
  if (!key || !paraRange(s, &first, &firstIndex, &last)) return nullptr;
  ZPObj* reference = zpTLGetParaAttr(zpTLGetParaFirstLine(first), key);
  int differ = forParaEnds(first, last, [&](ZPTLine* l) {
    ZPObj* theirs = zpTLGetParaAttr(l, key);
    if (!theirs || !reference) return theirs != reference ? 1 : 0;
    return (format ? zpObjEqualAsText(theirs, reference, format) : zpObjEqual(theirs, reference)) ? 0 : 1;
  });
  return differ ? nullptr : reference;
}

ZPDict* zpTLSelectGetCommonParaStyle(ZPTLSelect* s) {
  ZPTLine *first = nullptr, *last = nullptr;
  int32_t firstIndex = 0;
  if (!paraRange(s, &first, &firstIndex, &last)) return nullptr;
  ZPDict* reference = zpTLGetParaAttribs(first, nullptr);
  if (!reference) return nullptr;
  int differ = forParaEnds(first, last, [&](ZPTLine* l) {
    ZPDict* theirs = zpTLGetParaAttribs(l, nullptr);
    return theirs == reference || zpStyleSameName(reference, theirs) ? 0 : 1;
  });
  return differ ? nullptr : reference;
}

int zpTLSelectSetParaReal(ZPTLSelect* s, const char* key, float value) {
  ZPObj v = realObj(value);
  return eachPara(s, [&](ZPTLine* l, ZPDict*) { return zpTLSetParaAttr(l, key, &v); });
}

int zpTLSelectSetLeadingMode(ZPTLSelect* s, const char* mode) {
  return eachPara(s, [&](ZPTLine* l, ZPDict*) { return zpTLSetLeadingMode(l, mode); });
}

int zpTLSelectSetListType(ZPTLSelect* s, int32_t listType) {
  if (!s) return 0;
  ZPTLSelect* whole = zpTLSelectExtendToParas(s);
  if (!whole) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  *s = *whole;
  free(whole);
  return eachPara(s, [&](ZPTLine* l, ZPDict* attribs) {
    if (l->count == 0) return 0;
    zpTLSetParaChanged(l);
    dvkErrorClear();
    // 0 also means "already at that level": only a recorded error is a refusal.
    if (zpTLSetListLevel(l, attribs, listType, -1) == 0) return dvkErrorGetCode();
    return 0;
  });
}

int zpTLShiftIndent(ZPTLine* line, float distance) {
  if (!line || line->count == 0) return 0;
  zpTLSetParaChanged(line);
  float tabShift = distance;
  auto listType = int32_t(zpTLGetParaReal(line, "ListType"));
  if (listType != 0) {
    auto level = std::max(int32_t(zpTLGetParaReal(line, "ListLevel")), int32_t(1));
    int32_t next = distance > 0 ? level + 1 : std::max(level - 1, int32_t(1));
    if (next == level) return 0;
    dvkErrorClear();
    if (zpTLSetListLevel(line, zpTLGetParaAttribs(line, nullptr), listType, next) == 0 && dvkErrorGetCode())
      return dvkErrorGetCode();
    tabShift = zpDocListIndentDelta(docOf(line), level, next);
  } else {
    if (int rc = zpSelectUndoStatus(zpTLSaveIndentUndo(line, distance))) return rc;
    ZPObj v = realObj(std::max(zpTLGetParaReal(line, "StartIndent") + distance, 0.0f));
    if (int rc = zpTLSetParaAttr(line, "StartIndent", &v)) return rc;
  }
  return zpTLShiftTabs(line, tabShift);
}

int zpTLSelectShiftIndent(ZPTLSelect* s, float distance) {
  return eachPara(s, [&](ZPTLine* l, ZPDict*) { return zpTLShiftIndent(l, distance); });
}

int zpTLSelectSetLeftLimit(ZPTLSelect* s, float value) {
  if (int rc = eachLine(s, [&](ZPTLine* l) { return l->left = value, 0; })) return rc;
  zpTLSelectRelayout(s);
  return 0;
}

int zpTLSelectSetRightLimit(ZPTLSelect* s, float value) {
  if (int rc = eachLine(s, [&](ZPTLine* l) { return l->right = value, 0; })) return rc;
  zpTLSelectRelayout(s);
  return 0;
}

int zpTLSelectSetRunaround(ZPTLSelect* s, int on) {
  return eachLine(s, [&](ZPTLine* l) {
    l->left = l->box.left;
    l->right = l->box.right;
    zpTLSetRunaround(l, on);
    if (!on) return 0;
    ZPTLine* prev = l->prev;
    // A paragraph's last line keeps the right edge of the lines above it. The lines compared may
    // stand in other boxes of the chain (columns side by side): each edge is taken in this line's
    // box coordinates first.
    if (zpTLEndsWithParaMark(l) && prev) {
      ZPTLine* ref = l->next ? l->next : prev->prev;
      float prevRight = prev->box.right - zpTLGetGalleyOffsetX(l, prev);
      if (ref && std::fabs(prevRight - (ref->box.right - zpTLGetGalleyOffsetX(l, ref))) <= 0.25f)
        l->right = prevRight;
    }
    // An indented first line keeps its left limit where its text starts: a line with limits of its
    // own is written from its left limit on, with no indent added, so a limit lowered by the
    // paragraph's TextIndent would move the line left by that much when only its flow was fixed.
    return 0;
  });
}

void zpTLSetMarksRenderMode(ZPTLine* line, int mode) {
  for (ZPTLine* l = zpTLGetFirstLine(line); l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i]))
        if (zpFontIsSpecial(t->font)) zpTextSetRenderMode(l->chars[i], mode);
}

int zpTLSelectMakeTransSegments(ZPTLSelect* s) {
  ZPTLine *first = nullptr, *el = nullptr;
  int32_t firstIndex = 0, ei = 0;
  if (!zpTLSelBounds(s, &first, &firstIndex, &el, &ei)) return 0;
  ZPTLine* paraStart = first;
  for (ZPTLine* l = first; l; l = l->next) {
    if (!zpTLEndsWithParaMark(l)) continue;
    ZPTLSelect* para = zpTLSelectRange(paraStart, 0, l, l->count - 1);
    paraStart = l->next;
    if (!para) continue;
    int rc = zpTLSelectSetField(nullptr, para);
    if (rc == 0 && !zpTLSelectGetFieldDict(para)) {
      ZPDict* field = zpDocCreateFieldDict(l->page, "TRANSEG");
      if (!field) {
        free(para);
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      }
      ichar* text = zpTLSelectGetText(para);
      // Control characters but line ends read as spaces in the description.
      for (ichar* p = text; p && *p; p++)
        if (*p < 0x20 && *p != 0x0A && *p != 0x0D) *p = 0x20;
      rc = zpDictSetIString(field, "Description", text ? text : u"");
      free(text);
      if (rc == 0) rc = zpTLSelectSetField(field, para);
    }
    free(para);
    if (rc) return rc;
  }
  return 0;
}
