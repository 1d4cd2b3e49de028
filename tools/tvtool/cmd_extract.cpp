// tvtool extract-objects IN OUT PAGE KIND [--password PW]
//
// Writes a one-page file holding only the visuals of one kind of page PAGE: text, path (the
// painted and clipping paths) or image (image XObjects and inline images). A kept visual keeps the
// clips around it: the clipping path of every clip group it lies in is kept with it, so that it is
// drawn as before. Annotations are left out. Nothing is written when the engine fails.
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"
#include "content/zpdisplaylist.h"

namespace {

enum class Kind { Text, Path, Image };

// Images chained under a head are never more than the images of a page; the bound ends a chain
// that a damaged list made circular.
constexpr int kMaxChain = 1 << 20;

bool kindOf(const char* text, Kind* out) {
  static const struct {
    const char* name;
    Kind kind;
  } kKinds[] = {{"text", Kind::Text}, {"path", Kind::Path}, {"image", Kind::Image}};
  for (const auto& k : kKinds)
    if (strcmp(text, k.name) == 0) {
      *out = k.kind;
      return true;
    }
  return false;
}

bool isKind(const ZPVisual* v, Kind kind) {
  switch (kind) {
    case Kind::Text:
      return zpVisualGetType(v) == ZPVISUAL_TEXT;
    case Kind::Path:
      return zpVisualGetType(v) == ZPVISUAL_PATH;
    case Kind::Image:
      return zpVisualIsImage(v) != 0;
  }
  return false;
}

// The visuals of the kind in the list, each after the clipping paths of the clip groups around it
// (each clipping path once).
std::vector<ZPVisual*> visualsOfKind(ZPVisual* first, Kind kind) {
  std::vector<ZPVisual*> found;
  std::vector<ZPVisual*> clips;
  auto listed = [&](ZPVisual* v) {
    for (ZPVisual* x : found)
      if (x == v) return true;
    return false;
  };
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (zpVisualIsRemoved(v) || !isKind(v, kind)) continue;
    clips.clear();
    for (ZPVisual* p = zpVisualGetParent(v); p; p = zpVisualGetParent(p)) {
      ZPVisual* clip = zpGroupIsClip(p) ? zpGroupGetFirstChild(p) : nullptr;
      if (clip && clip != v && zpVisualIsClipPath(clip)) clips.push_back(clip);
    }
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
      if (!listed(*it)) found.push_back(*it);
    if (!listed(v)) found.push_back(v);
  }
  return found;
}

}  // namespace

int tvtoolExtractObjects(TvArgs& args) {
  const char* in = args.positional[0];
  const char* out = args.positional[1];
  int32_t pageNumber = 0;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[2], &pageNumber)) return 2;
  Kind kind{};
  if (!kindOf(args.positional[3], &kind))
    return tvtoolUsageError(args.command, "KIND '%s' is not one of text, path, image", args.positional[3]);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(in);
  if (!doc) return tvtoolError();
  if (pageNumber > doc->pageCount) {
    int32_t count = doc->pageCount;
    zpDocClose(doc);
    return tvtoolUsageError(args.command, "PAGE '%s' is past the last page (%d)", args.positional[2], count);
  }
  TvPageList list;
  int32_t n = pageNumber - 1;
  if (tvtoolPageListOpen(doc, n, &list) != 0) {
    zpDocClose(doc);
    return 1;
  }
  if (list.status) {
    // Keeping part of a page that was not read to its end would write a page that never was.
    tvtoolPageListFinish(n, &list);
    zpDocClose(doc);
    return 1;
  }
  zpPageCacheParents(list.page);
  std::vector<ZPVisual*> visuals = visualsOfKind(list.first, kind);
  // The strips joined under a kept image go with it (the writer writes each of them): they are
  // counted as the visuals they were.
  size_t kept = visuals.size();
  for (ZPVisual* v : visuals) {
    int guard = 0;
    for (ZPVisual* s = zpImageGetNextStrip(v); s && guard < kMaxChain; s = zpImageGetNextStrip(s), guard++) kept++;
  }
  zpSetSavePDF14(1);
  int rc = zpPageExtractVisuals(list.page, out, visuals.data(), static_cast<int32_t>(visuals.size()), 2, 0);
  int result = rc ? tvtoolError() : 0;
  zpPageRelease(list.page);
  zpDocClose(doc);
  if (rc) return result;
  printf("visuals: %zu\nsaved: %s\n", kept, out);
  return 0;
}
