// Pictures put into RTF files after the text: the RTF template writes, for each picture, its RTF
// header and the picture's file name between two ident tags; this pass replaces each tagged name
// by the picture file's bytes as hexadecimal digits and deletes the picture file. Only the files
// the export itself wrote, named by the caller, count as pictures: a tagged name that is not one of
// them (the tags can stand in a document's own text) is written as it is, and nothing it names is
// read or deleted.
#pragma once
#include <cstdint>
#include <string>

struct DVKProgress;

// The ident tags (20 characters each).
extern const char kDvkRtfImageStartTag[];
extern const char kDvkRtfImageEndTag[];

// The two tags into the places given. 0, or DVK_ERR_INVALID_ARG "Cannot create RTF image ident
// tags" without places.
int orvaloRtfImageTags(std::string* startTag, std::string* endTag);

// The whole RTF file in a new buffer (free()) with its length; NULL and length -1 for an empty
// file (no error), an open failure (DVK_ERR_OPEN_FAILED "Cannot open rtf file '%s'; reason '%s'")
// or a failed allocation (DVK_ERR_NO_MEMORY "RTF Buffer").
char* orvaloReadRtfFile(const char* path, int64_t* length);

// Rewrites the RTF file at path with its pictures. pictures: the file names (relative to the RTF
// file's folder, no folder part) of the pictures the export wrote for it; count of them. index: -1
// for a whole-document file, else the page or thread index shown in the messages (threadRun: the
// index is a thread's). progress may be NULL; share is the progress amount of the whole file. The
// file is written anew beside itself and replaces the old one only when complete; the pictures put
// in are deleted after that. 0, or DVK_ERR_NO_SUCH_OBJECT "Cannot locate image footer tag within
// rtf", DVK_ERR_OPEN_FAILED for a picture that cannot be opened, DVK_ERR_CANCEL, or the write's
// error; a failure leaves the RTF file and the pictures as they were.
int orvaloInsertRtfImages(const char* path, const char* const* pictures, int32_t count, int32_t index, int threadRun,
                          DVKProgress* progress, float share);
