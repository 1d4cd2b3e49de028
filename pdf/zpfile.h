// The file record: what the object layer knows of an open PDF file (its stream, header facts,
// cross-reference and object tables, value pool and interpreter state). The document record starts
// with it, so object-layer code reaches these fields without the document's declaration.
#pragma once
#include <cstdint>

struct DVKChain;
struct ZPDoc;
struct ZPObjArray;
struct ZPParseContext;
struct ZPStream;
struct ZPXRef;

enum { ZPFILE_PATH_SIZE = 512, ZPFILE_IMPORT_ID_SIZE = 20 };

struct ZPFile {
  ZPStream* stream;                 // stream over the file, in the pool; its feed chain starts
                                    // with the file feed
  char path[ZPFILE_PATH_SIZE];      // UTF-8, at most 511 bytes, always terminated
  float version;                    // from the header ("1.7" gives 1.7)
  int64_t junkOffset;               // byte offset of "%PDF-"; added to every cross-reference offset
  ZPXRef* xref;                     // owned
  int32_t xrefRebuilt;              // 1 once the cross-reference data was rebuilt by scanning
  char importId[ZPFILE_IMPORT_ID_SIZE];  // 19 random-name characters; names the file in import maps
  ZPObjArray* objects;              // owned
  DVKChain* pool;                   // owned; every PDF value of the file
  ZPParseContext* parseContext;     // owned; target the document, memory `pool`
  int64_t startXRef;                // value found after "startxref"; 0 when none
  uint8_t hasXRefStream;            // the file has a cross-reference stream
};

// The file record of a document; NULL for NULL. The document record is standard-layout with the
// file as its first member (document/zpdoc.h asserts it), so the two addresses are one.
inline ZPFile* zpDocFile(ZPDoc* doc) { return reinterpret_cast<ZPFile*>(doc); }
inline const ZPFile* zpDocFile(const ZPDoc* doc) { return reinterpret_cast<const ZPFile*>(doc); }
