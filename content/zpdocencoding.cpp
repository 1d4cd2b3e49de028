#include "content/zpdocencoding.h"
#include <cstdlib>
#include "pdf/zpd.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {
struct DocEncodingEntry {
  uint8_t code;
  char16_t unicode;
};

// PDFDocEncoding where it differs from Latin-1: the accents at 0x18-0x1F, 0x80-0x9E and the euro.
constexpr DocEncodingEntry kDocEncoding[] = {
    {0x18, 0x02D8}, {0x19, 0x02C7}, {0x1A, 0x02C6}, {0x1B, 0x02D9}, {0x1C, 0x02DD}, {0x1D, 0x02DB},
    {0x1E, 0x02DA}, {0x1F, 0x02DC}, {0x80, 0x2022}, {0x81, 0x2020}, {0x82, 0x2021}, {0x83, 0x2026},
    {0x84, 0x2014}, {0x85, 0x2013}, {0x86, 0x0192}, {0x87, 0x2044}, {0x88, 0x2039}, {0x89, 0x203A},
    {0x8A, 0x2212}, {0x8B, 0x2030}, {0x8C, 0x201E}, {0x8D, 0x201C}, {0x8E, 0x201D}, {0x8F, 0x2018},
    {0x90, 0x2019}, {0x91, 0x201A}, {0x92, 0x2122}, {0x93, 0xFB01}, {0x94, 0xFB02}, {0x95, 0x0141},
    {0x96, 0x0152}, {0x97, 0x0160}, {0x98, 0x0178}, {0x99, 0x017D}, {0x9A, 0x0131}, {0x9B, 0x0142},
    {0x9C, 0x0153}, {0x9D, 0x0161}, {0x9E, 0x017E}, {0xA0, 0x20AC},
};

void freeSlots(ZPGlobal* g) {
  for (ichar*& slot : g->docEncoding) {
    free(slot);
    slot = nullptr;
  }
}
}  // namespace

ichar zpPDFDocByteToUnicode(uint8_t byte) {
  for (const DocEncodingEntry& entry : kDocEncoding)
    if (entry.code == byte) return entry.unicode;
  return byte;
}

uint8_t zpPDFDocByteFromUnicode(ichar unit) {
  for (const DocEncodingEntry& entry : kDocEncoding)
    if (entry.unicode == unit) return entry.code;
  return unit <= 0xFF ? static_cast<uint8_t>(unit) : 0x7F;
}

int zpDocEncodingInit() {
  ZPGlobal* g = zpGetGlobal();
  if (!g) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocEncodingInit: no core context");
    return DVK_ERR_INVALID_ARG;
  }
  freeSlots(g);
  for (const DocEncodingEntry& entry : kDocEncoding) {
    auto* text = static_cast<ichar*>(dvkMalloc(2 * sizeof(ichar), "zpDocEncodingInit"));
    if (!text) return DVK_ERR_NO_MEMORY;
    text[0] = entry.unicode;
    text[1] = 0;
    g->docEncoding[entry.code] = text;
  }
  return 0;
}

void zpDocEncodingFree() {
  if (ZPGlobal* g = zpGetGlobal()) freeSlots(g);
}

ichar** zpGetDocEncodingTable() {
  ZPGlobal* g = zpGetGlobal();
  return g ? g->docEncoding : nullptr;
}

const ichar* zpPDFDocToUnicodeEntry(int code) {
  ZPGlobal* g = zpGetGlobal();
  if (!g || code < 0 || code >= ZP_DOC_ENCODING_SLOTS) return nullptr;
  return g->docEncoding[code];
}
