/*
 * Writes a document's article threads to output files, either into one file, one file per article
 * or an EPUB. orvaloExportThreads drives the run: it picks and orders the thread indexes, opens
 * the shared file or the index file, and calls exportThread for each article. Each article's beads
 * are gathered into the runway's display list, written from there as text or pictures, and the
 * list and pages are then let go. The runway is shared state, so gathering, output and clearing
 * must follow one another for one thread before the next begins. Failures travel as return codes
 * beside a recorded error, and the first one stops the later steps.
 */
#include "export/dvkarticleexport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkthreadbeads.h"
#include "analysis/runway.h"
#include "annots/dvkannot.h"
#include "annots/zparticle.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkdocoutput.h"
#include "export/dvkepub.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkpalmdoc.h"
#include "export/dvkpicnaming.h"
#include "export/dvkstyle.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// Records the error and returns its code, so a caller can hand it straight back. A null document
// reaches here with a count of 0, which makes any index wrong.
int badIndex(int32_t count) {
  DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Doc has only %d threads"), count);
  return DVK_ERR_OUT_OF_RANGE;
}

// The pages that hold a bead of the thread, in the order the beads first reach them.
std::vector<int32_t> threadPages(ZPDoc* doc, ZPDict* thread) {
  std::vector<int32_t> pages;
  ZPDict* first = zpThreadGetFirstBead(thread);
  ZPDict* bead = first;
  // The beads form a ring read from the file, so the guard bounds a walk that never comes back to
  // its first bead.
  for (int32_t guard = 0; bead && guard < kZpMaxBeads; guard++) {
    const int32_t page = zpBeadGetPageIndex(doc, bead);
    // A page is added when it is first reached: beads on pages 4, 2, 4 give {4, 2}. Beads without
    // a page have a negative index and are passed over.
    if (page >= 0 && std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    bead = zpBeadGetNext(bead);
    // Ends the walk when the ring closes, or when the next link leads to a bead the thread itself
    // does not list.
    if (zpDictSame(bead, first) || (bead && zpBeadGetIndex(thread, bead) < 0)) break;
  }
  return pages;
}

// Takes a null text as empty, so callers can pass optional preference and style texts unchecked.
// The intermediate UTF-8 buffer is freed here.
std::string narrow(const ichar* text) {
  if (!text) return std::string();
  char* utf8 = istrtoUTF8Alloc(text);
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

}  // namespace

// The statistics are reordered once, after the last page has been added. A page that fails returns
// its code before that step, and a null document or thread counts as nothing to do.
int dvkDocGatherThreadStats(DVKDoc* doc, ZPDict* thread) {
  if (!doc || !thread) return 0;
  for (int32_t page : threadPages(doc->doc, thread))
    if (int rc = statsGatherPage(doc, page)) return rc;
  statsReorder(doc);
  return 0;
}

int dvkDocThreadStats(DVKDoc* doc, int32_t index) {
  const int32_t count = doc ? zpDocGetThreadCount(doc->doc) : 0;
  if (index < 0 || index >= count) return badIndex(count);
  return dvkDocGatherThreadStats(doc, zpDocGetThread(doc->doc, index));
}

int dvkDocGatherThread(DVKDoc* doc, ZPDict* thread) {
  ZPDict* first = thread ? zpThreadGetFirstBead(thread) : nullptr;
  if (!first) return 0;
  if (int rc = dvkDocGatherThreadStats(doc, thread)) return rc;
  ZPDict* bead = first;
  // Declared outside the loop because the same pointer is handed to each page's gathering, which
  // lets one page's call see what the previous one left in it.
  DVKGalley* chain = nullptr;
  for (int32_t guard = 0; bead && guard < kZpMaxBeads; guard++) {
    const int32_t pageIndex = zpBeadGetPageIndex(doc->doc, bead);
    if (pageIndex < 0) {
      // A bead whose page is gone holds nothing to gather: the article goes on at the next one.
      dvkErrorClear();
      ZPDict* next = zpBeadGetNext(bead);
      if (!next || zpDictSame(next, first) || zpBeadGetIndex(thread, next) < 0) break;
      bead = next;
      continue;
    }
    // The page's first bead takes the reference that keeps the page (and what the display list
    // took from it) until the document's pages are let go; a later bead on a page already held
    // gives its own back, or a page of many beads would never be freed.
    const bool held = doc->pages && doc->pages[pageIndex] != nullptr;
    DVKPage* page = dvkDocGetPage(doc, pageIndex);
    if (!page) return dvkErrorCodeOr(DVK_ERR_INTERNAL);
    // A null next bead can mean either the end of the thread or a failure, and the recorded error
    // is what tells them apart. An old error left standing here would turn a normal end into a
    // failure.
    dvkErrorClear();
    // Takes the beads from this one onwards on the page and returns the bead where the walk goes
    // on, so the loop advances by page visits and not by single beads.
    ZPDict* next = dvkPageGatherBeads(page, bead, first, &chain, true);
    if (held) dvkPageFree(page);
    if (!next && dvkErrorGetCode()) return dvkErrorGetCode();
    // A walk that does not move on (a bead the ring does not hold) ends here.
    if (!next || zpDictSame(next, first) || zpDictSame(next, bead) || zpBeadGetIndex(thread, next) < 0) break;
    bead = next;
  }
  return 0;
}

int dvkDocExportThread(DVKDoc* doc, DVKStyle* style, int32_t index) {
  const int32_t count = doc ? zpDocGetThreadCount(doc->doc) : 0;
  if (!doc || index < 0 || index >= count) return badIndex(count);
  Runway* runway = doc->runway;
  // Thread mode stays on for both the gathering and the output. Past the index check there is no
  // early return, so the reset at the end is reached on failure too.
  runway->threadMode = 1;
  dvkDocSetCurrentThread(doc, index);
  runwayResetDisplayList(runway);
  int rc = dvkDocGatherThread(doc, zpDocGetThread(doc->doc, index));
  runwayClearDisplayMarks(runway);
  dvkProgressMessage(runwayGetProgress(runway), 2, "%s", zpGStrTr("Outputting text"));
  if (!rc) {
    runwaySetDoc(runway, doc);
    runwaySetStyle(runway, style);
    // The closing markup is written only when the opening markup and the items went out, so a
    // failed article stops at the point of failure.
    rc = outputSectionMarkup(doc, style, DVK_SECTION_THREAD, 1);
    if (!rc) rc = runwayOutputDisplayList(runway, style);
    if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_THREAD, 0);
  }
  runwayClearDisplayMarks(runway);
  runway->threadMode = 0;
  // The list is emptied before the pages are freed, because its items hold what was taken from
  // those pages. This also drops the page references that dvkDocGatherThread kept on purpose.
  runwayResetDisplayList(runway);
  dvkDocFreePages(doc);
  return rc;
}

DVKImage** dvkDocGetThreadImages(DVKDoc* doc, int32_t index, int32_t* count) {
  *count = 0;
  const int32_t threads = doc ? zpDocGetThreadCount(doc->doc) : 0;
  if (!doc || index < 0 || index >= threads) {
    badIndex(threads);
    return nullptr;
  }
  Runway* runway = doc->runway;
  runway->threadMode = 1;
  dvkDocSetCurrentThread(doc, index);
  runwayResetDisplayList(runway);
  const int rc = dvkDocGatherThread(doc, zpDocGetThread(doc->doc, index));
  runwayClearDisplayMarks(runway);
  runway->threadMode = 0;
  // A failed gathering leaves the display list and pages as they are for the caller to release.
  // Thread mode is already off by now.
  if (rc) return nullptr;
  std::vector<DVKImage*> found;
  for (int32_t i = 0; i < runway->displayCount; i++) {
    // A chain that loops back on itself ends at the first item it meets again.
    std::unordered_set<const DVKItemHeader*> met;
    for (DVKItemHeader* item = runway->displayList[i]; item && met.insert(item).second; item = item->next) {
      // The cast relies on a picture item starting with its DVKItemHeader. The pointers stay owned
      // by the display list, and the returned array merely refers to them.
      if (item->kind == DITEM_PICTURE) found.push_back(reinterpret_cast<DVKImage*>(item));
    }
  }
  // Clears errors left by the walk so that a null result with no error recorded means the thread
  // has no pictures. writeThreadPictures depends on that distinction.
  dvkErrorClear();
  if (found.empty()) return nullptr;
  auto* out = static_cast<DVKImage**>(malloc(found.size() * sizeof(DVKImage*)));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for thread image store"));
    return nullptr;
  }
  std::copy(found.begin(), found.end(), out);
  *count = static_cast<int32_t>(found.size());
  return out;
}

// A thread without a bead has first page -1, so a negative page would match such threads.
// orvaloExportThreads raises its page to at least 0 before calling.
int32_t* dvkDocThreadsStartingOnPage(DVKDoc* doc, int32_t page, int32_t* count) {
  *count = 0;
  std::vector<int32_t> found;
  const int32_t threads = doc ? zpDocGetThreadCount(doc->doc) : 0;
  for (int32_t t = 0; t < threads; t++)
    if (zpDocGetThreadFirstPage(doc->doc, t) == page) found.push_back(t);
  dvkErrorClear();
  if (found.empty()) return nullptr;
  auto* out = static_cast<int32_t*>(malloc(found.size() * sizeof(int32_t)));
  if (!out) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No room for thread list"));
    return nullptr;
  }
  std::copy(found.begin(), found.end(), out);
  *count = static_cast<int32_t>(found.size());
  return out;
}

int32_t zpDocGetThreadFirstPage(ZPDoc* doc, int32_t index) {
  ZPDict* thread = zpDocGetThread(doc, index);
  ZPDict* first = thread ? zpThreadGetFirstBead(thread) : nullptr;
  return first ? zpBeadGetPageIndex(doc, first) : -1;
}

// The buffer is terminated before anything can fail, so it reads as an empty string after a bad
// index. It must have room for the limit of 399 passed below; the callers here provide 400.
int32_t dvkDocGetThreadInfo(DVKDoc* doc, int32_t index, ichar* buffer, const char* key) {
  buffer[0] = 0;
  const int32_t count = doc ? zpDocGetThreadCount(doc->doc) : 0;
  if (index < 0 || index >= count) {
    badIndex(count);
    return 0;
  }
  const int32_t length = zpThreadGetiInfo(zpDocGetThread(doc->doc, index), key, buffer, 399);
  return length < 0 ? 0 : length;
}

int32_t dvkDocGetThreadTitle(DVKDoc* doc, int32_t index, ichar* buffer) {
  return dvkDocGetThreadInfo(doc, index, buffer, "Title");
}

// ---- Export by article threads -----------------------------------------------------------------

namespace {

std::string expandForDocument(DVKExportRun* run, const char* text) {
  int64_t length = 0;
  ichar* out = dvkDocExpandMacros(run->exportDoc, run->style, text, &length);
  std::string result = narrow(out);
  free(out);
  return result;
}

// This route runs the text through the macro engine. Text that must keep its brackets, such as
// titles and file links, goes to outputToNozzles directly instead.
int writeMarkupText(DVKExportRun* run, const std::string& text) {
  if (text.empty()) return 0;
  runwaySetDoc(run->runway, run->exportDoc);
  return outputMacroTextC(run->exportDoc, run->style, text.c_str());
}

int writeDocument(DVKExportRun* run, int isStart) {
  runwaySetDoc(run->runway, run->exportDoc);
  runwaySetStyle(run->runway, run->style);
  return outputSectionMarkup(run->exportDoc, run->style, DVK_SECTION_DOCUMENT, isStart);
}

// Links use the bare name because the article files and their index share one folder:
// "out/a_T01.html" gives "a_T01.html", and a path without a slash is returned whole.
std::string fileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string threadTitle(DVKExportRun* run, int32_t index) {
  ichar buffer[400];
  const int32_t length = dvkDocGetThreadTitle(run->exportDoc, index, buffer);
  // A missing title is normal and gets a placeholder, so no error from the look-up may remain for
  // later steps that read the recorded code.
  dvkErrorClear();
  return length > 0 ? narrow(buffer) : std::string(zpGStrTr("No Title"));
}

// Both the navigation links and the code that creates the index file take the name from here,
// which keeps the two in agreement. A slash in the expanded name would otherwise act as a folder
// separator.
std::string indexFileName(DVKExportRun* run) {
  std::string index = expandForDocument(run, "[HTTP_SAFE [CLEAN_FILENAME]]") + "-Index" + run->outputExtension;
  for (char& c : index)
    if (c == '/') c = '_';
  return index;
}

// The links of an article's file to the previous article, the index and the next article.
int writeThreadNavigation(DVKExportRun* run, const std::vector<int32_t>& threads, size_t at) {
  const DVKExportPrefs* p = run->prefs;
  std::string bar = "<CENTER><SMALL>";
  // A link whose label is empty is left out, so clearing one of the link texts in the preferences
  // removes that link from the bar.
  auto link = [&](const std::string& file, const ichar* text) {
    const std::string label = narrow(text);
    if (!label.empty()) bar += "<A HREF=\"" + file + "\">" + label + "</a> &nbsp;\n";
  };
  // Neighbours are positions in the export order, not thread numbers, and file numbers are
  // one-based. With threads {4, 1, 7} and at 1, the previous link goes to number 5 and the next to
  // number 8.
  if (at > 0) link(fileName(orvaloThreadFileName(run, threads[at - 1] + 1)), p->linkTextPrevious);
  link(indexFileName(run), p->linkTextFirst);
  if (at + 1 < threads.size()) link(fileName(orvaloThreadFileName(run, threads[at + 1] + 1)), p->linkTextNext);
  bar += "</SMALL></CENTER>";
  // The names are the export's own and the texts the user's markup: written as they are.
  ichar* wide = utf8toistrAlloc(bar.c_str());
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const int rc = outputToNozzles(run->exportDoc, nullptr, wide, 0);
  free(wide);
  return rc;
}

int writePageBreak(DVKExportRun* run) {
  const DVKExportPrefs* p = run->prefs;
  if (!p->pageBreaks) return 0;
  std::string text = narrow(p->pageBreakText);
  std::string plain;
  // Resolves backslash escapes: n becomes a line feed, t a tab, and any other escaped character
  // stands for itself, so a doubled backslash gives one. A lone backslash at the very end has
  // nothing to escape and is kept.
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      plain += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      plain += text[i];
    }
  }
  return writeMarkupText(run, plain.empty() ? "<HR>\n" : plain);
}

// The thread's pictures into folder (the run's pictures folder is made below it); the display
// list and the pages the gathering opened are let go afterwards.
int writeThreadPictures(DVKExportRun* run, int32_t index, const std::string& folder) {
  // The result below is judged by the recorded error when no array comes back, so an error from an
  // earlier step would be mistaken for a failed gathering.
  dvkErrorClear();
  int32_t count = 0;
  DVKImage** pictures = dvkDocGetThreadImages(run->exportDoc, index, &count);
  int rc = pictures ? 0 : dvkErrorGetCode();
  if (!rc && count > 0) rc = orvaloWritePictures(run->prefs, run->style, folder.c_str(), pictures, count);
  // Frees the array alone. The pictures belong to the display list, so they must be written before
  // the list is reset on the next line.
  free(pictures);
  runwayResetDisplayList(run->runway);
  dvkDocFreePages(run->exportDoc);
  return rc;
}

// The article's text (with its separators and, for per-article HTML files, its navigation) into
// the top nozzle.
int writeThreadText(DVKExportRun* run, const std::vector<int32_t>& threads, size_t at, bool perThread) {
  const DVKExportPrefs* p = run->prefs;
  // Links between articles need separate HTML files to point at, so a shared file gets neither the
  // bars nor the page break between the article and its lower bar.
  const bool navigation = perThread && p->addPageLinks && isHtmlFormat(run);
  int rc = writeMarkupText(run, run->threadStart);
  if (!rc && navigation) rc = writeThreadNavigation(run, threads, at);
  if (!rc) rc = dvkDocExportThread(run->exportDoc, run->style, threads[at]);
  if (!rc && navigation) rc = writePageBreak(run);
  if (!rc && navigation) rc = writeThreadNavigation(run, threads, at);
  if (!rc) rc = writeMarkupText(run, run->threadEnd);
  return rc;
}

// Turns the progress object's flag into a recorded error. Callers test it only while no other
// failure is pending, so an earlier error is not replaced by the cancel.
bool cancelledNow(DVKExportRun* run) {
  if (!run->progress || !run->progress->cancelled) return false;
  DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("Cancelled"));
  return true;
}

int exportThread(DVKExportRun* run, const std::vector<int32_t>& threads, size_t at, const std::string& pictureFolder) {
  DVKExportPrefs* p = run->prefs;
  const int32_t index = threads[at];
  dvkDocSetCurrentThread(run->exportDoc, index);
  const std::string title = threadTitle(run, index);
  dvkProgressMessage(run->progress, 1, zpGStrTr("Outputting article %d '%s'"), index + 1, title.c_str());
  int rc = dvkDocThreadStats(run->exportDoc, index);
  if (rc) return rc;
  if (p->outputText) {
    const bool perThread = orvaloFilePerPage(run);
    size_t fileIndex = 0;
    if (perThread) {
      DVKNozzle* file = orvaloOpenOutput(run, orvaloThreadFileName(run, index + 1));
      if (!file) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      // orvaloOpenOutput has appended its entry to the run's files. The position is kept so that
      // the PalmDoc step below can find this article's temporary path.
      fileIndex = run->files.size() - 1;
      if ((rc = runwayPushNozzle(run->runway, file)) != 0) {
        // A nozzle that was not pushed will not be popped either, so it has to be closed here.
        file->close(file);
        return rc;
      }
      rc = writeDocument(run, 1);
    }
    if (!rc) rc = writeThreadText(run, threads, at, perThread);
    // The article's share is split 60 to 40 when both text and pictures are written. With a total
    // of 90 over three articles each has 30, of which text takes 18 and pictures 12; a single kind
    // takes the full 30.
    dvkProgressStep(run->progress, p->outputImages ? run->pageBudget * 0.6f : run->pageBudget);
    if (!rc && cancelledNow(run)) rc = DVK_ERR_CANCEL;
    if (perThread) {
      if (!rc) rc = writeDocument(run, 0);
      // The pop runs even after a failure, since the next output relies on this nozzle being off
      // the stack. Its own result counts only if nothing failed earlier.
      const int pop = runwayPopNozzle(run->runway);
      if (!rc) rc = pop;
      // A PalmDoc article is its own book, named after the article.
      if (!rc && isPalmDocFormat(run))
        rc = dvkDocConvertToPalmDoc(run->exportDoc, run->files[fileIndex].temporary.c_str(), title.c_str());
    }
    if (rc) return rc;
  }
  if (p->outputImages) {
    rc = writeThreadPictures(run, index, pictureFolder);
    dvkProgressStep(run->progress, p->outputText ? run->pageBudget * 0.4f : run->pageBudget);
    if (!rc && cancelledNow(run)) rc = DVK_ERR_CANCEL;
  }
  return rc;
}

// An EPUB by articles: the book writer builds the package around the articles written one after
// the other into its content file, into the run's reserved file.
int writeThreadBook(DVKExportRun* run, const std::vector<int32_t>& threads) {
  // Adds a slash only when the folder is neither empty nor already ends in one; an empty folder
  // leaves the bare name, relative to the working directory.
  const std::string target = run->outputFolder.empty() || run->outputFolder.back() == '/'
                                 ? run->outputFolder + run->outputName
                                 : run->outputFolder + "/" + run->outputName;
  const std::string temporary = orvaloReserveOutput(run, target);
  if (temporary.empty()) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  // Passed to the book writer, which supplies the content path and its working folder. It captures
  // the run and the thread list by reference, so it is valid only during this call.
  auto content = [&](const std::string& contentPath, const std::string& work) -> int {
    DVKNozzle* file = dvkFileNozzleCreate(contentPath.c_str());
    if (!file) {
      DVKERR(DVK_ERR_CREATE_FAILED, zpGStrTr("Failed to create '%s'. %s"), contentPath.c_str(), strerror(errno));
      return DVK_ERR_CREATE_FAILED;
    }
    dvkNozzleSetMarkup(file, DVK_NOZZLE_MARKUP_HTML);
    int rc = runwayPushNozzle(run->runway, file);
    if (rc) {
      file->close(file);
      return rc;
    }
    rc = writeDocument(run, 1);
    // A book's body holds a block even when the document has no articles.
    if (!rc && threads.empty()) rc = writeMarkupText(run, "<div></div>\n");
    for (size_t i = 0; i < threads.size() && !rc; i++) {
      // The pictures go into the book's own picture folder.
      rc = exportThread(run, threads, i, work);
    }
    if (!rc) rc = writeDocument(run, 0);
    const int pop = runwayPopNozzle(run->runway);
    return rc ? rc : pop;
  };
  return dvkExportEpubThreads(run->exportDoc, run->prefs->outputFormat, temporary.c_str(), threads, run->prefs,
                              run->progress, content);
}

// The index of the articles: a link to each article's file (or anchor) with its title.
int writeThreadIndex(DVKExportRun* run, const std::vector<int32_t>& threads) {
  if (isPalmDocFormat(run) || isEpubFormat(run)) return 0;
  const DVKStyle* style = run->style;
  auto text = [](const ichar* t) { return narrow(t); };
  const std::string name = fileName(run->documentPath);
  char head[1024];
  snprintf(head, sizeof head, zpGStrTr("<a name=\"toc\">\n<h2>Extracted %d threads from %s</h2>\n</a>"),
           static_cast<int>(threads.size()), name.c_str());
  // The index is markup of the export's own, with the document's texts escaped.
  std::string out;
  // Works character by character and never looks at its own output, so nothing is escaped twice:
  // "A&B <x>" becomes "A&amp;B &lt;x&gt;".
  auto escaped = [](const std::string& s) {
    std::string r;
    for (char c : s) {
      switch (c) {
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '&': r += "&amp;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
      }
    }
    return r;
  };
  snprintf(head, sizeof head, zpGStrTr("<a name=\"toc\">\n<h2>Extracted %d threads from %s</h2>\n</a>"),
           static_cast<int>(threads.size()), escaped(name).c_str());
  out += head;
  out += text(style->links[DVK_LINK_BOOKMARK_TREE].start) + "\n";
  for (int32_t index : threads) {
    out += text(style->links[DVK_LINK_BOOKMARK_ENTRY].start);
    char link[600];
    // Separate files are linked by name, a shared file by anchor. Index 0 gives "#article_01", the
    // same form that orvaloThreadFileName appends in that mode.
    if (orvaloFilePerPage(run))
      snprintf(link, sizeof link, "<a href=\"%s\">", escaped(fileName(orvaloThreadFileName(run, index + 1))).c_str());
    else
      snprintf(link, sizeof link, "<a href=\"#article_%02d\">", index + 1);
    out += link + escaped(threadTitle(run, index)) + "</a>" + text(style->links[DVK_LINK_BOOKMARK_ENTRY].end) + "\n";
  }
  out += text(style->links[DVK_LINK_BOOKMARK_TREE].end) + "\n";
  // Written as it is: the macro engine would read the titles' brackets as macros.
  ichar* wide = utf8toistrAlloc(out.c_str());
  if (!wide) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  const int rc = outputToNozzles(run->exportDoc, nullptr, wide, 0);
  free(wide);
  return rc;
}

}  // namespace

std::string orvaloThreadFileName(DVKExportRun* run, int32_t number) {
  std::string name;
  char suffix[32];
  if (orvaloFilePerPage(run)) {
    name = expandForDocument(run, "[HTTP_SAFE [CLEAN_FILENAME]]");
    // Numbers are padded to at least two digits and grow beyond that: 3 gives "_T03" and 120 gives
    // "_T120".
    snprintf(suffix, sizeof suffix, "_T%02d", number);
    name += suffix + run->outputExtension;
  } else {
    name = expandForDocument(run, "[HTTP_SAFE [FILENAME]]");
    snprintf(suffix, sizeof suffix, "#article_%02d", number);
    name += suffix;
  }
  // Done before the folder is put in front, so the folder's own slashes and blanks are untouched.
  for (char& c : name)
    if (c == ' ' || c == '/') c = '_';
  std::string path = run->outputFolder.empty() || run->outputFolder.back() == '/' ? run->outputFolder + name
                                                                                   : run->outputFolder + "/" + name;
  if (path.size() > 511) path.resize(511);
  return path;
}

int orvaloExportThreads(DVKExportRun* run, ZPDoc* zpDoc, bool allThreads) {
  if (!run || !run->prefs || !zpDoc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloExportThreads");
    return DVK_ERR_INVALID_ARG;
  }
  DVKExportPrefs* p = run->prefs;
  if (run->outputExtension.empty()) run->outputExtension = orvaloFormatExtension(p->outputFormat);
  // A failure here returns at once. From this point on there is no other early return, so every
  // later outcome passes through orvaloFinishRun.
  int rc = orvaloExtractBegin(run, zpDoc, 1);
  if (rc) return rc;
  DVKDoc* doc = run->exportDoc;
  std::vector<int32_t> threads;
  if (!rc) {
    const int32_t count = zpDocGetThreadCount(dvkDocGetZPDoc(doc));
    if (allThreads) {
      for (int32_t t = 0; t < count; t++) threads.push_back(t);
    } else {
      int32_t n = 0;
      // The caller's current page: the export document is a fresh view of the file and has none.
      int32_t* list = dvkDocThreadsStartingOnPage(doc, std::max<int32_t>(0, run->firstPage), &n);
      if (list) threads.assign(list, list + n);
      free(list);
    }
    // The divisor is at least 1, which avoids a division by zero when no article was selected.
    run->pageBudget = run->totalBudget / static_cast<float>(std::max<size_t>(1, threads.size()));
  }
  const bool perThread = orvaloFilePerPage(run);
  bool singlePushed = false;
  if (!rc && p->outputText) {
    if (orvaloHasMarkupText(run) && threads.size() > 1) {
      // The articles by title, compared on their first 399 characters ignoring case.
      std::vector<std::pair<std::u16string, int32_t>> keyed;
      for (int32_t t : threads) {
        ichar buffer[400];
        dvkDocGetThreadTitle(doc, t, buffer);
        std::u16string key(reinterpret_cast<const char16_t*>(buffer));
        if (key.size() > 399) key.resize(399);
        for (auto& c : key) c = static_cast<char16_t>(icharToLower(c));
        keyed.push_back({key, t});
      }
      dvkErrorClear();
      // Compares UTF-16 units of the lowered titles, and equal titles keep their document order.
      // Untitled articles have an empty key and come first: "beta", "Alpha" and an untitled one
      // end up as untitled, "Alpha", "beta".
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      threads.clear();
      for (auto& k : keyed) threads.push_back(k.second);
    }
    // One file's font bands are those of every article's pages.
    for (size_t i = 0; i < threads.size() && !rc && !perThread; i++) rc = dvkDocThreadStats(doc, threads[i]);
    if (rc || isEpubFormat(run)) {
      // The book writer opens its own content file.
    } else if (!perThread) {
      DVKNozzle* file = orvaloOpenOutput(run, run->outputFolder.empty() || run->outputFolder.back() == '/'
                                                  ? run->outputFolder + run->outputName
                                                  : run->outputFolder + "/" + run->outputName);
      if (!file) rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      else if ((rc = runwayPushNozzle(run->runway, file)) != 0) file->close(file);
      else singlePushed = true;
      // Once the push has succeeded singlePushed stays set, even if this markup or the index
      // fails, so the nozzle is still popped below.
      if (!rc) rc = writeDocument(run, 1);
      if (!rc && orvaloHasMarkupText(run)) rc = writeThreadIndex(run, threads);
      if (!rc && orvaloHasMarkupText(run)) rc = writePageBreak(run);
    } else if (orvaloHasMarkupText(run) && !threads.empty()) {
      // The index of the article files.
      const std::string index = indexFileName(run);
      const std::string path = run->outputFolder.empty() || run->outputFolder.back() == '/' ? run->outputFolder + index
                                                                                            : run->outputFolder + "/" + index;
      DVKNozzle* file = orvaloOpenOutput(run, path);
      if (!file) rc = dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
      else if ((rc = runwayPushNozzle(run->runway, file)) != 0) file->close(file);
      if (!rc) rc = writeThreadIndex(run, threads);
      if (file && !rc) rc = runwayPopNozzle(run->runway);
    }
  }
  if (!rc && isEpubFormat(run)) {
    rc = writeThreadBook(run, threads);
  } else {
    for (size_t i = 0; i < threads.size() && !rc; i++) rc = exportThread(run, threads, i, run->outputFolder);
    if (singlePushed) {
      // The document's end is written only after articles that all succeeded, while the pop
      // happens regardless. The earliest failure is the one reported.
      const int end = rc ? 0 : writeDocument(run, 0);
      const int pop = runwayPopNozzle(run->runway);
      if (!rc) rc = end ? end : pop;
      // The conversion works on the finished text, so it waits until the nozzle has been popped.
      if (!rc && isPalmDocFormat(run)) rc = orvaloConvertRunToPalmDoc(run);
    }
    // Merging needs the text and the pictures of all the articles, so it comes after the loop and
    // only when both were requested.
    if (!rc && p->outputText && p->outputImages && isRtfFamily(run)) rc = orvaloMergeRtfPictures(run);
    if (!rc && p->outputText) rc = orvaloWriteStyleFile(run);
  }
  runwayResetDisplayList(run->runway);
  return orvaloFinishRun(run, rc);
}
