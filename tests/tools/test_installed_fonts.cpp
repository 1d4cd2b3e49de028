// tvtool installed-fonts against fc-list on the same machine: the same faces of the same files,
// each with a family and a style that fontconfig also gives the face; the list read back from the
// cache equals the one built from the files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool_testutil.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

bool sfntFile(const std::string& path) {
  for (const char* ext : {".ttf", ".otf", ".ttc", ".otc"}) {
    size_t n = strlen(ext);
    if (path.size() >= n && strcasecmp(path.c_str() + path.size() - n, ext) == 0) return true;
  }
  return false;
}

using Face = std::pair<std::string, int>;  // file, face index
struct Names {
  std::set<std::string> families, styles;
};

// fontconfig's outline faces of TrueType, OpenType and collection files. The installed list holds
// those programs only (Type 1 files make no entry), and one entry per face: fontconfig's named
// instances of variable fonts (index 65536 and above) are their face again. fontconfig gives
// several family and style names for many faces (the typographic and the legacy names, names in
// other languages): all of them are kept, and the list's one name must be among them.
std::map<Face, Names> fontconfigFaces() {
  ToolRun r = runStdout("fc-list -f '%{file}\\t%{index}\\t%{family}\\t%{style}\\n' :outline=true");
  EXPECT_EQ(r.status, 0);
  std::map<Face, Names> faces;
  for (const std::string& line : split(r.out, '\n')) {
    std::vector<std::string> f = split(line, '\t');
    if (f.size() != 4 || !sfntFile(f[0])) continue;
    int index = std::stoi(f[1]);
    if (index >= 65536) continue;
    Names& names = faces[{f[0], index}];
    for (const std::string& family : split(f[2], ',')) names.families.insert(family);
    for (const std::string& style : split(f[3], ',')) names.styles.insert(style);
  }
  return faces;
}

TEST(InstalledFonts, SameFacesFamiliesAndStylesAsFontconfig) {
  if (!have("fc-list")) GTEST_SKIP() << "fc-list is not installed";
  TempDir dir;
  std::string cache = dir.file("fontcache");
  ToolRun cold = runStdout(taveloBinDir() + "/tvtool installed-fonts --cache " + q(cache));
  ASSERT_EQ(cold.status, 0);
  ASSERT_TRUE(exists(cache));
  ToolRun warm = runStdout(taveloBinDir() + "/tvtool installed-fonts --cache " + q(cache));
  ASSERT_EQ(warm.status, 0);
  EXPECT_EQ(warm.out, cold.out);

  std::map<Face, Names> expected = fontconfigFaces();
  ASSERT_FALSE(expected.empty());
  std::set<Face> listed;
  std::string previous;
  for (const std::string& line : split(cold.out, '\n')) {
    if (line.empty()) continue;
    EXPECT_LE(previous, line) << "sorted";
    previous = line;
    std::vector<std::string> f = split(line, '\t');
    ASSERT_EQ(f.size(), 4u) << line;
    Face face{f[2], std::stoi(f[3])};
    EXPECT_TRUE(listed.insert(face).second) << "listed twice: " << line;
    auto found = expected.find(face);
    if (found == expected.end()) {
      ADD_FAILURE() << "not a face fontconfig lists: " << line;
      continue;
    }
    EXPECT_TRUE(found->second.families.count(f[0])) << line;
    EXPECT_TRUE(found->second.styles.count(f[1])) << line;
  }
  for (const auto& [face, names] : expected)
    EXPECT_TRUE(listed.count(face)) << "missing: " << face.first << " face " << face.second;
}

// The fontconfig configuration of a listing is not left alive at exit; the suppressions of the
// sanitizer runs name fontconfig whole (the window's toolkit keeps a configuration of its own), so
// the run is checked without them.
TEST(InstalledFonts, ListingLeaksNothingUnderLeakSanitizer) {
  if (!kSanitizerBuild) GTEST_SKIP() << "LeakSanitizer runs in the sanitizer build";
  ToolRun r = run("LSAN_OPTIONS=detect_leaks=1 ASAN_OPTIONS=detect_leaks=1 " + taveloBinDir() +
                  "/tvtool installed-fonts --no-cache");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << r.out.substr(r.out.find("LeakSanitizer"));
}

// Once a listing has been vouched for beside the cache, later ones read the cache without asking
// fontconfig, until something fontconfig reads changes: a font added to a new folder below a font
// folder, a configuration naming another folder, a font removed.
TEST(InstalledFonts, ListingFollowsFontFoldersAndConfigurationPastTheStamp) {
  TempDir dir;
  const std::string mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  const std::string monoBold = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";
  const std::string sansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
  ASSERT_TRUE(exists(mono) && exists(monoBold) && exists(sansBold));
  const std::string a = dir.file("a"), b = dir.file("b"), conf = dir.file("fonts.conf"), cache = dir.file("fontcache");
  ASSERT_EQ(run("mkdir -p " + q(a) + " " + q(b) + " && cp " + q(mono) + " " + q(a + "/mono.ttf") + " && cp " +
                q(monoBold) + " " + q(b + "/monobold.ttf"))
                .status,
            0);
  auto configure = [&](const std::string& folders) {
    writeFile(conf, "<?xml version=\"1.0\"?>\n<fontconfig>" + folders + "<cachedir>" + dir.file("fc") +
                        "</cachedir></fontconfig>\n");
  };
  configure("<dir>" + a + "</dir>");
  auto listing = [&] {
    ToolRun r =
        runStdout("FONTCONFIG_FILE=" + q(conf) + " " + taveloBinDir() + "/tvtool installed-fonts --cache " + q(cache));
    EXPECT_EQ(r.status, 0);
    return r.out;
  };
  // A listing right after a change is not vouched for; one a moment later is.
  usleep(200000);
  std::string first = listing();
  EXPECT_EQ(first, "Liberation Mono\tRegular\t" + a + "/mono.ttf\t0\n");
  ASSERT_TRUE(exists(cache + ".fcstamp"));
  EXPECT_EQ(listing(), first);

  ASSERT_EQ(run("mkdir " + q(a + "/sub") + " && cp " + q(sansBold) + " " + q(a + "/sub/sansbold.ttf")).status, 0);
  std::string grown = listing();
  EXPECT_NE(grown.find(a + "/sub/sansbold.ttf"), std::string::npos) << grown;

  configure("<dir>" + a + "</dir><dir>" + b + "</dir>");
  std::string both = listing();
  EXPECT_NE(both.find(b + "/monobold.ttf"), std::string::npos) << both;

  usleep(200000);
  listing();  // vouched for again
  ASSERT_EQ(run("rm " + q(a + "/mono.ttf")).status, 0);
  std::string shrunk = listing();
  EXPECT_EQ(shrunk.find(a + "/mono.ttf"), std::string::npos) << shrunk;
  EXPECT_NE(shrunk.find(b + "/monobold.ttf"), std::string::npos) << shrunk;
}

TEST(InstalledFonts, FolderAndOptions) {
  TempDir dir;
  std::string font = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  ASSERT_TRUE(exists(font));
  ASSERT_EQ(run("cp " + q(font) + " " + q(dir.file("mono.ttf"))).status, 0);
  ToolRun r = runStdout(taveloBinDir() + "/tvtool installed-fonts --no-cache --folder " + q(dir.path));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Liberation Mono\tRegular\t" + dir.file("mono.ttf") + "\t0\n");
  EXPECT_EQ(tvtool("installed-fonts --no-cache --cache x").status, 2);
  EXPECT_EQ(tvtool("installed-fonts --no-cache --folder " + q(dir.file("none"))).status, 2);
}

}  // namespace
