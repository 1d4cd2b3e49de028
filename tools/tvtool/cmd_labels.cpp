// tvtool labels FILE [--password PW]
//
// Opens FILE and prints the page label of every page, one a line (UTF-8), in page order. A
// document without page labels prints the page numbers 1, 2, ... as viewers show them; a page whose
// range has no style and no prefix prints an empty line.
#include <cstdio>
#include <cstdlib>

#include "document/zpdoc.h"
#include "document/zppagelabel.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

int tvtoolLabels(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolError();
  ZPDict* catalog = zpDocGetCatalog(doc);
  ZPName* key = zpNameFind("PageLabels");
  bool labelled = catalog && key && zpDictFind(catalog, key);
  int result = 0;
  for (int32_t i = 0; i < doc->pageCount; i++) {
    if (!labelled) {
      printf("%d\n", i + 1);
      continue;
    }
    ichar* label = zpDocGetPageLabelStr(doc, i);
    char* utf8 = label ? istrtoUTF8Alloc(label) : nullptr;
    free(label);
    if (!utf8) {
      result = tvtoolError();
      break;
    }
    printf("%s\n", utf8);
    free(utf8);
  }
  zpDocClose(doc);
  return result;
}
