// The installed font list: building it from font folders and enumerators, the cache file (read
// back, stale, naming a vanished file, damaged), collections, the symbolic flag, the switch, the
// name hook, the global lock, and the cache's names that spare a search the list.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "document/zpdoc_state.h"
#include "fonts/zpfontlist.h"
#include "fonts/zpstdmetrics.h"
#include "fonts/zpsysfonts.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "runtime/dvkbuffer.h"
#include "runtime/global.h"
#include "pdf/setup/zpsetup.h"
#include "tool_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

namespace fs = std::filesystem;

// Font files read in place to build the collection or copied into a test's own folder. The family
// and style strings the tests expect are those these files carry.
const char kMono[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const char kMonoBold[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";
const char kSansBold[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Fonts made once for the program: a symbol font with a (3,0) cmap and a collection of three
// faces (Liberation Mono regular and bold, then the symbol font).
struct Stock {
  TempDir dir;
  std::string symbol, trio;
  // Runs Python twice: once to make the symbol font, then once to pack the collection from files
  // that must already exist.
  Stock() {
    symbol = dir.file("symbol.ttf");
    trio = dir.file("trio.ttc");
    ToolRun r = run("/usr/bin/python3 " + q(testFile("fonts/make_symbol_font.py")) + " " + q(symbol));
    if (r.status != 0) symbol.clear();
    // The first argument is the target and the rest are the faces in order, so trio.ttc holds Mono
    // Regular as face 0, Mono Bold as face 1 and the symbol font as face 2. Tests rely on these
    // indexes.
    std::string script = "import sys\nfrom fontTools.ttLib import TTFont, TTCollection\n"
                         "c = TTCollection(); c.fonts = [TTFont(p) for p in sys.argv[2:]]; c.save(sys.argv[1])\n";
    writeFile(dir.file("ttc.py"), script);
    r = run("/usr/bin/python3 " + q(dir.file("ttc.py")) + " " + q(trio) + " " + q(kMono) + " " + q(kMonoBold) + " " +
            q(symbol));
    // An empty path marks failure. A missing symbol font empties trio too, so testing trio alone
    // tells whether both files were made.
    if (r.status != 0 || symbol.empty()) trio.clear();
  }
};

// Destroyed at exit, so that its folder goes with the program.
Stock& stock() {
  // Built on the first call, so the Python scripts run once however many tests use the fonts.
  static Stock s;
  return s;
}

// An owned copy of a list entry that stays valid after zpFontListFree. The defaulted comparison
// also gives ==, so whole lists can be compared field by field.
struct Entry {
  std::string name, family, style, file;
  uint32_t face, symbolic;
  auto operator<=>(const Entry&) const = default;
};

// Null family, style or path becomes an empty string, but the name must not be null. A null list
// with a count of 0 gives an empty vector.
std::vector<Entry> entriesOf(const ZPFontListEntry* list, int32_t count) {
  std::vector<Entry> out;
  for (int32_t i = 0; i < count; ++i)
    out.push_back({list[i].name, list[i].family ? list[i].family : "", list[i].style ? list[i].style : "",
                   list[i].filePath ? list[i].filePath : "", list[i].faceIndex, list[i].symbolic});
  return out;
}

// A file that is missing gives no lines, which is why callers index with at() or check the size
// first where the cache might be absent.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fonts and cache lie in separate folders, so writing the cache never adds a file to the folder
// being scanned. The global context is declared before the library scope, so it is constructed
// first and destroyed after it.
class SystemFonts : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir fonts, cacheDir;
  std::string cache;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ASSERT_FALSE(stock().trio.empty()) << "fontTools could not make the test fonts";
    cache = cacheDir.file("fontcache");
    useFolder(fonts.path);
    zpSetFontCacheFolder(cache.c_str());
    zpSetNoSystemFonts(0);
  }
  // Clears the hook even when a test ends early on a failed assertion, so renamed families do not
  // reach the next test.
  void TearDown() override { zpSetFontNameHook(nullptr); }

  // Returns void because ASSERT_EQ can only be used in a function that does.
  static void useFolder(const std::string& folder) {
    const char* path = folder.c_str();
    ASSERT_EQ(zpSetSystemFontPath(&path, 1), 0);
  }
  // Overwriting is allowed on purpose: one test puts a different font under a name already in use.
  // The returned path is what an entry's file field is compared with.
  std::string add(const std::string& source, const std::string& name) {
    std::string target = fonts.file(name);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return target;
  }
  // The installed list as a caller without a document gets it (the caller frees it).
  std::vector<Entry> installed(ZPFontListFilter enumerator = nullptr) {
    // With -1 as the start value, a count left unwritten copies nothing instead of reading past
    // the list.
    int32_t count = -1;
    ZPFontListEntry* list = zpSystemFontListGet(nullptr, &count, enumerator);
    std::vector<Entry> out = entriesOf(list, count);
    zpFontListFree(list, count);
    return out;
  }
  std::vector<char*> files() {
    std::vector<std::string> paths;
    for (const auto& f : fs::directory_iterator(fonts.path)) paths.push_back(f.path().string());
    // The directory iterator promises no order, while the hash depends on the sequence of paths.
    // Sorting gives the sequence whose hash the cache header is expected to hold.
    std::sort(paths.begin(), paths.end());
    kept = paths;
    std::vector<char*> out;
    // The pointers lead into kept, so they stay valid until the next call of files() replaces it.
    for (std::string& p : kept) out.push_back(p.data());
    return out;
  }
  // Owns the strings behind the pointers that files() returns.
  std::vector<std::string> kept;
};

TEST_F(SystemFonts, FolderWithCollectionGivesOneEntryPerFaceSortedWithSymbolFlag) {
  add(kMono, "mono.ttf");
  add(kSansBold, "sansbold.ttf");
  std::string symbol = add(stock().symbol, "symbol.ttf");
  std::string trio = add(stock().trio, "trio.ttc");
  std::vector<Entry> list = installed();
  // One entry each for mono, sansbold and symbol, plus three for the collection: 3 + 3 = 6.
  ASSERT_EQ(list.size(), 6u);
  std::vector<Entry> faces;
  for (const Entry& e : list)
    if (e.file == trio) faces.push_back(e);
  ASSERT_EQ(faces.size(), 3u);
  // The list is ordered by name, so the collection's faces have to be put back in index order
  // before they are checked by position.
  std::sort(faces.begin(), faces.end(), [](const Entry& a, const Entry& b) { return a.face < b.face; });
  EXPECT_EQ(faces[0].face, 0u);
  EXPECT_EQ(faces[0].family, "Liberation Mono");
  EXPECT_EQ(faces[0].style, "Regular");
  EXPECT_EQ(faces[1].style, "Bold");
  EXPECT_EQ(faces[2].family, "TestSymbol");
  EXPECT_EQ(faces[2].symbolic, 1u);
  EXPECT_EQ(faces[0].symbolic, 0u);
  // The flag belongs to a face and not to a file: trio.ttc contributes two entries with 0 and one
  // with 1.
  for (const Entry& e : list) EXPECT_EQ(e.symbolic, e.family == "TestSymbol" ? 1u : 0u) << e.file;
  // Sorted by name without regard to case.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(strcasecmp(list[i - 1].name.c_str(), list[i].name.c_str()), 0);
  EXPECT_EQ(zpFontFileCountFaces(trio.c_str()), 3);
  std::vector<char*> paths = files();
  // Counts what collections add beyond one face per file. Three faces in trio.ttc give 2, and the
  // three plain files give nothing, so 4 files + 2 = 6 entries.
  EXPECT_EQ(zpFontListCountExtraFaces(paths.data(), int32_t(paths.size())), 2);
  // A plain font file answers 0, not 1, which tells it apart from a collection.
  EXPECT_EQ(zpFontFileCountFaces(symbol.c_str()), 0);
}

TEST_F(SystemFonts, CacheIsWrittenAndReadBackEqual) {
  add(kMono, "mono.ttf");
  add(stock().symbol, "symbol.ttf");
  add(stock().trio, "trio.ttc");
  std::vector<Entry> built = installed();
  ASSERT_EQ(built.size(), 5u);
  std::vector<std::string> lines = linesOf(cache);
  std::vector<char*> paths = files();
  // Three header lines (hash, file count, entry count) and six lines per entry: 3 + 6 * 5 = 33.
  // Within an entry the path comes first, the name second, the face index fifth and the symbolic
  // flag sixth; the tests that damage the cache depend on these positions.
  ASSERT_EQ(lines.size(), 3u + 6u * 5u);
  EXPECT_EQ(lines[0], std::to_string(createFontCacheHash(paths.data(), int32_t(paths.size()))));
  EXPECT_EQ(lines[1], "3");
  EXPECT_EQ(lines[2], "5");

  int32_t count = 0;
  // Calls the loader directly, so a silent rebuild cannot pass for a successful read.
  ZPFontListEntry* read = zpFontListLoadFromCache(nullptr, cache.c_str(), paths.data(), int32_t(paths.size()), &count);
  EXPECT_EQ(entriesOf(read, count), built);
  zpFontListFree(read, count);

  // A file replaced by another under the same path changes neither hash nor count: the cached
  // names stay in use, which shows the second list came from the cache.
  add(kSansBold, "mono.ttf");
  EXPECT_EQ(installed(), built);
  // No temporary file of the writer is left beside the cache.
  int inFolder = 0;
  for (const auto& f : fs::directory_iterator(cacheDir.path)) inFolder += f.path().filename() != "fontcache";
  EXPECT_EQ(inFolder, 0);
}

TEST_F(SystemFonts, StaleCacheIsRebuiltWhenFilesComeOrGo) {
  add(kMono, "mono.ttf");
  std::string symbol = add(stock().symbol, "symbol.ttf");
  ASSERT_EQ(installed().size(), 2u);
  std::string first = readFile(cache);

  add(kSansBold, "sansbold.ttf");
  std::vector<Entry> grown = installed();
  EXPECT_EQ(grown.size(), 3u);
  EXPECT_TRUE(std::any_of(grown.begin(), grown.end(), [](const Entry& e) { return e.family == "Liberation Sans"; }));
  // The second header line counts files, here mono, symbol and sansbold.
  EXPECT_EQ(linesOf(cache).at(1), "3");

  fs::remove(symbol);
  std::vector<Entry> shrunk = installed();
  EXPECT_EQ(shrunk.size(), 2u);
  EXPECT_TRUE(std::none_of(shrunk.begin(), shrunk.end(), [](const Entry& e) { return e.family == "TestSymbol"; }));
  EXPECT_EQ(linesOf(cache).at(1), "2");
  // The folder is back to two files, as at the start, so the file count alone could not tell the
  // first cache from this one. The whole text is compared instead.
  EXPECT_NE(readFile(cache), first);
}

// Rewrites the cache's entries with edit, keeping the header that matches the files.
void editCache(const std::string& cache, const std::function<void(std::vector<std::string>&)>& edit) {
  std::vector<std::string> lines = linesOf(cache);
  edit(lines);
  std::string text;
  // Every line gets its line end back, so the file differs from a whole cache just by what edit
  // changed.
  for (const std::string& l : lines) text += l + "\n";
  writeFile(cache, text);
}

TEST_F(SystemFonts, CacheNamingAVanishedFileIsRejectedAndRebuilt) {
  add(kMono, "mono.ttf");
  add(stock().symbol, "symbol.ttf");
  std::vector<Entry> built = installed();
  editCache(cache, [&](std::vector<std::string>& lines) { lines[3] = fonts.file("gone.ttf"); });
  std::vector<char*> paths = files();
  // Starts at a value other than 0 to show that a rejected load writes the count itself.
  int32_t count = 7;
  dvkErrorClear();
  EXPECT_EQ(zpFontListLoadFromCache(nullptr, cache.c_str(), paths.data(), int32_t(paths.size()), &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Font Cache entry-'" + fonts.file("gone.ttf") + "'"),
            std::string::npos);
  // The loader removes a cache it rejects, so the next request finds none and builds the list from
  // the font files.
  EXPECT_FALSE(exists(cache));
  EXPECT_EQ(installed(), built);
  EXPECT_EQ(linesOf(cache).at(3), built[0].file);
}

TEST_F(SystemFonts, DamagedCacheIsRejectedNeverTruncated) {
  add(kMono, "mono.ttf");
  std::vector<Entry> built = installed();
  ASSERT_EQ(built.size(), 1u);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
  } cases[] = {
      {"a name longer than a line may be", [](auto& l) { l[4] = l[4] + std::string(600, 'x'); }},
      {"a count beyond the file", [](auto& l) { l[2] = "99999999"; }},
      {"a negative count", [](auto& l) { l[2] = "-1"; }},
      {"a count that is no number", [](auto& l) { l[2] = "1x"; }},
      {"a face index that is no number", [](auto& l) { l[7] = "zero"; }},
      {"a symbolic flag out of range", [](auto& l) { l[8] = "7"; }},
      {"an entry cut short", [](auto& l) { l.resize(6); }},
      {"text after the last entry", [](auto& l) { l.push_back("extra"); }},
      {"a NUL byte inside a name", [](auto& l) { l[4] = l[4] + std::string(1, '\0') + "x"; }},
  };
  std::vector<char*> paths = files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The load in the round before deleted the cache, so this request also writes a fresh one for
    // the next edit to damage.
    ASSERT_EQ(installed(), built);  // the cache is whole again
    editCache(cache, c.edit);
    int32_t count = 0;
    EXPECT_EQ(zpFontListLoadFromCache(nullptr, cache.c_str(), paths.data(), int32_t(paths.size()), &count), nullptr);
    EXPECT_FALSE(exists(cache));
  }
  // A name as long as a cache line may be is not written at all, rather than cut.
  EXPECT_EQ(installed(), built);
}

TEST_F(SystemFonts, CacheWhoseLastLineLacksItsLineEndIsRead) {
  add(kMono, "mono.ttf");
  std::vector<Entry> built = installed();
  std::string text = readFile(cache);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  // Takes off just the final line end. The last symbolic flag is still complete, so this must not
  // be treated like an entry cut short.
  text.pop_back();
  writeFile(cache, text);
  std::vector<char*> paths = files();
  int32_t count = 0;
  ZPFontListEntry* read = zpFontListLoadFromCache(nullptr, cache.c_str(), paths.data(), int32_t(paths.size()), &count);
  EXPECT_EQ(entriesOf(read, count), built);
  zpFontListFree(read, count);
}

TEST_F(SystemFonts, CacheThatCannotBeWrittenLeavesTheListStanding) {
  add(kMono, "mono.ttf");
  // The folders on this path do not exist, so the cache file cannot be created there.
  zpSetFontCacheFolder(fonts.file("no/such/folder/fontcache").c_str());
  dvkErrorClear();
  EXPECT_EQ(installed().size(), 1u);
  // A failed cache write costs a rebuild next time and nothing more; it must not leave an error
  // behind that a caller could take for a failure of the list.
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(SystemFonts, NoSystemFontsSwitchGivesNone) {
  add(kMono, "mono.ttf");
  zpSetNoSystemFonts(1);
  int32_t count = 5;
  EXPECT_EQ(zpSystemFontListGet(nullptr, &count, nullptr), nullptr);
  EXPECT_EQ(count, 0);
  // The switch takes effect before any list is built, so no cache file appears either.
  EXPECT_FALSE(exists(cache));
  zpSetNoSystemFonts(0);
  EXPECT_EQ(installed().size(), 1u);
}

TEST_F(SystemFonts, DocumentOwnsTheListAndKeepsIt) {
  add(kMono, "mono.ttf");
  ZPDoc* doc = zpDocCreate();
  ASSERT_NE(doc, nullptr);
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(doc, &count, nullptr);
  ASSERT_NE(list, nullptr);
  int32_t held = 0;
  // The same pointer comes back, not a copy. The list is held by the document, so this test does
  // not pass it to zpFontListFree.
  EXPECT_EQ(zpDocGetFontList2(doc, &held), list);
  EXPECT_EQ(held, count);
  // A font file added later does not change the list a document already holds.
  add(kSansBold, "sansbold.ttf");
  int32_t again = 0;
  EXPECT_EQ(zpSystemFontListGet(doc, &again, nullptr), list);
  EXPECT_EQ(again, count);
  zpDocClose(doc);
}

// Edits the name in place and returns 1 if it changed it, 0 if not. For "Liberation Mono" the ten
// letters of the prefix are skipped and " Mono" is kept, which gives "Hooked Mono".
int renameLiberation(char* name) {
  if (strncmp(name, "Liberation", 10) != 0) return 0;
  // The new name is put together in a separate string because snprintf must not read from the
  // buffer it writes to.
  std::string renamed = std::string("Hooked") + (name + 10);
  snprintf(name, ZPFONTLIST_NAME_SIZE, "%s", renamed.c_str());
  return 1;
}

TEST_F(SystemFonts, NameHookRenamesNameAndFamily) {
  add(kMono, "mono.ttf");
  add(stock().symbol, "symbol.ttf");
  zpSetFontNameHook(renameLiberation);
  std::vector<Entry> list = installed();
  ASSERT_EQ(list.size(), 2u);
  // Counts the entries checked, so the test cannot pass by skipping them all.
  int hooked = 0;
  for (const Entry& e : list) {
    if (e.family == "TestSymbol") continue;
    // The regular face has the same text as name and family, and both must have gone through the
    // hook.
    EXPECT_EQ(e.name, "Hooked Mono");
    EXPECT_EQ(e.family, "Hooked Mono");
    hooked++;
  }
  EXPECT_EQ(hooked, 1);
}

// An enumerator over the records a test gives: mode 1 the distinct paths, mode 0 the records.
std::vector<std::tuple<std::string, std::string, int32_t>> gRecords;
// The records come from a global because the enumerator's signature has no argument for a caller's
// own data.
int testEnumerator(DVKBuffer* buffer, int32_t* count, int mode) {
  *count = 0;
  std::set<std::string> seen;
  for (const auto& [path, name, face] : gRecords) {
    if (mode == ZPFONTENUM_PATHS) {
      // A repeated path is skipped before the count is raised, so the count matches the strings
      // appended.
      if (!seen.insert(path).second) continue;
      // Paths lie one after another, each with its terminating NUL, hence size() + 1.
      dvkBufferAppend(buffer, path.c_str(), path.size() + 1);
    } else {
      // A record has a fixed size: path field, name field, then the face index. Zeroing it first
      // leaves no stray bytes behind short strings.
      char record[ZPFONTENUM_RECORD_SIZE] = {};
      snprintf(record, ZPFONTENUM_PATH_SIZE, "%s", path.c_str());
      snprintf(record + ZPFONTENUM_PATH_SIZE, ZPFONTENUM_NAME_SIZE, "%s", name.c_str());
      // Copied as bytes, so the place of the index in the record need not be aligned for an
      // integer.
      memcpy(record + ZPFONTENUM_PATH_SIZE + ZPFONTENUM_NAME_SIZE, &face, 4);
      dvkBufferAppend(buffer, record, sizeof record);
    }
    ++*count;
  }
  return 0;
}
int failingEnumerator(DVKBuffer*, int32_t* count, int) {
  *count = 0;
  return DVK_ERR_READ_FAILED;
}

TEST_F(SystemFonts, EnumeratorRecordsGiveEntries) {
  std::string mono = add(kMono, "mono.ttf");
  std::string trio = add(stock().trio, "trio.ttc");
  gRecords = {{mono, "Liberation Mono", 0},
              {trio, "Liberation Mono", 0},
              {trio, "Liberation Mono Bold", 1},
              {trio, "TestSymbol", 2},
              {trio, "@Vertical", 0},                   // vertical faces are left out
              {fonts.file("gone.ttf"), "Gone", 0}};     // a file that is not there
  std::vector<Entry> list = installed(testEnumerator);
  // Of the six records, the vertical one and the one whose file is missing drop out: one face from
  // mono.ttf and three from trio.ttc remain.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const Entry& e) { return e.file == trio; }), 3);
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const Entry& e) { return e.file == mono; }), 1);
  // The missing gone.ttf still counts here: the header describes the paths the enumerator
  // reported, not the files that gave entries.
  EXPECT_EQ(linesOf(cache).at(1), "3");  // the enumerator's three paths
  zpSetFontCacheFolder("");
  int32_t count = 3;
  EXPECT_EQ(zpSystemFontListGet(nullptr, &count, failingEnumerator), nullptr);
  EXPECT_EQ(count, 0);
  // The records are global and would otherwise outlast this test.
  gRecords.clear();
}

TEST_F(SystemFonts, HashFollowsTheFileList) {
  char a[] = "a";
  char* one[] = {a};
  // The fixed numbers pin the arithmetic. The hash is stored as the first line of the cache, so a
  // change to the function would make caches already written look stale.
  EXPECT_EQ(createFontCacheHash(one, 1), 126141);
  EXPECT_EQ(createFontCacheHash(one, 0), 104873);
  char p1[] = "/usr/share/fonts/x.ttf", p2[] = "/b.ttc";
  char* two[] = {p1, p2};
  EXPECT_EQ(createFontCacheHash(two, 2), -370);  // the sign survives the shifts
  char* none[] = {nullptr};
  // A null path gives -1 and is not read.
  EXPECT_EQ(createFontCacheHash(none, 1), -1);
}

TEST_F(SystemFonts, DefaultCacheIsInTheUsersCacheFolder) {
  TempDir home;
  // Points the default location into a temporary folder, so the test does not touch the cache of
  // the user running it.
  ScopedEnv xdg("XDG_CACHE_HOME", home.path.c_str());
  char path[512];
  ASSERT_EQ(zpFontCacheDefaultPath(path, sizeof path), 0);
  EXPECT_EQ(std::string(path), home.path + "/TaveloPDF/fontcache");
  struct stat status;
  ASSERT_EQ(stat((home.path + "/TaveloPDF").c_str(), &status), 0);
  // The call creates the folder as well as naming it, with access for the owner alone. The mask
  // drops the file type bits from the mode.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  char small[8];
  EXPECT_NE(zpFontCacheDefaultPath(small, sizeof small), 0);
  // The path does not fit in eight bytes. The buffer then holds an empty string and not a cut path
  // that could name another file.
  EXPECT_EQ(small[0], 0);
}

TEST_F(SystemFonts, OpenTypeCffTestReadsTheRightFace) {
  std::string mono = add(kMono, "mono.ttf");
  std::string trio = add(stock().trio, "trio.ttc");
  EXPECT_EQ(zpFontFileIsOpenTypeCFF(mono.c_str(), 0), 0);
  EXPECT_EQ(zpFontFileIsOpenTypeCFF(trio.c_str(), 1), 0);
  // The collection's faces are 0 to 2; an index beyond them answers 0 like a face without CFF
  // outlines.
  EXPECT_EQ(zpFontFileIsOpenTypeCFF(trio.c_str(), 9), 0);
  const char* cff = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  // The one positive case needs a font that may not be installed, so it is checked just where the
  // file exists.
  if (exists(cff)) {
    EXPECT_EQ(zpFontFileIsOpenTypeCFF(cff, 1), 1);
  }
}

// Two threads of one global context ask for the list at once, again and again with the cache
// removed between rounds: each gets the whole list and the cache is never seen half written.
struct Asker {
  // Inputs for one thread, followed by what it found. The main thread reads the results after
  // joining.
  DVKGlobal* global;
  std::string folder, cache;
  std::vector<Entry> got;
  int status = 0;
};

void* ask(void* argument) {
  auto* a = static_cast<Asker*>(argument);
  // The thread joins the shared global context before it starts the library. It then sets the font
  // folder and cache path itself and does not rely on the fixture having done so.
  dvkGlobalAttach(a->global);
  if ((a->status = zpdInit()) != 0) return nullptr;
  const char* path = a->folder.c_str();
  zpSetSystemFontPath(&path, 1);
  zpSetFontCacheFolder(a->cache.c_str());
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(nullptr, &count, nullptr);
  // The entries are copied out while the list is alive, before it is freed and the library is shut
  // down for this thread.
  a->got = entriesOf(list, count);
  zpFontListFree(list, count);
  zpdTerm();
  return nullptr;
}

TEST_F(SystemFonts, ThreadsAskingAtOnceGetTheSameList) {
  add(kMono, "mono.ttf");
  add(kSansBold, "sansbold.ttf");
  add(stock().trio, "trio.ttc");
  for (int round = 0; round < 4; ++round) {
    // Without a cache both threads start from the same state and may build and write it at the
    // same time.
    fs::remove(cache);
    Asker a{global.global, fonts.path, cache, {}, 0}, b{global.global, fonts.path, cache, {}, 0};
    pthread_t ta, tb;
    ASSERT_EQ(pthread_create(&ta, nullptr, ask, &a), 0);
    ASSERT_EQ(pthread_create(&tb, nullptr, ask, &b), 0);
    pthread_join(ta, nullptr);
    pthread_join(tb, nullptr);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(a.got.size(), 5u);
    EXPECT_EQ(a.got, b.got);
    // Two writers must still leave one complete file: 3 header lines and 6 for each of the 5
    // entries.
    EXPECT_EQ(linesOf(cache).size(), 3u + 6u * 5u);
  }
  EXPECT_EQ(installed().size(), 5u);
}

// fontconfig's own listing, once vouched for beside the cache: a second document reads the names
// the list would hold without building it; a search whose name no installed name could hold
// answers without a list, one that an installed name holds builds it and finds what the first
// document found. A name hook (it renames entries) leaves the names unread.
TEST_F(SystemFonts, CachedNamesSpareASearchThatCannotMatchTheList) {
  ZPDoc* first = zpDocCreate();
  ASSERT_NE(first, nullptr);
  int32_t count = 0;
  ZPFontListEntry* list = zpSystemFontListGet(first, &count, zpFontEnumInstalled);
  // The names are available without a list only if the stamp file lies beside the cache, so
  // without it there is nothing to test.
  if (!list || !exists(cache + ".fcstamp")) {
    zpDocClose(first);
    GTEST_SKIP() << "fontconfig lists no fonts, or its listing could not be vouched for";
  }
  ZPDoc* second = zpDocCreate();
  ASSERT_NE(second, nullptr);
  int32_t named = 0;
  const char* names = zpSystemFontCachedNames(second, zpFontEnumInstalled, &named);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(named, count);
  // The names are NUL-terminated strings laid end to end in list order, so each step skips one
  // string and its NUL. The assertion is fatal, which stops the walk at the first mismatch.
  for (int32_t i = 0; i < count; i++, names += strlen(names) + 1) ASSERT_STREQ(names, list[i].name) << i;
  EXPECT_EQ(zpSystemFontCachedNames(second, nullptr, &named), nullptr);  // another listing: unknown

  EXPECT_EQ(zpSystemFontFindByName(second, "Qzxwvut Nothing", 1), nullptr);
  // Shows that the failed search was answered from the names: the second document still holds no
  // list.
  EXPECT_EQ(zpDocGetFontList2(second, nullptr), nullptr);
  const std::string installedName = list[0].name;
  ZPFont* inFirst = zpSystemFontFindByName(first, installedName.c_str(), 1);
  ZPFont* inSecond = zpSystemFontFindByName(second, installedName.c_str(), 1);
  // Whether this entry yields a font depends on the machine, so the test asks just that both
  // documents agree.
  EXPECT_EQ(inSecond != nullptr, inFirst != nullptr) << installedName;
  int32_t built = 0;
  EXPECT_NE(zpDocGetFontList2(second, &built), nullptr);
  EXPECT_EQ(built, count);
  EXPECT_EQ(zpSystemFontCachedNames(second, zpFontEnumInstalled, &named), nullptr);  // the list answers now

  zpSetFontNameHook(renameLiberation);
  ZPDoc* third = zpDocCreate();
  ASSERT_NE(third, nullptr);
  // The cached names are those from before renaming, so with a hook set they could wrongly rule
  // out a name the list would contain.
  EXPECT_EQ(zpSystemFontCachedNames(third, zpFontEnumInstalled, &named), nullptr);
  zpDocClose(third);
  zpDocClose(second);
  zpDocClose(first);
}

}  // namespace
