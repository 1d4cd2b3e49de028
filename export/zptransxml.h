// Translation XML of stories: the text of a page range written story by story into a translation
// XML file whose markup comes from a template configuration ("autotransXML.cfg": its DOC, STORY
// and PARA markup sections and its CHAR MAP), and a translated file of that kind read back, each
// paragraph's text replaced by its translation, in a font that has its characters, and its boxes
// reflowed and, where the text no longer fits, shrunk to fit.
//
// Every paragraph of an exported story is tagged with a translation field ("TRANSEG") whose id the
// file carries as the "id" of its paragraph element; the import finds the paragraph by that id.
#pragma once
#include <cstdint>
#include <cstdio>

#include "document/zpdoc_state.h"
#include "macros/dvktransmacros.h"
#include "text/zptlautofit.h"

struct DVKMarkupEntry;
struct DVKOutputMap;
struct DVKPrefs;
struct Srep;
struct ZPDoc;
struct ZPPage;

struct ZPFontAudit;
// Told when a paragraph's font cannot show characters of its translation and another font is put
// in its place: the font's name, the substitute's name and the characters the font lacks.
typedef void (*ZPTransMissingGlyphsFn)(ZPFontAudit* audit, const char* fontName, const char* substituteName,
                                       const ichar* missing, void* user);

struct ZPTransContext {
  ZPDoc* doc;
  ZPPage* page;            // the page an import writes into
  FILE* output;            // the export file
  uint8_t resetSpacing, resetScale;
  int32_t firstPage, lastPage;  // 0-based, inclusive
  uint8_t autofitWanted;
  ZPAutofitSettings autofit;
  char exportPath[516];
  char importPath[512];
  int32_t paragraphFilter;      // -1: every story
  int32_t paragraphsDone, paragraphTotal;
  ZPPageCallbacks callbacks;
  uint8_t hasCallbacks;
  DVKPrefs* config;
  DVKMarkupEntry* markup;       // the 32 markup sections
  DVKOutputMap* map;            // CHAR MAP
  Srep* engine;
  ZPTransMacroState macros;
  int32_t imported;             // paragraphs whose text the import replaced
  int32_t notFound;             // paragraph elements whose id no paragraph has
  uint8_t ignoreFontProblems;
  uint8_t substituteFonts;
  char language[10];
  char substituteFont[128];
  ZPTransMissingGlyphsFn missingGlyphs;
  void* missingGlyphsUser;
};

// A new context over the document: the configuration read from configPath, and, with an export
// path, that file created and its byte-order mark written. NULL with the error recorded.
ZPTransContext* zpTranslateBegin(ZPDoc* doc, const char* exportPath, const char* configPath);
// Closes the export file and frees the context; nothing for NULL.
void zpTranslateEnd(ZPTransContext* context);
// Writes the stories of the page range. 0 or the error code (DVK_ERR_CANCEL when cancelled).
int zpTranslateExport(ZPTransContext* context);
// Reads the translated file (the import path) into the page's paragraphs. 0 or the error code;
// what was imported before a failure stays.
int zpTranslateImport(ZPTransContext* context);

void zpTransSetPageRange(ZPTransContext* context, int32_t first, int32_t last);
void zpTransSetAllStories(ZPTransContext* context);
void zpTransSetImportPath(ZPTransContext* context, const char* path);
void zpTransSetPage(ZPTransContext* context, ZPPage* page);
void zpTransSetCallbacks(ZPTransContext* context, const ZPPageCallbacks* callbacks);
void zpTransSetAutofit(ZPTransContext* context, const ZPAutofitSettings* settings);
void zpTransSetResetSpacing(ZPTransContext* context, int on);
void zpTransSetResetScale(ZPTransContext* context, int on);
void zpTransSetIgnoreFontProblems(ZPTransContext* context, int on);
int zpTransSetSubstituteFonts(ZPTransContext* context, int on);  // the old value
int zpTransGetSubstituteFonts(ZPTransContext* context);
void zpTransSetLanguage(ZPTransContext* context, const char* code);
const char* zpTransGetLanguage(ZPTransContext* context);  // "" for no context
void zpTransSetSubstituteFont(ZPTransContext* context, const char* name);
const char* zpTransGetSubstituteFont(ZPTransContext* context);  // NULL when empty
void zpTransSetParagraphTotal(ZPTransContext* context, int32_t total);
void zpTransSetMissingGlyphs(ZPTransContext* context, ZPTransMissingGlyphsFn fn, void* user);

// What a translation run hands to the import.
struct ZPTransImport {
  ZPDoc* doc;
  char language[10];
  int32_t firstPage, lastPage;
  char substituteFont[512];
  char configPath[512];
  ZPPageCallbacks callbacks;
  const ZPAutofitSettings* autofit;
  ZPTransMissingGlyphsFn missingGlyphs;  // may be NULL
  void* missingGlyphsUser;
  uint8_t resetScale, resetSpacing, ignoreFontProblems, substituteFonts, detectTables, translating, bidi, fontAliases;
  int32_t paragraphTotal;
};
// Runs an import of the translated file into the job's first page. 0 or the error code.
int zpTransImportRun(ZPTransImport* job, const char* path);

// The whole file with every control character but tab removed (line ends too); *length its
// length. NULL with error 5 naming the path when the file does not exist.
char* loadTranslationXMLFile(const char* path, int64_t* length);
// The paragraph elements of a translated text, as the import reads them: each "P" or "LI" element
// (names and "id" compared ignoring case) inside the root's "STORY" elements, with nested "UL"
// elements read one list level deeper. The text is the element's character content (child
// elements' too), "<BR/>" a carriage return and "<TAB/>" a tab. For the tests and the fuzz target.
// Each paragraph also gives its formatting runs, as the import applies them: the characters of
// each run (UTF-8, owned), the family its markup names (empty when none), bold, italic and the
// raw-characters mark.
struct ZPTransRun {
  char family[512];
  int32_t bold, italic, rawChars;
  char* text;
};
struct ZPTransPara {
  int32_t id;
  int32_t listLevel;
  char* text;  // UTF-8, owned
  ZPTransRun* runs;  // owned; NULL when the paragraph has no characters
  int32_t runCount;
};
// The paragraphs (free with zpTransParasFree) and their count; NULL with error 12 "XML Parse
// Error: ..." when the text cannot be parsed.
ZPTransPara* zpTransReadParas(const char* text, int64_t length, int32_t* count);
void zpTransParasFree(ZPTransPara* paras, int32_t count);
