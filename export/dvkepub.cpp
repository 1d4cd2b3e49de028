// E-book exports. The EPUB's fixed files are written here with the document's values escaped for
// XML; the content goes through the export's configured output. File names inside the book are
// fixed ASCII names, so every href is a valid URL whatever the document is called.
#include "export/dvkepub.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <system_error>

#include "analysis/dvksynthfind.h"
#include "annots/dvkannot.h"
#include "annots/dvksynthbookmark.h"
#include "annots/viewdest.h"
#include "annots/zparticle.h"
#include "annots/zpbookmarks.h"
#include "document/dvkdoc.h"
#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkpalmdoc.h"
#include "export/dvkstyle.h"
#include "export/dvkzipwriter.h"
#include "fonts/dvkcharmap.h"
#include "analysis/runway.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "platform/datafiles.h"
#include "platform/random.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

namespace fs = std::filesystem;

// These names serve both as paths below the OPS folder and as references between the book's files,
// so the two change together. The style sheet name must also equal the path that the configuration
// gives.
constexpr const char* kContentName = "content.html";
constexpr const char* kNavName = "toc.ncx";
constexpr const char* kPackageName = "content.opf";
constexpr const char* kStyleSheetName = "css/style.css";

// Takes over the text and frees it, also when the conversion fails. NULL gives an empty string, so
// the result of a lookup can be passed in directly.
std::string utf8Of(ichar* text) {
  std::string out;
  if (!text) return out;
  if (char* u = istrtoUTF8Alloc(text)) {
    out = u;
    free(u);
  }
  free(text);
  return out;
}

// Works byte by byte on UTF-8: bytes from 0x80 up pass unchanged, which keeps multi-byte
// characters whole. Apostrophes are not replaced, so an attribute that takes the result must be
// written in double quotes.
std::string xmlEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters are not allowed in XML 1.0; they become spaces.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
        else out += static_cast<char>(c);
    }
  }
  return out;
}

// Runs of white space become one space, and none is left at either end: a leading one is dropped
// because the result is still empty. Tabs and line breaks count too, so a title split over two
// lines becomes one.
std::string collapseSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A missing value and a failed lookup both come back empty, and the error is cleared so that a
// later dvkErrorCodeOr does not report it as the export's failure.
std::string infoValue(DVKDoc* doc, const char* key) {
  ZPDoc* zp = doc ? dvkDocGetZPDoc(doc) : nullptr;
  if (!zp) return "";
  std::string value = collapseSpaces(utf8Of(zpDocGetInfoString(zp, key)));
  dvkErrorClear();
  return value;
}

// Only the last extension goes: "report.v2.pdf" gives "report.v2". A name whose sole dot comes
// first, such as ".notes", is kept whole.
std::string baseNameOf(const char* path) {
  std::string name = fs::path(path ? path : "").filename().string();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, because buffered data may fail to reach the disk only at this point.
  out.close();
  if (!out) {
    DVKERR(DVK_ERR_CREATE_FAILED, "Failed to create '%s'. %s", path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

// The anchor the content gives each page (the PAGE markup's "page-[PAGENUM]").
std::string pageAnchor(int32_t page) {
  // Pages count from 0 in the code and from 1 in the anchor: page 0 gives "page-0001" and page 11
  // "page-0012". The padding must agree with what the content writes, or the navigation links
  // miss.
  char text[32];
  snprintf(text, sizeof text, "page-%04d", page + 1);
  return text;
}

struct OutlineWalk {
  DVKDoc* doc;
  std::vector<DVKEpubNavEntry>* out;
};

int visitOutline(ZPObj* item, int32_t level, void* user) {
  auto* walk = static_cast<OutlineWalk*>(user);
  DVKEpubNavEntry entry;
  entry.title = collapseSpaces(utf8Of(zpBookmarkGetiTitle(item)));
  // Navigation levels start at 1, so the level the walk reports is raised by one.
  entry.level = level + 1;
  ZPViewDest dest{};
  ZPDict* dict = zpObjGetDict(item);
  // The page is set only if the destination resolves to a page object. Otherwise the entry keeps
  // its default, and the error is dropped so that one broken link does not spoil the whole
  // outline.
  if (dict && zpDocGetViewDest(dvkDocGetZPDoc(walk->doc), dict, &dest) == 0 && dest.pageObj) entry.page = dest.page;
  dvkErrorClear();
  // An untitled item is kept under a placeholder, because entries below it in the outline nest
  // under it.
  if (entry.title.empty()) entry.title = "-";
  walk->out->push_back(entry);
  return 0;
}

// The extension is compared in lower case, so "A.JPG" counts as a JPEG. NULL means a type the book
// does not list; plainPictureName turns such names away, which is why opfText can append the
// result without a test.
const char* mediaTypeOf(const std::string& name) {
  std::string ext = fs::path(name).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  if (ext == ".gif") return "image/gif";
  if (ext == ".svg") return "image/svg+xml";
  return nullptr;
}

std::string ncxText(const std::string& identifier, const std::string& title, const std::vector<DVKEpubNavEntry>& entries,
                    int32_t first, int32_t last) {
  // At least 1 even without entries; otherwise the deepest level found.
  int32_t depth = 1;
  for (const auto& e : entries) depth = std::max(depth, e.level);
  std::string body;
  // A navigation point's play order follows its target: two points at one place share one.
  std::map<std::string, int> orders;
  // Holds the levels of the navigation points not yet closed, outermost first. Levels 1, 2, 2, 1
  // run like this: the second entry nests in the first, the third closes the second, and the
  // fourth closes the third and the first before it opens. Whatever is still open after the last
  // entry is closed after the loop.
  std::vector<int32_t> open;
  int id = 0;
  for (const auto& e : entries) {
    while (!open.empty() && open.back() >= e.level) {
      body += std::string(open.size() * 2, ' ') + "</navPoint>\n";
      open.pop_back();
    }
    // An anchor takes precedence over the page. An entry with neither an anchor nor a page in the
    // exported range leads to the start of the content, so no link names a page anchor that was
    // not exported.
    std::string src = kContentName;
    if (!e.anchor.empty()) src += "#" + e.anchor;
    else if (e.page >= first && e.page <= last) src += "#" + pageAnchor(e.page);
    // Targets A, B, A receive the orders 1, 2, 1, while the ids go on as 1, 2, 3, since an id has
    // to be unique in the file.
    auto found = orders.find(src);
    if (found == orders.end()) found = orders.emplace(src, static_cast<int>(orders.size()) + 1).first;
    id++;
    const std::string indent(open.size() * 2 + 2, ' ');
    body += indent + "<navPoint id=\"nav-" + std::to_string(id) + "\" playOrder=\"" + std::to_string(found->second) + "\">\n";
    body += indent + "  <navLabel><text>" + xmlEscape(e.title) + "</text></navLabel>\n";
    body += indent + "  <content src=\"" + src + "\"/>\n";
    open.push_back(e.level);
  }
  while (!open.empty()) {
    body += std::string(open.size() * 2, ' ') + "</navPoint>\n";
    open.pop_back();
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" \"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
         "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
         "<head>\n"
         "  <meta name=\"dtb:uid\" content=\"" + identifier + "\"/>\n"
         "  <meta name=\"dtb:depth\" content=\"" + std::to_string(depth) + "\"/>\n"
         "  <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
         "  <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
         "</head>\n"
         "<docTitle><text>" + xmlEscape(title) + "</text></docTitle>\n"
         "<navMap>\n" + body + "</navMap>\n"
         "</ncx>\n";
}

// The identifier must be the one given to ncxText: reading systems match the package's unique
// identifier with the navigation file's uid.
std::string opfText(const std::string& identifier, const std::string& title, const std::string& author,
                    const std::string& language, bool styleSheet, const std::vector<std::string>& pictures) {
  std::string t =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
      "<package version=\"2.0\" unique-identifier=\"PrimaryID\" xmlns=\"http://www.idpf.org/2007/opf\">\n"
      "\t<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:dcterms=\"http://purl.org/dc/terms/\">\n";
  t += "\t\t<dc:title>" + xmlEscape(title) + "</dc:title>\n";
  t += "\t\t<dc:identifier id=\"PrimaryID\" opf:scheme=\"URN\">" + identifier + "</dc:identifier>\n";
  // The identifier and the language are inserted without escaping. That holds because
  // epubNewIdentifier yields a fixed prefix, hex digits and hyphens, and epubDocumentLanguage
  // yields letters, digits and hyphens.
  t += "\t\t<dc:language xsi:type=\"dcterms:RFC4646\">" + language + "</dc:language>\n";
  if (!author.empty())
    t += "\t\t<dc:creator opf:role=\"aut\" opf:file-as=\"" + xmlEscape(author) + "\">" + xmlEscape(author) + "</dc:creator>\n";
  t += "\t</metadata>\n\t<manifest>\n";
  t += std::string("\t\t<item id=\"ncx\" href=\"") + kNavName + "\" media-type=\"application/x-dtbncx+xml\"/>\n";
  t += std::string("\t\t<item id=\"content\" href=\"") + kContentName + "\" media-type=\"application/xhtml+xml\"/>\n";
  if (styleSheet) t += std::string("\t\t<item id=\"css\" href=\"") + kStyleSheetName + "\" media-type=\"text/css\"/>\n";
  // Picture ids are numbered, not derived from file names, because an XML id may not begin with a
  // digit as a file name may.
  int n = 0;
  for (const std::string& picture : pictures)
    t += "\t\t<item id=\"img-" + std::to_string(++n) + "\" href=\"images/" + xmlEscape(picture) + "\" media-type=\"" +
         mediaTypeOf(picture) + "\" />\n";
  t += "\t</manifest>\n\t<spine toc=\"ncx\">\n\t\t<itemref idref=\"content\"/>\n\t</spine>\n</package>\n";
  return t;
}

// A picture name that can stand in an href as it is.
bool plainPictureName(const std::string& name) {
  // Accepts names of letters, digits, hyphens, underscores and dots that do not begin with a dot
  // and have a known picture type.
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return mediaTypeOf(name) != nullptr;
}

// Removes the folder and its contents on any return from the scope. An empty path means that none
// was created yet, and errors during removal are ignored so as not to mask the export's result.
struct WorkFolder {
  std::string path;
  ~WorkFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// The style sheet of the style, written through its CSS STYLE settings into the OPS folder. 0, 1
// when the style has none, or the error.
int writeStyleSheet(DVKDoc* doc, const DVKPrefs* config, const std::string& ops) {
  Runway* runway = doc->runway;
  DVKOutputMap* map = dvkOutputMapCreate();
  // The style is made only if the map was, so a single test on the style covers both failures.
  DVKStyle* style = map ? dvkStyleCreate() : nullptr;
  if (!style) {
    dvkOutputMapFree(map);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  int rc = dvkOutputMapLoad(map, config);
  if (!rc) rc = dvkStyleLoad(runway, style, config);
  if (!rc) {
    dvkStyleSetOutputMap(style, map);
    // No path, or NONE in any case, means a book without a style sheet: that is result 1, which
    // the caller keeps apart from an error.
    if (!style->css || !style->css->path || strcasecmp(style->css->path, "NONE") == 0) {
      rc = 1;
    } else if (strcmp(style->css->path, kStyleSheetName) != 0) {
      DVKERR(DVK_ERR_BAD_FILENAME, "The EPUB style sheet must be '%s', not '%s'", kStyleSheetName, style->css->path);
      rc = DVK_ERR_BAD_FILENAME;
    } else {
      rc = CSSStyleWrite(doc, style, ops.c_str());
    }
  }
  // The run context lets go of the style before it is freed, so that it does not keep a dangling
  // pointer. The map goes last because the style refers to it.
  runwaySetStyle(runway, nullptr);
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  return rc;
}

}  // namespace

// Returns preferences that the caller must free, or NULL with an error recorded. A given path wins
// over the installed file, which the format otherwise selects.
DVKPrefs* orvaloStyleEpub(int format, const char* configPath, const DVKExportPrefs* exportPrefs, int threadRun) {
  char found[4096] = "";
  if (!configPath) {
    const char* name = format == DVK_EPUB_CSS_FORMAT ? "epubcss.cfg" : "epub.cfg";
    if (platFindDataFile(name, found, sizeof found) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "The EPUB configuration '%s' is not installed", name);
      return nullptr;
    }
    configPath = found;
  }
  DVKPrefs* prefs = nullptr;
  if (dvkPrefsLoad(&prefs, configPath, nullptr, nullptr) != 0 || !prefs) {
    dvkPrefsFree(prefs);
    if (!dvkErrorGetCode()) DVKERR(DVK_ERR_READ_FAILED, "Cannot load %s", configPath);
    return nullptr;
  }
  // The separators the preferences ask for, after what the configuration's own markup writes.
  const bool pageBreaks = !exportPrefs || exportPrefs->pageBreaks;
  // The configuration's own end markup is copied into a string first, as the same key is then
  // overwritten with the extended text.
  const ichar* pageEnd = dvkPrefsGetValue(prefs, "PAGE", "End");
  std::u16string end = pageEnd ? pageEnd : u"";
  if (pageBreaks) end += u"<hr />\n";
  int rc = dvkPrefsSetIstr(prefs, "PAGE", "End", end.c_str());
  if (!rc && threadRun) {
    // Replaces the configuration's own THREAD markup. The id written here is the target of the
    // links made in orvaloEpubThreadNavEntries, so the two forms must change together.
    rc = dvkPrefsSetString(prefs, "THREAD", "Start",
                           "<hr />\n<h3><a id=\"article_[THREAD_ID]\">Article [THREAD_ID]: [THREAD]</a></h3>\n");
    if (!rc) rc = dvkPrefsSetString(prefs, "THREAD", "End", "\n");
  }
  if (rc) {
    dvkPrefsFree(prefs);
    return nullptr;
  }
  return prefs;
}

// Returns a random UUID as a URN, or an empty string if the random source fails.
std::string epubNewIdentifier() {
  unsigned char b[16];
  if (platformRandomBytes(b, sizeof b) != 0) return "";
  // The version and variant bits of a version 4 UUID are forced in; the other 122 bits stay
  // random. For example, 0xE7 in byte 6 becomes 0x47, and 0x35 in byte 8 becomes 0xB5.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[64];
  snprintf(text, sizeof text, "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
           b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

// The catalog's Lang entry is used only if it has the form of a language tag. Otherwise the result
// is "und", the standard code for an undetermined language, since the package needs some value.
std::string epubDocumentLanguage(DVKDoc* doc) {
  ZPDoc* zp = doc ? dvkDocGetZPDoc(doc) : nullptr;
  ZPDict* catalog = zp ? zpDocGetCatalog(zp) : nullptr;
  ZPObj* lang = catalog ? zpDictProbe(catalog, "Lang") : nullptr;
  std::string tag = lang && lang->kind == ZPOBJ_STRING ? utf8Of(zpObjGetIString(lang, nullptr)) : "";
  dvkErrorClear();
  // A language tag: subtags of 1 to 8 letters or digits joined by hyphens, the first of letters.
  bool ok = !tag.empty() && tag.size() <= 35;
  // Length of the current subtag. After the increment, i is below it only within the first subtag,
  // which is how digits are refused there alone. In "en-US" the U has index 3 and length 1, so a
  // digit would be allowed in its place. A doubled or final hyphen leaves the length at 0 and
  // fails.
  size_t run = 0;
  for (size_t i = 0; ok && i < tag.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(tag[i]);
    if (c == '-') {
      ok = run > 0;
      run = 0;
    } else if (std::isalnum(c) && c < 0x80) {
      ok = ++run <= 8 && (i >= run || std::isalpha(c));
    } else {
      ok = false;
    }
  }
  return ok && run > 0 ? tag : "und";
}

// Tries three sources in turn: the document's outline, bookmarks found by the synthetic search,
// and finally a single entry for the first page. The list is therefore not empty on success, as
// the navigation map needs at least one point.
int orvaloEpubNavEntries(DVKDoc* doc, int32_t first, int32_t last, std::vector<DVKEpubNavEntry>* out) {
  out->clear();
  int32_t items = 0;
  if (dvkDocCountOutlineItems(doc, &items) == 0 && items > 0) {
    OutlineWalk walk{doc, out};
    if (int rc = zpBookmarkWalk(dvkDocGetZPDoc(doc), visitOutline, &walk)) return rc;
    // Outline entries are returned as they stand, including those for pages outside the range,
    // which ncxText directs to the start of the content.
    if (!out->empty()) return 0;
  }
  dvkErrorClear();
  const int32_t found = dvkDocFindSynthBookmarks(doc, first, nullptr);
  // The search reports an error as its negated code.
  if (found < 0) return -found;
  dvkSynthBookmarkRank(doc);
  dvkSynthBookmarkMarkDuplicates(doc);
  for (DVKSynthBookmark* b = doc->synthBookmarks; b; b = b->next) {
    // Only the upper end of the range is tested, because the search itself was given the first
    // page.
    if (b->duplicate || b->page > last) continue;
    DVKEpubNavEntry entry;
    // One unit longer than the title's limit and zeroed, so the text is terminated even when the
    // stored title fills its array.
    ichar title[DVK_SYNTH_TITLE_UNITS + 1] = {};
    memcpy(title, b->title, sizeof b->title);
    if (char* u = istrtoUTF8Alloc(title)) {
      entry.title = collapseSpaces(u);
      free(u);
    }
    entry.level = std::max(1, b->rank);
    entry.page = b->page;
    if (!entry.title.empty()) out->push_back(entry);
  }
  if (out->empty()) {
    DVKEpubNavEntry start;
    start.title = "Start";
    start.page = first;
    out->push_back(start);
  }
  // Ranks may skip a level; the navigation nests each entry at most one below the one before.
  int32_t previous = 0;
  // Ranks 1, 3, 2 become levels 1, 2, 2: the 3 is held to one below its predecessor, while the 2
  // already fits. The first entry always ends up at level 1 or less.
  for (auto& e : *out) {
    e.level = std::min(e.level, previous + 1);
    previous = e.level;
  }
  return 0;
}

// Thread indexes count from 0, whereas the titles, anchors and messages made from them count from
// 1. One unknown index fails the whole call, though entries already added remain in the list.
int orvaloEpubThreadNavEntries(DVKDoc* doc, int32_t threadCount, const int32_t* threads, std::vector<DVKEpubNavEntry>* out) {
  out->clear();
  ZPDoc* zp = doc ? dvkDocGetZPDoc(doc) : nullptr;
  if (!zp || threadCount < 0 || (threadCount > 0 && !threads)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "orvaloEpubThreadNavEntries");
    return DVK_ERR_INVALID_ARG;
  }
  for (int32_t i = 0; i < threadCount; i++) {
    ZPDict* thread = threads[i] >= 0 ? zpDocGetThread(zp, threads[i]) : nullptr;
    if (!thread) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "Article thread %d is not in the document", threads[i] + 1);
      return DVK_ERR_OUT_OF_RANGE;
    }
    DVKEpubNavEntry entry;
    // The title comes from the thread's information dictionary and only if it is a string. An
    // absent or blank one gets a numbered name, as a navigation label must not be empty.
    if (ZPDict* info = zpDictProbeDict(thread, "I")) {
      ZPObj* title = zpDictProbe(info, "Title");
      if (title && title->kind == ZPOBJ_STRING) entry.title = collapseSpaces(utf8Of(zpObjGetIString(title, nullptr)));
    }
    dvkErrorClear();
    if (entry.title.empty()) entry.title = "Article " + std::to_string(threads[i] + 1);
    // The anchor the article's heading carries: THREAD_ID writes the number in two digits at least.
    char anchor[32];
    snprintf(anchor, sizeof anchor, "article_%02d", threads[i] + 1);
    entry.anchor = anchor;
    out->push_back(entry);
  }
  return 0;
}

int orvaloWriteEpubNavigation(const char* path, const std::string& identifier, const std::string& title,
                              const std::vector<DVKEpubNavEntry>& entries, int32_t first, int32_t last) {
  FILE* f = path ? fopen(path, "wb") : nullptr;
  if (!f) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Failed to open %s", path ? path : "");
    return DVK_ERR_OPEN_FAILED;
  }
  const std::string text = ncxText(identifier, title, entries, first, last);
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // The file is closed first, so it does not stay open after a short write; a failure to flush at
  // closing counts as a failed write too.
  if (fclose(f) != 0 || !ok) {
    DVKERR(DVK_ERR_WRITE_FAILED, "Failed to write %s", path);
    return DVK_ERR_WRITE_FAILED;
  }
  return 0;
}

int epubZipFolder(const char* bookPath, const char* folder, DVKProgress* progress) {
  DVKZip* zip = dvkZipCreate(bookPath);
  if (!zip) {
    DVKERR(DVK_ERR_OPEN_FAILED, "Could not open %s", bookPath);
    return DVK_ERR_OPEN_FAILED;
  }
  std::vector<std::pair<std::string, std::string>> entries;
  // The EPUB container format wants mimetype as the first entry and uncompressed, so that the type
  // can be recognised at a fixed place in the archive. It is put in before the sorted files and is
  // the one entry stored without deflating.
  entries.emplace_back("mimetype", std::string(folder) + "/mimetype");
  for (const char* part : {"OPS", "META-INF"}) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    const fs::path root = fs::path(folder);
    // Symbolic links are left out, so only files that really lie in the folder enter the book.
    // Names are taken relative to the folder and with forward slashes, as zip entries need them.
    for (fs::recursive_directory_iterator it(root / part, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && !it->is_symlink(ec))
        files.emplace_back(fs::relative(it->path(), root, ec).generic_string(), it->path().string());
    if (ec) {
      dvkZipDiscard(zip);
      DVKERR(DVK_ERR_READ_FAILED, "Cannot read the folder %s/%s", folder, part);
      return DVK_ERR_READ_FAILED;
    }
    // Directory iteration has no defined order; sorting gives the archive the same order each
    // time.
    std::sort(files.begin(), files.end());
    entries.insert(entries.end(), files.begin(), files.end());
  }
  if (progress) dvkProgressMessage(progress, 1, "%s", "Making Epub Package");
  for (size_t i = 0; i < entries.size(); i++) {
    if (progress) {
      dvkProgressMessage(progress, 2, "Adding %s", fs::path(entries[i].second).filename().c_str());
      // Cancelling is checked before each file and discards the unfinished archive instead of
      // closing it.
      if (dvkProgressCancelled(progress)) {
        dvkZipDiscard(zip);
        DVKERR(DVK_ERR_CANCEL, "%s", "Cancelled");
        return DVK_ERR_CANCEL;
      }
    }
    if (dvkZipAdd(zip, entries[i].first.c_str(), entries[i].second.c_str(), i == 0 ? DVK_ZIP_STORED : DVK_ZIP_DEFLATED) != 0) {
      dvkZipDiscard(zip);
      DVKERR(DVK_ERR_WRITE_FAILED, "error in saving %s to zipfile", entries[i].first.c_str());
      return DVK_ERR_WRITE_FAILED;
    }
  }
  // Closing can still fail after all files were added, so its result decides whether the book
  // counts as written.
  if (dvkZipClose(zip) != 0) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return 0;
}

namespace {

// Builds the book at outPath in a private work folder: content (the content file's path and the
// work folder; 0 or the error) writes the text, nav gives the navigation entries.
int buildEpub(DVKDoc* doc, int format, const char* configPath, const char* outPath, int32_t first, int32_t last,
              const DVKExportPrefs* prefs, DVKProgress* progress, int threadRun,
              const std::function<int(DVKPrefs* config, const std::string& contentPath, const std::string& work)>& content,
              const std::function<int(std::vector<DVKEpubNavEntry>*)>& nav) {
  // The order of the steps matters: the folders must exist before the content is written, the
  // configuration is needed until the style sheet is done, and the package file can list the
  // pictures only after the content has put them there. Each early return before the
  // configuration's release has to free it.
  DVKPrefs* config = orvaloStyleEpub(format, configPath, prefs, threadRun);
  if (!config) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  const std::string identifier = epubNewIdentifier();
  if (identifier.empty()) {
    dvkPrefsFree(config);
    DVKERR(DVK_ERR_SYSTEM, "%s", "The system's random source failed: no book identifier");
    return DVK_ERR_SYSTEM;
  }
  // The book is built in the export's own private folder, never in one the user named.
  WorkFolder work;
  char folder[4096];
  if (int e = platTempFolderCreate(folder, sizeof folder)) {
    dvkPrefsFree(config);
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create the EPUB work folder: %s", strerror(e));
    return DVK_ERR_CREATE_FAILED;
  }
  // Set only after the folder was created; from here on each return removes it.
  work.path = folder;
  const std::string ops = work.path + "/OPS";
  std::error_code ec;
  fs::create_directories(ops + "/images", ec);
  if (!ec) fs::create_directories(work.path + "/META-INF", ec);
  if (ec) {
    dvkPrefsFree(config);
    DVKERR(DVK_ERR_CREATE_FAILED, "Cannot create the EPUB work folder: %s", ec.message().c_str());
    return DVK_ERR_CREATE_FAILED;
  }
  int rc = content(config, ops + "/" + kContentName, work.path);
  bool styleSheet = false;
  if (!rc) {
    const int css = writeStyleSheet(doc, config, ops);
    // Result 1 means that the style has no sheet, so the book goes on without one and the package
    // does not list it.
    if (css == 0) styleSheet = true;
    else if (css != 1) rc = css;
  }
  dvkPrefsFree(config);
  std::vector<DVKEpubNavEntry> entries;
  if (!rc) rc = nav(&entries);
  if (rc) return rc;

  std::string title = infoValue(doc, "Title");
  // The title falls back from the document's Title to its file name, and to the output's name for
  // a document without a path.
  if (title.empty()) title = baseNameOf(doc->path[0] ? doc->path : outPath);
  const std::string author = infoValue(doc, "Author");
  // The pictures the export wrote into the book's picture folder, in name order.
  std::vector<std::string> pictures;
  for (fs::directory_iterator it(ops + "/images", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && plainPictureName(name)) pictures.push_back(name);
  }
  std::sort(pictures.begin(), pictures.end());
  // The chain stops at the first file that fails, so later files are not tried.
  const bool written =
      writeText(work.path + "/mimetype", "application/epub+zip") &&
      writeText(work.path + "/META-INF/container.xml",
                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                            "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                            "\t<rootfiles>\n"
                            "\t\t<rootfile full-path=\"OPS/") +
                    kPackageName +
                    "\" media-type=\"application/oebps-package+xml\"/>\n"
                    "\t</rootfiles>\n"
                    "</container>\n") &&
      orvaloWriteEpubNavigation((ops + "/" + kNavName).c_str(), identifier, title, entries, first, last) == 0 &&
      writeText(ops + "/" + kPackageName, opfText(identifier, title, author, epubDocumentLanguage(doc), styleSheet, pictures));
  if (!written) return dvkErrorCodeOr(DVK_ERR_CREATE_FAILED);
  // The archive is complete when this returns, and only then does the work folder go.
  return epubZipFolder(outPath, work.path.c_str(), progress);
}

}  // namespace

int dvkExportEpub(DVKDoc* doc, int format, const char* configPath, const char* outPath, int32_t first, int32_t last,
                  const DVKExportPrefs* prefs, DVKProgress* progress) {
  if (!doc || !doc->runway || !outPath || !*outPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkExportEpub");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  // The range is held to the document's pages: for 10 pages, -1 to 99 becomes 0 to 9.
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  return buildEpub(
      doc, format, configPath, outPath, first, last, prefs, progress, 0,
      [&](DVKPrefs* config, const std::string& contentPath, const std::string&) {
        return outputExportConfigured(doc, config, contentPath.c_str(), first, last);
      },
      [&](std::vector<DVKEpubNavEntry>* entries) { return orvaloEpubNavEntries(doc, first, last, entries); });
}

int dvkExportEpubThreads(DVKDoc* doc, int format, const char* outPath, const std::vector<int32_t>& threads,
                         const DVKExportPrefs* prefs, DVKProgress* progress, const DVKEpubContentWriter& content) {
  if (!doc || !doc->runway || !outPath || !*outPath || !content) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkExportEpubThreads");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t last = static_cast<int32_t>(dvkDocGetPageCount(doc)) - 1;
  // The whole document is the page range, and the content comes from the caller's writer instead
  // of the configured output. The configuration still supplies the style sheet.
  return buildEpub(
      doc, format, nullptr, outPath, 0, last, prefs, progress, 1,
      [&](DVKPrefs*, const std::string& contentPath, const std::string& work) { return content(contentPath, work); },
      [&](std::vector<DVKEpubNavEntry>* entries) {
        const int rc = orvaloEpubThreadNavEntries(doc, static_cast<int32_t>(threads.size()), threads.data(), entries);
        // A book needs one navigation point: without articles it is the content's start.
        if (!rc && entries->empty()) {
          DVKEpubNavEntry start;
          start.title = "Start";
          entries->push_back(start);
        }
        return rc;
      });
}

int dvkExportPalmDoc(DVKDoc* doc, const DVKPrefs* textConfig, const char* outPath, int32_t first, int32_t last,
                     const char* title) {
  if (!doc || !outPath || !*outPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkExportPalmDoc");
    return DVK_ERR_INVALID_ARG;
  }
  // Without a configuration of its own the book holds plain paragraphs ("plaintext.cfg": a
  // paragraph a line, pages apart by an empty line, in the Latin-1 the Palm readers show).
  DVKPrefs* plain = nullptr;
  if (!textConfig) {
    char found[4096] = "";
    if (platFindDataFile("plaintext.cfg", found, sizeof found) != 0) {
      DVKERR(DVK_ERR_OPEN_FAILED, "%s", "The plain text configuration 'plaintext.cfg' is not installed");
      return DVK_ERR_OPEN_FAILED;
    }
    if (dvkPrefsLoad(&plain, found, nullptr, nullptr) != 0 || !plain) {
      dvkPrefsFree(plain);
      return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
    }
    textConfig = plain;
  }
  // Frees only the preferences loaded here. With a configuration from the caller the pointer is
  // NULL, and the caller keeps its own.
  struct FreePlain {
    DVKPrefs* prefs;
    ~FreePlain() { dvkPrefsFree(prefs); }
  } freePlain{plain};
  // The text is written beside the target under a name of its own and converted there; only the
  // finished book takes the target's name.
  std::string text = std::string(outPath) + ".partXXXXXX";
  const int fd = mkstemp(text.data());
  if (fd < 0) {
    DVKERR(DVK_ERR_OPEN_FAILED, "%s: %s", outPath, strerror(errno));
    return DVK_ERR_OPEN_FAILED;
  }
  // Only the unique name is needed; the export is given the path.
  close(fd);
  int rc = outputExportConfigured(doc, textConfig, text.c_str(), first, last);
  if (!rc) {
    // The book's name is the given title, else the document's Title, else the output's file name
    // without extension.
    std::string name = title ? title : "";
    if (name.empty()) name = infoValue(doc, "Title");
    if (name.empty()) name = baseNameOf(outPath);
    rc = dvkDocConvertToPalmDoc(doc, text.c_str(), name.c_str());
  }
  if (!rc) {
    // The mask can be read only by setting it, so it is put back at once. mkstemp makes the file
    // private to its owner; with a mask of 022 the finished book gets the usual 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(text.c_str(), 0666 & ~mask);
    if (rename(text.c_str(), outPath) != 0) {
      DVKERR(DVK_ERR_WRITE_FAILED, "Could not write %s: %s", outPath, strerror(errno));
      rc = DVK_ERR_WRITE_FAILED;
    }
  }
  // After a successful rename the temporary name no longer exists, so it is removed only on
  // failure, which leaves an existing target untouched.
  if (rc) unlink(text.c_str());
  return rc;
}
