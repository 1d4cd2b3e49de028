// What the layers above the document do when its records change: a document is opened or closes, a
// page's contents have been read, a page's display list or the page itself goes, an editor document
// is made or goes. The document and
// its pages hold records of those layers (the display list, text lines, fonts, annotations, the
// security settings) but cannot call them by name, being below them: each layer installs its hooks
// here once at the engine's set-up (its zp...InstallHooks, run by zpdInit) and the document runs
// the hooks of every installed layer, the lowest layer first. A hook left NULL does nothing.
#pragma once
#include <cstddef>
#include <cstdint>

struct DVKDoc;
struct DVKProgress;
struct Runway;
struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPStream;
struct ZPString;

// The layers that install hooks, in the order their hooks run.
enum ZPHookLayer : int {
  ZPHOOKS_CONTENT,
  ZPHOOKS_FONTS,
  ZPHOOKS_TEXT,
  ZPHOOKS_ANNOTS,
  ZPHOOKS_SECURITY,
  ZPHOOKS_ANALYSIS,
  ZPHOOKS_LAYER_COUNT,
};

struct ZPRecordHooks {
  // A document record was made (to be opened or created): the layer makes its part of it, so that
  // its accessor finds it there. 0, or DVK_ERR_NO_MEMORY, which fails the record.
  int (*docMade)(ZPDoc* doc);
  // A document read from a file has its private dictionary and selection: the layer reads what it
  // keeps of the file's state. 0, or the error that fails the open.
  int (*docOpened)(ZPDoc* doc);
  // A document closes: before its pages go, and after they went (its objects are still there).
  void (*docClosing)(ZPDoc* doc);
  void (*docClosed)(ZPDoc* doc);
  // The document's resource pages changed: the layer drops the lists it built from the document's
  // resources (fonts, colours), to be built again when next asked for.
  void (*resourcesChanged)(ZPDoc* doc);
  // The page map changed order (pages moved, inserted or deleted): the layer drops what it keeps by
  // page index.
  void (*pagesReordered)(ZPDoc* doc);
  // A page is about to be deleted from the document (its dictionary still there, and no other
  // entry of the page map listing it): the layer takes out what names it (the form's widgets).
  // Deletion goes on whatever the hook finds.
  void (*pageDeleting)(ZPDoc* doc, ZPDict* pageDict);
  // An autosave is about to write the document: the layer leaves the editing modes that mark the
  // display lists it would write (the OCR correction's marks).
  void (*docAutosaving)(ZPDoc* doc);
  // A save (or a signature's save) is about to write the document: the layer enters into the
  // document's objects what it holds only in memory (new form fields into Annots and Fields). It
  // may run more than once before a document is written. 0, or the error that fails the save.
  int (*docSaving)(ZPDoc* doc);
  // A page record was made, before its display list is first reset: the layer makes the records
  // the page holds of it from the start. 0, or DVK_ERR_NO_MEMORY, which fails the record.
  int (*pageMade)(ZPPage* page);
  // The display list was emptied (a new page, a parse about to begin, the contents discarded).
  void (*listReset)(ZPPage* page);
  // The interpreter has filled the display list, with status (0 or the page's error so far); the
  // layer finishes its records and returns the status (the first error stays).
  int (*contentsRead)(ZPPage* page, int status);
  // The clean-up of what the interpreter left, once the contents are complete.
  void (*contentsTidy)(ZPPage* page);
  // The analysis of a tidy page, when the thread's table detection is on (zpGetDetectTables). 0 or
  // the error.
  int (*contentsAnalyse)(ZPPage* page);
  // The display list is about to go (discarded, or the page freed) while its visuals are intact.
  void (*listGoing)(ZPPage* page);
  // The page's text layout (its galleys and lines) goes: the page is being freed (after listGoing),
  // or the document lets its text layout go.
  void (*layoutGoing)(ZPPage* page);
  // The forms the page's contents are being read through, innermost last, whose resources the
  // page's resource look-ups see: the layer's stack of them (borrowed), *top the innermost's index
  // (-1 when none). NULL when the layer keeps none.
  ZPDict** (*openForms)(ZPPage* page, int32_t** top);
  // Writes the page's display list as a content stream to the file at path, adding the resources
  // it names to the page's, and gives the file's compressed stream of the page's document (*out;
  // NULL when the list is empty, and nothing written). 0 or the error (DVK_ERR_WRITE_FAILED when
  // the stream cannot be made).
  int (*listWrite)(ZPPage* page, char* path, ZPStream** out);
  // The page record is being freed, after listGoing and after its galleys went: the layer frees
  // what it hangs on the page.
  void (*pageFreeing)(ZPPage* page);
  // An editor document (document/dvkdoc.h) was made over its document: the layer makes what it
  // keeps of it. 0, or the error that fails it.
  int (*editorDocMade)(DVKDoc* doc);
  // An editor document goes: before its document closes (what reads the document, such as its page
  // objects), and after (the rest of what the layer made of it).
  void (*editorDocClosing)(DVKDoc* doc);
  void (*editorDocClosed)(DVKDoc* doc);
  // What the layers below the run context (analysis/runway.h) ask of it, which the editor document
  // names: its progress object (NULL when none) and a new id of its link counter.
  DVKProgress* (*runProgress)(Runway* run);
  int32_t (*runNewLinkID)(Runway* run);
};

// Installs a layer's hooks for the whole process (NULL: none); calling again with the same table
// changes nothing.
void zpDocInstallRecordHooks(ZPHookLayer layer, const ZPRecordHooks* hooks);

// The runs of every installed hook of a point, in layer order. The int forms stop at the first
// error and return it.
int zpDocHooksMade(ZPDoc* doc);
int zpDocHooksOpened(ZPDoc* doc);
void zpDocHooksClosing(ZPDoc* doc);
void zpDocHooksClosed(ZPDoc* doc);
void zpDocHooksResourcesChanged(ZPDoc* doc);
void zpDocHooksPagesReordered(ZPDoc* doc);
void zpDocHooksAutosaving(ZPDoc* doc);
int zpDocHooksSaving(ZPDoc* doc);
void zpDocHooksPageDeleting(ZPDoc* doc, ZPDict* pageDict);
int zpPageHooksMade(ZPPage* page);
void zpPageHooksListReset(ZPPage* page);
int zpPageHooksContentsRead(ZPPage* page, int status);
void zpPageHooksContentsTidy(ZPPage* page);
int zpPageHooksContentsAnalyse(ZPPage* page);
void zpPageHooksListGoing(ZPPage* page);
void zpPageHooksLayoutGoing(ZPPage* page);
// The first installed layer's open forms (openForms); NULL and *top NULL when none.
ZPDict** zpPageHooksOpenForms(ZPPage* page, int32_t** top);
// The first installed layer's listWrite; DVK_ERR_NOT_IN_VERSION without one.
int zpPageHooksListWrite(ZPPage* page, char* path, ZPStream** out);
void zpPageHooksFreeing(ZPPage* page);
int zpEditorDocHooksMade(DVKDoc* doc);
void zpEditorDocHooksClosing(DVKDoc* doc);
void zpEditorDocHooksClosed(DVKDoc* doc);
// The first installed layer's answers: NULL without a run or a hook; a link id counted by the
// thread when no layer keeps run contexts (a document without a run still gets distinct ids).
DVKProgress* zpRunHooksProgress(Runway* run);
int32_t zpRunHooksNewLinkID(Runway* run);

// A part's memory, zeroed, for a docMade hook: NULL when memory runs out, with the error recorded.
void* zpDocTryMakePart(size_t size, const char* what);

// What the security layer does for a document, whose security settings are its part
// (security/zpdocsecurity.h): the file's reader asks the document to set up decryption and to
// decrypt strings and streams (pdf/zpfile.h), and the document passes the questions on; the
// document's own steps that touch the settings (a file's load, an autosave, an extract) ask here.
// Without them an encrypted file cannot be read: its set-up fails.
struct ZPSecurityHooks {
  // Marks the document encrypted and sets up decryption from the trailer and Encrypt dictionary.
  int (*setup)(ZPDoc* doc, ZPDict* trailer, ZPDict* encrypt);
  int (*decryptString)(ZPDoc* doc, ZPString* string, uint32_t objNum, uint32_t gen);
  int (*setupStreamDecrypt)(ZPDoc* doc, ZPStream* stream, uint32_t objNum, uint32_t gen);
  // Whether the file as read is encrypted.
  bool (*encrypted)(ZPDoc* doc);
  // A document is about to be read from a file: it starts with every permission of one that is
  // not encrypted, until its Encrypt dictionary says otherwise.
  void (*fileReading)(ZPDoc* doc);
  // Around a save that must not change the settings of the next save (an autosave): keeps them,
  // and puts back what was kept.
  void (*keepSaveSettings)(ZPDoc* doc);
  void (*restoreSaveSettings)(ZPDoc* doc);
  // An extract of source is encrypted as its source was read.
  void (*carrySettings)(ZPDoc* target, ZPDoc* source);
};
void zpDocInstallSecurityHooks(const ZPSecurityHooks* hooks);
const ZPSecurityHooks* zpDocGetSecurityHooks();

// What the annotation layer does for a copy of pages into another document (document/zpdocmerge.h):
// a link's destination names its page by a reference into its own document, which means nothing in
// the target. Before the copy the links of the copied pages name their pages by ids the pages
// carry (mark); the copy between documents keeps a GoTo's destination so marked (isMarkDest, asked
// through the file record's linkMarked hook); afterwards the ids become references again in the
// target's new pages and in the source (resolve), and the source's pages give up their ids
// (dropIds). Without them a copy is a plain copy, which drops the page destinations of actions.
struct ZPPageLinkHooks {
  // Marks the links of pages first .. end - 1; resolves them. 0 or the error.
  int (*mark)(ZPDoc* doc, int32_t first, int32_t end);
  int (*resolve)(ZPDoc* doc, int32_t first, int32_t end);
  // Takes the ids out of every page of the document.
  void (*dropIds)(ZPDoc* doc);
  // Whether the action's D is a marked destination.
  bool (*isMarkDest)(ZPDict* action);
};
void zpDocInstallPageLinkHooks(const ZPPageLinkHooks* hooks);
const ZPPageLinkHooks* zpDocGetPageLinkHooks();
