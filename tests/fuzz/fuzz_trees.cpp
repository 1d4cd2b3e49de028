// libFuzzer target: arbitrary bytes opened as a PDF document from memory, then every structure
// that name and number trees carry is walked: the page label of every page, the tag catalogue of
// the structure tree and the marked-content links of its parent tree, named destinations and
// embedded files (enumerated and looked up), and the entries of a portfolio.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zpdoc_internal.h"
#include "document/zpdoccollection.h"
#include "document/zppagelabel.h"
#include "document/zptag.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpflate.h"
#include "pdf/zpnametree.h"
#include "pdf/zpnumtree.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "fuzz/fuzz_document.h"

namespace {

ZPDict* dictAt(ZPDict* dict, const char* key) {
  ZPObj* v = dict ? zpDictGet(dict, key, ZPOBJ_DICT) : nullptr;
  return v ? v->payload.dict : nullptr;
}

// Every key the enumeration meets is looked up again; a few absent ones too.
void walkNames(ZPDict* root) {
  if (!root) return;
  std::vector<std::string> keys;
  zpNameTreeEnum(root, [](ZPString* key, ZPObj*, void* user) {
    auto* list = static_cast<std::vector<std::string>*>(user);
    if (list->size() < 200) list->emplace_back(key->bytes, static_cast<size_t>(key->length));
    return 0;
  }, &keys);
  keys.push_back("");
  keys.push_back("zzzz");
  for (const std::string& k : keys) {
    ZPObj* value = nullptr;
    zpNameTreeLookupBytes(root, k.data(), k.size(), &value);
  }
  dvkErrorClear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  int32_t pages = doc->pageCount < 500 ? doc->pageCount : 500;
  for (int32_t i = 0; i < pages; i++) free(zpDocGetPageLabelStr(doc, i));
  for (int32_t n = 0; n < 50; n++) {
    ichar* prefix = nullptr;
    if (!zpDocGetPageLabelEntry(doc, n, nullptr, nullptr, &prefix, nullptr)) break;
    free(prefix);
  }
  dvkErrorClear();

  if (zpDocLoadStructTree(doc) == 0 && doc->tagInfo) {
    int32_t count = 0;
    free(zpDocGetTagCatalogue(doc->tagInfo, &count));
    if (ZPDict* parents = doc->tagInfo->parentTree) {
      zpNumTreeEnum(parents, [](int32_t, ZPObj*, void*) { return 0; }, nullptr);
      for (int32_t k = -1; k < 40; k++) {
        ZPObj* value = nullptr;
        int32_t key = 0;
        if (zpNumTreeLookup(parents, k, &value, &key) == ZPTREE_FOUND && value && value->kind == ZPOBJ_DICT)
          zpTagFindAncestor(doc->tagInfo, value, "Table");
      }
    }
  }
  dvkErrorClear();

  ZPDict* names = dictAt(zpDocGetCatalog(doc), "Names");
  walkNames(dictAt(names, "Dests"));
  walkNames(dictAt(names, "EmbeddedFiles"));
  if (ZPDict* labels = dictAt(zpDocGetCatalog(doc), "PageLabels")) {
    zpNumTreeEnum(labels, [](int32_t, ZPObj*, void*) { return 0; }, nullptr);
    zpDocSetPageLabel(doc, 3, 2, nullptr, "r");
    zpDocDeletePageLabel(doc, 0);
    for (int32_t i = 0; i < pages && i < 20; i++) free(zpDocGetPageLabelStr(doc, i));
  }
  dvkErrorClear();

  if (zpDocLoadCollection(doc) == 0) zpDocSortCollection(doc);
  zpDocFreeCollection(doc);
  zpDocClose(doc);
  dvkErrorClear();
  return 0;
}
