// tvtool outline FILE [--password PW]
// tvtool outline-edit IN OUT STEP... [--password PW]
//
// outline prints the bookmarks in reading order, one a line: the level (0 for the top), the title
// (UTF-8, control characters as spaces) and the 1-based page its destination shows ("-" when it
// resolves to no page of the document), separated by tabs. An outline that loops prints every item
// once and then fails with the engine's error.
//
// outline-edit applies the steps in order and saves OUT, then prints the outline as outline does.
// A PATH names an item by its positions from 1 as the outline stands at that step ("2.1" is the
// first child of the second top-level item). Steps:
//   append TITLE PAGE             a new top-level item at the end
//   add-child PATH TITLE PAGE     a new last child of PATH
//   rename PATH TITLE
//   move PATH after|into PATH     after: follow the second item; into: become its last child
//   delete PATH                   the item with its children
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "annots/viewdest.h"
#include "annots/zpbookmarks.h"
#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/tvtool.h"

namespace {

struct FreeText {
  void operator()(ichar* text) const { free(text); }
};
using Text = std::unique_ptr<ichar, FreeText>;

// The line of one item.
int printItem(ZPObj* item, int32_t level, void* user) {
  auto* doc = static_cast<ZPDoc*>(user);
  Text title(zpBookmarkGetiTitle(item));
  char* utf8 = title ? istrtoUTF8Alloc(title.get()) : nullptr;
  std::string text = utf8 ? utf8 : "";
  free(utf8);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  ZPViewDest dest{};
  std::string page = "-";
  if (zpDocGetViewDest(doc, item->payload.dict, &dest) == 0 && dest.pageObj && dest.page >= 0 &&
      dest.page < doc->pageCount)
    page = std::to_string(dest.page + 1);
  dvkErrorClear();  // an item without a usable destination is printed with "-"
  printf("%d\t%s\t%s\n", level, text.c_str(), page.c_str());
  return 0;
}

int printOutline(ZPDoc* doc) {
  int rc = zpBookmarkWalk(doc, printItem, doc);
  fflush(stdout);
  return rc;
}

// The item at a path such as "2.1"; NULL when there is none.
ZPObj* itemAt(ZPDoc* doc, const char* path) {
  ZPObj* level = zpDocGetOutlines(doc);
  ZPObj* item = nullptr;
  const char* p = path;
  std::unordered_set<const void*> seen;
  while (*p) {
    char* end = nullptr;
    long n = strtol(p, &end, 10);
    if (end == p || n < 1 || (*end && *end != '.')) return nullptr;
    item = zpBookmarkGetFirst(level);
    for (long i = 1; i < n && item->kind != ZPOBJ_NULL; i++) {
      if (!seen.insert(item->payload.dict).second) return nullptr;
      item = zpBookmarkGetNext(item);
    }
    if (item->kind == ZPOBJ_NULL || !seen.insert(item->payload.dict).second) return nullptr;
    level = item;
    p = *end ? end + 1 : end;
  }
  return item;
}

// The top left corner of a page's CropBox (else MediaBox), where a new bookmark shows the page.
ZPRect pageTop(ZPDoc* doc, int32_t index) {
  ZPRect box{792, 0, 0, 612};
  ZPDict* page = zpDocGetPageDict(doc, index);
  for (const char* key : {"MediaBox", "CropBox"}) {
    ZPObj* value = zpDictProbe(page, key);
    ZPRect r;
    if (value && value->kind == ZPOBJ_ARRAY && zpRectFromArray(&r, value->payload.array) == 0) box = r;
  }
  dvkErrorClear();
  return box;
}

struct Step {
  std::string op;
  std::vector<const char*> words;
};

// The number of words after the step's name; -1 for an unknown step.
int arity(const std::string& op) {
  if (op == "append") return 2;
  if (op == "add-child") return 3;
  if (op == "rename") return 2;
  if (op == "move") return 3;
  if (op == "delete") return 1;
  return -1;
}

}  // namespace

int tvtoolOutline(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  int rc = printOutline(doc);
  int result = rc ? tvtoolError() : 0;
  zpDocClose(doc);
  return result;
}

int tvtoolOutlineEdit(TvArgs& args) {
  std::vector<Step> steps;
  for (size_t i = 2; i < args.positional.size();) {
    Step step{args.positional[i], {}};
    int n = arity(step.op);
    if (n < 0) return tvtoolUsageError(args.command, "'%s' is not a step (append, add-child, rename, move, delete)", args.positional[i]);
    if (i + n >= args.positional.size())
      return tvtoolUsageError(args.command, "step '%s' needs %d more word%s", step.op.c_str(), n, n == 1 ? "" : "s");
    for (int k = 1; k <= n; k++) step.words.push_back(args.positional[i + k]);
    if (step.op == "move" && strcmp(step.words[1], "after") != 0 && strcmp(step.words[1], "into") != 0)
      return tvtoolUsageError(args.command, "move takes 'after' or 'into', not '%s'", step.words[1]);
    i += n + 1;
    steps.push_back(step);
  }
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) -> int {
    for (const Step& step : steps) {
      auto item = [&](const char* path) {
        ZPObj* found = itemAt(doc, path);
        if (!found) tvtoolUsageError(args.command, "no bookmark at '%s' for step '%s'", path, step.op.c_str());
        return found;
      };
      auto page = [&](const char* text, int32_t* out) {
        if (!tvtoolPageNumber(args, "PAGE", text, out)) return false;
        if (*out > doc->pageCount) {
          tvtoolUsageError(args.command, "PAGE %s is past the last page (%d)", text, doc->pageCount);
          return false;
        }
        (*out)--;
        return true;
      };
      int rc = 0;
      if (step.op == "append" || step.op == "add-child") {
        bool child = step.op == "add-child";
        ZPObj* parent = child ? item(step.words[0]) : nullptr;
        int32_t index = 0;
        if ((child && !parent) || !page(step.words[child ? 2 : 1], &index)) return TVTOOL_USAGE_REFUSED;
        Text title(utf8toistrAlloc(step.words[child ? 1 : 0]));
        if (!title) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        const ZPRect top = pageTop(doc, index);
        if (child) {
          ZPObj* added = zpBookmarkAddChild(doc, parent, nullptr);
          rc = added ? zpBookmarkSetTitleDest(doc, added, title.get(), &top, index, 0) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
          if (!rc) rc = zpBookmarkUpdateCounts(doc, zpDocGetOutlines(doc));
        } else if (!zpBookmarkAppend(doc, title.get(), index, &top, 0)) {
          rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        }
      } else if (step.op == "rename") {
        ZPObj* target = item(step.words[0]);
        if (!target) return TVTOOL_USAGE_REFUSED;
        Text title(utf8toistrAlloc(step.words[1]));
        rc = title ? zpBookmarkSetTitle(doc, target, title.get()) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      } else if (step.op == "move") {
        ZPObj* moved = item(step.words[0]);
        ZPObj* target = moved ? item(step.words[2]) : nullptr;
        if (!target) return TVTOOL_USAGE_REFUSED;
        rc = zpBookmarkMove(doc, moved, target, strcmp(step.words[1], "after") == 0 ? 1 : 0);
      } else {
        ZPObj* target = item(step.words[0]);
        if (!target) return TVTOOL_USAGE_REFUSED;
        rc = zpBookmarkDelete(doc, target);
      }
      if (rc) return rc;
    }
    return printOutline(doc);
  });
}
