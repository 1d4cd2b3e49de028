// tvtool image-props FILE PAGE [INDEX] [--password PW]
//
// The properties the picture properties dialog lists for image INDEX (from 1, default 1) of page
// PAGE (from 1), counted among the page's images (inline images too) in display order: one line
// per pair, "NAME<TAB>VALUE".
#include <cstdio>
#include <cstdlib>

#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "export/dvkimageattribs.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

int run(TvArgs& args) {
  int32_t pageNumber = 0, index = 1;
  if (!tvtoolPageNumber(args, "PAGE", args.positional[1], &pageNumber)) return 2;
  // INDEX may be left out, in which case index keeps its starting value of 1.
  if (args.positional.size() > 2 && !tvtoolParseInt(args.positional[2], 1, INT32_MAX, &index))
    return tvtoolUsageError(args.command, "INDEX must be a number from 1, not '%s'", args.positional[2]);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  int status = 0;
  // On failure status already holds the exit code, so it is returned as it stands.
  ZPDoc* doc = tvtoolOpenAtPage(args, args.positional[1], pageNumber, &status);
  if (!doc) return status;
  ZPPage* page = zpDocGetPage(doc, pageNumber - 1);
  int32_t count = 0, texts = 0;
  // Without a page the array stays null and count 0, and the free at the end does nothing.
  ZPVisual** images = page ? zpPageGetImageArray(page, &count, 1) : nullptr;
  int rc = 0;
  if (!page) {
    // On a page without images count is 0, so even the default index 1 ends here instead of
    // reading images[0].
    rc = tvtoolError();
  } else if (index > count) {
    DVKERR(DVK_ERR_INVALID_IMAGE, "page %d has %d image(s)", pageNumber, count);
    rc = tvtoolError();
  } else if (char** list = zpImageAttributeTexts(page, images[index - 1], &texts)) {
    // Names and values alternate in the list and texts counts both, so 6 strings print 3 lines. A
    // last name without a value prints with an empty one.
    for (int32_t i = 0; i < texts; i += 2) printf("%s\t%s\n", list[i], i + 1 < texts ? list[i + 1] : "");
    zpImageAttributeTextsFree(list, texts);
  } else {
    rc = tvtoolError();
  }
  // Every outcome past the opening comes through here. Only the array itself is freed, not the
  // visuals it points to, and the page is released before its document is closed.
  free(images);
  if (page) zpPageRelease(page);
  zpDocClose(doc);
  return rc;
}

const TvCommandRegistration kRegistration({"image-props", "FILE PAGE [INDEX]",
                                           "lists the properties of an image of a page",
                                           "INDEX counts the page's images (inline ones too) from 1 in display "
                                           "order; each line is NAME<TAB>VALUE.",
                                           {"FILE", "PAGE", "INDEX"}, 2, 3, {}, true, run});

}  // namespace
