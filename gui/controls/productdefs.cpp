#include "gui/controls/productdefs.h"

#include <memory>

#include "document/zpdictattribs.h"
#include "runtime/diag.h"
#include "runtime/xml.h"

EZXml* GetProductDefinitions() {
  struct TreeFree {
    void operator()(EZXml* root) const { ezxml_free_tree(root); }
  };
  // Installed data, the same for every window; dialogs that tests open without the application
  // object read it too. A file that could not be read is tried again at the next call.
  static std::unique_ptr<EZXml, TreeFree> definitions;
  if (!definitions) definitions.reset(zpLoadProductDefinitions());
  EZXml* section = zpProductAttributes(definitions.get());
  if (definitions && !section) DVKERR(DVK_ERR_INVALID_DATA, "The product configuration has no Attributes section");
  return section;
}
