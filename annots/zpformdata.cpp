// Form data text in and out (FDF, XFDF, HTML query text); the bounds of the readers are stated in
// the header.
#include "annots/zpformdata.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/zpdocencoding.h"
#include "document/zpdocapi.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpserialise.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/file.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "runtime/xml.h"

namespace {

constexpr const char kFdfHeader[] = "%FDF-1.2\n1 0 obj\n<</FDF<<";
constexpr const char kFdfTrailer[] = ">>/Type/Catalog>>\nendobj\ntrailer\n<</Root 1 0 R>>\n%%EOF";
constexpr const char kXfdfHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n";
constexpr const char kXfdfTrailer[] = "</fields>";
// FDF field hierarchies (Kids) deeper than this are not read further.
constexpr int kFdfMaxDepth = 32;
// An FDF header further into the file than this is no header.
constexpr size_t kHeaderWindow = 1024;

int failWith(int code, const char* english) {
  DVKERR(code, "%s", zpGStrTr(english));
  return code;
}

// ---- PDF syntax ----------------------------------------------------------------------------------

// A literal string of a PDF text string made of UTF-8 text, the engine's way (single bytes for
// plain ASCII, else UTF-16BE with its mark); bytes outside printable ASCII as octal escapes.
int pdfTextString(const char* utf8, std::string& out) {
  ZPString* s = zpStringCreateFromUTF8(nullptr, utf8 ? utf8 : "");
  if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  out += '(';
  for (uint64_t i = 0; i < s->length; i++) {
    unsigned char c = static_cast<unsigned char>(s->bytes[i]);
    if (c < 32 || c > 126) {
      char octal[5];
      snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
  out += ')';
  free(s);
  return 0;
}

// A button state as a PDF name with its #xx escapes.
int pdfName(const char* text, std::string& out) {
  size_t n = text ? strlen(text) : 0;
  // Every byte may take three characters; the writer's buffer would cut a longer name short.
  if (3 * n + 2 > ZPSER_NAME_BUFFER) return failWith(DVK_ERR_LIMIT_CHECK, "Button state too long for FDF");
  char buffer[ZPSER_NAME_BUFFER];
  out += zpNameEscape(text ? text : "", buffer);
  return 0;
}

// ---- XML -----------------------------------------------------------------------------------------

// Character data or an attribute value. XML 1.0 cannot carry the other control characters, so
// they are left out; in attributes white space is kept through references, which the reader does
// not normalise.
void xmlEscape(const char* text, bool attribute, std::string& out) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      default:
        if (*p >= 32) out += static_cast<char>(*p);
    }
  }
}

bool xmlNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// The element name of an entry: the ASCII letters, digits, '-', '_' and '.' of its name, with a
// '_' before one that would not start an XML name (or stand for an empty one).
std::string xmlElementName(const char* name) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++)
    if (xmlNameChar(*p)) out += static_cast<char>(*p);
  if (out.empty() || !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z') || out[0] == '_'))
    out.insert(out.begin(), '_');
  return out;
}

// ---- Query text ----------------------------------------------------------------------------------

void percentEncode(const char* text, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    if (xmlNameChar(*p) || *p == '~') {
      out += static_cast<char>(*p);
    } else {
      out += '%';
      out += kHex[*p >> 4];
      out += kHex[*p & 15];
    }
  }
}

bool several(const ZPFormValue& e) { return e.values && e.valueCount > 0; }

int fdfEntry(const ZPFormValue& e, std::string& out) {
  out += "<</T";
  int rc = pdfTextString(e.name, out);
  out += "/V";
  if (rc) return rc;
  if (several(e)) {
    out += '[';
    for (int32_t i = 0; i < e.valueCount && !rc; i++) rc = pdfTextString(e.values[i], out);
    out += ']';
  } else if (e.valueKind == ZP_FORMVALUE_BUTTON) {
    rc = pdfName(e.value, out);
  } else {
    rc = pdfTextString(e.value, out);
  }
  out += ">>";
  return rc;
}

void xfdfEntry(const ZPFormValue& e, std::string& out) {
  std::string element = xmlElementName(e.name);
  out += "\t<" + element;
  if (element != e.name) {
    out += " xfdf:original=\"";
    xmlEscape(e.name, true, out);
    out += '"';
  }
  out += '>';
  if (several(e)) {
    out += '\n';
    for (int32_t i = 0; i < e.valueCount; i++) {
      out += "\t\t<value>";
      xmlEscape(e.values[i], false, out);
      out += "</value>\n";
    }
  } else {
    xmlEscape(e.value, false, out);
  }
  out += "</" + element + ">\n";
}

void queryPair(const char* name, const char* value, int32_t& pairs, std::string& out) {
  if (pairs++) out += '&';
  percentEncode(name, out);
  out += '=';
  percentEncode(value, out);
}

}  // namespace

void zpFormValuesFree(ZPFormValue* entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; i++) {
    free(entries[i].value);
    if (entries[i].values) {
      for (int32_t j = 0; j < entries[i].valueCount; j++) free(entries[i].values[j]);
      free(entries[i].values);
    }
  }
  free(entries);
}

// ---- Writing -------------------------------------------------------------------------------------

struct ZPFormDataWriter {
  int32_t format;
  int32_t written;  // entries of FDF and XFDF, pairs of query text
  int failure;      // the error of an earlier step; the writer then gives no text
  DVKBuffer* text;
};

ZPFormDataWriter* zpFormDataBegin(int32_t format, const char* fileName) {
  auto* writer = static_cast<ZPFormDataWriter*>(dvkCalloc(sizeof(ZPFormDataWriter), "zpDoctExtractFormToFDF"));
  if (!writer) return nullptr;
  writer->format = format == ZP_FORMDATA_FDF || format == ZP_FORMDATA_XFDF ? format : ZP_FORMDATA_QUERY;
  writer->text = dvkBufferCreateX();
  int rc = writer->text ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  try {
    std::string head;
    if (!rc && writer->format == ZP_FORMDATA_FDF) {
      head = kFdfHeader;
      head += "/F";
      rc = pdfTextString(fileName, head);
      head += "/UF";
      if (!rc) rc = pdfTextString(fileName, head);
    } else if (!rc && writer->format == ZP_FORMDATA_XFDF) {
      head = kXfdfHeader;
    }
    if (!rc) rc = dvkBufferAppend(writer->text, head.data(), head.size());
  } catch (const std::bad_alloc&) {
    rc = failWith(DVK_ERR_NO_MEMORY, "zpFormDataBegin");
  }
  if (rc) {
    zpFormDataAbandon(writer);
    return nullptr;
  }
  return writer;
}

int zpFormDataAdd(ZPFormDataWriter* writer, const ZPFormValue* entries, int32_t count) {
  if (!writer) return failWith(DVK_ERR_INVALID_ARG, "zpFormDataAdd");
  if (writer->failure) return writer->failure;
  int rc = 0;
  try {
    std::string out;
    for (int32_t i = 0; entries && i < count && !rc; i++) {
      const ZPFormValue& e = entries[i];
      if (writer->format == ZP_FORMDATA_FDF) {
        if (writer->written++ == 0) out += "/Fields[";
        rc = fdfEntry(e, out);
      } else if (writer->format == ZP_FORMDATA_XFDF) {
        writer->written++;
        xfdfEntry(e, out);
      } else if (several(e)) {
        for (int32_t j = 0; j < e.valueCount; j++) queryPair(e.name, e.values[j], writer->written, out);
      } else {
        queryPair(e.name, e.value, writer->written, out);
      }
    }
    if (!rc) rc = dvkBufferAppend(writer->text, out.data(), out.size());
  } catch (const std::bad_alloc&) {
    rc = failWith(DVK_ERR_NO_MEMORY, "zpFormDataAdd");
  }
  writer->failure = rc;
  return rc;
}

char* zpFormDataEnd(ZPFormDataWriter* writer) {
  if (!writer) {
    failWith(DVK_ERR_INVALID_ARG, "zpFormDataEnd");
    return nullptr;
  }
  int rc = writer->failure;
  if (!rc && writer->format == ZP_FORMDATA_FDF) {
    if (writer->written) rc = dvkBufferAppendStr(writer->text, "]");
    if (!rc) rc = dvkBufferAppendStr(writer->text, kFdfTrailer);
  } else if (!rc && writer->format == ZP_FORMDATA_XFDF) {
    rc = dvkBufferAppendStr(writer->text, kXfdfTrailer);
  }
  char* text = nullptr;
  if (!rc) {
    int64_t n = dvkBufferGetLength(writer->text);
    text = static_cast<char*>(dvkMalloc(static_cast<size_t>(n) + 1, "zpDoctExtractFormToFDF retBuff"));
    if (text) {
      if (n) memcpy(text, dvkBufferGetData(writer->text), static_cast<size_t>(n));
      text[n] = 0;
    }
  } else if (!dvkErrorGetCode()) {
    DVKERR(rc, "%s", zpGStrTr("Form data text not made"));
  }
  zpFormDataAbandon(writer);
  return text;
}

void zpFormDataAbandon(ZPFormDataWriter* writer) {
  if (!writer) return;
  dvkBufferFree(writer->text);
  free(writer);
}

char* zpFormDataText(int32_t format, const char* fileName, const ZPFormValue* entries, int32_t count) {
  ZPFormDataWriter* writer = zpFormDataBegin(format, fileName);
  if (!writer) return nullptr;
  zpFormDataAdd(writer, entries, count);
  return zpFormDataEnd(writer);
}

// ---- Reading -------------------------------------------------------------------------------------

struct ZPFormDataFile {
  // A document of its own, so that whatever the object reader runs sees a whole document record;
  // its values are the file's.
  ZPDoc* doc;
  ZPObj fields;
};

namespace {

ZPFile* fileOf(ZPFormDataFile* f) { return zpDocFile(f->doc); }

ZPFormDataFile* newDataFile(const char* path) {
  auto* f = static_cast<ZPFormDataFile*>(dvkCalloc(sizeof(ZPFormDataFile), "zpDocImportForm"));
  if (!f) return nullptr;
  f->doc = zpDocCreate();
  if (!f->doc) {
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpDocImportForm");
    free(f);
    return nullptr;
  }
  ZPFile* file = fileOf(f);
  snprintf(file->path, sizeof file->path, "%s", path);
  // Read plain and unheard: a data file is not decrypted, and its repair is no news to the
  // document layer (which would make the thread's next saves write an older format).
  file->hooks = nullptr;
  return f;
}

// The whole file, read from the path as given. 0 or the error.
int readWhole(const char* path, std::string& bytes) {
  FILE* file = dvkFOpen(path, "rb");
  if (!file) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  struct stat status;
  int rc = 0;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("'%s': %s"), path, zpGStrTr("not a file"));
    rc = DVK_ERR_OPEN_FAILED;
  } else if (status.st_size > ZP_FORMDATA_MAX_FILE) {
    DVKERR(DVK_ERR_LIMIT_CHECK, zpGStrTr("Form data file too large - '%s'"), path);
    rc = DVK_ERR_LIMIT_CHECK;
  } else {
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
      // The size may grow while the file is read.
      if (bytes.size() + n > static_cast<size_t>(ZP_FORMDATA_MAX_FILE)) {
        DVKERR(DVK_ERR_LIMIT_CHECK, zpGStrTr("Form data file too large - '%s'"), path);
        rc = DVK_ERR_LIMIT_CHECK;
        break;
      }
      bytes.append(chunk, n);
    }
    if (!rc && ferror(file)) {
      DVKERR(DVK_ERR_READ_FAILED, zpGStrTr("Cannot read '%s'"), path);
      rc = DVK_ERR_READ_FAILED;
    }
  }
  fclose(file);
  return rc;
}

// Whether the text starts (after a byte-order mark and white space) with markup.
bool looksLikeXml(std::string_view bytes) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE')))
    return true;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  size_t i = bytes.find_first_not_of(" \t\r\n");
  return i != std::string_view::npos && bytes[i] == '<';
}

int readFdf(ZPFormDataFile* f, const char* path, size_t header) {
  ZPDoc* doc = f->doc;
  // The empty document's own objects make way for the file's.
  zpObjArrayFree(doc);
  fileOf(f)->objects = zpObjArrayCreate();
  if (!fileOf(f)->objects) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  fileOf(f)->xref = nullptr;
  ZPFeed* feed = zpFileFeedCreate(path, 0, -1);
  if (!feed) return dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  fileOf(f)->stream = zpStreamCreate(doc, fileOf(f)->pool);
  if (!fileOf(f)->stream) {
    zpFeedFree(feed);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  zpStreamSetFeed(fileOf(f)->stream, feed);
  fileOf(f)->junkOffset = static_cast<int64_t>(header);
  if (zpFeedReset(feed) != 0) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  int rc = zpDocReadXRef(doc);
  if (rc) return rc;
  // FDF files seldom carry a cross-reference table: their objects are found by a scan.
  ZPObj* root = zpDocGetObj(doc, zpDocGetRootRef(doc));
  if (!root && !fileOf(f)->xrefRebuilt && zpDocRebuildXRef(doc, fileOf(f)->xref) == 0)
    root = zpDocGetObj(doc, zpDocGetRootRef(doc));
  ZPDict* catalog = root && root->kind == ZPOBJ_DICT ? root->payload.dict : nullptr;
  ZPDict* fdf = catalog ? zpDictProbeDict(catalog, "FDF") : nullptr;
  ZPObj* fields = fdf ? zpDictProbe(fdf, "Fields") : nullptr;
  if (!fields || fields->kind != ZPOBJ_ARRAY || !fields->payload.array)
    return failWith(DVK_ERR_TYPE_CHECK, "/Fields array missing from FDF file");
  f->fields = *fields;
  return 0;
}

// The XFDF elements become an FDF-like Fields array: dictionaries with T and V in the file's pool.
struct XfdfReader {
  ZPFormDataFile* f;
  ZPArray* fields;

  int add(const std::string& name, const ZPObj& value) {
    if (fields->count >= ZP_FORMDATA_MAX_FIELDS) return failWith(DVK_ERR_LIMIT_CHECK, "Too many fields in form data file");
    ZPDict* dict = zpDictCreateInPool(f->doc, fileOf(f)->pool);
    ZPString* t = zpStringCreateFromUTF8(fileOf(f)->pool, name.c_str());
    ZPName* tKey = zpNameIntern("T");
    ZPName* vKey = zpNameIntern("V");
    if (!dict || !t || !tKey || !vKey) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj text;
    int rc = zpDictPut(dict, tKey, zpObjSetString(t, &text));
    if (!rc) rc = zpDictPut(dict, vKey, &value);
    ZPObj item;
    if (!rc) rc = zpArrayAppend(fields, zpObjSetDict(dict, &item));
    return rc;
  }

  int string(const char* text, ZPObj* out) {
    ZPString* s = zpStringCreateFromUTF8(fileOf(f)->pool, text);
    if (!s) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpObjSetString(s, out);
    return 0;
  }

  // The value of an element. Written by this program (flat): its <value> children are the values
  // of a list, else its own text is the value. Of the published layout: one <value> child is the
  // value, several are a list's; without any the element has none.
  int valueOf(EZXml* element, bool flat, ZPObj* out) {
    EZXml* first = ezxml_child_named(element, "value");
    if (!first) {
      if (flat) return string(element->text, out);
      out->kind = ZPOBJ_NULL;
      return 0;
    }
    if (!flat && !first->next) return string(first->text, out);
    ZPArray* array = zpArrayCreateInPool(f->doc, 0, fileOf(f)->pool);
    if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (EZXml* v = first; v; v = v->next) {
      if (array->count >= ZP_FORMDATA_MAX_VALUES) return failWith(DVK_ERR_LIMIT_CHECK, "Too many values in form data file");
      ZPObj item;
      int rc = string(v->text, &item);
      if (!rc) rc = zpArrayAppend(array, &item);
      if (rc) return rc;
    }
    zpObjSetArray(array, out);
    return 0;
  }

  // The elements under <fields> as this program writes them: one per field, named by the element
  // or by its xfdf:original attribute.
  int flat(EZXml* parent) {
    for (EZXml* e = parent->child; e; e = e->ordered) {
      const char* original = ezxml_attribute_own(e, "xfdf:original");
      ZPObj value;
      int rc = valueOf(e, true, &value);
      if (!rc) rc = add(original ? original : e->name, value);
      if (rc) return rc;
    }
    return 0;
  }

  // The <field name=...> elements of an XFDF document, nested fields named by their full names.
  int nested(EZXml* parent, const std::string& prefix) {
    for (EZXml* e = ezxml_child_named(parent, "field"); e; e = e->next) {
      const char* name = ezxml_attribute_own(e, "name");
      if (!name) continue;
      std::string full = prefix.empty() ? name : prefix + "." + name;
      // Entry names keep 511 bytes: a longer prefix would only cost memory at every level.
      if (full.size() > 2 * ZP_FORMVALUE_NAME_SIZE) full.resize(2 * ZP_FORMVALUE_NAME_SIZE);
      ZPObj value;
      int rc = valueOf(e, false, &value);
      if (!rc && value.kind != ZPOBJ_NULL) rc = add(full, value);
      if (!rc) rc = nested(e, full);
      if (rc) return rc;
    }
    return 0;
  }
};

const char* localName(const char* name) {
  const char* colon = name ? strrchr(name, ':') : nullptr;
  return colon ? colon + 1 : name ? name : "";
}

int readXfdf(ZPFormDataFile* f, std::string& bytes) {
  EZXml* root = ezxml_parse_str(bytes.data(), bytes.size());
  if (!root) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  XfdfReader reader{f, zpArrayCreateInPool(f->doc, 0, fileOf(f)->pool)};
  if (!reader.fields) {
    rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  } else if (ezxml_error_text(root)[0]) {
    DVKERR(DVK_ERR_PARSING, zpGStrTr("XFDF file does not parse: %s"), ezxml_error_text(root));
    rc = DVK_ERR_PARSING;
  } else if (strcmp(localName(root->name), "fields") == 0) {
    rc = reader.flat(root);
  } else if (strcmp(localName(root->name), "xfdf") == 0) {
    EZXml* fields = ezxml_child_named(root, "fields");
    rc = fields ? reader.nested(fields, "") : 0;
  } else {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Not a form data file - '%s'"), fileOf(f)->path);
    rc = DVK_ERR_UNEXPECTED_FORMAT;
  }
  ezxml_free_tree(root);
  if (!rc) zpObjSetArray(reader.fields, &f->fields);
  return rc;
}

// UTF-8 of a name or text-string value; NULL for other kinds or when memory runs out.
char* textOf(const ZPObj* value) {
  if (value->kind == ZPOBJ_NAME) return dvkStrdup(zpNameGetStr(value->payload.name));
  if (value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  ichar* units = zpICharFromPDFDoc(value->payload.str->bytes, static_cast<size_t>(value->payload.str->length));
  if (!units) return nullptr;
  char* utf8 = istrtoUTF8Alloc(units);
  free(units);
  return utf8;
}

bool isText(const ZPObj* value) {
  return value && ((value->kind == ZPOBJ_NAME && value->payload.name) ||
                   (value->kind == ZPOBJ_STRING && value->payload.str));
}

// The entry's value from its V. 0 or the error.
int fillValue(ZPFormValue& e, ZPObj* v) {
  e.importValue = v;
  if (isText(v)) {
    e.valueKind = v->kind == ZPOBJ_NAME ? ZP_FORMVALUE_BUTTON : ZP_FORMVALUE_TEXT;
    e.value = textOf(v);
    return e.value ? 0 : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  if (v->kind != ZPOBJ_ARRAY || !v->payload.array) {
    e.valueKind = ZP_FORMVALUE_OTHER;
    return 0;
  }
  e.valueKind = ZP_FORMVALUE_CHOICE;
  ZPArray* array = v->payload.array;
  if (array->count > ZP_FORMDATA_MAX_VALUES) return failWith(DVK_ERR_LIMIT_CHECK, "Too many values in form data file");
  if (array->count == 0) return 0;
  e.values = static_cast<char**>(dvkCalloc(static_cast<size_t>(array->count) * sizeof(char*), "Listbox extract"));
  if (!e.values) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0; i < array->count; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!isText(item)) continue;
    char* text = textOf(item);
    if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    e.values[e.valueCount++] = text;
  }
  return 0;
}

}  // namespace

int zpFormDataRead(const char* path, ZPFormDataFile** file) {
  if (file) *file = nullptr;
  if (!file) return failWith(DVK_ERR_INVALID_ARG, "zpFormDataRead");
  if (!path || !*path || strlen(path) >= ZPFILE_PATH_SIZE) {
    DVKERR(DVK_ERR_BAD_FILENAME, zpGStrTr("Invalid file name '%.200s'"), path ? path : "");
    return DVK_ERR_BAD_FILENAME;
  }
  int rc = 0;
  try {
    std::string bytes;
    rc = readWhole(path, bytes);
    if (rc) return rc;
    ZPFormDataFile* f = newDataFile(path);
    if (!f) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    size_t header = std::string_view(bytes).substr(0, kHeaderWindow).find("%FDF-");
    if (looksLikeXml(bytes)) {
      rc = readXfdf(f, bytes);
    } else if (header != std::string_view::npos) {
      rc = readFdf(f, path, header);
    } else {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, zpGStrTr("Not a form data file - '%s'"), path);
      rc = DVK_ERR_UNEXPECTED_FORMAT;
    }
    if (rc) {
      zpFormDataFileFree(f);
      return rc;
    }
    *file = f;
  } catch (const std::bad_alloc&) {
    return failWith(DVK_ERR_NO_MEMORY, "zpFormDataRead");
  }
  return 0;
}

const ZPObj* zpFormDataFields(const ZPFormDataFile* file) { return file ? &file->fields : nullptr; }

void zpFormDataFileFree(ZPFormDataFile* f) {
  if (!f) return;
  zpDocClose(f->doc);
  free(f);
}

int zpFormImportReadValues(const ZPObj* fields, ZPFormValue** entries, int32_t* count) {
  if (entries) *entries = nullptr;
  if (count) *count = 0;
  if (!entries || !count) return failWith(DVK_ERR_INVALID_ARG, "zpFormImportReadValues");
  if (!fields || fields->kind != ZPOBJ_ARRAY || !fields->payload.array)
    return failWith(DVK_ERR_TYPE_CHECK, "/Fields array missing from FDF file");
  ZPArray* array = fields->payload.array;
  if (array->count > ZP_FORMDATA_MAX_FIELDS) return failWith(DVK_ERR_LIMIT_CHECK, "Too many fields in form data file");
  if (array->count <= 0) {
    dvkErrorClear();
    return 0;
  }
  std::vector<ZPFormValue> out;
  // The field dictionaries met: Kids that loop end here, and their number is bounded as Fields is.
  std::unordered_set<ZPDict*> seen;
  int rc = 0;
  // A field of the hierarchy is named by its T after its parents' joined by '.'.
  auto walk = [&](auto& self, ZPArray* level, const std::string& prefix, int depth) -> void {
    for (int32_t i = 0; i < level->count && !rc; i++) {
      ZPObj* item = zpArrayGet(level, i);
      ZPDict* dict = item && item->kind == ZPOBJ_DICT ? item->payload.dict : nullptr;
      if (!dict || !seen.insert(dict).second) continue;
      if (seen.size() > size_t(ZP_FORMDATA_MAX_FIELDS)) {
        rc = failWith(DVK_ERR_LIMIT_CHECK, "Too many fields in form data file");
        return;
      }
      ZPObj* t = zpDictProbe(dict, "T");
      if (!isText(t)) continue;
      char* own = textOf(t);
      if (!own) {
        rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        return;
      }
      std::string name = prefix.empty() ? own : prefix + "." + own;
      free(own);
      // Names keep 511 bytes: a longer prefix would only cost memory at every level.
      if (name.size() > 2 * ZP_FORMVALUE_NAME_SIZE) name.resize(2 * ZP_FORMVALUE_NAME_SIZE);
      ZPObj* v = zpDictProbe(dict, "V");
      if (v && v->kind != ZPOBJ_NULL) {
        ZPFormValue e;
        memset(&e, 0, sizeof e);
        // Whole characters only: a cut sequence would not be UTF-8.
        size_t length = name.size();
        if (length >= ZP_FORMVALUE_NAME_SIZE) {
          length = ZP_FORMVALUE_NAME_SIZE - 1;
          while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) length--;
        }
        memcpy(e.name, name.data(), length);
        e.name[length] = 0;
        out.push_back(e);
        if ((rc = fillValue(out.back(), v))) return;
      }
      ZPObj* kids = zpDictProbe(dict, "Kids");
      if (kids && kids->kind == ZPOBJ_ARRAY && kids->payload.array && depth + 1 < kFdfMaxDepth)
        self(self, kids->payload.array, name, depth + 1);
    }
  };
  try {
    walk(walk, array, "", 0);
  } catch (const std::bad_alloc&) {
    rc = failWith(DVK_ERR_NO_MEMORY, "zpDocImportForm values array");
  }
  auto* block = rc || out.empty() ? nullptr
                                  : static_cast<ZPFormValue*>(dvkMalloc(out.size() * sizeof(ZPFormValue),
                                                                        "zpDocImportForm values array"));
  if (!rc && !out.empty() && !block) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (rc) {
    for (ZPFormValue& e : out) {
      free(e.value);
      for (int32_t k = 0; e.values && k < e.valueCount; k++) free(e.values[k]);
      free(e.values);
    }
    return rc;
  }
  // Kinds and keys that were looked for and missing are no failure of the whole.
  dvkErrorClear();
  if (out.empty()) return 0;
  memcpy(block, out.data(), out.size() * sizeof(ZPFormValue));
  *entries = block;
  *count = int32_t(out.size());
  return 0;
}

int zpFormImportReadFile(const char* path, ZPFormDataFile** file, ZPFormValue** entries, int32_t* count) {
  if (entries) *entries = nullptr;
  if (count) *count = 0;
  int rc = zpFormDataRead(path, file);
  if (rc) return rc;
  rc = zpFormImportReadValues(zpFormDataFields(*file), entries, count);
  if (rc) {
    zpFormDataFileFree(*file);
    *file = nullptr;
  }
  return rc;
}
