#include "content/zpform.h"

#include <cmath>
#include <cstring>

#include "content/zpresdict.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptext.h"

namespace {

ZPFormGroup* asForm(const ZPVisual* v) {
  return zpVisualIsFormGroup(v) ? reinterpret_cast<ZPFormGroup*>(const_cast<ZPVisual*>(v)) : nullptr;
}

ZPDict* streamDictOf(const ZPVisual* form) {
  ZPFormGroup* f = asForm(form);
  return f && f->stream ? f->stream->dict : nullptr;
}

// Calls fn for every visual below g, entering every group but Shade and Text groups when asked.
template <typename Fn>
void walkChildren(ZPVisual* g, bool skipShadeAndText, Fn&& fn) {
  // Iterative over the tree; depth is bounded by the group nesting the parser allows.
  ZPVisual* stack[2048];
  int top = 0;
  ZPVisual* v = zpGroupGetFirstChild(g);
  for (;;) {
    while (v) {
      fn(v);
      bool enter = zpVisualIsGroup(v) && !(skipShadeAndText && (zpGroupIsShade(v) || zpGroupIsText(v)));
      if (enter && zpGroupGetFirstChild(v) && top < 2048) {
        stack[top++] = v->next;
        v = zpGroupGetFirstChild(v);
      } else {
        v = v->next;
      }
    }
    if (top == 0) return;
    v = stack[--top];
  }
}

}  // namespace

ZPVisual* zpVisualGetEnclosingForm(ZPVisual* v) { return v ? zpVisualGetParentForm(v) : nullptr; }

void zpPageClearFormsModified(ZPPage* page) {
  if (!page) return;
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = v->next) {
    if (ZPFormGroup* f = asForm(v)) f->modified = 0;
    if (!zpVisualIsGroup(v) || zpGroupIsShade(v) || zpGroupIsText(v)) continue;
    walkChildren(v, true, [](ZPVisual* c) {
      if (ZPFormGroup* f = asForm(c)) f->modified = 0;
    });
  }
}

int zpFormIsInteractive(const ZPVisual* form) {
  ZPFormGroup* f = asForm(form);
  return f && f->fields ? 1 : 0;
}

int zpFormHasGroup(const ZPVisual* form) {
  ZPDict* dict = streamDictOf(form);
  return dict && zpDictFind(dict, zpNameIntern("Group")) ? 1 : 0;
}

int zpFormHasOpacity(const ZPVisual* form) {
  if (!asForm(form) || !form->extGStateStack) return 0;
  double product = 1;
  for (int i = form->extGStateTop; i >= 0; i--) {
    ZPDict* gs = form->extGStateStack[i];
    ZPDictEntry* e = gs ? zpDictFind(gs, zpNameIntern("ca")) : nullptr;
    if (!e) continue;
    if (e->value.kind == ZPOBJ_REAL) product *= e->value.payload.f;
    else if (e->value.kind == ZPOBJ_INT) product *= static_cast<double>(e->value.payload.i);
  }
  return std::fabs(product - 1) >= 5e-4 ? 1 : 0;
}

int zpFormHasFieldText(const ZPVisual* form, int* out) {
  int found = 0;
  if (asForm(form)) {
    walkChildren(const_cast<ZPVisual*>(form), false, [&](ZPVisual* c) {
      if (!found && c->type == ZPVISUAL_TEXT && zpTextHasField(c)) found = 1;
    });
  }
  if (out) *out = found;
  return found;
}

int zpVisualListHasFieldText(const ZPVisual* v) {
  for (; v; v = v->next) {
    if (v->type == ZPVISUAL_TEXT && zpTextHasField(v)) return 1;
    if (zpVisualIsGroup(v)) {
      int found = 0;
      walkChildren(const_cast<ZPVisual*>(v), false, [&](ZPVisual* c) {
        if (!found && c->type == ZPVISUAL_TEXT && zpTextHasField(c)) found = 1;
      });
      if (found) return 1;
    }
  }
  return 0;
}

int zpFormCanInline(const ZPVisual* form) {
  if (!asForm(form) || zpFormHasFieldText(form, nullptr)) return 0;
  if (zpVisualIsRemoved(form)) return 1;
  ZPDict* dict = streamDictOf(form);
  bool headerStamp = dict && zpDictFind(dict, zpNameIntern("DravikHeader"));
  return zpFormIsInteractive(form) || headerStamp || zpFormHasGroup(form) || zpFormHasOpacity(form) ? 0 : 1;
}

ZPDict* zpFormGetResources(const ZPVisual* form) {
  ZPDict* dict = streamDictOf(form);
  return dict ? zpDictProbeDict(dict, "Resources") : nullptr;
}

const char* zpFormFindExtGStateName(ZPDict* streamDict, const ZPObj* value) {
  if (!streamDict) return nullptr;
  return zpResDictFindName(zpDictProbeDict(streamDict, "Resources"), "ExtGState", value);
}

int zpFormCopyStreamDict(ZPStream* dest, ZPStream* src) {
  if (!dest || !src || !dest->dict || !src->dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpFormCopyStreamDict: missing stream");
    return DVK_ERR_MISSING_ARGS;
  }
  for (ZPDictEntry* e = zpDictFirstEntry(src->dict); e; e = zpDictNextEntry(e)) {
    if (!strcmp(e->key, "Filter") || !strcmp(e->key, "Length")) continue;
    int rc = zpDictPut(dest->dict, zpNameIntern(e->key), &e->value);
    if (rc) return rc;
  }
  return 0;
}

int zpFormFlushResources(ZPVisual* form) {
  ZPDict* resources = zpFormGetResources(form);
  dvkErrorClear();
  return resources ? zpResDictTmpResFlush(resources) : 0;
}

int zpFormApplyMatrixToShadings(ZPVisual* form, int flag) {
  (void)flag;
  ZPDict* dict = streamDictOf(form);
  if (!dict) return 0;
  ZPObj* matrix = zpDictProbe(dict, "Matrix");
  if (!matrix) return 0;
  if (matrix->kind != ZPOBJ_ARRAY || !matrix->payload.array) {
    DVKERR(DVK_ERR_TYPE_CHECK, "zpFormApplyMatrixToShadings: Matrix is not an array");
    return DVK_ERR_TYPE_CHECK;
  }
  bool shading = false;
  walkChildren(form, false, [&](ZPVisual* c) {
    if (zpGroupIsShade(c)) shading = true;
  });
  // Moving the Matrix onto a shading's pattern is the editing layer's pattern change.
  return shading ? dvkErrorNotInVersion("zpPathTransformPattern") : 0;
}

int zpFormModifyStream(ZPPage* page, ZPVisual* form) {
  (void)page;
  (void)form;
  return dvkErrorNotInVersion("zpFormModifyStream");
}

int zpFormCreateContentStream(ZPPage* page, ZPStream* stream, ZPVisual* first, ZPVisual* stop) {
  (void)page;
  (void)stream;
  (void)first;
  (void)stop;
  return dvkErrorNotInVersion("zpFormCreateContentStream");
}

ZPVisual* zpFormCreateFromVisuals(ZPDoc* doc, ZPPage* page, ZPDict* resources, ZPVisual* first, ZPVisual* last,
                                  ZPStream* stream, int relative) {
  (void)doc;
  (void)page;
  (void)resources;
  (void)first;
  (void)last;
  (void)stream;
  (void)relative;
  dvkErrorNotInVersion("zpFormCreateFromVisuals");
  return nullptr;
}
