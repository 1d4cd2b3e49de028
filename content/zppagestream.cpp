// The page content-stream writer (see zppagestream.h).
#include "content/zppagestream.h"

#include <atomic>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/zpcontentstate.h"
#include "content/zpform.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zpimagetofile.h"
#include "content/zplayer.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/zppathtofile.h"
#include "content/zppattern.h"
#include "content/zpresdict.h"
#include "content/zpvisual_style.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/dvkbuffer.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/realnum.h"

namespace {

// Groups nest far less deeply in real lists; the bound keeps a corrupt list finite.
constexpr int kMaxGroupDepth = 1024;

// An ExtGState block writes a matrix and then its inverse; at seven decimals the inverse of a
// picture-sized scale (1/192) loses enough that the pair moves the picture by a pixel, so both are
// written with ten.
constexpr const char* kBlockMatrixFormat = "%.10f";

const char* num(double x) { return dvkFloatToStr(x); }

// Writes m with the digits it was read with ("0.7", not 0.6999999881: a soft mask drawn at the
// rounded scale samples its gradient elsewhere) and gives the inverse of the matrix a reader gets
// from that text, worked out in double so that the two cancel. False, writing nothing, for a
// matrix without an inverse.
bool writeBlockMatrix(FILE* file, const ZPMatrix& m, std::array<double, 6>& inverse) {
  std::array<double, 6> read{};
  std::array<std::string, 6> text;
  const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (int i = 0; i < 6; i++) {
    const char* t = dvkRealToShortest(values[i]);
    if (!t) return false;
    text[i] = t;
    if (std::from_chars(t, t + strlen(t), read[i]).ec != std::errc()) return false;
  }
  auto [a, b, c, d, e, f] = read;
  double det = a * d - b * c;
  if (!std::isfinite(det) || det == 0) return false;
  inverse = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
  for (double x : inverse)
    if (!std::isfinite(x)) return false;
  fprintf(file, "\n%s %s %s %s %s %s cm", text[0].c_str(), text[1].c_str(), text[2].c_str(), text[3].c_str(),
          text[4].c_str(), text[5].c_str());
  return true;
}

void writeName(FILE* file, const char* format, const char* name) {
  char buffer[ZPSER_NAME_BUFFER];
  fprintf(file, format, zpNameEscape(name, buffer));
}

int32_t& counter(ZPPage* page, int slot) { return page->run->writerCounters[slot]; }

// The writer's q and Q: the page's state stack records what the output has established.
int writerSave(ZPPage* page) {
  if (page->run->gstateDepth >= ZP_GSTATE_STACK_SIZE) {
    DVKERR(DVK_ERR_STACK_OVERFLOW, "%s", "GState stack");
    return DVK_ERR_STACK_OVERFLOW;
  }
  page->run->gstateStack[page->run->gstateDepth++] = page->run->gstate;
  return 0;
}

void writerRestore(ZPPage* page) {
  if (page->run->gstateDepth > 0) page->run->gstate = page->run->gstateStack[--page->run->gstateDepth];
}

ZPDict** lastStack(ZPPage* page, int32_t* depth) {
  ZPParseContext* ctx = page->parseContext;
  if (!ctx) {
    *depth = -1;
    return nullptr;
  }
  *depth = ctx->workData ? ctx->workIndex : -1;
  return static_cast<ZPDict**>(ctx->workData);
}

void setLastStack(ZPPage* page, ZPDict** stack, int32_t depth) {
  if (ZPParseContext* ctx = page->parseContext) {
    ctx->workData = stack;
    ctx->workIndex = stack ? depth : -1;
  }
}

// The value under which a resource dictionary is referred to: by reference when it is an object.
ZPObj valueOf(ZPDict* dict) {
  ZPObj v{};
  uint32_t id = zpDictGetID(dict);
  if (id) zpObjSetRef(id, &v);
  else zpObjSetDict(dict, &v);
  return v;
}

// The Resources dictionary that new resources of this write go into: the resource owner's (made
// when it has none), else the page's.
ZPDict* targetResources(ZPPage* page, ZPDict* owner) {
  if (owner) {
    ZPDict* r = zpDictProbeDict(owner, "Resources");
    if (!r) {
      r = zpDictCreate(page->doc);
      if (!r || zpDictPutDict(owner, "Resources", r) != 0) return nullptr;
    }
    return r;
  }
  return page->resources;
}

bool sameResource(const ZPObj& held, const ZPObj& value) {
  uint32_t id = value.kind == ZPOBJ_REF ? value.payload.ref : zpObjGetID(&value);
  if (id && held.kind == ZPOBJ_REF && held.payload.ref == id) return true;
  return held.kind == value.kind && zpObjEqual(&held, &value);
}

const char* findIn(ZPDict* resources, const char* category, const ZPObj& value) {
  ZPDict* group = resources ? zpDictProbeDict(resources, category) : nullptr;
  if (!group) return nullptr;
  for (ZPDictEntry* e = zpDictFirstEntry(group); e; e = zpDictNextEntry(e))
    if (sameResource(e->value, value)) return e->key;
  return nullptr;
}

// The first name "%s%d" from the category that the resources do not hold yet.
std::string freeName(ZPDict* resources, const char* category) {
  ZPDict* group = resources ? zpDictProbeDict(resources, category) : nullptr;
  for (int i = 1;; i++) {
    std::string name = std::string(category) + std::to_string(i);
    if (!group || !zpDictFind(group, zpNameFind(name.c_str()))) return name;
  }
}

// The name under which value is a resource of the category where this write looks: the owner's
// resources, the open forms and the page; else it is added under a new name. NULL with the error.
const char* resourceName(ZPPage* page, ZPDict* owner, const char* category, const ZPObj& value) {
  if (owner)
    if (const char* held = findIn(zpDictProbeDict(owner, "Resources"), category, value)) return held;
  if (const char* held = zpPageFindResourceName(page, category, &value)) return held;
  dvkErrorClear();
  ZPDict* target = targetResources(page, owner);
  if (!target) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "no resources to name a resource in");
    return nullptr;
  }
  std::string name = freeName(target, category);
  ZPName* key = zpNameIntern(name.c_str());
  int rc = zpResDictPutInCategory(target, key, &value, category);
  if (rc) return nullptr;
  return zpNameGetStr(key);
}

ZPMarkVisual* asMark(ZPVisual* v) { return reinterpret_cast<ZPMarkVisual*>(v); }
ZPGroup* asGroup(ZPVisual* v) { return reinterpret_cast<ZPGroup*>(v); }
ZPFormGroup* asForm(ZPVisual* v) { return reinterpret_cast<ZPFormGroup*>(v); }

bool isTextClipGroup(ZPVisual* g) { return zpGroupIsTextClip(g) != 0; }

void beginGalleyMarks(ZPPage* page) {
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  if (hooks && hooks->beginGalleyMarks) hooks->beginGalleyMarks(page);
}

int writeGalleyMark(FILE* file, ZPPage* page, ZPVisual* v) {
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  return hooks && hooks->writeGalleyMark ? hooks->writeGalleyMark(file, page, v) : 0;
}

int writeEmptyGalleys(FILE* file, ZPPage* page) {
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  return hooks && hooks->writeEmptyGalleys ? hooks->writeEmptyGalleys(file, page) : 0;
}

bool storedGalleyMark(ZPVisual* v) {
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  return hooks && hooks->isStoredGalleyMark && hooks->isStoredGalleyMark(v);
}

// What a write of one list shares with its nested lists.
struct ListWrite {
  ZPPage* page;
  FILE* file;
  void* value;
  ZPDict* owner;
  int depth;
};

int writeList(ListWrite& w, ZPVisual* first, ZPVisual* stop, bool* reachedStop);
int writeGroup(ListWrite& w, ZPVisual* g, ZPVisual* stop, bool* reachedStop);

// Where the galleys of the page being written draw their characters (set for the write of a page
// or form stream; NULL writes each galley whole where it stands), and which place of each galley
// is shown: the children of its other places are set aside (removed) until the write ends, so
// that each place costs only its own children.
struct PlacesWrite {
  explicit PlacesWrite(ZPVisual* first, const ZPVisual* stop) : places(first, stop) {}
  ~PlacesWrite() {
    for (ZPVisual* c : aside) c->removed = 0;
  }
  PlacesWrite(const PlacesWrite&) = delete;
  PlacesWrite& operator=(const PlacesWrite&) = delete;

  // Shows the children of galley drawn at place and sets the others aside.
  void show(ZPVisual* galley, const ZPVisual* place) {
    auto [shown, first] = this->shown.try_emplace(galley, nullptr);
    if (first) {
      int64_t guard = int64_t{1} << 26;
      for (ZPVisual* c = zpGroupGetFirstChild(galley); c && guard-- > 0; c = c->next)
        if (!c->removed) {
          c->removed = 1;
          aside.push_back(c);
          setAside.insert(c);
        }
    } else if (shown->second == place) {
      return;
    } else if (const std::vector<ZPVisual*>* before = places.childrenAt(shown->second)) {
      for (ZPVisual* c : *before)
        if (setAside.count(c)) c->removed = 1;
    }
    if (const std::vector<ZPVisual*>* now = places.childrenAt(place))
      for (ZPVisual* c : *now)
        if (setAside.count(c)) c->removed = 0;
    shown->second = place;
  }

  ZPGalleyPlaces places;
  std::unordered_map<const ZPVisual*, const ZPVisual*> shown;  // galley -> the place shown
  std::vector<ZPVisual*> aside;                                // set aside by this write
  std::unordered_set<const ZPVisual*> setAside;
};
thread_local PlacesWrite* tPlaces = nullptr;

int writeChildren(ListWrite& w, ZPVisual* first, ZPVisual* stop, bool* reachedStop);

// The characters of a galley drawn in parts that the page drew at place (the galley or one of its
// parts): the run of its children that holds them.
int writeGalleyPlace(ListWrite& w, ZPVisual* place, ZPVisual* galley) {
  const std::vector<ZPVisual*>* children = tPlaces->places.childrenAt(place);
  if (!children) return 0;
  tPlaces->show(galley, place);
  bool reached = false;
  return writeChildren(w, children->front(), children->back()->next, &reached);
}

// Text runs, images and form invocations have writers of their own.
int writeTextRun(ListWrite& w, ZPVisual** v) {
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  if (!hooks || !hooks->writeText) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "No text writer is installed to write the page's text");
    return DVK_ERR_NOT_AVAILABLE;
  }
  ZPVisual* cont = nullptr;
  int rc = hooks->writeText(w.page, *v, w.file, &w.page->run->gstate, w.owner, &cont);
  if (!rc && cont) *v = cont;
  return rc;
}

int writeImage(ListWrite& w, ZPVisual* v) { return zpImageWrite(w.page, v, w.file, &w.page->run->gstate, w.owner); }

int invokeForm(ListWrite& w, ZPVisual* form, int withMatrix) {
  return zpFormWriteDo(w.page, form, w.file, &w.page->run->gstate, withMatrix, w.owner);
}

int writeGroup(ListWrite& w, ZPVisual* g, ZPVisual* stop, bool* reachedStop) {
  ZPPage* page = w.page;
  FILE* file = w.file;
  uint8_t kind = zpGroupGetKind(g);
  if (kind == ZPGROUP_FORM_CONTROL) return 0;
  if (kind == ZPGROUP_FORM) return zpFormWriteToStream(page, g, file, &page->run->gstate, w.owner);
  bool clip = kind == ZPGROUP_CLIP;
  bool shade = kind == ZPGROUP_SHADE;
  bool textclip = isTextClipGroup(g);
  bool marked = kind == ZPGROUP_ARROWS || kind == ZPGROUP_BORDER || kind == ZPGROUP_SIGNATURE ||
                (kind == ZPGROUP_SELECT && !textclip);
  bool bracketed = clip || shade || marked || textclip;
  bool removed = g->removed != 0;
  int32_t rememberedDepth = -1;
  ZPDict** remembered = lastStack(page, &rememberedDepth);
  bool wroteDravikGroup = false;
  int rc = 0;
  if (!removed && bracketed) {
    if (page->run->gstate.writerBase == 0) {
      fputs(" Q", file);
      writerRestore(page);
    }
    fputs(" q", file);
    rc = writerSave(page);
    if (rc) return rc;
    if (clip || shade) {
      ZPVisual* source = clip ? zpGroupGetFirstChild(g) : g;
      if (source) {
        ZPMatrix identity;
        zpMatrixSetIdentity(&identity);
        ZPExtGStateBlock block{file, page, source, &page->run->gstate, w.owner, 0, 0, identity};
        rc = zpWriteExtGStateStack(&block);
        if (rc) return rc;
      }
    } else if (marked) {
      if (!asGroup(g)->clippedImage) {
        rc = zpWriteDravikGroupBDC(file, g);
        if (rc) return rc;
        wroteDravikGroup = true;
      }
      if (kind != ZPGROUP_ARROWS && kind != ZPGROUP_BORDER) {
        rc = zpWriteLineStyle(file, page, &page->run->gstate);
        if (rc) return rc;
      }
    }
  }
  rc = writeChildren(w, zpGroupGetFirstChild(g), stop, reachedStop);
  if (rc) return rc;
  if (!removed && bracketed) {
    if (textclip) page->run->gstate.writerTextBytes[1] = 0;
    if (page->run->gstate.writerBase == 0) {
      fputs(" Q", file);
      writerRestore(page);
      setLastStack(page, remembered, rememberedDepth);
    }
    if (wroteDravikGroup) fputs("\nEMC", file);
    fputs(" Q", file);
    writerRestore(page);
  }
  return 0;
}

// A group's children, from first to stop, one level deeper.
int writeChildren(ListWrite& w, ZPVisual* first, ZPVisual* stop, bool* reachedStop) {
  ZPPage* page = w.page;
  int32_t topLevel = counter(page, ZPWRITER_TOP_LEVEL);
  counter(page, ZPWRITER_TOP_LEVEL) = 0;
  w.depth++;
  int rc = w.depth > kMaxGroupDepth ? (DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "zpVisualListWrite: groups nest too deeply"),
                                       DVK_ERR_LIMIT_CHECK)
                                    : writeList(w, first, stop, reachedStop);
  w.depth--;
  counter(page, ZPWRITER_TOP_LEVEL) = topLevel;
  return rc;
}

int writeList(ListWrite& w, ZPVisual* first, ZPVisual* stop, bool* reachedStop) {
  ZPPage* page = w.page;
  FILE* file = w.file;
  ZPVisual* slow = first;
  int64_t steps = 0;
  for (ZPVisual* v = first; v; v = v->next) {
    if (v == stop) {
      *reachedStop = true;
      return 0;
    }
    // A list whose links run in a circle ends here instead of writing forever.
    if (++steps % 2 == 0) {
      slow = slow->next;
      if (slow == v->next && v->next) {
        DVKERR(DVK_ERR_INVALID_DATA, "%s", "zpVisualListWrite: display list loops");
        return DVK_ERR_INVALID_DATA;
      }
    }
    bool group = v->type == ZPVISUAL_GROUP;
    if (v->removed && !group) continue;
    // A galley and its parts stand in no layer of their own: their characters open and close the
    // layers they are in (a layer closed for the galley would end a span open around it).
    const bool galleyPlace = zpGroupIsText(v) || zpVisualIsGalleyPart(v);
    int rc = galleyPlace ? 0 : zpWriteOCTransition(page, v, file);
    if (rc) return rc;
    if (!group && !galleyPlace && (rc = writeGalleyMark(file, page, v))) return rc;
    switch (v->type) {
      case ZPVISUAL_TEXT: {
        ZPVisual* last = v;
        rc = writeTextRun(w, &last);
        if (rc) return rc;
        // The walk goes on after the last character the text writer took, but never past the stop.
        for (ZPVisual* s = v->next; s && s != last->next; s = s->next)
          if (s == stop) {
            *reachedStop = true;
            return 0;
          }
        v = last;
        break;
      }
      case ZPVISUAL_PATH: {
        ZPVisual* last = zpPathWrite(page, v, file, &page->run->gstate, w.owner);
        if (!last) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
        // The walk goes on after the last visual the path writer took, but never past the stop.
        for (ZPVisual* s = v->next; s && s != last->next; s = s->next)
          if (s == stop) {
            *reachedStop = true;
            return 0;
          }
        v = last;
        break;
      }
      case ZPVISUAL_IMAGE:
      case ZPVISUAL_INLINE_IMAGE:
        rc = writeImage(w, v);
        break;
      case ZPVISUAL_BDC:
      case ZPVISUAL_BMC:
        if (v->next && v->next->type == ZPVISUAL_EMC && !v->next->removed && !zpMarkHasMCID(v)) {
          v = v->next;  // an empty pair is written as nothing, unless the structure refers to it
          break;
        }
        rc = v->type == ZPVISUAL_BDC ? zpWriteBDC(file, page, v) : zpWriteBMC(file, page, v);
        if (!rc) counter(page, ZPWRITER_OPEN_MARKS)++;
        break;
      case ZPVISUAL_MP:
        if (zpVisualIsGalleyPart(v)) {
          ZPVisual* galley = tPlaces ? tPlaces->places.galleyAt(v) : nullptr;
          if (galley) rc = writeGalleyPlace(w, v, galley);
          break;
        }
        rc = zpWriteMP(file, page, v);
        break;
      case ZPVISUAL_DP:
        // Once the boxes are built their marks are written from them.
        if (page->galleysBuilt && storedGalleyMark(v)) break;
        rc = zpWriteDP(file, page, v);
        break;
      case ZPVISUAL_EMC:
        if (counter(page, ZPWRITER_OPEN_MARKS) >= 0) {
          fputs("\nEMC", file);
          counter(page, ZPWRITER_OPEN_MARKS)--;
        }
        break;
      case ZPVISUAL_GROUP:
        rc = tPlaces && tPlaces->places.galleyAt(v) == v ? writeGalleyPlace(w, v, v)
                                                         : writeGroup(w, v, stop, reachedStop);
        if (!rc && *reachedStop) return 0;
        break;
      default:
        break;
    }
    if (rc) return rc;
  }
  return 0;
}

// The values a nested file write must not disturb in the writer state of an outer one.
struct SavedWriterState {
  ZPGState gstate;
  std::vector<ZPGState> stack;
  ZPDict** last;
  int32_t lastDepth;
  int32_t counters[4];
  std::vector<void*> layers;
  int32_t layerTop;
  void* decoration;
  uint32_t replayed;
};

void saveWriterState(ZPPage* page, SavedWriterState& s) {
  s.gstate = page->run->gstate;
  s.stack.assign(page->run->gstateStack, page->run->gstateStack + page->run->gstateDepth);
  s.last = lastStack(page, &s.lastDepth);
  memcpy(s.counters, page->run->writerCounters, sizeof s.counters);
  const ZPPageContent* part = page->contentPart;
  s.decoration = part ? part->writtenDecoration : nullptr;
  s.replayed = part ? part->textPlaceReplayed : 0;
  ZPParseContext* ctx = page->parseContext;
  s.layerTop = ctx ? ctx->layerTop : -1;
  if (ctx && ctx->layerTop >= 0) s.layers.assign(ctx->layerStack, ctx->layerStack + ctx->layerTop + 1);
}

void restoreWriterState(ZPPage* page, const SavedWriterState& s) {
  page->run->gstate = s.gstate;
  page->run->gstateDepth = static_cast<int32_t>(s.stack.size());
  if (!s.stack.empty()) memcpy(page->run->gstateStack, s.stack.data(), s.stack.size() * sizeof(ZPGState));
  setLastStack(page, s.last, s.lastDepth);
  memcpy(page->run->writerCounters, s.counters, sizeof s.counters);
  if (ZPPageContent* part = page->contentPart) {
    part->writtenDecoration = s.decoration;
    part->textPlaceReplayed = s.replayed;
  }
  if (ZPParseContext* ctx = page->parseContext) {
    ctx->layerTop = s.layerTop;
    if (!s.layers.empty()) memcpy(ctx->layerStack, s.layers.data(), s.layers.size() * sizeof(void*));
  }
}

bool hasResource(ZPDict* resources, const char* category, const char* name) {
  ZPDict* group = resources ? zpDictProbeDict(resources, category) : nullptr;
  return group && zpDictFind(group, zpNameFind(name));
}

}  // namespace

// ---- The list writer ---------------------------------------------------------------------------------

int zpVisualListWrite(ZPPage* page, ZPVisual* first, ZPVisual* stop, FILE* file, void* value, ZPDict* resourceOwner) {
  if (!page || !file) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpVisualListWrite");
    return DVK_ERR_INVALID_ARG;
  }
  ListWrite w{page, file, value, resourceOwner, 0};
  bool reached = false;
  int rc = writeList(w, first, stop, &reached);
  if (!rc && counter(page, ZPWRITER_TOP_LEVEL)) rc = zpWriteOCEndAll(page, file);
  return rc;
}

namespace {

// The whole stream of the list into an open file (a file on disk or one in memory): the writer
// state is set up for it and the outer one (a form's content is written while the page's own
// write is under way) put back afterwards. 0, the first error, or 15 when the file did not take
// every byte (the file is closed in every case).
int writeStreamAndClose(ZPPage* page, ZPVisual* first, ZPVisual* stop, FILE* file, void* value,
                        ZPDict* resourceOwner, const char* what, bool pageEnd = false) {
  SavedWriterState saved;
  saveWriterState(page, saved);
  // A stream of its own starts with no decoration in force.
  if (ZPPageContent* part = page->contentPart) {
    part->writtenDecoration = nullptr;
    part->textPlaceReplayed = 0;
  }
  page->run->gstateDepth = 0;
  zpContentStateInitGState(page);
  setLastStack(page, nullptr, -1);
  counter(page, ZPWRITER_OPEN_MARKS) = -1;
  if (page->parseContext) page->parseContext->layerTop = -1;

  // A first visual drawn with a blend mode gets the blend ExtGState of appearance forms, when
  // the resources in force hold it (a name that is not there would break the content).
  ZPDict* ownerResources = resourceOwner ? zpDictProbeDict(resourceOwner, "Resources") : nullptr;
  if (first && first->blendMode &&
      (hasResource(ownerResources, "ExtGState", "GsBlendMultiplyId") ||
       hasResource(page->resources, "ExtGState", "GsBlendMultiplyId")))
    fputs("\n/GsBlendMultiplyId gs", file);
  dvkErrorClear();
  fprintf(file, "\n%d Tr", page->run->gstate.textRenderMode);
  // A nested write (a form's stream) keeps the places its page's write found.
  PlacesWrite* outerPlaces = tPlaces;
  std::unique_ptr<PlacesWrite> places;
  if (!outerPlaces) {
    places = std::make_unique<PlacesWrite>(first, stop);
    tPlaces = places.get();
  }
  struct PlacesScope {
    PlacesWrite* outer;
    ~PlacesScope() { tPlaces = outer; }
  } placesScope{outerPlaces};
  ListWrite w{page, file, value, resourceOwner, 0};
  bool reached = false;
  int rc = writeList(w, first, stop, &reached);
  if (!rc) rc = zpWriteOCEndAll(page, file);
  if (!rc && pageEnd) rc = writeEmptyGalleys(file, page);
  if (!rc) {
    if (page->run->gstate.writerBase == 0) {
      fputs("\n Q", file);
      writerRestore(page);
    }
    // Every q that a group left open is closed too, so that the stream is balanced.
    while (page->run->gstateDepth > 0) {
      fputs("\n Q", file);
      writerRestore(page);
    }
    for (; counter(page, ZPWRITER_OPEN_MARKS) >= 0; counter(page, ZPWRITER_OPEN_MARKS)--) fputs("\n EMC", file);
  }
  bool writeError = ferror(file) != 0;
  if (fclose(file) != 0) writeError = true;
  if (!rc && writeError) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s: %s", what, "content file not written whole");
    rc = DVK_ERR_WRITE_FAILED;
  }
  int32_t overset = counter(page, ZPWRITER_OVERSET);
  int32_t lastCI = counter(page, ZPWRITER_LAST_CI);
  restoreWriterState(page, saved);
  counter(page, ZPWRITER_OVERSET) = overset;
  counter(page, ZPWRITER_LAST_CI) = lastCI;
  return rc;
}

}  // namespace

int zpPageStreamWrite(ZPPage* page, ZPVisual* first, ZPVisual* stop, const char* path, void* value,
                      ZPDict* resourceOwner) {
  if (!page || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageStreamWrite");
    return DVK_ERR_INVALID_ARG;
  }
  FILE* file = fopen(path, "wb");
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s: %s", path, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  // A form's content is written through here too, also while its page is being written: only a
  // whole page's list starts and ends the page's galley marks.
  const bool wholePage = !stop && !resourceOwner;
  if (wholePage) beginGalleyMarks(page);
  return writeStreamAndClose(page, first, stop, file, value, resourceOwner, path, wholePage);
}

// ---- Compression -------------------------------------------------------------------------------------

namespace {
thread_local ZPDeflateFn deflateFn = nullptr;

// A page's content text deflates at zlib's fastest level: operators and numbers compress within a
// few per cent of the default level there, at a good part of its time, and every page of a save
// that rewrites them is compressed again.
constexpr int kContentTextLevel = 1;

// n bytes deflated (zlib's default level unless given) onto out through the replaceable step. 0 or
// the error.
int deflateContent(const void* data, size_t n, DVKBuffer* out, int level = ZPFLATE_DEFAULT_LEVEL) {
  if (deflateFn) return deflateFn(data, n, out);
  return zpFlateCompress(data, n, out, level);
}
}  // namespace

int zpDeflateContent(const void* data, size_t n, DVKBuffer* out) { return deflateContent(data, n, out); }

ZPDeflateFn zpSetDeflateFn(ZPDeflateFn fn) {
  ZPDeflateFn old = deflateFn;
  deflateFn = fn;
  return old;
}

ZPStream* zpStreamFromFlateFile(ZPDoc* doc, const char* path, ZPStream* stream) {
  if (!doc || !path) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpStreamFromFlateFile");
    return nullptr;
  }
  int64_t size = 0;
  if (FILE* f = fopen(path, "rb")) {
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    fclose(f);
  } else {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s: %s", path, strerror(errno));
    return nullptr;
  }
  ZPDict* dict = stream ? zpStreamGetDict(stream) : nullptr;
  if (!stream) {
    stream = zpStreamCreate(doc, doc->file.pool);
    if (!stream) {
      dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return nullptr;
    }
  }
  if (!dict) {
    dict = zpDictCreate(doc);
    if (!dict) return nullptr;
    zpStreamSetDict(stream, dict);
  }
  zpStreamCloseFeeds(stream);
  if (zpDictPutInt64(dict, "Length", size) || zpDictPutName(dict, "Filter", "FlateDecode")) return nullptr;
  zpDictRemove(dict, zpNameIntern("DecodeParms"));
  ZPFeed* feed = zpFileFeedCreate(path, 0, -1);
  if (!feed) return nullptr;
  zpStreamSetFeed(stream, feed);
  zpStreamSetLength(stream, size);
  ZPObj filter{};
  if (zpStreamPushFilters(stream, zpObjSetName("FlateDecode", &filter)) != 0) {
    zpStreamCloseFeeds(stream);
    return nullptr;
  }
  zpStreamReleaseFeeds(stream);
  zpStreamMarkNew(stream);
  if (!zpDictGetID(dict)) {
    ZPObj value;
    uint32_t ref = 0;
    if (!zpDocAddObj(doc, zpObjSetStream(stream, &value), &ref)) {
      zpStreamCloseFeeds(stream);
      dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      return nullptr;
    }
    zpDictSetID(dict, ref);
  }
  return stream;
}

namespace {

}  // namespace

ZPStream* _compressFile(ZPDoc* doc, char* contentPath, ZPStream* stream, const char* caller) {
  if (!doc || !contentPath || !caller) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "_compressFile");
    return nullptr;
  }
  char packed[ZPPAGE_PATH_SIZE];
  if (dvkTmpName(packed, sizeof packed) != 0) {
    DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("unable to create temporary file [%s:%s]"), caller, "_compressFile");
    return nullptr;
  }
  int rc = deflateFileNew2(contentPath, packed);
  if (rc) {
    dvkUnlink(packed);
    // The deflate error stands.
    if (dvkErrorGetCode() != rc) DVKERR(rc, "%s", "deflate error");
    return nullptr;
  }
  if (dvkUnlink(contentPath) != 0 && dvkFileExists(contentPath)) {
    int err = errno;
    dvkUnlink(packed);
    DVKERR(DVK_ERR_SYSTEM, zpGStrTr("Unlink of '%s' failed: %s [%s:%s]"), contentPath, strerror(err), caller,
           "_compressFile");
    return nullptr;
  }
  if (dvkFileExists(packed)) {
    int attempts = 0;
    while (rename(packed, contentPath) != 0) {
      int err = errno;
      if (++attempts >= 100) {
        DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("temporary files (tried %d times). Last Error: %s(%d). [%s:%s]"), 100,
               strerror(err), err, caller, "_compressFile");
        dvkUnlink(packed);
        return nullptr;
      }
      if (dvkTmpName(contentPath, ZPPAGE_PATH_SIZE) != 0) {
        DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("temporary file (rename failed) [%s:%s]"), caller, "_compressFile");
        dvkUnlink(packed);
        return nullptr;
      }
    }
  } else {
    // An empty content file deflates to nothing: the stream holds no data.
    FILE* f = fopen(contentPath, "wb");
    if (f) fclose(f);
  }
  dvkErrorClear();
  return zpStreamFromFlateFile(doc, contentPath, stream);
}

// ---- The page rewrite ---------------------------------------------------------------------------------

namespace {

std::atomic<const ZPPageStreamHooks*> pageStreamHooks{nullptr};

}  // namespace

void zpPageStreamInstallHooks(const ZPPageStreamHooks* hooks) {
  pageStreamHooks.store(hooks, std::memory_order_release);
}

const ZPPageStreamHooks* zpPageStreamGetHooks() { return pageStreamHooks.load(std::memory_order_acquire); }

int zpPageStreamModify(ZPPage* page) {
  if (!page || !page->doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageStreamModify");
    return DVK_ERR_INVALID_ARG;
  }
  ZPDoc* doc = page->doc;
  if (!page->dict) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpPageStreamModify: page without dictionary");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  int status = 0;
  // Lines a right-to-left edit left in reading order are written in display order, as readers
  // place glyphs; underlines and strike-throughs that characters hold as records are drawn as
  // lines while the page is written, and only then.
  const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
  struct AfterWrite {
    ZPPage* page;
    const ZPPageStreamHooks* hooks;
    ~AfterWrite() {
      if (hooks && hooks->afterWrite) hooks->afterWrite(page);
    }
  } afterWrite{page, hooks};
  if (hooks && hooks->beforeWrite && (status = hooks->beforeWrite(page))) return status;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  // The resources the writers add must not reach other pages that share them.
  if (page->resources && (status = zpPageMakeResourcesPrivate(page))) return status;
  if (!page->resources) {
    ZPDict* r = zpDictCreate(doc);
    if (!r || zpDictPutDict(page->dict, "Resources", r) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    page->resources = r;
  }

  // The content is written and deflated in memory: a page's stream is small, and temporary files
  // (made, renamed and deleted for every page) cost more than the writing itself.
  char* text = nullptr;
  size_t textSize = 0;
  FILE* file = open_memstream(&text, &textSize);
  if (!file) {
    DVKERR(DVK_ERR_NO_MEMORY, zpGStrTr("zpPageStreamModify: %s"), strerror(errno));
    return DVK_ERR_NO_MEMORY;
  }
  std::unique_ptr<char, decltype(&free)> textOwner(nullptr, &free);

  // The interpreter's state is the writer's while it writes; the page gets it back afterwards.
  ZPGState parseState = page->run->gstate;
  int32_t parseDepth = page->run->gstateDepth;
  ZPParseContext* ctx = page->parseContext;
  void* workData = ctx ? ctx->workData : nullptr;
  int32_t workIndex = ctx ? ctx->workIndex : -1;

  memset(page->run->writerCounters, 0, sizeof page->run->writerCounters);
  counter(page, ZPWRITER_OPEN_MARKS) = -1;
  counter(page, ZPWRITER_TOP_LEVEL) = 1;
  if (ctx) ctx->layerTop = -1;
  zpPageCacheParents(page);

  int rc = zpPageAddVisualResources(page, first);
  if (rc) {
    fclose(file);
  } else {
    beginGalleyMarks(page);
    rc = writeStreamAndClose(page, first, nullptr, file, nullptr, nullptr, "zpPageStreamModify", true);
  }
  // fclose has set text and textSize for the last time.
  textOwner.reset(text);

  int32_t overset = counter(page, ZPWRITER_OVERSET);
  counter(page, ZPWRITER_TOP_LEVEL) = 0;
  page->run->gstate = parseState;
  page->run->gstateDepth = parseDepth;
  if (ctx) {
    ctx->workData = workData;
    ctx->workIndex = workIndex;
    ctx->layerTop = -1;
  }
  if (rc) return rc;

  ZPName* contents = zpNameIntern("Contents");
  if (textSize == 0) {
    zpDictRemove(page->dict, contents);
  } else {
    // A failed compression keeps the page's Contents as they were: the caller sees the error.
    DVKBuffer packed{};
    rc = deflateContent(text, textSize, &packed, kContentTextLevel);
    ZPString* data = rc ? nullptr : zpStringCreate(nullptr, packed.data, static_cast<size_t>(packed.length));
    free(packed.data);
    if (rc) {
      // The deflate error stands.
      if (dvkErrorGetCode() != rc) DVKERR(rc, "%s", "deflate error");
      return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    }
    ZPDict* dict = data ? zpDictCreate(doc) : nullptr;
    uint32_t ref = 0;
    if (!dict) {
      free(data);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    if (!zpStreamCreateFromData(doc, dict, data, "FlateDecode", &ref)) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
    ZPObj value;
    rc = zpDictPut(page->dict, contents, zpObjSetRef(ref, &value));
    if (rc) return rc;
  }
  // The names the writers gave through the temporary map become real resources.
  if ((rc = zpPageFlushTmpResources(page))) return rc;
  if (zpDictPutBool(page->dict, "Overset", overset > 0) != 0) dvkErrorClear();
  zpPageSetEdited(page);
  zpPageSetStructureValid(page, 1);
  counter(page, ZPWRITER_LAST_CI) = 0;
  return 0;
}

// ---- ExtGState blocks -----------------------------------------------------------------------------------

int zpExtGStateStackDiffers(ZPDict** a, int32_t depthA, ZPDict** b, int32_t depthB) {
  if (depthA != depthB) return 1;
  if (!a || !b) return a != b && depthA >= 0;
  for (int32_t i = 0; i <= depthA; i++)
    if (a[i] != b[i]) return 1;
  return 0;
}

int zpWriteExtGStateStack(ZPExtGStateBlock* block) {
  if (!block || !block->file || !block->page || !block->visual || !block->state) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpWriteExtGStateStack");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPage* page = block->page;
  ZPVisual* v = block->visual;
  FILE* file = block->file;
  ZPGState* state = block->state;
  // An opacity given by editing is carried by an ExtGState of its own.
  if (int rc = zpVisualApplyOpacity(page, v)) return rc;
  int32_t lastDepth = -1;
  ZPDict** last = lastStack(page, &lastDepth);
  if (!v->extGStateStack || v->extGStateTop < 0) {
    if (!block->insideText && state->writerBase == 0 && last) {
      fputs("\nQ", file);
      writerRestore(page);
      setLastStack(page, nullptr, -1);
    }
    return 0;
  }
  bool opened = false;
  bool wroteMatrix = false;
  std::array<double, 6> inverse{};
  // A soft mask lies where the matrix of its gs put it: the stack is written under that matrix,
  // followed by the edits made to a path since it was read. Nothing else in a stack depends on
  // the matrix, and a matrix undone by its inverse moves edges that lie on pixel bounds by its
  // rounding, so a stack without a mask is written under the matrix in force.
  const bool masked = zpVisualGetSoftMask(v) != nullptr;
  dvkErrorClear();
  ZPMatrix m = block->matrix;
  if (v->maskMatrix && zpVisualGetSoftMask(v) && !zpVisualGetParentForm(v)) {
    m = *v->maskMatrix;
    if (v->type == ZPVISUAL_PATH) {
      // An sh region carries the CTM it was painted under in its edit matrix.
      ZPMatrix edits = block->matrix, undo{};
      ZPMatrix painted = zpPathGetCreationMatrix(v);
      if (zpPathGetPaintType(v) == ZPPAINT_SHADE && calcInverseMatrix(&undo, &painted) == 0)
        zpMatrixConcat(&edits, &undo, &block->matrix);
      zpMatrixConcat(&m, v->maskMatrix, &edits);
    }
  }
  for (int32_t i = 0; i <= v->extGStateTop; i++) {
    ZPDict* entry = v->extGStateStack[i];
    if (!entry) continue;
    ZPObj value = valueOf(entry);
    const char* name = resourceName(page, block->resourceOwner, "ExtGState", value);
    if (!name) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    if (!opened) {
      opened = true;
      if (block->bracket && !block->insideText) {
        if (state->writerBase == 0) {
          fputs("\nQ", file);
          writerRestore(page);
          state = &page->run->gstate;
        }
        fputs("\nq", file);
        int rc = writerSave(page);
        if (rc) return rc;
        if (masked && !zpMatrixIsIdentity(&m)) wroteMatrix = writeBlockMatrix(file, m, inverse);
        dvkErrorClear();
        page->run->gstate.writerBase = 0;
      }
    }
    writeName(file, "\n%s gs ", name);
    // An ExtGState that sets a font replaces the one the writer last selected: the next text
    // selects its own again.
    if (zpDictProbe(entry, "Font")) state->font = nullptr;
  }
  if (wroteMatrix) {
    const char* f = kBlockMatrixFormat;
    const char* gap = "\n";
    for (double x : inverse) {
      fprintf(file, "%s%s", gap, dvkFloatToStrFmt(x, f));
      gap = " ";
    }
    fputs(" cm", file);
  }
  setLastStack(page, v->extGStateStack, v->extGStateTop);
  return 0;
}

// ---- Marked content --------------------------------------------------------------------------------------

int zpWriteString(FILE* file, const uint8_t* bytes, int64_t length) {
  if (!file) return 0;
  fputs(" (", file);
  for (int64_t i = 0; i < length && bytes; i++) {
    uint8_t c = bytes[i];
    if (c < 32 || c > 126) fprintf(file, "\\%03o", c);
    else if (c == '(' || c == ')' || c == '\\') fprintf(file, "\\%c", c);
    else fputc(c, file);
  }
  fputs(")", file);
  return 0;
}

int zpWriteMarkTag(FILE* file, ZPVisual* mark) {
  ZPObj* tag = mark ? &mark->tag : nullptr;
  if (!file || !tag || tag->kind != ZPOBJ_NAME) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "marked content without a tag");
    return DVK_ERR_MISSING_KEY;
  }
  writeName(file, "\n%s ", zpNameGetStr(tag->payload.name));
  return 0;
}

int zpWriteMarkProperties(FILE* file, ZPPage* page, ZPVisual* v) {
  if (!file || !page || !v) return 0;
  ZPMarkVisual* mark = asMark(v);
  ZPObj& props = mark->properties;
  if (props.kind == ZPOBJ_NAME) {
    const char* name = zpNameGetStr(props.payload.name);
    ZPDict* from = mark->resources;
    // A name read from the page's resources (or found nowhere) is written as it was read: the mark
    // never gets properties the file did not give it.
    if (!from || from == page->resources) {
      writeName(file, "%s", name);
      return 0;
    }
    ZPDict* fromGroup = zpDictProbeDict(from, "Properties");
    ZPObj* value = fromGroup ? zpDictProbe(fromGroup, name) : nullptr;
    ZPDictEntry* raw = fromGroup ? zpDictFind(fromGroup, zpNameFind(name)) : nullptr;
    dvkErrorClear();
    if (!value || !raw) {
      writeName(file, "%s", name);
      return 0;
    }
    ZPDict* pageGroup = zpDictProbeDict(page->resources, "Properties");
    ZPDictEntry* held = pageGroup ? zpDictFind(pageGroup, zpNameFind(name)) : nullptr;
    if (held && sameResource(held->value, raw->value)) {
      writeName(file, "%s", name);
      return 0;
    }
    // The page holds another value under that name, or none: the mark's own value is entered.
    const char* entered = nullptr;
    if (!held) {
      ZPName* key = zpNameIntern(name);
      if (zpResDictPutInCategory(page->resources, key, &raw->value, "Properties") != 0)
        return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      entered = zpNameGetStr(key);
    } else {
      entered = resourceName(page, nullptr, "Properties", raw->value);
      if (!entered) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
    writeName(file, "%s", entered);
    return 0;
  }
  if (props.kind == ZPOBJ_NULL) return 0;
  if (props.kind == ZPOBJ_DICT && props.payload.dict) {
    // The reader stamps the tag and page number on the mark's own dictionary; they are its, not
    // the file's.
    ZPObj* tag = &v->tag;
    fputs("<<", file);
    for (ZPDictEntry* e = zpDictFirstEntry(props.payload.dict); e; e = zpDictNextEntry(e)) {
      if (!strcmp(e->key, "TagName") && zpObjEqual(&e->value, tag)) continue;
      if (!strcmp(e->key, "PageNo") && e->value.kind == ZPOBJ_INT && e->value.payload.i == page->index) continue;
      // A private link of this reading (the structure element an MCID leads to) is no value of the file.
      if (e->value.kind == ZPOBJ_OPERATOR) continue;
      int64_t length = 0;
      char* text = zpObjSerialiseToMem(page->doc, &e->value, &length);
      if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      writeName(file, "%s ", e->key);
      fwrite(text, 1, static_cast<size_t>(length), file);
    }
    fputs(">>\n", file);
    return 0;
  }
  int64_t length = 0;
  char* text = zpObjSerialiseToMem(page->doc, &props, &length);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  fwrite(text, 1, static_cast<size_t>(length), file);
  return 0;
}

int zpWriteBDC(FILE* file, ZPPage* page, ZPVisual* mark) {
  int rc = zpWriteMarkTag(file, mark);
  if (!rc) rc = zpWriteMarkProperties(file, page, mark);
  if (!rc) fputs("\nBDC", file);
  return rc;
}

int zpWriteBMC(FILE* file, ZPPage*, ZPVisual* mark) {
  int rc = zpWriteMarkTag(file, mark);
  if (!rc) fputs("BMC", file);
  return rc;
}

int zpWriteMP(FILE* file, ZPPage*, ZPVisual* mark) {
  if (mark && mark->tag.kind == ZPOBJ_NAME && !strcmp(zpNameGetStr(mark->tag.payload.name), "Galley")) return 0;
  int rc = zpWriteMarkTag(file, mark);
  if (!rc) fputs("\nMP", file);
  return rc;
}

int zpWriteDP(FILE* file, ZPPage* page, ZPVisual* mark) {
  int rc = zpWriteMarkTag(file, mark);
  if (!rc) rc = zpWriteMarkProperties(file, page, mark);
  if (!rc) fputs("\nDP", file);
  return rc;
}

int zpWriteDravikGroupBDC(FILE* file, ZPVisual* group) {
  if (!file || !group) return 0;
  writeName(file, "\n%s", "DravikGroup");
  writeName(file, "\n<< %s", "DravikGroup");
  writeName(file, " %s", "Group");
  ZPDict* attributes = zpVisualIsGroup(group) ? asGroup(group)->attributes : nullptr;
  for (ZPDictEntry* e = attributes ? zpDictFirstEntry(attributes) : nullptr; e; e = zpDictNextEntry(e)) {
    const ZPObj& value = e->value;
    switch (value.kind) {
      case ZPOBJ_NAME:
        writeName(file, " %s", e->key);
        writeName(file, " %s", zpNameGetStr(value.payload.name));
        break;
      case ZPOBJ_STRING: {
        writeName(file, " %s", e->key);
        size_t length = 0;
        char* bytes = zpObjGetString(&value, &length);
        zpWriteString(file, reinterpret_cast<const uint8_t*>(bytes), static_cast<int64_t>(length));
        break;
      }
      case ZPOBJ_BOOL:
        writeName(file, " %s", e->key);
        fputs(zpObjGetBool(&value) ? " true" : " false", file);
        break;
      case ZPOBJ_INT:
        writeName(file, " %s", e->key);
        fprintf(file, " %d", zpObjGetInt(&value));
        break;
      case ZPOBJ_REAL:
        writeName(file, " %s", e->key);
        fprintf(file, " %s", num(zpObjGetReal(&value)));
        break;
      default:
        break;
    }
  }
  fputs(" >>\nBDC", file);
  return 0;
}

// ---- Optional content ------------------------------------------------------------------------------------

int zpWriteOCEnd(ZPPage* page, FILE* file) {
  ZPParseContext* ctx = page ? page->parseContext : nullptr;
  if (!ctx || !file || ctx->layerTop < 0) return 0;
  fputs("\nEMC\n", file);
  ctx->layerTop--;
  return 0;
}

int zpWriteOCEndAll(ZPPage* page, FILE* file) {
  ZPParseContext* ctx = page ? page->parseContext : nullptr;
  while (ctx && ctx->layerTop >= 0) zpWriteOCEnd(page, file);
  return 0;
}

int zpWriteOCBegin(ZPPage* page, ZPDict* group, FILE* file) {
  ZPParseContext* ctx = page ? page->parseContext : nullptr;
  if (!ctx || !file || !group) return 0;
  // The chain of parents that are not open yet, outermost first (a parent loop ends the chain).
  std::vector<ZPDict*> chain;
  ZPDict* innermost = ctx->layerTop >= 0 ? static_cast<ZPDict*>(ctx->layerStack[ctx->layerTop]) : nullptr;
  for (ZPDict* d = group; d && d != innermost && chain.size() < ZPLAYER_MAX_DEPTH; d = zpLayerGetParent(d)) {
    bool seen = false;
    for (ZPDict* c : chain) seen = seen || c == d;
    if (seen) break;
    chain.push_back(d);
  }
  dvkErrorClear();
  // Parents already open further out are not opened again.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    ZPDict* d = *it;
    bool open = false;
    for (int32_t i = 0; i <= ctx->layerTop; i++) open = open || ctx->layerStack[i] == d;
    if (open && d != group) continue;
    ZPObj value = valueOf(d);
    const char* name = zpDictGetID(d) ? resourceName(page, nullptr, "Properties", value) : nullptr;
    if (!name) {
      dvkErrorClear();
      name = zpPageFindResourceName(page, "Properties", &value);
    }
    if (name) writeName(file, "\n/OC %s BDC\n", name);
    else fputs("\n/OC /Missing BDC\n", file);
    if (ctx->layerTop < ZP_LAYERSTACK_SIZE - 1) ctx->layerStack[++ctx->layerTop] = d;
  }
  return 0;
}

int zpWriteOCTransition(ZPPage* page, ZPVisual* visual, FILE* file) {
  ZPParseContext* ctx = page ? page->parseContext : nullptr;
  if (!ctx || !visual || !file) return 0;
  ZPDict* membership = visual->ocMembership;
  ZPDict* innermost = ctx->layerTop >= 0 ? static_cast<ZPDict*>(ctx->layerStack[ctx->layerTop]) : nullptr;
  if (membership == innermost) return 0;
  // Close levels until the innermost open one is the membership's ancestor (or none is open).
  auto isAncestor = [&](ZPDict* candidate) {
    int guard = 0;
    for (ZPDict* d = membership ? zpLayerGetParent(membership) : nullptr; d && guard < ZPLAYER_MAX_DEPTH;
         d = zpLayerGetParent(d), guard++)
      if (d == candidate) return true;
    return false;
  };
  while (ctx->layerTop >= 0 && !isAncestor(static_cast<ZPDict*>(ctx->layerStack[ctx->layerTop])))
    zpWriteOCEnd(page, file);
  dvkErrorClear();
  if (membership) return zpWriteOCBegin(page, membership, file);
  return 0;
}

// ---- Line style ------------------------------------------------------------------------------------------

int zpWriteLineStyle(FILE* file, ZPPage* page, ZPGState* state) {
  if (!file || !state) return 0;
  int rc = zpWriteFillColour(file, page, &state->fillColour, nullptr);
  if (!rc) rc = zpWriteStrokeColour(file, page, &state->strokeColour);
  if (rc) return rc;
  fprintf(file, "\n%d j", state->lineJoin);
  fprintf(file, "\n%d J", state->lineCap);
  fprintf(file, "\n%s M", num(state->miterLimit));
  fprintf(file, "\n%s w", state->lineWidth > 0 ? num(state->lineWidth) : "0");
  if (state->dashArray) {
    fputs("\n[", file);
    for (int32_t i = 0; i < zpArrayGetCount(state->dashArray); i++)
      fprintf(file, "%s ", num(zpObjGetReal(zpArrayGet(state->dashArray, i))));
    fprintf(file, "] %s d\n", num(state->dashPhase));
  }
  return 0;
}

// ---- Resources --------------------------------------------------------------------------------------------

namespace {

// A font dictionary and the dictionaries it leads to that a resource must refer to as objects.
// 0, or the error; a descendant lacking one of its dictionaries ends the step (1).
int makeFontObjects(ZPDoc* doc, ZPDict* font) {
  auto makeObject = [&](ZPDict* holder, const char* key) -> ZPDict* {
    ZPDictEntry* e = zpDictFind(holder, zpNameFind(key));
    if (!e) return nullptr;
    if (e->value.kind == ZPOBJ_REF) return zpDocGetDict(doc, &e->value);
    if (e->value.kind != ZPOBJ_DICT) return nullptr;
    ZPDict* d = e->value.payload.dict;
    if (!zpDictGetID(d) && !zpDocAddIndirectDict(doc, d)) return nullptr;
    ZPObj ref;
    zpDictPut(holder, zpNameIntern(key), zpObjSetRef(zpDictGetID(d), &ref));
    return d;
  };
  if (zpDictFind(font, zpNameFind("FontDescriptor"))) {
    makeObject(font, "FontDescriptor");
    return 0;
  }
  ZPObj* descendants = zpDictProbe(font, "DescendantFonts");
  if (!descendants || descendants->kind != ZPOBJ_ARRAY) return 0;
  ZPArray* array = descendants->payload.array;
  for (int32_t i = 0; i < zpArrayGetCount(array); i++) {
    ZPObj* item = zpArrayGet(array, i);
    ZPDict* d = zpDocGetDict(doc, item);
    if (!d) return 1;
    if (!makeObject(d, "FontDescriptor") || !makeObject(d, "CIDSystemInfo")) return 1;
    if (!zpDictGetID(d) && !zpDocAddIndirectDict(doc, d)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj ref;
    zpArraySet(array, i, zpObjSetRef(zpDictGetID(d), &ref));
  }
  return 0;
}

bool named(ZPPage* page, ZPVisual* v, ZPDict* dict, const char* category) {
  ZPObj value = valueOf(dict);
  bool found = zpVisualFindResourceName(page, v, &value, category) ||
               (zpDictGetID(dict) && zpVisualFindTmpResourceName(page, v, zpDictGetID(dict), category));
  dvkErrorClear();
  return found;
}

int addResources(ZPPage* page, ZPVisual* v, int depth) {
  ZPDoc* doc = page->doc;
  // The visuals of one list share their resources, which this pass only adds to: a font found
  // named for one is named for the next that shows it (most text of a list shares a few fonts).
  ZPDict* namedFont = nullptr;
  for (; v; v = v->next) {
    if (v->removed) continue;
    if (v->type == ZPVISUAL_GROUP) {
      if (depth > kMaxGroupDepth) continue;
      if (zpGroupGetKind(v) == ZPGROUP_FORM && !asForm(v)->modified &&
          !zpVisualListHasChangedForm(zpGroupGetFirstChild(v), nullptr))
        continue;
      if (int rc = addResources(page, zpGroupGetFirstChild(v), depth + 1)) return rc;
      continue;
    }
    if (v->type == ZPVISUAL_TEXT) {
      const ZPPageStreamHooks* hooks = zpPageStreamGetHooks();
      ZPDict* dict = hooks && hooks->fontDict ? hooks->fontDict(v) : nullptr;
      if (!dict || dict == namedFont) continue;
      if (named(page, v, dict, "Font")) {
        namedFont = dict;
        continue;
      }
      if (!zpDocInOutputMode(doc)) zpDictRemove(dict, zpNameIntern("OffDisc"));
      if (!zpDictGetID(dict)) {
        // A direct font becomes an object; the text writer names it when it writes it.
        bool hasDescriptor = zpDictFind(dict, zpNameFind("FontDescriptor")) != nullptr;
        bool hasDescendants = zpDictFind(dict, zpNameFind("DescendantFonts")) != nullptr;
        if (!zpDocAddIndirectDict(doc, dict)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        if (!hasDescriptor && !hasDescendants) continue;
      }
      int rc = makeFontObjects(doc, dict);
      if (rc == 1) continue;
      if (rc) return rc;
      if ((rc = zpPageAddFormResource(page, v, dict, "Font"))) return rc;
      continue;
    }
    if (v->type == ZPVISUAL_IMAGE) {
      auto* image = reinterpret_cast<ZPImageVisual*>(v);
      ZPDict* dict = image->xobjectStream ? zpStreamGetDict(image->xobjectStream) : nullptr;
      if (!dict) continue;
      if (image->resourceName) {
        ZPStream* named = zpPageFindXObject(page, v, zpNameGetStr(image->resourceName));
        ZPDict* namedDict = named ? zpStreamGetDict(named) : nullptr;
        bool replacement = namedDict && zpDictFind(namedDict, zpNameFind("PDFAReplaceImage"));
        dvkErrorClear();
        if (replacement) continue;
      }
      if (named(page, v, dict, "XObject")) continue;
      if (int rc = zpPageAddFormResource(page, v, dict, "XObject")) return rc;
    }
  }
  return 0;
}

}  // namespace

int zpPageAddVisualResources(ZPPage* page, ZPVisual* first) {
  if (!page || !page->doc) return 0;
  return addResources(page, first, 0);
}

int zpVisualListHasChangedForm(ZPVisual* first, ZPVisual* end) {
  std::vector<ZPVisual*> pending{first};
  int64_t visited = 0;
  while (!pending.empty()) {
    ZPVisual* v = pending.back();
    pending.pop_back();
    for (; v && v != end; v = v->next) {
      if (++visited > (int64_t(1) << 26)) return 0;  // a looping list ends the search
      if (!zpVisualIsGroup(v)) continue;
      if (zpGroupGetKind(v) == ZPGROUP_FORM && asForm(v)->modified) return 1;
      if (ZPVisual* child = zpGroupGetFirstChild(v)) pending.push_back(child);
    }
  }
  return 0;
}

namespace {

// While a form's content is written in the page's space (into the page's stream, or into its own
// stream that is then drawn in place without its Matrix), its own paths (those of nested forms
// are their forms' business) paint with copies of their patterns re-based to the page's space:
// a pattern's Matrix maps to the default space of the stream it is used in. The display list
// keeps the form's patterns, so that the form draws as before; the copies stay with the form, so
// that the next write names the same ones again instead of re-basing once more.
class RebasedPatterns {
 public:
  ~RebasedPatterns() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->path->fillColour = it->fill;
      it->path->strokeColour = it->stroke;
      it->path->priorFill = it->priorFill;
    }
  }

  int begin(ZPPage* page, ZPVisual* form) {
    ZPMatrix placement;
    if (int rc = zpPatternFormPlacement(page, form, 1, &placement)) return rc;
    if (zpMatrixIsIdentity(&placement)) return 0;
    placement_ = placement;
    form_ = asForm(form);
    doc_ = page->doc;
    return visit(zpGroupGetFirstChild(form), 0);
  }

 private:
  int visit(ZPVisual* first, int depth) {
    if (depth > ZP_GROUP_STACK_SIZE) return 0;
    for (ZPVisual* v = first; v; v = v->next) {
      if (zpVisualIsGroup(v)) {
        if (zpVisualIsFormGroup(v)) continue;
        if (int rc = visit(zpGroupGetFirstChild(v), depth + 1)) return rc;
        continue;
      }
      if (v->type != ZPVISUAL_PATH) continue;
      auto* path = reinterpret_cast<ZPPath*>(v);
      bool fill = path->fillColour.kind == ZP_CS_PATTERN;
      bool stroke = path->strokeColour.kind == ZP_CS_PATTERN;
      bool prior = path->priorFill && path->priorFill->kind == ZP_CS_PATTERN;
      if (!fill && !stroke && !prior) continue;
      saved_.push_back({path, path->fillColour, path->strokeColour, path->priorFill});
      if (fill)
        if (int rc = rebase(&path->fillColour)) return rc;
      if (stroke)
        if (int rc = rebase(&path->strokeColour)) return rc;
      if (prior) {
        priors_.push_back(std::make_unique<ZPColour>(*path->priorFill));
        path->priorFill = priors_.back().get();
        if (int rc = rebase(path->priorFill)) return rc;
      }
    }
    return 0;
  }

  // One copy for every pattern of the form, kept with the form for the writes that follow.
  int rebase(ZPColour* colour) {
    if (!form_->patternCopies && !(form_->patternCopies = zpDictCreate(doc_))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return zpPatternRebaseColour(colour, &placement_, form_->patternCopies);
  }

  struct Saved {
    ZPPath* path;
    ZPColour fill, stroke;
    ZPColour* priorFill;
  };
  ZPFormGroup* form_ = nullptr;
  ZPDoc* doc_ = nullptr;
  ZPMatrix placement_{};
  std::vector<Saved> saved_;
  std::vector<std::unique_ptr<ZPColour>> priors_;
};

}  // namespace

int zpFormWriteToStream(ZPPage* page, ZPVisual* form, FILE* file, ZPGState* state, ZPDict* resourceOwner) {
  if (!page || !form || !file) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpFormWriteToStream");
    return DVK_ERR_INVALID_ARG;
  }
  (void)state;
  ZPFormGroup* f = asForm(form);
  bool changed = form->removed || f->modified || zpVisualListHasChangedForm(zpGroupGetFirstChild(form), nullptr);
  ListWrite w{page, file, nullptr, resourceOwner, 0};
  if (!changed && !zpVisualListHasFieldText(zpGroupGetFirstChild(form))) return invokeForm(w, form, 1);
  dvkErrorClear();
  if (zpFormCanInline(form)) {
    RebasedPatterns rebased;
    if (int rc = rebased.begin(page, form)) return rc;
    int32_t topLevel = counter(page, ZPWRITER_TOP_LEVEL);
    counter(page, ZPWRITER_TOP_LEVEL) = 0;
    bool reached = false;
    int rc = writeList(w, zpGroupGetFirstChild(form), nullptr, &reached);
    counter(page, ZPWRITER_TOP_LEVEL) = topLevel;
    return rc;
  }
  // The form keeps a stream of its own: rewritten, with the last written ExtGState stack the
  // form's, then invoked in place (its matrix now lives in its visuals, and its content in the
  // page's space).
  int32_t lastDepth = -1;
  ZPDict** last = lastStack(page, &lastDepth);
  int rc = 0;
  {
    RebasedPatterns rebased;
    if ((rc = rebased.begin(page, form))) return rc;
    setLastStack(page, form->extGStateStack, form->extGStateTop);
    rc = zpFormModifyStream(page, form);
    setLastStack(page, last, lastDepth);
  }
  if (rc) return rc;
  if (f->fields) return 0;
  return invokeForm(w, form, 0);
}

int zpContentWriteFailed() {
  DVKERR(DVK_ERR_WRITE_FAILED, "content file write error");
  return DVK_ERR_WRITE_FAILED;
}

int zpContentPut(FILE* file, std::initializer_list<std::string_view> parts) {
  // Gathered first: a write per part (or a printf) costs more than the text it writes.
  char buffer[512];
  size_t used = 0;
  auto flush = [&](const char* bytes, size_t n) { return n == 0 || fwrite(bytes, 1, n, file) == n; };
  for (std::string_view part : parts) {
    if (used + part.size() > sizeof buffer) {
      if (!flush(buffer, used)) return zpContentWriteFailed();
      used = 0;
      if (part.size() > sizeof buffer) {
        if (!flush(part.data(), part.size())) return zpContentWriteFailed();
        continue;
      }
    }
    std::memcpy(buffer + used, part.data(), part.size());
    used += part.size();
  }
  return flush(buffer, used) ? 0 : zpContentWriteFailed();
}

int zpContentPrintf(FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vfprintf(file, format, args);
  va_end(args);
  return n < 0 ? zpContentWriteFailed() : 0;
}
