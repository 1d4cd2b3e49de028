// Form data text in and out: the value entries of a form's fields written as FDF, XFDF or HTML
// query text, and FDF and XFDF files read back into entries. It works on entries alone; the field
// records fill the entries they export and apply the entries read.
//
// FDF is PDF syntax: names and string values are PDF text strings, escaped, and a button state a
// PDF name with #xx escapes. XFDF element names keep only the characters an XML name may hold (the
// full name then goes in xfdf:original), and every name and value is XML-escaped. Query text is
// percent-encoded outside the unreserved characters of a URL.
//
// Reading takes the path exactly as given (no search in any folder) and parses: an FDF file with the
// PDF object reader (its catalog's FDF dictionary, its Fields array), an XFDF file with the XML
// reader. Bounds of the readers, whose input is outside data: a file of at most ZP_FORMDATA_MAX_FILE
// bytes, at most ZP_FORMDATA_MAX_FIELDS entries and ZP_FORMDATA_MAX_VALUES values in one entry
// (more gives DVK_ERR_LIMIT_CHECK); nesting, entity expansion and token lengths are bounded by the
// object and XML readers; the Kids of FDF fields are read to ZP_FORMDATA_MAX_FIELDS fields in all,
// 32 levels deep, a loop passed over.
#pragma once
#include <cstdint>

struct ZPObj;

enum { ZP_FORMVALUE_NAME_SIZE = 512 };  // a name holds at most 511 bytes

// Kinds of a value entry.
enum : int32_t {
  ZP_FORMVALUE_OTHER = 0,   // import only: a V that is no name, string or array of them
  ZP_FORMVALUE_BUTTON = 1,  // a button state, a PDF name in FDF
  ZP_FORMVALUE_TEXT = 2,
  ZP_FORMVALUE_CHOICE = 3,
};

// Formats of the document text; any other number is query text.
enum : int32_t {
  ZP_FORMDATA_FDF = 1,
  ZP_FORMDATA_XFDF = 2,
  ZP_FORMDATA_QUERY = 3,
};

constexpr int64_t ZP_FORMDATA_MAX_FILE = int64_t{64} << 20;
constexpr int32_t ZP_FORMDATA_MAX_FIELDS = 100000;
constexpr int32_t ZP_FORMDATA_MAX_VALUES = 10000;

// One form value entry. The entries of one list are one block (tag "zpPageExtractFormToFDF
// FormVals" when a page's records fill them, "zpDocImportForm values array" when a file is read).
struct ZPFormValue {
  char name[ZP_FORMVALUE_NAME_SIZE];  // UTF-8
  char* value;                        // heap UTF-8, the single value; NULL is written as empty
  ZPObj* importValue;                 // import only: the V read, alive while its data file is
  char** values;                      // heap UTF-8 texts (tag "Listbox extract") of a list box with
                                      // several selected options; NULL otherwise
  int32_t valueCount;                 // texts in values
  int32_t valueKind;                  // ZP_FORMVALUE_*
};

// Frees the entries with all their texts (not the import values, which are the data file's).
void zpFormValuesFree(ZPFormValue* entries, int32_t count);

// ---- Writing ---------------------------------------------------------------------------------
// The document text is built in three steps: the format's header, the entries of every page in
// turn, the trailer. fileName (UTF-8, the document's name without folder and extension) goes into
// the FDF header. NULL with the error when memory runs out.
struct ZPFormDataWriter;
ZPFormDataWriter* zpFormDataBegin(int32_t format, const char* fileName);
// Appends the entries. 0, or the error (DVK_ERR_NO_MEMORY, DVK_ERR_LIMIT_CHECK for a button state
// too long to be a PDF name); after an error the writer gives no text.
int zpFormDataAdd(ZPFormDataWriter* writer, const ZPFormValue* entries, int32_t count);
// The whole text (tag "zpDoctExtractFormToFDF retBuff", NUL-terminated; caller frees) and the
// writer freed; NULL with the error when an earlier step failed or memory runs out.
char* zpFormDataEnd(ZPFormDataWriter* writer);
// Frees a writer whose text is not wanted; NULL is ignored.
void zpFormDataAbandon(ZPFormDataWriter* writer);
// The three steps over one list of entries.
char* zpFormDataText(int32_t format, const char* fileName, const ZPFormValue* entries, int32_t count);

// ---- Reading ---------------------------------------------------------------------------------
// A data file read: its values (and so the import values of its entries) live until it is freed.
struct ZPFormDataFile;
// Reads an FDF or an XFDF file, told apart by their content. 0 with *file set, or the error:
// DVK_ERR_BAD_FILENAME for no path, DVK_ERR_OPEN_FAILED for a file that cannot be read,
// DVK_ERR_UNEXPECTED_FORMAT for neither format, DVK_ERR_LIMIT_CHECK for a file too large,
// DVK_ERR_TYPE_CHECK "/Fields array missing from FDF file", DVK_ERR_PARSING for XML that does not
// parse; the object reader's errors for an FDF file it cannot read (DVK_ERR_NOT_AVAILABLE for an
// encrypted one: data files are read plain).
int zpFormDataRead(const char* path, ZPFormDataFile** file);
// The file's Fields array (for XFDF an FDF-like array made of its elements).
const ZPObj* zpFormDataFields(const ZPFormDataFile* file);
void zpFormDataFileFree(ZPFormDataFile* file);
// The entries of a Fields array: one per element that is a dictionary (or a reference to one) with
// a T that is a name or a string and a V, and so through its Kids, a kid named by its parents' T
// and its own joined by '.' (cut to whole characters within 511 bytes); V is kept as
// the import value and gives the entry's value: a name a button state, a string a text, an array
// of names and strings the values of a choice. 0 with the entries (NULL and 0 for none; caller
// frees them with zpFormValuesFree), or the error (DVK_ERR_TYPE_CHECK when fields is no array).
int zpFormImportReadValues(const ZPObj* fields, ZPFormValue** entries, int32_t* count);
// zpFormDataRead and zpFormImportReadValues in one; on failure nothing is left to free.
int zpFormImportReadFile(const char* path, ZPFormDataFile** file, ZPFormValue** entries, int32_t* count);
