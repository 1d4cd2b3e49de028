// tvtool link-add IN OUT PAGE X0,Y0,X1,Y1 TYPE [VALUE] [--to-page P] [--label TEXT] [--ignore-borders]
//                 [--visible] [--open-in N]
//
// Writes what the link properties dialog makes over a rectangle of page PAGE (from 1): a link of
// TYPE goto (VALUE: the target page from 1, shown whole), file (VALUE: the file, --open-in 0 as the
// user prefers, 1 a new window, 2 the same window) or uri (VALUE: the address, kept as given), or
// an export box of TYPE crop-box, image-box or table-box over PAGE to --to-page (PAGE when not
// given), with --label and, for a table box, --ignore-borders. --visible gives the link a border
// of width 1. Saves OUT and prints "KIND page P [X0 Y0 X1 Y1]".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zpannot.h"
#include "annots/zpfannot_edit.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"

#include "tools/tvtool/tvtool.h"

namespace {

const char* boxKind(const char* type) {
  if (!strcmp(type, "crop-box")) return DVK_ANNOT_KIND_CROP_BOX;
  if (!strcmp(type, "image-box")) return DVK_ANNOT_KIND_IMAGE_BOX;
  if (!strcmp(type, "table-box")) return DVK_ANNOT_KIND_TABLE_BOX;
  return nullptr;
}

const char* linkAction(const char* type) {
  if (!strcmp(type, "goto")) return "GoTo";
  if (!strcmp(type, "file")) return "Launch";
  if (!strcmp(type, "uri")) return "URI";
  return nullptr;
}

}  // namespace

int tvtoolLinkAdd(TvArgs& args) {
  const auto& pos = args.positional;
  int32_t page = 0, toPage = 0, target = 0, openIn = 0;
  if (!tvtoolPageNumber(args, "PAGE", pos[2], &page)) return 2;
  ZPRect rect{};
  if (!tvtoolRectArg(pos[3], &rect)) return tvtoolUsageError(args.command, "RECT '%s' is not X0,Y0,X1,Y1 with an area", pos[3]);
  const char* type = pos[4];
  const char* box = boxKind(type);
  const char* action = linkAction(type);
  if (!box && !action) return tvtoolUsageError(args.command, "TYPE '%s' is not goto, file, uri, crop-box, image-box or table-box", type);
  const char* value = pos.size() > 5 ? pos[5] : nullptr;
  if (action && !value) return tvtoolUsageError(args.command, "a %s link takes its VALUE", type);
  if (box && value) return tvtoolUsageError(args.command, "a box takes no VALUE");
  if (!strcmp(type, "goto") && !tvtoolPageNumber(args, "VALUE", value, &target)) return 2;
  toPage = page;
  if (const char* to = args.value("to-page")) {
    if (!box) return tvtoolUsageError(args.command, "--to-page is for a box");
    if (!tvtoolPageNumber(args, "--to-page", to, &toPage)) return 2;
    if (toPage < page) return tvtoolUsageError(args.command, "--to-page comes before PAGE");
  }
  if (args.has("label") && !box) return tvtoolUsageError(args.command, "--label is for a box");
  if (args.has("ignore-borders") && (!box || strcmp(box, DVK_ANNOT_KIND_TABLE_BOX)))
    return tvtoolUsageError(args.command, "--ignore-borders is for a table box");
  if (const char* n = args.value("open-in")) {
    if (strcmp(type, "file")) return tvtoolUsageError(args.command, "--open-in is for a file link");
    if (!tvtoolParseInt(n, 0, 2, &openIn)) return tvtoolUsageError(args.command, "--open-in '%s' is not 0, 1 or 2", n);
  }
  ZPDict* made = nullptr;
  const int status = tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    if (page > doc->pageCount || toPage > doc->pageCount || target > doc->pageCount) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_OUT_OF_RANGE, "Invalid page number - %d",
                  std::max(std::max(page, toPage), target));
      return DVK_ERR_OUT_OF_RANGE;
    }
    if (box) {
      // The box is an item of an editor document over the file, written as the box tools write it.
      Runway* runway = runwayCreate(nullptr);
      DVKDoc* editor = runway ? dvkDocCreateFromZPDoc(runway, doc, 0) : nullptr;
      const std::string range = std::to_string(page) + "-" + std::to_string(toPage);
      DVKAnnot* item = editor ? dvkAnnotCreate(box, range.c_str(), &rect) : nullptr;
      int rc = item ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (item) {
        if (const char* label = args.value("label")) dvkAnnotSetLabel(item, label);
        rc = dvkAnnotWriteToPage(editor, item);
        // An item that was not written is not the document's.
        if (!item->annot) dvkAnnotFreeHead(item);
        else made = item->annot;
      }
      if (!rc && args.has("ignore-borders")) rc = zpAnnotSetLinkActionFlags(made, 1);
      dvkDocFreeKeepZPDoc(editor);
      runwayFree(runway);
      if (rc) return rc;
    } else {
      ZPDict* dict = zpPageCreateLinkAnnot(doc, &rect);
      if (!dict || !zpAnnotAddAction(dict, action)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      int rc = 0;
      if (target) rc = zpAnnotSetGoToFit(doc, dict, target - 1);
      else if (!strcmp(type, "uri")) rc = zpAnnotSetURL(dict, value);
      else rc = zpAnnotSetFile(dict, value);
      if (!rc && !strcmp(type, "file")) zpAnnotSetNewWindow(dict, openIn);
      if (rc) return rc;
      ZPPage* p = zpDocGetPage(doc, page - 1);
      if (!p) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      rc = zpPageAddAnnot(p, dict);
      zpPageRelease(p);
      if (rc) return rc;
      made = dict;
    }
    return zpAnnotSetBorderWidth(made, args.has("visible") ? 1 : 0);
  });
  if (status == 0)
    printf("%s page %d [%g %g %g %g]\n", box ? box : action, page, rect.left, rect.bottom, rect.right, rect.top);
  return status;
}
