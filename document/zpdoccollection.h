// Portfolios: a PDF whose catalog has a Collection dictionary is shown as a list of embedded files.
// The list is read at load (each embedded file extracted to a temporary file), member documents are
// opened on demand with the portfolio as their parent, modified members are written back when the
// portfolio is saved, and portfolios are created from files, extended, shrunk and reordered.
//
// The private key "DravikSort" in each collection item holds the file's position; the Collection's
// Schema has a field DravikSort and its Sort names it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPSaveOptions;

enum { ZPCOLLECTION_PATH_SIZE = 512 };
enum { ZPCOLLECTION_MIME_ROWS = 80 };

// Kinds of embedded file.
enum : uint8_t {
  ZPEXTFILE_NONE = 0,   // no extension
  ZPEXTFILE_PDF = 1,
  ZPEXTFILE_PICTURE = 2,  // png, tif, tiff, jpg, jpeg, bmp
  ZPEXTFILE_MEDIA = 3,    // mp3, avi, 3gp, m4v
  ZPEXTFILE_OTHER = 4,
};

// One embedded file of a portfolio (array tag "ZPExternalFiels", kept in the portfolio part's entries).
struct ZPExternalFile {
  uint8_t kind;
  char name[ZPCOLLECTION_PATH_SIZE];           // display name (UTF-8) from the name-tree key
  char openPath[ZPCOLLECTION_PATH_SIZE];       // the file that opens as the member's document
  char extractedPath[ZPCOLLECTION_PATH_SIZE];  // kinds other than PDF: the extracted file
  ZPDict* filespec;
  ZPDict* item;                                // the collection item (CI), NULL when absent
  void* sortContext;                           // used only while sorting
  ZPDoc* doc;                                  // the opened member, else NULL
  int32_t mark;                                // selection mark of the portfolio pane
};

// The document's portfolio part, made on first use (zpDocPortfolio, never NULL for a document).
struct ZPDocPortfolio {
  ZPExternalFile* entries;          // array of count entries; owned
  int32_t count;
  int32_t selection;
  ZPDoc* parent;                    // borrowed: the parent owns this member
};
ZPDocPortfolio* zpDocPortfolio(ZPDoc* doc);

// A file to embed (array tag "createCollectionData").
struct ZPCollectionData {
  char path[ZPCOLLECTION_PATH_SIZE];
  char name[ZPCOLLECTION_PATH_SIZE];
  int32_t sortIndex;
  int32_t temporary;  // 1: path is a temporary copy deleted when the portfolio closes
};

// ---- Accessors ------------------------------------------------------------------------------
ZPDoc* zpDocGetCollectionParent(ZPDoc* doc);
void zpDocSetCollectionParent(ZPDoc* doc, ZPDoc* parent);
int zpDocIsCollection(ZPDoc* doc);
int32_t zpDocGetCollectionCount(ZPDoc* doc);
ZPExternalFile* zpDocGetCollectionFiles(ZPDoc* doc, int32_t* outCount);
int zpDocCollectionIsModified(ZPDoc* doc);
// Display name of the entry whose member is doc (portfolio NULL: doc's parent); NULL when none.
const char* zpDocGetCollectionFileName(ZPDoc* doc, ZPDoc* portfolio);
int32_t zpDocGetCollectionIndex(ZPDoc* doc);
// Index of the parent's (or, for a portfolio, its own) entry named name exactly; -1 when none.
int32_t zpDocFindCollectionFile(ZPDoc* doc, const char* name);
int32_t zpDocGetCollectionPageCount(ZPDoc* doc);
int32_t zpDocGetCollectionFilePageCount(ZPDoc* portfolio, int32_t index);
// The member document of entry index, opened on first use with its parent set; NULL when it does
// not open (the error recorded).
ZPDoc* zpDocOpenCollectionFile(ZPDoc* portfolio, int32_t index);
ZPDoc* zpDocOpenNextCollectionFile(ZPDoc* member);
int32_t zpDocGetInitialCollectionIndex(ZPDoc* doc);
void zpDocMarkPdfCollectionFiles(ZPDoc* doc);
void zpDocSetCollectionMarks(ZPDoc* doc, int32_t value);
ZPDict* zpDocGetEmbeddedFiles(ZPDoc* doc);
ZPArray* zpDocGetEmbeddedFilesNames(ZPDoc* doc);
ZPDict* zpFilespecGetEF(ZPDict* filespec);
// EF dictionary of pair n of names, with its collection item and file specification (either out
// may be NULL). NULL with DVK_ERR_TYPE_CHECK "Unexpected array type in embedded files array".
ZPDict* zpEmbeddedNamesGetEntry(ZPArray* names, int32_t n, ZPDict** outItem, ZPDict** outFilespec);

// ---- MIME table -------------------------------------------------------------------------------
int zpIsKnownFileType(const char* path);
// MIME type of the path's extension; "application/octet-stream" when unknown.
const char* zpFileMimeType(const char* path);
int zpMimeTableHas(const char* extension);
// NULL when the extension is not in the table.
const char* zpMimeTypeOf(const char* extension);

// ---- Loading, saving, editing -----------------------------------------------------------------
// Reads the portfolio's entries (called at the end of loading). 0 or an error code.
int zpDocLoadCollection(ZPDoc* doc);
// Closes the opened members (their parent link cleared first) and frees the entry array; the
// extracted files are temporary files of the portfolio and go when it closes.
void zpDocFreeCollection(ZPDoc* doc);
// Sorts the entries by the Collection's Sort (display name without case when equal or unsorted).
void zpDocSortCollection(ZPDoc* doc);
// Saves the portfolio (a member given: its portfolio): modified members re-embedded, then the
// portfolio itself. 0 or an error code.
int zpDocSaveCollection(const char* path, ZPDoc* doc, int option1, int option2, int option3,
                        int option4, int option5, ZPSaveOptions* options);
ZPCollectionData* createCollectionData(const char* const* paths, int32_t count, int32_t* outCount,
                                       int32_t firstSortIndex);
// A new portfolio of the files on the one-page template PDF (NULL: a built-in blank page); NULL with
// the error when it cannot be made.
ZPDoc* zpDocCreateCollection(const char* const* paths, int32_t count, const char* templatePath);
int zpDocAddToCollection(ZPDoc* doc, const char* const* paths, int32_t count);
int zpDocDeletePortfolio(ZPDoc* doc, int32_t index);
int zpDocMoveCollectionFiles(ZPDoc* doc, int32_t from, int32_t to, int before);
// Makes sure of the DravikSort schema field and Sort of the Collection. 0 or an error code.
int zpDocSetCollectionSortSchema(ZPDoc* doc);
// Embeds one file as pair k of names (key index k) with sort index s. 0 or an error code.
int zpDocAddEmbeddedFile(ZPDoc* doc, ZPArray* names, int32_t k, const ZPCollectionData* data,
                         int32_t s);

// ---- Members as files of their own --------------------------------------------------------------
// Whether a portfolio takes the file: a PDF, or a file whose extension the MIME table knows.
int zpDocIsCollectionFileType(const char* path);
// The member's display name made a plain file name for writing into a folder: the part after the
// last '/' or '\', control characters replaced by '_', and "file" for a part that is empty, "." or
// "..". A display name is the file's to choose, so it never names a place outside the folder.
// out (outSize bytes, at least 2), or NULL with DVK_ERR_BUFFER_TOO_SMALL.
char* zpCollectionFileNameOf(const char* displayName, char* out, size_t outSize);
// Writes member index of the portfolio into folder under zpCollectionFileNameOf its display name:
// a PDF member with every page of its document (opened with the portfolio as its parent when it is
// not open yet), any other member as its extracted bytes. The path written goes to outPath
// (ZPCOLLECTION_PATH_SIZE bytes) when given. 0, or the error code (recorded).
int zpDocExportCollectionFile(ZPDoc* portfolio, int32_t index, const char* folder, char* outPath);
