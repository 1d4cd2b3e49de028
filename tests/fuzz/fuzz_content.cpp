// libFuzzer target: arbitrary bytes as the content stream of a page that has a few resources of
// every kind the content operators look up (an ExtGState, Separation colour spaces with type 2 and
// type 4 tint functions, an Indexed colour space, an image, a form, a layer for BDC /OC, a
// shading, a shading and a tiling pattern). The page is parsed as the editor reads it and again with
// every clip kept (as tvtool trace reads it); each time the display list is walked with the
// layer test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "fuzz/fuzz_document.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

std::string streamObject(const std::string& dict, std::string_view data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + std::string(data) +
         "\nendstream";
}

// The page's objects; object 4 is the content, filled in per input.
std::vector<std::string> pageObjects() {
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  return {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [9 0 R] /D << /OFF [9 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
      "/ExtGState << /GS0 << /LW 3 /CA 0.5 /ca 0.5 /BM /Multiply /LC 1 /D [[2 1] 0] >> >> "
      "/ColorSpace << /CS0 [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] "
      "/C1 [1 0 0] /N 1 >>] /CS1 [/Separation /Calc /DeviceCMYK 5 0 R] "
      "/CS2 [/Indexed /DeviceRGB 2 <ff000000ff000000ff>] >> "
      "/XObject << /Im0 6 0 R /Fm0 7 0 R >> /Properties << /OC0 9 0 R >> "
      "/Shading << /Sh0 " + axial + " >> "
      "/Pattern << /P0 << /PatternType 2 /Shading " + axial + " >> /P1 8 0 R >> >> >>",
      "",  // the content
      streamObject("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]", "{ dup 0.5 mul exch 0 exch 0 }"),
      streamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                   std::string_view("\x00\x80\xff\x40", 4)),
      streamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Im0 6 0 R >> >>",
                   "0 0 10 10 re f q 20 0 0 20 5 5 cm /Im0 Do Q"),
      streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                   "/Resources << >>",
                   "0 0 5 5 re f"),
      "<< /Type /OCG /Name (Layer) >>",
  };
}

std::string makeFile(std::string_view content) {
  static const std::vector<std::string> objects = pageObjects();
  std::string pdf = "%PDF-1.6\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); i++) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + (i == 3 ? streamObject("", content) : objects[i]) + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Walks the whole list as a reader does: every visual, its bounds and whether its layer shows it.
void walk(ZPPage* page, ZPVisual* first) {
  volatile float sink = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    ZPRect box = zpVisualGetBBox(v);
    sink = sink + box.left + box.top;
    if (zpVisualIsHidden(page, v)) sink = sink + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file = makeFile(std::string_view(reinterpret_cast<const char*>(data), size));
  ZPDoc* doc = fuzzOpenDocument(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  if (!doc) return 0;
  if (ZPPage* page = zpDocGetPage(doc, 0)) {
    for (int keepClips = 0; keepClips < 2; keepClips++) {
      uint8_t old = zpSetKeepClips(keepClips);
      int status = 0;
      ZPVisual* first = zpPageGetVisList(page, &status);
      walk(page, first);
      zpPageDiscardContents(page);
      zpSetKeepClips(old);
      dvkErrorClear();
    }
    zpPageRelease(page);
  }
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
