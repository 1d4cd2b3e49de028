// The format-html step of tvtool edit --script (see cmd_edit_format.h).
#include "tools/tvtool/cmd_edit_format.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/zpdoc.h"
#include "edit/zpformattext.h"
#include "edit/zpselect.h"
#include "edit/zpselectundo.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/xml.h"

// Turns the fragment into format records and applies them to the selection. The fragment is parsed
// and its tree freed before the undo step opens, so a fragment refused on the way leaves no step
// behind. The engine then replaces from the records, and reflow runs only if that worked.
int tvtoolFormatHtmlStep(ZPDoc* doc, ZPTLSelect* selection, const std::string& fragment,
                         const std::function<int()>& reflow) {
  // The parser works in place on its own copy.
  std::string buffer = fragment;
  EZXml* root = ezxml_parse_str(buffer.data(), buffer.size());
  // A tree can come back together with an error text, so both are tested and such a tree is freed
  // here.
  if (!root || *ezxml_error_text(root)) {
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_PARSING, "format-html: %s", root ? ezxml_error_text(root) : "no fragment");
    if (root) ezxml_free_tree(root);
    return DVK_ERR_PARSING;
  }
  std::unique_ptr<DVKBuffer, void (*)(DVKBuffer*)> records(dvkBufferCreateX(), dvkBufferFree);
  char* text = records ? zpFormatTextFromXML(root, records.get()) : nullptr;
  ezxml_free_tree(root);
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The text serves only as the sign of success; the records carry on.
  free(text);
  ZPSelect* select = zpDocGetSelect(doc);
  int rc = zpSelectUndoBegin(select, "Format Text");
  if (rc) return rc;
  rc = zpTLSelectReplaceFromXML(doc, records.get(), selection, nullptr, nullptr, 0, nullptr, 0);
  if (!rc) rc = reflow();
  // Reached after a failure too, so the group never stays open.
  zpSelectUndoEndMark(select);
  if (!rc) printf("format records: %lld\n", static_cast<long long>(dvkBufferGetLength(records.get()) / sizeof(ZPFormatSpec)));
  return rc;
}
