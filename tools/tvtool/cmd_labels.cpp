// tvtool labels FILE [--password PW]
//
// Opens FILE and prints the page label of every page, one a line (UTF-8), in page order. A
// document without page labels prints the page numbers 1, 2, ... as viewers show them; a page whose
// range has no style and no prefix prints an empty line. Exits 0 on success, 1 with
// "error N: MESSAGE" when the engine fails, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/zpdoc.h"
#include "document/zppagelabel.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "security/zpcrypto.h"

#include "tools/tvtool/tvtool.h"

namespace {

int labelsUsage() {
  fprintf(stderr, "usage: tvtool labels FILE [--password PW]\n");
  return 2;
}

}  // namespace

// argv as main's: argv[1] is "labels".
int tvtoolLabels(int argc, char** argv) {
  const char* in = nullptr;
  const char* password = nullptr;
  for (int i = 2; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--password") == 0) {
      if (i + 1 >= argc || password) return labelsUsage();
      password = argv[++i];
    } else if (a[0] == '-' && a[1]) {
      return labelsUsage();
    } else if (!in) {
      in = a;
    } else {
      return labelsUsage();
    }
  }
  if (!in) return labelsUsage();

  EngineScope engine;
  if (engine.status) return tvtoolError();
  if (password) {
    ichar* text = utf8toistrAlloc(password);
    if (!text) return tvtoolError();
    int64_t n = static_cast<int64_t>(istrlen(text));
    zpSetUserPassword(text, n);
    zpSecWipe(text, static_cast<size_t>(n) * sizeof(ichar));
    free(text);
  }
  ZPDoc* doc = zpDocOpen(in);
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
