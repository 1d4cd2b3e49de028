// libFuzzer target: arbitrary bytes as the default appearance string (DA) of a FreeText on a page
// that has content of its own. The string is run as the appearance-string reader runs it; whatever
// it does, the page keeps its display list and its graphics-state stack, and the reported size is
// a whole number of at least 2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "annots/zpacroform_da.h"
#include "annots/zpannot_freetext.h"
#include "annots/zpfannot.h"
#include "content/zpcolour.h"
#include "content/zpcontentstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fuzz/fuzz_document.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

namespace {

std::string pdf() {
  const std::string content = "BT /F1 12 Tf 20 100 Td (Page) Tj ET 0 0 1 rg 10 10 50 50 re f";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
      ">> /Annots [6 0 R] >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [20 20 180 80] /DA (/Helv 10 Tf 0 g) >>"};
  std::string out = "%PDF-1.7\n";
  std::string xref = "xref\n0 7\n0000000000 65535 f \n";
  for (size_t i = 0; i < 6; i++) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", out.size());
    xref += entry;
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t start = out.size();
  return out + xref + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// The page's file, written once at start (a file gives the reader the seekable feed it needs).
std::string& documentPath() {
  static std::string path;
  return path;
}

void check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz_da: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One document for many inputs (opening it costs far more than a string): the page's content is
  // read once, and every input must leave it as it was, which the checks below hold it to. The
  // strings and what they paint stay in the document's pools until it closes, so it is opened
  // afresh now and then.
  static ZPDoc* doc = nullptr;
  static ZPPage* page = nullptr;
  static ZPAnnot* annot = nullptr;
  static int32_t runs = 0;
  if (doc && ++runs % 4096 == 0) {
    zpPageRelease(page);
    zpDocClose(doc);
    doc = nullptr;
  }
  if (!doc) {
    doc = documentPath().empty() ? nullptr : zpDocOpen(documentPath().c_str());
    page = doc ? zpDocGetPage(doc, 0) : nullptr;
    annot = page ? zpPageGetAnnotList(page) : nullptr;
  }
  check(annot != nullptr, "the page's document does not open");
  int status = 0;
  const int32_t count = zpVisualListCountAll(zpPageGetVisList(page, &status));
  const ZPVisual* last = zpPageGetLastVisual(page);
  const int32_t depth = page->run->gstateDepth;
  ZPString* da = zpStringCreate(doc->file.pool, reinterpret_cast<const char*>(data), size);
  if (da && zpDictPutString(annot->dict, "DA", da) == 0) {
    char* font = nullptr;
    int32_t fontSize = 0;
    ZPColour colour{};
    if (zpFreeTextAnnotParseDA(page, annot, &font, &fontSize, &colour) == 0) {
      check(fontSize >= 2, "size below 2");
      check(colour.count <= ZP_COLOUR_MAX_COMPONENTS, "too many components");
    }
    free(font);
  }
  dvkErrorClear();
  check(zpPageGetLastVisual(page) == last, "the page's list grew");
  check(zpVisualListCountAll(zpPageGetVisList(page, &status)) == count, "the page's list changed");
  check(page->run->gstateDepth == depth, "the page's stack changed");
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char path[] = "/tmp/fuzz_da_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  const std::string bytes = pdf();
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) return 1;
  documentPath() = path;
  return fuzzEngineInit(1 << 20);
}
