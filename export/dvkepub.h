// E-book exports: the EPUB book (an OPF 2.0 package with its navigation file, the content written
// by the export through "epub.cfg" or "epubcss.cfg", zipped with "mimetype" first and stored) and
// the PalmDoc book (the text export converted into a Palm database). Each is written in the
// export's own temporary folder or under a temporary name beside the target, and takes the
// target's name only when it is complete.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DVKDoc;
struct DVKExportPrefs;
struct DVKPrefs;
struct DVKProgress;

enum { DVK_EPUB_FORMAT = 5, DVK_EPUB_CSS_FORMAT = 6 };

// One entry of the navigation file.
struct DVKEpubNavEntry {
  std::string title;  // UTF-8
  int32_t level = 1;  // 1 for the top
  int32_t page = -1;  // 0-based; -1 for none
  std::string anchor; // the content's anchor it points at; empty: its page's
};

// The EPUB format's configuration ("epub.cfg" for format 5, "epubcss.cfg" for 6) from the data
// folder, or the file at configPath when given, with the separators of the export preferences
// added: with page breaks (prefs NULL: on) each page ends in "<hr />"; in a thread run each article
// opens with its heading. NULL with the error recorded when it does not load.
DVKPrefs* orvaloStyleEpub(int format, const char* configPath, const DVKExportPrefs* prefs = nullptr, int threadRun = 0);

// The navigation entries of the document: its outline when it has one (with each item's page),
// else the headings the analysis finds on pages first..last, else the single entry "Start".
// 0 or the error.
int orvaloEpubNavEntries(DVKDoc* doc, int32_t first, int32_t last, std::vector<DVKEpubNavEntry>* out);

// The navigation entries of a book exported by article threads: one per thread of the list (its
// indexes into the catalog's Threads), titled by the thread's information Title ("Article N"
// without one) and pointing at the anchor "article_NN" its heading carries (NN from 01). 0, or
// DVK_ERR_OUT_OF_RANGE for an index that names no thread.
int orvaloEpubThreadNavEntries(DVKDoc* doc, int32_t threadCount, const int32_t* threads, std::vector<DVKEpubNavEntry>* out);

// Writes the navigation file (NCX) at path: the book's identifier and title, and a navigation
// point per entry, nested by level, pointing into the content at its anchor or at its page when
// the page is among first..last. 0, or DVK_ERR_OPEN_FAILED "Failed to open %s".
int orvaloWriteEpubNavigation(const char* path, const std::string& identifier, const std::string& title,
                              const std::vector<DVKEpubNavEntry>& entries, int32_t first, int32_t last);

// A new book identifier "urn:uuid:..." (a random version 4 UUID); empty when the system's random
// source fails.
std::string epubNewIdentifier();
// The document's language (the catalog's Lang) when it is a well-formed language tag, else "und".
std::string epubDocumentLanguage(DVKDoc* doc);

// Exports pages first..last (0-based) of the document as an EPUB book at outPath, with the format's
// configuration (configPath NULL: the shipped one). 0 or the error; on failure the target is left
// as it was and the work folder is removed.
// progress (may be NULL) hears "Making Epub Package" and "Adding %s" and may cancel the packing.
int dvkExportEpub(DVKDoc* doc, int format, const char* configPath, const char* outPath, int32_t first, int32_t last,
                  const DVKExportPrefs* prefs = nullptr, DVKProgress* progress = nullptr);

// Writes a book's content file at contentPath; work is the book's work folder (its pictures go
// into work/OPS/images). 0 or the error.
using DVKEpubContentWriter = std::function<int(const std::string& contentPath, const std::string& work)>;
// Exports the document's article threads (0-based indexes, in that order) as an EPUB book at
// outPath: content writes the articles (each opening with the "article_NN" anchor of the thread
// run's configuration), the navigation has one entry per article. 0 or the error; on failure the
// target is left as it was.
int dvkExportEpubThreads(DVKDoc* doc, int format, const char* outPath, const std::vector<int32_t>& threads,
                         const DVKExportPrefs* prefs, DVKProgress* progress, const DVKEpubContentWriter& content);

// Exports pages first..last as plain text through the text configuration (NULL: the shipped plain
// paragraphs, "plaintext.cfg") and converts it into a PalmDoc book at outPath (title NULL: the
// document's). 0 or the error; on failure the target is left as it was.
int dvkExportPalmDoc(DVKDoc* doc, const DVKPrefs* textConfig, const char* outPath, int32_t first, int32_t last,
                     const char* title);

// Packs the work folder into the book: "mimetype" first and stored, then every file under "OPS",
// then every file under "META-INF", deflated. 0 or the error (the target is then left as it was).
int epubZipFolder(const char* bookPath, const char* folder, DVKProgress* progress = nullptr);
