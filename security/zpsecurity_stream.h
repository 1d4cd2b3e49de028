// Decryption of the streams of an encrypted document: sets up the file feed under a stream that was
// just read, from the stream's crypt filter and the document's file key.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPStream;

// Sets the decryption of the stream's base file feed for object (objectNumber, generation): AES-256
// with the file key, AES-128 or RC4 with the object key, or none (Identity crypt filter, the
// cross-reference stream, metadata left in clear). Streams whose base feed is a memory copy of the
// data are decrypted in place. 0 (also for a NULL document or stream, or a document that is not
// encrypted), or the error code of the key derivation.
int zpSecSetupStreamDecrypt(ZPDoc* doc, ZPStream* stream, uint32_t objectNumber, uint32_t generation);
