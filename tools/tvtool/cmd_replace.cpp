// tvtool replace: every match of a search text in a document replaced as the editor's Replace All
// does it (each changed paragraph reflowed in its boxes), and the document saved.
//
//   tvtool replace IN OUT FIND (REPLACEMENT | --redact) [--case] [--words] [--regex]
//
// Prints "replaced: N" ("redacted: N" with --redact) and one "page P: N" line for each page that
// changed (P from 1), then "overset: page P" for each page where a changed paragraph no longer fits
// its box: the text that does not fit is kept in the document, hidden, as the editor keeps it.
// --redact blanks every match under a redaction box instead of replacing it.
// A page that cannot be opened for editing is passed over: what was replaced is saved and printed
// all the same, and the command fails naming the first such page.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "edit/dvkreplace.h"
#include "edit/zpreplace.h"
#include "edit/zpselect.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

int tvtoolReplace(TvArgs& args) {
  const char* findUtf8 = args.positional[2];
  const bool redact = args.has("redact");
  if (redact == (args.positional.size() > 3))
    return tvtoolUsageError(args.command, "one of REPLACEMENT and --redact is needed");
  const char* replacementUtf8 = redact ? "" : args.positional[3];
  if (!*findUtf8) return tvtoolUsageError(args.command, "FIND is empty");

  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  ZPDoc* doc = edit.core();
  const int32_t pageCount = zpDocGetPageCount(doc);

  TvHeldPages held(edit);
  if (!held.ok()) return tvtoolError();

  ichar* findText = utf8toistrAlloc(findUtf8);
  ichar* replacement = utf8toistrAlloc(replacementUtf8);
  DVKFind* find = findText ? dvkFindCreate(edit.doc, findText, args.has("case"), args.has("words")) : nullptr;
  ZPReplaceInfo* info = zpReplaceInfoCreate();
  int rc = find && info && replacement ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    dvkFindSetZPDoc(find, doc);
    if (args.has("regex")) dvkFindSetRegex(find, 1);
    info->text = replacement;
    info->redactMode = redact ? 1 : 0;
    info->reflowMode = ZPREPLACE_REFLOW_PARA;
    // No one to ask: a letter the font lacks is typed as the editor types it, from a substitute.
    info->keepMissingChars = 1;
    rc = dvkReplaceAll(find, info);
  }
  std::map<int32_t, int32_t> perPage;
  std::set<int32_t> oversetPages;
  for (int32_t i = 0; !rc && i < zpReplaceInfoChangeCount(info); i++) {
    ZPReplaceChange* change = zpReplaceInfoGetChange(info, i);
    perPage[change->pageIndex]++;
    if (zpReplaceChangeIsOverset(change)) oversetPages.insert(change->pageIndex);
  }
  const int32_t replaced = zpReplaceInfoChangeCount(info);
  const int32_t unopened = find ? find->unopenedPages : 0;
  const int32_t firstUnopened = find ? find->firstUnopenedPage : -1;
  std::string reason = find ? find->unopenedReason : "";
  zpReplaceInfoFree(info);
  dvkFindFree(find);
  free(findText);
  free(replacement);
  if (rc) {
    tvtoolError();
    return 1;
  }

  // Only the pages that changed are written again; the others are saved as they were read. A
  // reflow may carry text on to the pages of linked boxes: those count as changed too.
  for (int32_t i = 0; i < pageCount; i++)
    if (perPage.count(i) || held.edits(i) > 0) held.keep(i);
  rc = edit.save(args.positional[1]);
  if (rc) return tvtoolError();
  printf("%s: %d\n", redact ? "redacted" : "replaced", replaced);
  for (const auto& [page, n] : perPage) printf("page %d: %d\n", page + 1, n);
  for (int32_t page : oversetPages) printf("overset: page %d\n", page + 1);
  if (unopened > 0) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%d page(s) not searched: page %d could not be opened for editing: %s", unopened,
           firstUnopened + 1, reason.c_str());
    return tvtoolError();
  }
  return 0;
}
