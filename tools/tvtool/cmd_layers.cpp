// tvtool layers FILE [--password PW]
// tvtool layer-rename IN OUT OLD NEW [--password PW]
//
// layers prints the default configuration's Order tree as the layers pane shows it, one entry a
// line, indented two spaces a level: "label TEXT" for a label, "on NAME" or "off NAME" for a layer
// (its state after the configuration is applied). A document without layers prints nothing.
// layer-rename gives every layer of the Order tree named OLD the name NEW and writes OUT; a name
// that no layer has is a usage error.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/zplayer.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

struct FreeText {
  void operator()(ichar* text) const { free(text); }
};
using Text = std::unique_ptr<ichar, FreeText>;

std::string utf8(const ichar* text) {
  std::unique_ptr<char, decltype(&free)> bytes(text ? istrtoUTF8Alloc(text) : nullptr, &free);
  return bytes ? bytes.get() : "";
}

// Handles are depths (1 for the top level) carried in the pointer.
void* printEntry(void* parent, ZPDict* layer, const ichar* label, void*) {
  const intptr_t depth = reinterpret_cast<intptr_t>(parent);
  std::string line(size_t(depth) * 2, ' ');
  if (layer) {
    Text name(zpLayerGetName(layer));
    line += std::string(zpLayerIsOn(layer) ? "on " : "off ") + utf8(name.get());
  } else {
    line += "label " + utf8(label);
  }
  printf("%s\n", line.c_str());
  return reinterpret_cast<void*>(depth + 1);
}

}  // namespace

int tvtoolLayers(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  zpLayerOrderShow(zpDocGetLayerOrder(doc), nullptr, printEntry, nullptr);
  zpDocClose(doc);
  return 0;
}

int tvtoolLayerRename(TvArgs& args) {
  Text oldName(utf8toistrAlloc(args.positional[2])), newName(utf8toistrAlloc(args.positional[3]));
  if (!oldName || !newName) return tvtoolError();
  if (!*newName) return tvtoolUsageError(args.command, "NEW is empty: a layer keeps a name");
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) {
    int renamed = 0;
    for (ZPDict* layer : zpDocGetOrderLayers(doc)) {
      Text name(zpLayerGetName(layer));
      if (!name || istrcmp(name.get(), oldName.get()) != 0) continue;
      if (int rc = zpLayerSetName(layer, newName.get())) return rc;
      renamed++;
    }
    if (!renamed) {
      tvtoolUsageError(args.command, "no layer is named '%s'", args.positional[2]);
      return TVTOOL_USAGE_REFUSED;
    }
    printf("%d renamed\n", renamed);
    return 0;
  });
}
