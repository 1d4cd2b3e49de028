// JBIG2Decode through the outside decoder program tvjbig2 (in the program folder): the stream data
// and the JBIG2Globals data go to temporary files, the program writes the page as a binary PBM file,
// and the feed delivers its rows with every byte inverted (JBIG2 has black 1, PDF images black 0).
#pragma once
#include <cstdint>
#include "pdf/zpflate.h"

struct ZPDict;
struct ZPObj;

// Milliseconds the decoder program may run.
enum : int { ZPJBIG2_TIMEOUT_MS = 8000 };

// A JBIG2 feed over underlying (size: the stream's Length). globals: the top feed of the
// JBIG2Globals stream (not owned; reset and read at the first decoding) or NULL; width and height
// from the image dictionary (0 when not given) check the decoded page and size the blank data that
// stands in when the program is missing. NULL with DVK_ERR_NO_MEMORY.
ZPFeed* zpJBIG2FeedCreateParams(ZPFeed* underlying, int64_t size, ZPFeed* globals, int32_t width, int32_t height);
// The filter dispatch's entry: decodeParms is the DecodeParms value (a dictionary, or NULL / the
// null value) whose JBIG2Globals stream is used; imageDict (may be NULL) gives Width and Height.
ZPFeed* zpJBIG2FeedCreate(ZPFeed* underlying, int64_t size, const ZPObj* decodeParms, ZPDict* imageDict);
// Runs the program when not done yet and opens its output: 0, DVK_ERR_OPEN_FAILED (no output),
// DVK_ERR_UNEXPECTED_FORMAT (output damaged or larger than allowed), DVK_ERR_CREATE_FAILED,
// DVK_ERR_WRITE_FAILED or DVK_ERR_SYSTEM.
int zpJBIG2FeedReset(ZPFeed* feed);
// Copies a feed to its end into a file ("wb"): 0, 5, 22 "'%s', '%s'", or 28 when the output limit
// is passed.
int dumpDataFeed(ZPFeed* feed, const char* path);
