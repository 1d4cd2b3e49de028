// tvtool tag-fields and fields: fields in text as the editor's tag command makes them, and as a
// document read back from its file holds them.
//
//   tvtool tag-fields IN OUT TEXT=NAME...
//   tvtool fields FILE
//
// tag-fields tags the first occurrence of each TEXT (case kept) as a new field whose callout name
// is NAME, and saves as the program does (with its layout data). Prints "field: ID NAME page P"
// for each and "saved: OUT".
// fields opens every page for editing and prints, for each id a page lists, "page P field ID
// NAME: TEXT" (the field's callout name and the text of its characters), or "page P field ID:
// none" when no character carries it; then "fields: N", the count found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkfind.h"
#include "text/zptlselect.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptlfield.h"
#include "text/zptline.h"

#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/tvtool.h"

namespace {

// Every page opened for editing, so that the find meets their text and the save writes them.
bool openAll(TvEditorDoc& edit) {
  const int32_t count = zpDocGetPageCount(edit.core());
  for (int32_t n = 1; n <= count; n++)
    if (!edit.openPage(n)) return false;
  return true;
}

std::string utf8Of(const ichar* text) {
  char* utf8 = text ? istrtoUTF8Alloc(text) : nullptr;
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

}  // namespace

int tvtoolTagFields(TvArgs& args) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (size_t i = 2; i < args.positional.size(); i++) {
    const char* pair = args.positional[i];
    const char* eq = strrchr(pair, '=');
    if (!eq || eq == pair || !eq[1]) return tvtoolUsageError(args.command, "'%s' is not TEXT=NAME", pair);
    fields.emplace_back(std::string(pair, size_t(eq - pair)), eq + 1);
  }
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  // The program's default, from the first page written on: its layout data (and so the fields of
  // the text) is saved, with the stamp that makes it trusted at the next opening.
  zpSetAddPallexInfo(1);
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (!openAll(edit)) return tvtoolError();
  std::vector<ZPPage*> tagged;
  for (const auto& [text, name] : fields) {
    ichar* wanted = utf8toistrAlloc(text.c_str());
    DVKFind* find = wanted ? dvkFindCreate(edit.doc, wanted, 1, 0) : nullptr;
    free(wanted);
    if (!find) return tvtoolError();
    dvkFindSetZPDoc(find, edit.core());
    ZPTLSelect* match = dvkFindNext(find);
    dvkFindFree(find);
    if (!match) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_NO_SUCH_OBJECT, "'%s' is not in the text", text.c_str());
      return tvtoolError();
    }
    ZPPage* page = zpTLGetPage(match->line);
    ZPDict* field = zpDocCreateFieldDict(page, name.c_str());
    const int rc = field ? zpTLSelectSetField(field, match) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    free(match);
    if (rc) return tvtoolError();
    tagged.push_back(page);
    printf("field: %u %s page %d\n", zpFieldGetId(field), name.c_str(), page->index + 1);
  }
  // Marked edited only now: a page found edited makes the next find build its lines again.
  for (ZPPage* page : tagged) zpPageSetEdited(page);
  if (edit.save(args.positional[1])) return tvtoolError();
  printf("saved: %s\n", args.positional[1]);
  return 0;
}

int tvtoolFields(TvArgs& args) {
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc edit(args.positional[0]);
  if (!edit.doc) return tvtoolOpenError();
  if (!openAll(edit)) return tvtoolError();
  int32_t found = 0;
  for (const auto& [index, held] : edit.pages) {
    ZPPage* page = held->corePage;
    // The ids a page lists are looked at up to the bound the engine keeps for them.
    for (int32_t i = 0, n = std::min(zpArrayGetCount(page->fidArray), 4096); i < n; i++) {
      ZPObj* item = zpArrayGet(page->fidArray, i);
      if (!item || item->kind != ZPOBJ_INT || item->payload.i < 0 || item->payload.i > INT32_MAX) continue;
      const int32_t id = int32_t(item->payload.i);
      ZPTLSelect* selection = zpDocSelectField(page, id);
      ZPDict* field = selection ? zpTLSelectGetFieldDict(selection) : nullptr;
      if (!selection || !field) {
        printf("page %d field %d: none\n", index + 1, id);
        free(selection);
        continue;
      }
      char* name = zpStyleGetStr(field, "CalloutName");
      ichar* text = zpTLSelectGetText(selection);
      printf("page %d field %d %s: %s\n", index + 1, id, name ? name : "", utf8Of(text).c_str());
      free(name);
      free(text);
      free(selection);
      found++;
    }
    dvkErrorClear();
  }
  printf("fields: %d\n", found);
  return 0;
}
