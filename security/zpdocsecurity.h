// The security layer's part of a document: its security settings as read from the file and as the
// next save writes them. The document holds it by its handle (ZPDoc::securityPart) and knows
// nothing of its fields; it is made with the document record (the layer's docMade hook), wiped by
// the layer's close hook and freed with the document.
#pragma once
#include <cstdint>

#include "security/zpsecurity.h"

struct ZPDoc;
struct zpDocDigitalSigs;

// Default permission word of a document that is not encrypted.
enum : uint32_t { ZPDOC_DEFAULT_PERMISSIONS = 0xfffc };

struct ZPDocSecurity {
  ZPSecurity read;       // as read from the file
  ZPSecurity save;       // used when the document is saved
  ZPSecurity keptSave;   // the save side kept over an autosave (zpDocAutosave)
  // The signatures as checked once per load (zpDocGetSignatureList): the list, or none when the
  // check failed; signaturesChecked says the check ran.
  zpDocDigitalSigs* signatures;
  bool signaturesChecked;
};

// The permission word of the save side; 0 for a NULL document.
int32_t zpDocGetPermissions(ZPDoc* doc);
// Whether text may be copied: always when the save side is not encrypted.
int zpDocCanCopy(ZPDoc* doc);
