// tvtool fill-template: a template document filled as the editor fills one: every field of its
// first page replaced by the text given for its callout name, and the first named picture
// placeholder given a file replaced by it (an empty path removes the placeholder).
//
//   tvtool fill-template TEMPLATE OUT NAME=TEXT...
//
// Prints "filled: OUT".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "document/dvkdoc.h"
#include "edit/dvktemplate.h"
#include "analysis/runway.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/file.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

ichar* valueOf(const char* name, int32_t, void* data) {
  const auto& values = *static_cast<const std::map<std::string, std::string>*>(data);
  auto it = values.find(name);
  return it == values.end() ? nullptr : utf8toistrAlloc(it->second.c_str());
}

}  // namespace

int tvtoolFillTemplate(TvArgs& args) {
  std::map<std::string, std::string> values;
  for (size_t i = 2; i < args.positional.size(); i++) {
    const char* pair = args.positional[i];
    const char* eq = strchr(pair, '=');
    if (!eq || eq == pair) return tvtoolUsageError(args.command, "'%s' is not NAME=TEXT", pair);
    values[std::string(pair, size_t(eq - pair))] = eq + 1;
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  // The program's default: the filled copy keeps its layout data, the fields left unfilled too.
  zpSetAddPallexInfo(1);
  // The filled file belongs to a document and goes when it closes: the template's own serves, and
  // the file is copied out before it closes.
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* owner = runway ? dvkDocOpen(runway, args.positional[0], 0) : nullptr;
  if (!owner) {
    const int rc = tvtoolOpenError();
    runwayFree(runway);
    return rc;
  }
  char filled[512] = {};
  int rc = dvkFillTemplateDocument(owner, args.positional[0], filled, valueOf, &values);
  if (!rc) rc = dvkCopyFile(filled, args.positional[1], nullptr);
  if (rc) tvtoolError();
  dvkDocFree(owner);
  runwayFree(runway);
  if (rc) return 1;
  printf("filled: %s\n", args.positional[1]);
  return 0;
}
