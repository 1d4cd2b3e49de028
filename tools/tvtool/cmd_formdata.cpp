// tvtool form-data and form-import: a document's form data written as FDF, XFDF or query text, and
// a data file's values set into a document's fields.
//
//   tvtool form-data IN OUT [--query]       (OUT.fdf, OUT.xfdf; OUT.txt or --query: query text)
//   tvtool form-import IN DATA OUT          (DATA an .fdf or .xfdf file)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "annots/zpacroform.h"
#include "annots/zpformdata.h"
#include "annots/zpformextract.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "runtime/diag.h"

#include "tools/tvtool/formpages.h"
#include "tools/tvtool/tvtool.h"

namespace {

int exportData(TvArgs& args) {
  const char* out = args.positional[1];
  int32_t format = 0;
  if (args.has("query") || tvtoolEndsWithNoCase(out, ".txt")) format = ZP_FORMDATA_QUERY;
  else if (tvtoolEndsWithNoCase(out, ".xfdf")) format = ZP_FORMDATA_XFDF;
  else if (tvtoolEndsWithNoCase(out, ".fdf")) format = ZP_FORMDATA_FDF;
  else return tvtoolUsageError(args.command, "OUT '%s' ends in neither .fdf, .xfdf nor .txt (or give --query)", out);
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  ZPDoc* doc = zpDocOpen(args.positional[0]);
  if (!doc) return tvtoolOpenError();
  // Every field that holds a value; push buttons hold none.
  int rc = zpDocExtractFormToFile(doc, out, format, 1, nullptr, 0, 0);
  zpDocClose(doc);
  if (rc) return tvtoolError();
  printf("format: %s\nsaved: %s\n",
         format == ZP_FORMDATA_FDF ? "fdf" : format == ZP_FORMDATA_XFDF ? "xfdf" : "query", out);
  return 0;
}

int importData(TvArgs& args) {
  const char* data = args.positional[1];
  // The edit driver takes IN and OUT as its first two arguments.
  TvArgs edit = args;
  edit.positional = {args.positional[0], args.positional[2]};
  return tvtoolEditAndSave(edit, [&](ZPDoc* doc) {
    // The pages (and their records) are held while the values are set, so that the records the
    // import changes are the ones checked below.
    TvFormPages held;
    if (int rc = held.takeAll(doc, false)) return rc;
    ZPFormDataFile* file = nullptr;
    ZPFormValue* entries = nullptr;
    int32_t count = 0;
    if (int rc = zpFormImportReadFile(data, &file, &entries, &count)) return rc;
    int32_t set = 0;
    int rc = zpDocImportFormValues(doc, entries, count, &set);
    zpFormValuesFree(entries, count);
    zpFormDataFileFree(file);
    if (rc) return rc;
    printf("entries: %d\nfields set: %d\n", count, set);
    // The stored appearances still show the old values: readers are asked to build them.
    if (held.anyDirty()) {
      if (int code = zpDocSetNeedAppearances(doc, 1)) return code;
      printf("need-appearances: true\n");
    }
    return 0;
  });
}

TvCommandRegistration exporting({"form-data", "IN OUT [--query]", "write the form's field values as FDF, XFDF or query text",
                                 "The format follows OUT's extension: .fdf FDF, .xfdf XFDF, .txt (or --query) HTML\n"
                                 "query text. Every field that holds a value gives one entry (a radio group one);\n"
                                 "push buttons, signatures and choice fields without options give none.\n",
                                 {"IN", "OUT"}, 2, 2, {{"query", 0, nullptr}}, true, exportData});

TvCommandRegistration importing({"form-import", "IN DATA OUT", "set form fields from an FDF or XFDF file and save",
                                 "DATA is an FDF or XFDF file (told apart by its content). Each of its entries sets\n"
                                 "the fields of that name; entries that name no field are passed over. Prints the\n"
                                 "number of entries read and of entries that set a field; the form's NeedAppearances\n"
                                 "is set true when a field's stored appearance may show its old value.\n",
                                 {"IN", "DATA", "OUT"}, 3, 3, {}, true, importData});

}  // namespace
