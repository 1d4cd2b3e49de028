// libFuzzer target: arbitrary bytes as the content stream of a page that has a few resources of
// every kind the content operators look up (an ExtGState, Separation colour spaces with type 2 and
// type 4 tint functions, an Indexed colour space, an image, a form, a layer for BDC /OC, a
// shading, a shading and a tiling pattern, and fonts: a standard font without Widths, a TrueType
// font with Widths and a Differences encoding, a Type 3 font, Type 0 fonts on Identity-H with a
// ToUnicode map, on a predefined CMap and on an embedded CMap, and fonts whose Widths, encoding,
// W array, CMap and ToUnicode map are damaged). The page is parsed as the editor reads it and again
// with every clip kept (as tvtool trace reads it); each time the display list is walked with the
// layer test, and every glyph of the text visuals is read with its Unicode. Then the page is written
// back from its display list as a save writes an edited page, and the new content is read and walked
// again: the writer takes whatever the reader made, and the reader what the writer made. Half the
// inputs are read as files the editor wrote itself, whose private marks the reader then trusts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "content/zppagestream.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zptextvisual.h"
#include "fonts/zpunicode.h"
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
      "/Font << /F0 10 0 R /F1 11 0 R /F2 12 0 R /F3 14 0 R /F4 15 0 R /F5 16 0 R /F6 17 0 R /F7 19 0 R "
      "/F8 20 0 R >> "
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
      // 10: a standard font without Widths.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      // 11: a TrueType font with Widths and Differences.
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 /LastChar 126 /Widths [278 278 355 "
      "556 556 889 667 191 333 333 389 584] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /Alpha "
      "/uni0042 /g67 /a100] >> >>",
      // 12: Type 0 on Identity-H with W ranges and a ToUnicode map (13).
      "<< /Type /Font /Subtype /Type0 /BaseFont /Id /Encoding /Identity-H /ToUnicode 13 0 R /DescendantFonts [<< "
      "/Type /Font /Subtype /CIDFontType2 /BaseFont /Id /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
      "/Supplement 0 >> /DW 1000 /W [1 [500 600] 10 20 700] /CIDToGIDMap /Identity >>] >>",
      streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
                       "<0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> <0002> <00660069> endbfchar "
                       "1 beginbfrange <0010> <0020> <0061> endbfrange endcmap end end"),
      // 14: Type 0 on a predefined CMap (Shift-JIS).
      "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /90ms-RKSJ-H /DescendantFonts [<< /Type "
      "/Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /DW 1000 /W [231 325 500] >>] >>",
      // 15: a Type 3 font.
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
      "/sq 6 0 R >> /Encoding << /Differences [65 /sq] >> /FirstChar 65 /LastChar 65 /Widths [1000] >>",
      // 16: damaged Widths and encoding: FirstChar beyond LastChar, huge Differences codes.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 200 /LastChar 65 /Widths [1e38 /x -5] "
      "/Encoding << /Differences [2147483647 /A -1 /B 65 /C] >> >>",
      // 17: Type 0 on an embedded CMap (18) with overlapping and reversed ranges, and a W array that
      // never ends.
      "<< /Type /Font /Subtype /Type0 /BaseFont /Odd /Encoding 18 0 R /DescendantFonts [<< /Type /Font /Subtype "
      "/CIDFontType0 /BaseFont /Odd /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 0 >> "
      "/W [0 [500 [600]] 1 4294967295 500 2] >>] >>",
      streamObject("/Type /CMap /UseCMap /UniGB-UCS2-H",
                   "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 2 begincodespacerange <00> <80> "
                   "<8140> <FEFE> endcodespacerange 3 begincidrange <50> <10> 5 <00> <FF> 1 <8140> <FFFF> 9 "
                   "endcidrange endcmap end end"),
      // 19: a ToUnicode map with bad hex.
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /ToUnicode 21 0 R >>",
      // 20: CMap and Registry names that try to leave the CMap folder.
      "<< /Type /Font /Subtype /Type0 /BaseFont /Out /Encoding /..#2F..#2Fetc#2Fpasswd /DescendantFonts [<< "
      "/Type /Font /Subtype /CIDFontType0 /BaseFont /Out /CIDSystemInfo << /Registry (../..) /Ordering (etc) "
      "/Supplement 0 >> >>] >>",
      streamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
                       "<00> <FF> endcodespacerange 2 beginbfchar <4G> <00zz> <41> <D800DC00DC00> endbfchar "
                       "1 beginbfrange <43> <20> <0041> endbfrange endcmap end end"),
  };
}

// With stamped, the file carries the editor's layout stamp (the same ModDate in the catalog's
// private dictionary and in Info), so the reader trusts and reads the editor's own marks in the
// content (galleys, text markers, character attributes) instead of passing them over.
std::string makeFile(std::string_view content, bool stamped) {
  static const std::vector<std::string> plain = pageObjects();
  static const std::vector<std::string> withStamp = [] {
    std::vector<std::string> objects = pageObjects();
    const std::string catalog = "<< /Type /Catalog";
    objects[0].replace(0, catalog.size(), catalog + " /Pallex << /ModDate (D:20260101000000Z) >>");
    objects.push_back("<< /ModDate (D:20260101000000Z) >>");
    return objects;
  }();
  const std::vector<std::string>& objects = stamped ? withStamp : plain;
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
  const std::string info = stamped ? " /Info " + std::to_string(objects.size()) + " 0 R" : "";
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + info + " >>\nstartxref\n" +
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
    // Text: every glyph's origin and Unicode, as tvtool text and trace read them.
    ZPText* text = zpVisualAsText(v);
    if (!text || !text->chars || !text->chars->chars) continue;
    for (uint64_t i = 0; i < text->chars->count; i++) {
      const ZPChar& c = text->chars->chars[i];
      ZPPoint origin = zpCharGetStart(&c);
      sink = sink + origin.x + origin.y;
      if (ichar* unicode = text->font ? zpFontCodeToUnicodeStr(text->font, c.code) : nullptr) {
        sink = sink + unicode[0];
        free(unicode);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Odd-sized inputs are read as the editor's own files, even-sized ones as any producer's.
  std::string file = makeFile(std::string_view(reinterpret_cast<const char*>(data), size), size % 2 == 1);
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
    int status = 0;
    ZPVisual* first = zpPageGetVisList(page, &status);
    if (first && !status) {
      zpPageSetEdited(page);
      if (zpPageStreamModify(page) == 0) {
        zpPageDiscardContents(page);
        walk(page, zpPageGetVisList(page, &status));
      }
    }
    dvkErrorClear();
    zpPageSetEditCount(page, 0);
    zpPageRelease(page);
  }
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
