// libFuzzer target: arbitrary bytes opened as a PDF document from memory and made an editor
// document, which reads its annotation items from the pages' Link annotations (box kinds, End and
// Flags of the actions, IID labels); then the hyperlink sources of every item are gathered (page
// targets of GoTo destinations, addresses and files), each item read back and written again.
#include <cstddef>
#include <cstdint>

#include "analysis/dvkdocpages.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zphypersrc.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
  if (editor) {
    dvkDocAddHyperLinks(editor);
    int written = 0;
    for (DVKAnnot* item = editor->itemList; item && written < 50; item = dvkAnnotGetNext(item)) {
      const char* kind = nullptr;
      ZPRect box{};
      const DVKPageRange* range = nullptr;
      int32_t flags = 0;
      dvkAnnotGetInfo(item, &kind, &box, &range, &flags);
      dvkAnnotIsLinkOrBoxItem(item);
      if (item->annot && dvkAnnotWriteToPage(editor, item) == 0) written++;
      dvkErrorClear();
    }
    for (uint32_t i = 0; i < editor->pageCount && i < 50; i++) dvkDocFreePageHyperSrcs(editor, static_cast<int32_t>(i));
    dvkDocGatherHyperSrcs(editor, 0);
  }
  dvkDocFreeKeepZPDoc(editor);
  runwayFree(runway);
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
