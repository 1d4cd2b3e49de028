/*
 * Answers questions about Form groups on a page, rewrites a form's content stream from its
 * visuals, and turns a run of visuals into a new Form group. Writing goes through the page: the
 * content is written to a temporary file with the page's own parsing state, deflated into a
 * stream, and then entered as an XObject resource. Because that state is shared with whatever else
 * works on the page, SavedParseState holds a copy of it around the writing. The tests and searches
 * rest on two helpers, asForm, which gives null for a visual that is no form, and walkChildren,
 * which visits everything below a group.
 */
#include "content/zpform.h"
#include "content/zpgstate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "content/zpcontentstate.h"
#include "content/zppagestream.h"
#include "content/zppattern.h"
#include "content/zpresdict.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpsettings.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "content/zpdisplaylist.h"
#include "content/zpvisual_transform.h"

namespace {

// The cast relies on the visual header standing at the very start of ZPFormGroup. It also drops
// const, so callers given a const visual must take care to read only.
ZPFormGroup* asForm(const ZPVisual* v) {
  return zpVisualIsFormGroup(v) ? reinterpret_cast<ZPFormGroup*>(const_cast<ZPVisual*>(v)) : nullptr;
}

// Null covers three cases at once: not a form, a form without a stream, and a stream without a
// dictionary.
ZPDict* streamDictOf(const ZPVisual* form) {
  ZPFormGroup* f = asForm(form);
  return f && f->stream ? f->stream->dict : nullptr;
}

// Calls fn for every visual below g, entering every group but Shade and Text groups when asked.
template <typename Fn>
void walkChildren(ZPVisual* g, bool skipShadeAndText, Fn&& fn) {
  // Iterative over the tree; depth is bounded by the group nesting the parser allows.
  ZPVisual* stack[2048];
  // The stack holds, for every group entered, the sibling to go on with afterwards. Visits are
  // therefore in document order, a group before its children: for A(B, C), D below g the order is
  // A, B, C, D.
  int top = 0;
  ZPVisual* v = zpGroupGetFirstChild(g);
  for (;;) {
    while (v) {
      fn(v);
      // A Shade or Text group that is not entered has itself still been passed to fn; only its
      // children are left out.
      bool enter = zpVisualIsGroup(v) && !(skipShadeAndText && (zpGroupIsShade(v) || zpGroupIsText(v)));
      // With all 2048 places in use, a further group is treated like a leaf and the walk goes on
      // with its sibling.
      if (enter && zpGroupGetFirstChild(v) && top < 2048) {
        // The sibling may be null; the inner loop then ends at once when it is taken back and the
        // next place is popped.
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
    // The walk below starts at the children, so the top-level visual has to be tested here.
    if (ZPFormGroup* f = asForm(v)) f->modified = 0;
    // Marks on forms below Shade and Text groups are left as they are, unlike in forEachForm,
    // which enters those groups too.
    if (!zpVisualIsGroup(v) || zpGroupIsShade(v) || zpGroupIsText(v)) continue;
    walkChildren(v, true, [](ZPVisual* c) {
      if (ZPFormGroup* f = asForm(c)) f->modified = 0;
    });
  }
}

namespace {

// Visits forms at every level, top-level ones included, each before the forms nested in it. A null
// page has none.
template <typename Fn>
void forEachForm(ZPPage* page, Fn&& fn) {
  for (ZPVisual* v = page ? zpPageGetFirstVisual(page) : nullptr; v; v = v->next) {
    if (ZPFormGroup* f = asForm(v)) fn(f);
    if (!zpVisualIsGroup(v)) continue;
    walkChildren(v, false, [&](ZPVisual* c) {
      if (ZPFormGroup* f = asForm(c)) fn(f);
    });
  }
}

}  // namespace

// The result points at the page's own visuals, so it holds good only while they exist. Together
// with zpPageSetFormsModified it can note the marks before some work and put them back after it.
std::vector<ZPVisual*> zpPageModifiedForms(ZPPage* page) {
  std::vector<ZPVisual*> marked;
  forEachForm(page, [&](ZPFormGroup* f) {
    if (f->modified) marked.push_back(&f->group.header);
  });
  return marked;
}

void zpPageSetFormsModified(ZPPage* page, const std::vector<ZPVisual*>& marked) {
  forEachForm(page, [&](ZPFormGroup* f) {
    // The list is the whole truth: a form that is not in it loses its mark, so an empty list
    // clears every form visited.
    f->modified = std::find(marked.begin(), marked.end(), &f->group.header) != marked.end() ? 1 : 0;
  });
}

int zpFormIsInteractive(const ZPVisual* form) {
  ZPFormGroup* f = asForm(form);
  return f && f->fields ? 1 : 0;
}

// Only the presence of the Group entry counts; its value is not looked at.
int zpFormHasGroup(const ZPVisual* form) {
  ZPDict* dict = streamDictOf(form);
  return dict && zpDictFind(dict, zpNameIntern("Group")) ? 1 : 0;
}

// Multiplies the ca values of all graphics state dictionaries on the form's stack; a dictionary
// without ca, or with one that is no number, counts as 1. Values of 0.5 and 0.5 give 0.25 and the
// answer 1.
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
  // The tolerance hides rounding: a product of 0.9996 is off by 0.0004 and still counts as opaque,
  // while 0.999 does not.
  return std::fabs(product - 1) >= 5e-4 ? 1 : 0;
}

int zpFormHasFieldText(const ZPVisual* form, int* out) {
  int found = 0;
  if (asForm(form)) {
    // The walk cannot be broken off, so after the first hit the remaining visuals are merely
    // passed over without asking for their fields.
    walkChildren(const_cast<ZPVisual*>(form), false, [&](ZPVisual* c) {
      if (!found && c->type == ZPVISUAL_TEXT && zpTextHasField(c)) found = 1;
    });
  }
  if (out) *out = found;
  return found;
}

// Takes in the given visual, all siblings after it and everything below them, whereas
// zpFormHasFieldText looks only below one form.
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
  // Field text is tested ahead of everything else, so even a removed form that holds some is
  // refused.
  if (!asForm(form) || zpFormHasFieldText(form, nullptr)) return 0;
  // For a removed form the remaining tests do not matter.
  if (zpVisualIsRemoved(form)) return 1;
  ZPDict* dict = streamDictOf(form);
  bool headerStamp = dict && zpDictFind(dict, zpNameIntern("DravikHeader"));
  // Each of these ties the content to the form as a unit: its fields, its header mark, its Group
  // entry or an opacity other than 1. One of them is enough to refuse.
  return zpFormIsInteractive(form) || headerStamp || zpFormHasGroup(form) || zpFormHasOpacity(form) ? 0 : 1;
}

ZPDict* zpFormGetResources(const ZPVisual* form) {
  ZPDict* dict = streamDictOf(form);
  return dict ? zpDictProbeDict(dict, "Resources") : nullptr;
}

// The search is confined to the ExtGState category of the form's own Resources; the page's
// resources are not tried.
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
    // Filter and Length describe the encoded bytes of the source, and the destination has bytes of
    // its own. All other keys are copied, BBox and Matrix too, so a caller wanting different ones
    // must put them afterwards.
    if (!strcmp(e->key, "Filter") || !strcmp(e->key, "Length")) continue;
    int rc = zpDictPut(dest->dict, zpNameIntern(e->key), &e->value);
    // Entries copied before a failure stay in the destination.
    if (rc) return rc;
  }
  return 0;
}

int zpFormFlushResources(ZPVisual* form) {
  ZPDict* resources = zpFormGetResources(form);
  // Having no Resources is a normal answer here, so anything the probing recorded is cleared
  // before the flush. An error recorded earlier goes with it, so a caller must have taken its code
  // by now.
  dvkErrorClear();
  return resources ? zpResDictTmpResFlush(resources) : 0;
}

int zpFormApplyMatrixToShadings(ZPVisual* form, int flag) {
  ZPDict* dict = streamDictOf(form);
  if (!dict) return 0;
  if (!zpDictProbe(dict, "Matrix")) return 0;
  ZPMatrix m;
  // A Matrix that is present but cannot be read is an error, whereas a missing one means there is
  // nothing to do.
  if (int rc = zpDictGetMatrix(dict, "Matrix", &m)) return rc;
  // Every pattern-painted shape below the form (shading shapes among them) takes the Matrix onto
  // its pattern; paths of other paints are left as they are by the pattern change itself.
  int rc = 0;
  walkChildren(form, false, [&](ZPVisual* c) {
    // After the first failure the walk runs on without changing more; patterns already transformed
    // are not turned back.
    if (!rc && c->type == ZPVISUAL_PATH) rc = zpPathTransformPattern(c, &m, flag);
  });
  return rc;
}

namespace {

// The page's parsing state: the graphics state, its stack and the parse fields that follow them,
// with the form-resource stack and the writer's counters. Writing a form's content runs the writer
// on the page's own state; this puts it back on every way out, failures included.
class SavedParseState {
 public:
  // The copy lives on the heap because it includes the whole graphics state stack, which would be
  // a heavy load for a call stack. Create it before the first change that has to be undone.
  explicit SavedParseState(ZPPage* page) : page_(page), saved_(std::make_unique<Fields>()) {
    Fields& f = *saved_;
    f.gstate = page->run->gstate;
    f.gstateDepth = page->run->gstateDepth;
    // Only the saved states below the depth are live.
    std::copy(page->run->gstateStack, page->run->gstateStack + liveStates(f.gstateDepth), f.gstateStack);
    f.cmMatrix = page->run->cmMatrix;
    f.clipTextCount = page->run->clipTextCount;
    f.gstateMark = page->run->gstateMark;
    // For the work areas only the pointers are kept, not what they point to.
    f.gstateWork = page->run->gstateWork;
    f.pathWork = page->run->pathWork;
    f.clipWork = page->run->clipWork;
    f.formResourceTop = page->run->formResourceTop;
    std::copy(std::begin(page->run->formResources), std::end(page->run->formResources), std::begin(f.formResources));
    std::copy(std::begin(page->run->writerCounters), std::end(page->run->writerCounters), std::begin(f.writerCounters));
    f.currentCharId = page->run->currentCharId;
  }
  // Two owners of one saved state would both write it back, the later one over newer values.
  SavedParseState(const SavedParseState&) = delete;
  SavedParseState& operator=(const SavedParseState&) = delete;
  ~SavedParseState() { restore(); }

  void restore() {
    // Makes a second call harmless: after an explicit restore the destructor finds nothing left to
    // put back.
    if (!saved_) return;
    const Fields& f = *saved_;
    page_->run->gstate = f.gstate;
    // The count comes from the saved depth, not from the page's present one, which the writer may
    // have changed.
    std::copy(f.gstateStack, f.gstateStack + liveStates(f.gstateDepth), page_->run->gstateStack);
    page_->run->gstateDepth = f.gstateDepth;
    page_->run->cmMatrix = f.cmMatrix;
    page_->run->clipTextCount = f.clipTextCount;
    page_->run->gstateMark = f.gstateMark;
    page_->run->gstateWork = f.gstateWork;
    page_->run->pathWork = f.pathWork;
    page_->run->clipWork = f.clipWork;
    page_->run->formResourceTop = f.formResourceTop;
    std::copy(std::begin(f.formResources), std::end(f.formResources), std::begin(page_->run->formResources));
    std::copy(std::begin(f.writerCounters), std::end(f.writerCounters), std::begin(page_->run->writerCounters));
    page_->run->currentCharId = f.currentCharId;
    saved_.reset();
  }

 private:
  // Keeps the copying inside the array whatever the depth says: a depth of -1 copies nothing, and
  // one beyond ZP_GSTATE_STACK_SIZE copies just the full array.
  static int32_t liveStates(int32_t depth) { return std::clamp<int32_t>(depth, 0, ZP_GSTATE_STACK_SIZE); }

  struct Fields {
    ZPGState gstate;
    ZPGState gstateStack[ZP_GSTATE_STACK_SIZE];
    int32_t gstateDepth;
    ZPMatrix cmMatrix;
    int32_t clipTextCount;
    int32_t gstateMark;
    ZPExtGStateCache* gstateWork;
    ZPPathWork* pathWork;
    ZPClipWork* clipWork;
    int32_t formResourceTop;
    ZPDict* formResources[ZPPAGE_FORM_RESOURCE_STACK];
    int32_t writerCounters[4];
    uint16_t currentCharId;
  };
  ZPPage* page_;
  std::unique_ptr<Fields> saved_;
};

int tmpFileFailed(const char* format) {
  // Read before any other call, since translating the message or recording the error could change
  // errno.
  int err = errno;
  DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr(format), strerror(err));
  return DVK_ERR_OPEN_FAILED;
}

// Deflates the content file into a stream; a file that had to take a new name is registered for
// deletion under that name as well.
ZPStream* compressInto(ZPDoc* doc, char* path, ZPStream* stream, const char* caller) {
  // _compressFile may rewrite the path in place, so the old name has to be copied for the
  // comparison.
  std::string before = path;
  ZPStream* out = _compressFile(doc, path, stream, caller);
  // Checked before the result is returned, so a renamed file is registered even when the
  // compression failed. A failed registration turns a finished stream into a failure.
  if (before != path && zpDocAddTempFile(doc, path) != 0) return nullptr;
  return out;
}

// A new array of four reals [left bottom right top].
ZPArray* boxArray(ZPDoc* doc, const ZPRect& box) {
  // The array is in the pool of the document's file, so the failure paths have nothing to free.
  ZPArray* a = zpArrayCreateInPool(doc, 4, zpDocFile(doc)->pool);
  if (!a) return nullptr;
  ZPObj v;
  float values[4] = {box.left, box.bottom, box.right, box.top};
  for (int i = 0; i < 4; i++)
    if (zpArraySet(a, i, zpObjSetReal(values[i], &v)) != 0) return nullptr;
  return a;
}

// Whether another Form group of the page (not removed) still draws the stream.
bool streamDrawnElsewhere(ZPPage* page, ZPVisual* form, ZPStream* stream) {
  for (ZPVisual* v = zpPageGetFirstVisual(page); v; v = zpVisualWalkNext(v)) {
    // The form itself is passed over because it is about to take another stream.
    if (v == form || zpVisualIsRemoved(v)) continue;
    ZPFormGroup* f = asForm(v);
    if (f && f->stream == stream) return true;
  }
  return false;
}

// Removes the XObject entry naming the old stream from the nearest enclosing form's resources that
// list the form's name, else from the page's.
void dropOldEntry(ZPPage* page, ZPVisual* form, ZPFormGroup* f) {
  if (!f->resourceName) return;
  ZPDict* holder = nullptr;
  // Goes outwards and stops at the first enclosing form that lists the name, since the same name
  // may stand for something else further out.
  for (ZPVisual* outer = zpVisualGetEnclosingForm(form); outer && !holder; outer = zpVisualGetEnclosingForm(outer)) {
    ZPDict* xobjects = zpDictProbeDict(zpFormGetResources(outer), "XObject");
    if (xobjects && zpDictFind(xobjects, f->resourceName)) holder = xobjects;
  }
  if (!holder) holder = zpDictProbeDict(page->resources, "XObject");
  ZPDictEntry* e = holder ? zpDictFind(holder, f->resourceName) : nullptr;
  if (!e) return;
  // Only the entry that named this stream, and only when no unchanged Do of it remains.
  ZPObj* value = e->value.kind == ZPOBJ_REF ? zpDocGetObj(holder->doc, e->value.payload.ref) : &e->value;
  // The name alone proves nothing: the entry is kept unless it leads, directly or by reference, to
  // the very stream being replaced.
  if (!value || value->kind != ZPOBJ_STREAM || value->payload.stream != f->stream) return;
  if (streamDrawnElsewhere(page, form, f->stream)) return;
  zpDictRemove(holder, f->resourceName);
}

}  // namespace

// Writes the form's children to a new stream and swaps it in for the old one. Everything that can
// fail while the new stream is being built comes before the swap, so up to then the form keeps its
// old stream, name and matrix. The new dictionary starts as a copy of the old one and then gets
// its own BBox and Matrix.
int zpFormModifyStream(ZPPage* page, ZPVisual* form) {
  ZPFormGroup* f = asForm(form);
  if (!page || !f || !f->stream || !f->stream->dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpFormModifyStream: no form stream");
    return DVK_ERR_MISSING_ARGS;
  }
  // A form-field appearance is rewritten through its widget's resources and finishing step.
  if (zpFormIsInteractive(form)) return dvkErrorNotInVersion("zpFormModifyStream (form-field appearance)");
  ZPDoc* doc = page->doc;
  ZPStream* old = f->stream;
  char path[ZPPAGE_PATH_SIZE];
  if (dvkTmpName(path, sizeof path) != 0) return tmpFileFailed("zpFormModifyStream: %s");

  // Copied by value before the writer runs; the BBox entry is made from it later.
  ZPRect box = form->bbox;
  int rc = 0;
  {
    // The inner block ends the saved state as soon as the writing is done, and also on the early
    // return. It is taken before the form's resources are pushed, so putting it back undoes the
    // push as well and no separate pop is needed.
    SavedParseState saved(page);
    if (zpFormGetResources(form) && (rc = zpPagePushFormResources(page, old->dict)) != 0) return rc;
    zpPageResetParseState(page);
    rc = zpPageStreamWrite(page, zpGroupGetFirstChild(form), nullptr, path, nullptr, old->dict);
  }
  // Registered before the result of the writing is looked at, so that a file left by a failed
  // write is deleted too.
  if (int added = zpDocAddTempFile(doc, path)) return added;
  if (rc) return rc;
  ZPStream* fresh = compressInto(doc, path, nullptr, "zpFormModifyStream");
  if (!fresh) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  // Must come before BBox and Matrix are put, because the copy brings the old values of both.
  if ((rc = zpFormCopyStreamDict(fresh, old)) != 0) return rc;
  ZPArray* bbox = boxArray(doc, box);
  if (!bbox) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if ((rc = zpDictPutArray(fresh->dict, "BBox", bbox)) != 0) return rc;
  // The old Matrix now lives in the visuals, which are written in page space.
  ZPArray* identity = zpArrayCreateInPool(doc, 6, zpDocFile(doc)->pool);
  ZPObj v;
  // Places 0 and 3 get 1 and the rest 0, which gives [1 0 0 1 0 0]. A failed set clears the
  // pointer, so one test after the loop covers both kinds of failure.
  for (int i = 0; identity && i < 6; i++)
    if (zpArraySet(identity, i, zpObjSetInt(i == 0 || i == 3 ? 1 : 0, &v)) != 0) identity = nullptr;
  if (!identity) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if ((rc = zpDictPutArray(fresh->dict, "Matrix", identity)) != 0) return rc;

  // Has to run while the form still holds its old stream and name, as both are used to find the
  // entry. From here on a failure does not bring the old state back.
  dropOldEntry(page, form, f);
  f->stream = fresh;
  // Keeps the matrix held in the group equal to the Matrix entry just written.
  zpMatrixSetIdentity(&f->formMatrix);
  if ((rc = zpPageAddFormResource(page, form, fresh->dict, "XObject")) != 0) return rc;
  // When no name is found for the new object, the previous one stays.
  if (ZPName* name = zpVisualFindTmpResourceName(page, form, fresh->dict->id, "XObject")) f->resourceName = name;
  return zpFormFlushResources(form);
}

// Unlike zpFormModifyStream, this fills a stream the caller already has and leaves BBox, Matrix
// and resource entries to the caller. The stream needs a dictionary, which is also handed to the
// writer.
int zpFormCreateContentStream(ZPPage* page, ZPStream* stream, ZPVisual* first, ZPVisual* stop) {
  if (!page || !stream || !stream->dict) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpFormCreateContentStream: no stream");
    return DVK_ERR_MISSING_ARGS;
  }
  char path[ZPPAGE_PATH_SIZE];
  if (dvkTmpName(path, sizeof path) != 0) return tmpFileFailed("zpFormCreateContentStream: %s");
  int rc = 0;
  {
    zpPageResetParseState(page);
    SavedParseState saved(page);
    rc = zpPageStreamWrite(page, first, stop, path, nullptr, stream->dict);
  }
  if (int added = zpDocAddTempFile(page->doc, path)) return added;
  if (rc) return rc;
  // The file is deflated into the given stream, so just success or failure is reported, not a new
  // stream.
  return compressInto(page->doc, path, stream, "zpFormCreateContentStream") ? 0 : dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
}

namespace {

// Looks only at pages already loaded and loads none; the page is recognised by the visual lying in
// its memory.
ZPPage* pageHolding(ZPDoc* doc, ZPVisual* v) {
  int32_t count = zpDocGetPageCount(doc);
  for (int32_t i = 0; i < count; i++) {
    ZPPage* page = zpDocGetLoadedPage(doc, i);
    if (page && zpPageOwnsMemory(page, v)) return page;
  }
  return nullptr;
}

ZPMatrix translation(float x, float y) { return ZPMatrix{1, 0, 0, 1, x, y}; }

}  // namespace

// Groups the visuals from first to last and gives the group a stream in one of two ways. With a
// stream given, the group is tied to it and scaled from its BBox. Without one, a new stream is
// made from the visuals and named in the given resources. The visuals must be siblings on one
// page, with last not before first.
ZPVisual* zpFormCreateFromVisuals(ZPDoc* doc, ZPPage* page, ZPDict* resources, ZPVisual* first, ZPVisual* last,
                                  ZPStream* stream, int relative) {
  if (!doc || !resources || !first || !last) {
    DVKERR(DVK_ERR_MISSING_ARGS, "zpFormCreateFromVisuals: missing argument");
    return nullptr;
  }
  if (!page) page = pageHolding(doc, first);
  if (!page) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpFormCreateFromVisuals: the visuals are on no loaded page");
    return nullptr;
  }
  // The end of the run is given as the visual after last, which is null when last closes the list.
  ZPFormGroup* f = zpGroupCreateFormGroup(page, first, last->next, 1);
  if (!f) return nullptr;
  ZPVisual* g = &f->group.header;
  // A copy, because moving the group below changes its own box while the original place is still
  // needed.
  ZPRect box = g->bbox;
  zpMatrixSetIdentity(&f->group.matrix);
  if (relative) { f->group.matrix.e = box.left; f->group.matrix.f = box.bottom; };

  if (stream) {
    ZPObj* nameValue = stream->dict ? zpDictGet(stream->dict, "Name", ZPOBJ_NAME) : nullptr;
    ZPRect bbox{};
    ZPObj* bboxValue = stream->dict ? zpDictGet(stream->dict, "BBox", ZPOBJ_ARRAY) : nullptr;
    // A given stream must already carry its resource name and a readable box; neither is made up
    // here.
    if (!nameValue || !bboxValue || zpRectFromArray(&bbox, bboxValue->payload.array) != 0) return nullptr;
    f->stream = stream;
    f->resourceName = nameValue->payload.name;
    ZPObj ref;
    // The page's resources refer to the stream by object number, so it must have one.
    if (!stream->dict->id) {
      DVKERR(DVK_ERR_INVALID_ARG, "zpFormCreateFromVisuals: the form stream is not an object");
      return nullptr;
    }
    if (zpResDictPutInCategory(page->resources, f->resourceName, zpObjSetRef(stream->dict->id, &ref), "XObject") != 0)
      return nullptr;
    float w = bbox.right - bbox.left, h = bbox.top - bbox.bottom;
    // Both sides are divisors in the matrix below.
    if (w == 0 || h == 0) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zpFormCreateFromVisuals: empty BBox");
      return nullptr;
    }
    // Scales the BBox size to the size of the visuals and moves it to their lower left corner.
    // With visuals at 100 50 300 150 and a BBox of 0 0 100 100 this is [2 0 0 1 100 50], which
    // takes the corner 100,100 to 300,150.
    f->group.matrix = ZPMatrix{(box.right - box.left) / w, 0, 0, (box.top - box.bottom) / h, box.left, box.bottom};
    return g;
  }

  ZPStream* fresh = zpStreamCreate(doc, zpDocFile(doc)->pool);
  ZPDict* dict = fresh ? zpDictCreate(doc) : nullptr;
  ZPDict* formResources = dict ? zpDictCreate(doc) : nullptr;
  // Each creation depends on the one before, so this one test catches a failure of any of the
  // three.
  if (!formResources) return nullptr;
  fresh->dict = dict;
  fresh->created = 1;
  ZPObj value;
  uint32_t ref = 0;
  // The stream needs its object number before the resource entry can refer to it.
  if (!zpDocAddObj(doc, zpObjSetStream(fresh, &value), &ref) || !ref) return nullptr;
  dict->id = ref;
  // The pool for resource names is made on first use and kept on the page.
  if (!page->resNamePool && !(page->resNamePool = dvkChainCreate(ZPPAGE_RESNAME_POOL_BLOCK))) return nullptr;
  ZPObj refValue;
  ZPName* name = zpResDictAddTmpResource(resources, doc, zpObjSetRef(ref, &refValue), "XObject", page->resNamePool, 0);
  if (!name) return nullptr;
  // The calls return 0 on success, so the chain stops at the first one that fails. Name repeats
  // the resource name just given out, and Resources starts empty and is filled while the content
  // is written.
  if (zpDictPutName(dict, "Type", "XObject") || zpDictPutName(dict, "Subtype", "Form") ||
      zpDictPutInt(dict, "FormType", 1) || zpDictPutName(dict, "Name", zpNameGetStr(name)) ||
      zpDictPutDict(dict, "Resources", formResources))
    return nullptr;
  f->stream = fresh;
  f->resourceName = name;
  // The content is written for the state a page starts with, so it is drawn in that state: the
  // colours and text state in force where the run stood are not the form's.
  zpGStateInit(&f->savedGState, nullptr);

  int rc = 0;
  // A relative form has its content written from the origin, and the group matrix set above
  // carries the offset. For a box whose left is 72 and bottom 700, the visuals move by -72, -700
  // for the writing and back by 72, 700 after it.
  ZPMatrix toOrigin = translation(-box.left, -box.bottom);
  if (relative && (rc = zpGroupTransform(page, g, &toOrigin, 1)) != 0) return nullptr;
  // Taken after the move, so that the BBox is in the same coordinates as the content.
  ZPArray* bbox = boxArray(doc, g->bbox);
  rc = bbox ? zpDictPutArray(dict, "BBox", bbox) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    // Every resource the content uses is entered in the form's own Resources.
    ZPDict* pageResources = page->resources;
    // The swap must be undone on failure too, which is why the result goes into rc and nothing
    // returns in between; otherwise the page would be left with the form's resources.
    page->resources = formResources;
    rc = zpFormCreateContentStream(page, fresh, zpGroupGetFirstChild(g), nullptr);
    page->resources = pageResources;
  }
  ZPMatrix back = translation(box.left, box.bottom);
  // The visuals go back to their place even when the writing failed, and the earlier error is the
  // one that counts.
  if (relative) {
    int moved = zpGroupTransform(page, g, &back, 1);
    if (!rc) rc = moved;
  }
  if (rc) return nullptr;
  // The flush comes last, when writing has entered all the resources the content uses; the group
  // is returned only if it succeeds.
  return zpResDictTmpResFlush(formResources) == 0 ? g : nullptr;
}
