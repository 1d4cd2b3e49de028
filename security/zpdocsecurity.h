// The security layer's part of a document: its security settings as read from the file and as the
// next save writes them. The document holds it by its handle (ZPDoc::securityPart) and knows
// nothing of its fields; it is made with the document record (the layer's docMade hook), wiped by
// the layer's close hook and freed with the document.
#pragma once
#include <cstdint>

#include "security/zpsecurity.h"

struct ZPDoc;
struct zpDigitalSig;
struct zpDocDigitalSigs;

// The signature the document's next save makes: the identity that signs (owned) and the new,
// still unsigned signature field it signs, with the picture shown in it.
struct ZPDocPendingSignature {
  zpDigitalSig* signer;
  int32_t page;        // 0-based page of the field
  char field[256];     // the field's name (T, UTF-8); empty: no field yet
  char image[1024];    // a picture (PNG, JPEG) shown in the field; empty: a short text
  uint8_t hadChanges;  // the document had unsaved changes when the field was made
  uint32_t changeMark; // the caller's count of the document's changes once the field was made
};

// Default permission word of a document that is not encrypted.
enum : uint32_t { ZPDOC_DEFAULT_PERMISSIONS = 0xfffc };

struct ZPDocSecurity {
  ZPSecurity read;       // as read from the file
  ZPSecurity save;       // used when the document is saved
  ZPSecurity keptSave;   // the save side kept over an autosave (zpDocAutosave)
  ZPDocPendingSignature pending;
  // The signatures as checked once per load (zpDocGetSignatureList): the list, or none when the
  // check failed; signaturesChecked says the check ran.
  zpDocDigitalSigs* signatures;
  bool signaturesChecked;
};

// The permission word of the save side; 0 for a NULL document.
int32_t zpDocGetPermissions(ZPDoc* doc);
// Whether text may be copied: always when the save side is not encrypted.
int zpDocCanCopy(ZPDoc* doc);

// The pending signer. zpDocSetSigner: the document takes the identity (NULL allowed), freeing a
// previous one and forgetting its field. zpDocGetSigner: the identity, or NULL. zpDocClearSigner:
// frees it (the document's close does too).
void zpDocSetSigner(ZPDoc* doc, zpDigitalSig* signer);
zpDigitalSig* zpDocGetSigner(ZPDoc* doc);
void zpDocClearSigner(ZPDoc* doc);
// The new signature field the pending signer signs, and its picture (NULL or empty: none). 0, or
// DVK_ERR_NOT_READY (code 10, "Digital signature not in zpdoc") without a signer,
// DVK_ERR_INVALID_ARG for a name or path that does not fit.
int zpDocSetSignerField(ZPDoc* doc, int32_t page, const char* field, int hadChanges, uint32_t changeMark = 0);
int zpDocSetSignerImage(ZPDoc* doc, const char* imagePath);
// The pending signature, or NULL without a signer.
const ZPDocPendingSignature* zpDocGetPendingSignature(ZPDoc* doc);
// Whether the pending field is still among its page's annotations (it may have been undone).
bool zpDocPendingFieldExists(ZPDoc* doc);

// How a save signs the pending field (a pure rule of what the document holds).
enum ZPSignSaveKind {
  ZPSIGNSAVE_NONE = 0,         // no signer or no field: the save writes the document as it is
  ZPSIGNSAVE_FULL = 1,         // the document is written, then the field in the written file signed
  ZPSIGNSAVE_INCREMENTAL = 2,  // earlier signatures: the file as opened gets an update with the field
  ZPSIGNSAVE_REFUSED = 3,      // earlier signatures and other unsaved changes: either the changes or
                               // the earlier signatures would be lost
};
ZPSignSaveKind zpSignSaveKindOf(bool hasSigner, bool fieldExists, bool hasSignatures, bool hadChanges,
                                bool hasSourceFile);
// Signs the pending field at a save: for ZPSIGNSAVE_FULL input is the file the save just wrote
// (holding the unsigned field), for ZPSIGNSAVE_INCREMENTAL the document's file as opened (the field
// is added with the rectangle it has in the document). The output is replaced only when the
// signed file is complete. 0, or the error code with its text recorded.
int zpDocSignPending(ZPDoc* doc, ZPSignSaveKind kind, const char* input, const char* output);
