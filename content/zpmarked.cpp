#include "content/zpmarked.h"

#include <cstring>

#include "content/zpcontentstate.h"
#include "content/zptextvisualhooks.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zptag.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

ZPPage* targetOf(ZPParseContext* context) { return static_cast<ZPPage*>(zpParseContextGetTarget(context)); }

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(zpNameGetStr(value->payload.name), text) == 0;
}

ZPDict* dictOf(const ZPObj* value) { return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr; }

int fail(int code, const char* message) {
  DVKERR(code, "%s", message);
  return code;
}

// Pops one operand into out (a copy: the slot is reused by the next push).
int popObj(ZPParseContext* context, ZPObj* out) {
  ZPObj* value = zpParseContextPop(context);
  if (!value) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  *out = *value;
  return 0;
}

// A mark visual with the innermost layer as its membership, locked inside a DravikLock mark.
ZPVisual* makeMark(ZPParseContext* context, ZPPage* page, uint8_t type, const ZPObj* tag) {
  ZPVisual* v = zpVisualCreate(page->visPool, type, static_cast<ZPDict*>(zpParseContextGetLayer(context)));
  if (!v) return nullptr;
  if (tag) v->tag = *tag;
  int locked = 0, redacted = 0;
  zpParseContextGetTagState(context, &locked, &redacted);
  if (locked) v->locked = 1;
  return v;
}

ZPMarkVisual* asMark(ZPVisual* v) { return reinterpret_cast<ZPMarkVisual*>(v); }

// A named Properties resource, searched in the open forms' resources, the page and its ancestors;
// where gives the resources dictionary that held it.
ZPObj* findProperties(ZPPage* page, const ZPObj* name, ZPDict** where) {
  *where = nullptr;
  ZPObj* found = zpPageFindResourceIn(page, "Properties", zpNameGetStr(name->payload.name), where);
  if (!found) dvkErrorClear();
  return found;
}

// The properties brought to a dictionary (any other value wrapped under Props), linked to the
// structure tree, stamped with TagName and PageNo and pushed with what the mark did.
int pushProperties(ZPParseContext* context, ZPPage* page, const ZPObj* tag, const ZPObj* properties, uint8_t marks) {
  ZPDict* dict = dictOf(properties);
  // The stamps below are for this reading only: a dictionary of the file gets them on a copy, so
  // that saving never writes them into the file's own objects.
  if (dict && !dvkChainContains(zpParseContextGetPool(context), dict)) {
    ZPDict* copy = zpDictCreateInPool(page->doc, zpParseContextGetPool(context));
    if (!copy || zpDictCopyEntries(copy, dict) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    dict = copy;
  }
  if (!dict) {
    dict = zpDictCreateInPool(page->doc, zpParseContextGetPool(context));
    if (!dict) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (properties && properties->kind != ZPOBJ_NULL) {
      int rc = zpDictPut(dict, zpNameIntern("Props"), properties);
      if (rc) return rc;
    }
  }
  ZPObj value{};
  zpObjSetDict(dict, &value);
  // A structure link that cannot be made (an untagged file with MCIDs) must not unpair the mark.
  if (zpTagSetStructDef(context, &value) != 0) dvkErrorClear();
  int rc = zpDictPut(dict, zpNameIntern("TagName"), tag);
  if (!rc) rc = zpDictPutInt(dict, "PageNo", page->index);
  if (rc) return rc;
  return zpParseContextTagPushMark(context, &value, marks);
}

// Pushes a layer dictionary; the marks it leaves for the EMC.
uint8_t pushLayer(ZPParseContext* context, ZPDict* dict, bool* accepted) {
  int32_t before = context->layerTop;
  *accepted = zpLayerPush(context, dict) != 0;
  return context->layerTop > before ? ZP_MARK_PUSHED_LAYER : 0;
}

struct TextMarker {
  const char* tag;
  uint32_t flags;
  int8_t lines;
  int8_t tabs;
};
constexpr TextMarker kTextMarkers[] = {
    {"LineBreak", ZP_TEXT_LINE_BREAK, 1, 0}, {"ParaBreak", ZP_TEXT_PARA_BREAK, 1, 0},
    {"TabTrailers", ZP_TEXT_TAB_TRAILERS, 0, 0}, {"LineWrap", ZP_TEXT_LINE_WRAP, 0, 0},
    {"Space", ZP_TEXT_SPACE, 0, 0}, {"LineHyphen", ZP_TEXT_LINE_HYPHEN, 0, 0},
    {"Tab", ZP_TEXT_TAB, 0, 1}, {"LTR", ZP_TEXT_LTR, 0, 0}, {"RTL", ZP_TEXT_RTL, 0, 0},
};

// A number entry of a dictionary as a float (integer or real).
bool numberOf(ZPDict* dict, const char* key, float* out) {
  ZPObj* v = dict ? zpDictProbe(dict, key) : nullptr;
  if (!v || (v->kind != ZPOBJ_INT && v->kind != ZPOBJ_REAL)) return false;
  *out = zpObjRealValue(v);
  return true;
}

// The private DP marks: true when handled (no visual).
bool privateDP(ZPParseContext* context, ZPPage* page, const ZPObj* tag, ZPDict* props) {
  if (!props || !tag || tag->kind != ZPOBJ_NAME) return false;
  float value = 0;
  if (nameIs(tag, "DravikTw") && numberOf(props, "Tw", &value)) {
    page->run->privateWordSpacing = value;
    return true;
  }
  if (nameIs(tag, "DravikCID")) {
    ZPObj* ci = zpDictProbe(props, "CI");
    if (ci && ci->kind == ZPOBJ_INT) {
      page->run->currentCharId = static_cast<uint16_t>(ci->payload.i);
      return true;
    }
  }
  if (nameIs(tag, "DravikFontSize") && numberOf(props, "v", &value)) {
    context->fontSizeOverride = value;
    return true;
  }
  // Stored galley dicts are registered (or, stale, dropped); other DravikObject dicts stay DP
  // visuals, so that they are written back as they came.
  if (nameIs(tag, "DravikObject")) {
    const ZPTextVisualHooks* hooks = zpVisualTextHooks();
    return hooks && hooks->takeStoredGalley && hooks->takeStoredGalley(context, page, props) != 0;
  }
  return false;
}

}  // namespace


int zpLayerPush(ZPParseContext* context, ZPDict* dict) {
  if (!context || !dict) return 0;
  ZPObj* type = zpDictProbe(dict, "Type");
  const char* kind = type && type->kind == ZPOBJ_NAME ? zpNameGetStr(type->payload.name) : "";
  if (strcmp(kind, "OCG") != 0 && strcmp(kind, "OCMD") != 0) {
    dvkErrorClear();
    return 0;
  }
  // The private mark lets EMC know that its properties are a layer; the writer leaves it out.
  ZPObj mark{};
  mark.kind = ZPOBJ_OPERATOR;
  zpDictPut(dict, zpNameIntern("Is_OCG"), &mark);
  if (context->layerTop >= 0) {
    for (int32_t i = 0; i <= context->layerTop; i++) {
      if (context->layerStack[i] == dict) {
        dvkTrace(__FILE__, __LINE__, "Layer already in OC stack\n");
        return 1;
      }
    }
    // The nesting is this reading's knowledge, not the file's: the parent is a private entry that
    // the writer leaves out, so a saved file keeps its layers as they were.
    auto* parent = static_cast<ZPDict*>(context->layerStack[context->layerTop]);
    ZPObj value{};
    value.kind = ZPOBJ_OPERATOR;
    value.payload.p = parent;
    if (parent != dict) zpDictPut(dict, zpNameIntern("Parent"), &value);
  }
  if (context->layerTop + 1 >= ZP_LAYERSTACK_SIZE) {
    dvkTrace(__FILE__, __LINE__, "*** Layer Stack Overflow ***\n");
    return 1;
  }
  context->layerStack[++context->layerTop] = dict;
  return 1;
}

int zpMarkIsCharIdSpan(const ZPObj* tag, ZPDict* properties) {
  if (!properties) return 0;
  if (tag) {
    if (!nameIs(tag, "Span") && !nameIs(tag, "DravikSpan")) return 0;
  } else {
    ZPObj* tagName = zpDictProbe(properties, "TagName");
    if (tagName && !nameIs(tagName, "Span") && !nameIs(tagName, "DravikSpan")) return 0;
  }
  ZPObj* ci = zpDictProbe(properties, "CI");
  if (!ci || ci->kind != ZPOBJ_INT) {
    dvkErrorClear();
    return 0;
  }
  ZPObj* pageNo = zpDictProbe(properties, "PageNo");
  int32_t expected = pageNo && pageNo->kind == ZPOBJ_INT ? (tag ? 2 : 3) : 1;
  return zpDictGetCount(properties) == expected;
}

int zpfBDC(ZPParseContext* context, ZPObj*) {
  if (!context) return 0;
  if (zpParseContextCount(context) < 2) {
    zpParseContextClear(context);
    return fail(DVK_ERR_STACK_UNDERFLOW, "BDC");
  }
  ZPObj props{}, tag{};
  int rc = popObj(context, &props);
  if (!rc) rc = popObj(context, &tag);
  if (rc) return rc;
  ZPPage* page = targetOf(context);
  if (!page) return fail(DVK_ERR_PARSING, zpGStrTr("Page NULL for BDC"));

  if (nameIs(&tag, "DravikGroup")) {
    uint8_t marks = ZP_MARK_NO_VISUAL;
    int32_t level = page->run->dravikGroupLevel + 1;
    if (zpPageHasValidStructure(page) && level >= 0 && level < ZP_DRAVIK_GROUP_LEVELS) {
      if (!zpPageBeginGroup(page, ZPGROUP_OPEN, &props)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      page->run->dravikGroupLevel = level;
      page->run->dravikGroupCounts[level] = 1;
      marks |= ZP_MARK_OPENED_GROUP;
    }
    return pushProperties(context, page, &tag, &props, marks);
  }

  if (nameIs(&tag, "OC") && props.kind == ZPOBJ_NAME) {
    ZPDict* where = nullptr;
    ZPObj* found = findProperties(page, &props, &where);
    if (ZPDict* layer = dictOf(found)) {
      bool accepted = false;
      uint8_t marks = pushLayer(context, layer, &accepted);
      if (accepted) {
        ZPObj value{};
        zpObjSetDict(layer, &value);
        return pushProperties(context, page, &tag, &value, marks | ZP_MARK_NO_VISUAL);
      }
    }
    if (!found) {
      // The layer is missing: the mark is kept as written, and paired with its EMC.
      ZPVisual* v = makeMark(context, page, ZPVISUAL_BDC, &tag);
      if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      asMark(v)->properties = props;
      zpPageAddVisual(page, v);
      return pushProperties(context, page, &tag, nullptr, 0);
    }
  }

  ZPVisual* v = makeMark(context, page, ZPVISUAL_BDC, &tag);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  asMark(v)->properties = props;
  ZPObj resolved = props;
  if (props.kind == ZPOBJ_NAME) {
    ZPDict* where = nullptr;
    if (ZPObj* found = findProperties(page, &props, &where)) {
      resolved = *found;
      asMark(v)->resources = where;
    }
  }
  uint8_t marks = 0;
  if (zpMarkIsCharIdSpan(&tag, dictOf(&resolved)))
    marks = ZP_MARK_NO_VISUAL;
  else
    zpPageAddVisual(page, v);
  return pushProperties(context, page, &tag, &resolved, marks);
}

int zpfBMC(ZPParseContext* context, ZPObj*) {
  if (!context) return 0;
  ZPObj tag{};
  int rc = popObj(context, &tag);
  if (rc) return rc;
  if (tag.kind != ZPOBJ_NAME) return fail(DVK_ERR_TYPE_CHECK, zpGStrTr("Name expected for BMC"));
  ZPPage* page = targetOf(context);
  if (!page) return fail(DVK_ERR_PARSING, zpGStrTr("Page NULL for BMC"));
  uint8_t marks = 0;
  if (nameIs(&tag, "DravikLock")) {
    marks = ZP_MARK_NO_VISUAL;
  } else {
    ZPVisual* v = makeMark(context, page, ZPVISUAL_BMC, &tag);
    if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpPageAddVisual(page, v);
  }
  return zpParseContextTagPushMark(context, &tag, marks);
}

int zpfEMC(ZPParseContext* context, ZPObj*) {
  if (!context) return 0;
  // A form closes only its own marks.
  if (context->tagTop < context->tagFloor) return 0;
  uint8_t marks = 0;
  ZPObj* popped = zpParseContextTagPopMark(context, &marks);
  if (!popped) {
    // An EMC without a mark is ignored.
    dvkErrorClear();
    return 0;
  }
  ZPPage* page = targetOf(context);
  if (!page) return 0;
  if ((marks & ZP_MARK_PUSHED_LAYER) && context->layerTop >= 0) zpParseContextLayerPop(context);
  if (marks & ZP_MARK_OPENED_GROUP) {
    int32_t level = page->run->dravikGroupLevel;
    if (level >= 0 && level < ZP_DRAVIK_GROUP_LEVELS && --page->run->dravikGroupCounts[level] <= 0) {
      page->run->dravikGroupLevel = level - 1;
      if (page->run->groupTop >= 0 && page->run->groupTop < ZP_GROUP_STACK_SIZE) {
        int rc = zpPageEndGroup(page, &page->run->groupStack[page->run->groupTop].group->header);
        if (rc) return rc;
        return zpPageCloseGroupsToDepth(page, page->run->gstateDepth);
      }
    }
    return 0;
  }
  if (marks & ZP_MARK_NO_VISUAL) return 0;
  ZPVisual* v = makeMark(context, page, ZPVISUAL_EMC, nullptr);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageAddVisual(page, v);
  return 0;
}

int zpfMP(ZPParseContext* context, ZPObj*) {
  if (!context) return 0;
  ZPObj tag{};
  int rc = popObj(context, &tag);
  if (rc) return rc;
  ZPPage* page = targetOf(context);
  if (!page) return 0;
  if (tag.kind == ZPOBJ_NAME) {
    // The text markers are the editor's own; on a page whose structure it cannot trust, named
    // points are passed over.
    if (!zpPageHasValidStructure(page)) return 0;
    if (nameIs(&tag, "TextAttribsEnd")) {
      context->textAttribs = nullptr;
      return 0;
    }
    for (const TextMarker& m : kTextMarkers) {
      if (!nameIs(&tag, m.tag)) continue;
      context->textFlags |= m.flags;
      context->textLineCount += m.lines;
      context->textTabCount += m.tabs;
      return 0;
    }
  }
  ZPVisual* v = makeMark(context, page, ZPVISUAL_MP, &tag);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  zpPageAddVisual(page, v);
  return 0;
}

int zpfDP(ZPParseContext* context, ZPObj*) {
  if (!context) return 0;
  ZPObj props{}, tag{};
  int rc = popObj(context, &props);
  if (!rc) rc = popObj(context, &tag);
  if (rc) return rc;
  ZPPage* page = targetOf(context);
  if (!page) return 0;
  ZPDict* where = nullptr;
  ZPObj* resolved = &props;
  if (props.kind == ZPOBJ_NAME) {
    resolved = findProperties(page, &props, &where);
    if (!resolved) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Missing Properties resource '%s'"), zpNameGetStr(props.payload.name));
      return DVK_ERR_NO_SUCH_OBJECT;
    }
  }
  if (privateDP(context, page, &tag, dictOf(resolved))) return 0;
  ZPVisual* v = makeMark(context, page, ZPVISUAL_DP, &tag);
  if (!v) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  asMark(v)->properties = props;
  asMark(v)->resources = where;
  zpPageAddVisual(page, v);
  return 0;
}
