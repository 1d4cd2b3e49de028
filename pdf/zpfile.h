// The file record: what the object layer knows of an open PDF file (its stream, header facts,
// cross-reference and object tables, value pool and interpreter state). The document record starts
// with it, so object-layer code reaches these fields without the document's declaration.
#pragma once
#include <cstdint>

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPObj;
struct ZPObjArray;
struct ZPParseContext;
struct ZPStream;
struct ZPString;
struct ZPXRef;

// What the object layer asks of the record that holds the file (the document): decryption, the
// catalogue of marked-content tags, news of a rebuilt table, the page-link marks of a copy. Those live in layers above this one, so
// they come in through this record, which the document installs when it makes its file record. No
// record, or a NULL member, means none of it: the file reads as plain, tags go uncatalogued. That
// is all the object layer needs on its own (its tests), and an encrypted file is then refused.
struct ZPFileHooks {
  // The trailer names an encryption dictionary: the holder marks the file encrypted and sets up its
  // decryption. 0 or the error code.
  int (*setupDecryption)(ZPDoc* doc, ZPDict* trailer, ZPDict* encrypt);
  // Whether the file's strings and streams are encrypted (set up by setupDecryption).
  bool (*encrypted)(ZPDoc* doc);
  // Decrypts in place a string read straight from the file in object (number, generation). 0 or
  // the error code.
  int (*decryptString)(ZPDoc* doc, ZPString* string, uint32_t number, uint32_t generation);
  // Sets up the decryption of the stream of object (number, generation), just read. 0 or the
  // error code.
  int (*decryptStream)(ZPDoc* doc, ZPStream* stream, uint32_t number, uint32_t generation);
  // A marked-content tag (a name or a property dictionary) the interpreter pushed. 0 or the error
  // code.
  int (*tagPushed)(ZPDoc* doc, const ZPObj* tag);
  // The cross-reference data was rebuilt by scanning the file, which therefore counts as repaired.
  // catalog: the dictionary the live table's root now names (NULL when the table rebuilt is not the
  // live one, or its root is no dictionary); madeCatalog: the scan found pages but no catalog, so a
  // catalog with an empty page tree was made for the page map to fill.
  void (*rebuilt)(ZPDoc* doc, ZPDict* catalog, bool madeCatalog);
  // Whether a GoTo or GoToR action of the file names its destination's page by a page-link mark,
  // which the copy to another document keeps (the link layer resolves it in the target).
  bool (*linkMarked)(ZPDoc* doc, ZPDict* action);
};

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
  const ZPFileHooks* hooks;         // not owned; NULL: none
  int32_t* importPageRefs;          // owned; the pages an extraction source offers: a copy into
  int32_t importPageCount;          // another document takes no other page dictionary
  uint64_t resourceLinks;           // see zpFileResourceLinks; 0 until first read or raised
};

// The file record of a document; NULL for NULL. The document record is standard-layout with the
// file as its first member (document/zpdoc.h asserts it), so the two addresses are one.
inline ZPFile* zpDocFile(ZPDoc* doc) { return reinterpret_cast<ZPFile*>(doc); }
inline const ZPFile* zpDocFile(const ZPDoc* doc) { return reinterpret_cast<const ZPFile*>(doc); }
// The handle the object layer's functions take for a file record that no document holds (the
// object layer's own tests). Those functions read no further than the file record and its hooks.
inline ZPDoc* zpFileDoc(ZPFile* file) { return reinterpret_cast<ZPDoc*>(file); }

// A stamp of which dictionaries the pages hold as their own resources: it changes whenever a
// dictionary that may be a page gets, changes or loses its Resources entry, and whenever a loaded
// dictionary object is replaced or forgotten. What a higher layer derives from the pages' resources
// (who shares them) stays true while the stamp is the same. A file record's first stamp is one no
// other file record of the process had, so a stamp kept for a freed file never matches a new one
// made at its address.
uint64_t zpFileResourceLinks(ZPFile* file);
void zpFileResourceLinksChanged(ZPFile* file);

// The file's hooks, NULL for none (or a NULL document).
inline const ZPFileHooks* zpDocFileHooks(ZPDoc* doc) { return doc ? zpDocFile(doc)->hooks : nullptr; }
// Whether the file being read is encrypted (its strings and streams need the object's key).
inline bool zpDocFileEncrypted(ZPDoc* doc) {
  const ZPFileHooks* hooks = zpDocFileHooks(doc);
  return hooks && hooks->encrypted && hooks->encrypted(doc);
}
