// tvtool colour-spaces FILE [--password PW]
//
// Lists the colour spaces of the document's colours as the font report does: the kinds of its
// colour catalogue's entries, each once, the highest kind first, one a line.
#include <cstdio>
#include <cstdlib>

#include "content/zpcolourspaces.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int32_t count = 0;
  const char** names = zpDocLoadColourSpaceArray(doc, &count);
  const int rc = !names && dvkErrorGetCode() && dvkErrorGetCode() != DVK_ERR_CANCEL ? tvtoolError() : 0;
  for (int32_t i = 0; i < count; i++) printf("%s\n", names[i]);
  free(names);
  zpDocClose(doc);
  return rc;
}

TvCommandRegistration registration({"colour-spaces", "FILE", "list the colour spaces of the document's colours",
                                    "The kinds of the colour catalogue's entries, each once, the highest first.",
                                    {"FILE"}, 1, 1, {}, true, run});

}  // namespace
