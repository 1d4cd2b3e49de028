// The PalmDoc writer: a plain-text export turned into an uncompressed PalmDoc e-book, a Palm
// database of type "TEXt" and creator "REAd" whose first record describes the text and whose
// further records hold it in pieces of up to 4096 bytes (carriage returns, form feeds and control
// bytes filtered out).
#pragma once
#include <cstdint>

struct DVKDoc;

enum {
  DVK_PALM_RECORD_SIZE = 4096,
  // The record count is 16 bits wide and counts record 0 too.
  DVK_PALM_MAX_TEXT_RECORDS = 65534,
};

// Writes the PalmDoc file for the text file at textPath into pdbPath (created anew). title: the
// database name (UTF-8, stored in Latin-1 with "?" for what it cannot hold; 31 bytes at most, a
// longer one its first 28 bytes and "..."). 0, or
// DVK_ERR_OPEN_FAILED with the file's name, DVK_ERR_LIMIT_CHECK for a text of more than 65,534
// records, DVK_ERR_READ_FAILED / DVK_ERR_WRITE_FAILED.
int palmDocWrite(const char* title, const char* textPath, const char* pdbPath);
// Converts the text file at path into a PalmDoc file at the same path: it is written under a
// temporary name beside it and replaces the text only when complete (a failure leaves the text in
// place). Title: the given one (UTF-8), else the document's Title entry, else the file name
// without folder and extension. 0 or the error.
int dvkDocConvertToPalmDoc(DVKDoc* exportDoc, const char* path, const char* title);
// The record filter: bytes 0 to 8 are dropped, a form feed becomes a line feed, a carriage return
// before a line feed is dropped and any other carriage return becomes a line feed. nextByte: the
// byte after the record (-1 at the end of the text), so a CR LF split between two records reads
// as one line end. The kept length.
int32_t palmRemoveBinary(unsigned char* record, int32_t length, int nextByte);
