// tvtool render over a range of pages in one run: each page's picture is the one a single-page
// render gives, named by the page number in OUT; OUT patterns that cannot name each page are usage
// errors; a page that fails is reported by number and does not stop the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

// Standard output and standard error of one tvtool run, apart.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome tv(const TempDir& dir, const std::string& args) {
  std::string errFile = dir.file("stderr.txt");
  ToolRun r = runStdout("cd " + q(dir.path) + " && " + taveloBinDir() + "/tvtool " + args + " 2>" +
                        q(errFile));
  return {r.status, r.out, readFile(errFile)};
}

// Three pages, each with a rectangle of its own colour and place (so a picture written under the
// wrong page's name shows); mediaBox2 is the second page's box.
std::string threePages(const std::string& mediaBox2 = "[0 0 120 90]") {
  auto page = [](const std::string& box, const char* content) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " + content + " >>";
  };
  auto stream = [](const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                  page("[0 0 120 90]", "6 0 R"), page(mediaBox2, "7 0 R"), page("[0 0 120 90]", "8 0 R"),
                  stream("1 0 0 rg 10 10 30 20 re f"), stream("0 0.5 0 rg 40 30 50 40 re f"),
                  stream("0 0 1 rg 0 0 m 120 90 l 0 90 l f")});
}

struct TvtoolRender : ::testing::Test {
  TempDir dir;
  void SetUp() override { writeFile(dir.file("in.pdf"), threePages()); }
  // The picture of one page rendered alone.
  std::string single(int page) {
    std::string out = dir.file("single-" + std::to_string(page) + ".png");
    Outcome r = tv(dir, "render in.pdf " + std::to_string(page) + " " + q(out) + " --dpi 50");
    EXPECT_EQ(r.status, 0) << r.err;
    return readFile(out);
  }
};

TEST_F(TvtoolRender, RangeWritesEachPageUnderItsNumber) {
  struct Case {
    const char* range;
    const char* out;
    std::vector<std::pair<int, const char*>> pictures;  // page, the name it is written under
    std::vector<const char*> absent;
  } cases[] = {
      {"1-3", "p-%d.png", {{1, "p-1.png"}, {2, "p-2.png"}, {3, "p-3.png"}}, {}},
      {"2,3", "p-%03d.png", {{2, "p-002.png"}, {3, "p-003.png"}}, {"p-001.png"}},
      {"3-#", "%02d.png", {{3, "03.png"}}, {"01.png", "02.png"}},
      {"3,1", "x%d-y.png", {{3, "x3-y.png"}, {1, "x1-y.png"}}, {"x2-y.png"}},
      // A range of one page takes OUT as it is.
      {"2-2", "one.png", {{2, "one.png"}}, {}},
  };
  std::string expected[4] = {"", single(1), single(2), single(3)};
  ASSERT_NE(expected[1], expected[2]);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + c.out);
    TempDir out;
    Outcome r = tv(dir, std::string("render in.pdf ") + c.range + " " + q(out.path + "/" + c.out) + " --dpi 50");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (auto [page, name] : c.pictures) {
      std::string picture = readFile(out.file(name));
      ASSERT_FALSE(picture.empty()) << name << " was not written";
      EXPECT_TRUE(picture == expected[page]) << name << " is not page " << page << " as rendered alone";
      EXPECT_NE(r.out.find("page " + std::to_string(page) + ": "), std::string::npos) << r.out;
    }
    for (const char* name : c.absent) EXPECT_FALSE(exists(out.file(name))) << name;
  }
}

TEST_F(TvtoolRender, OutThatCannotNameEachPageIsAUsageError) {
  struct Case {
    const char* range;
    const char* out;
    const char* says;
  } cases[] = {
      {"1-3", "out.png", "OUT 'out.png' has no %d"},
      {"1,2", "out.png", "OUT 'out.png' has no %d"},
      {"1-#", "out.png", "OUT 'out.png' has no %d"},
      {"1-3", "p-%s.png", "OUT 'p-%s.png'"},
      {"1-3", "p-%d-%d.png", "OUT 'p-%d-%d.png'"},
      {"1-3", "100%.png", "OUT '100%.png'"},
      {"1-3", "p-%5d.png", "OUT 'p-%5d.png'"},
      {"1-3", "p-%0d.png", "OUT 'p-%0d.png'"},
      {"1-3", "p-%%d.png", "OUT 'p-%%d.png'"},
      {"2-2", "p-%x.png", "OUT 'p-%x.png'"},
      {"1-4", "p-%d.png", "RANGE '1-4'"},
      {"1,0", "p-%d.png", "RANGE '1,0' names no page"},
      {"-1", "p-%d.png", "RANGE '-1' names no page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + c.out);
    TempDir out;  // the run's working folder, where OUT would be written
    Outcome r = tv(out, "render " + q(dir.file("in.pdf")) + " " + c.range + " " + q(c.out));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    std::filesystem::remove(out.file("stderr.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(out.path)) << "a usage error wrote a picture";
  }
}

TEST_F(TvtoolRender, FailedPageIsNamedAndTheOthersAreDrawn) {
  // The second page is wider than the rasteriser draws at any resolution.
  writeFile(dir.file("in.pdf"), threePages("[0 0 3000000 90]"));
  std::string first = single(1), third = single(3);
  TempDir out;
  Outcome r = tv(dir, "render in.pdf 1-3 " + q(out.path + "/p-%d.png") + " --dpi 50");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("page 2: error 19: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("page 1:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("page 3:"), std::string::npos) << r.err;
  EXPECT_TRUE(readFile(out.file("p-1.png")) == first);
  EXPECT_FALSE(exists(out.file("p-2.png")));
  EXPECT_TRUE(readFile(out.file("p-3.png")) == third);
}

}  // namespace

namespace {

// Pixels of a PNG that are pure red and pure blue, as "RED BLUE".
std::string redAndBlue(const std::string& png) {
  ToolRun r = run(std::string("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "p = list(Image.open(sys.argv[1]).convert('RGB').getdata()); "
                              "print(p.count((255, 0, 0)), p.count((0, 0, 255)))\" ") +
                  q(png));
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "? ?";
}

}  // namespace

// The page view's display switches on the command line: changed text (the change id a save
// wrote) in red, the outline preview drawing the blue square as its outline only.
TEST(TvtoolRenderSwitches, ShowChangesAndOutlinesDrawAsThePageViewDoes) {
  TempDir dir;
  const std::string content =
      "0 0 1 rg 10 40 60 30 re f 0 g BT /F1 20 Tf 10 10 Td /DravikCID << /CI 1 >> DP (Hi) Tj ET";
  writeFile(dir.file("in.pdf"),
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 80] /Resources << /Font << /F1 5 0 R >> >> "
                     "/Contents 4 0 R >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  struct Case {
    const char* options;
    bool red;          // the changed text red
    bool squareFilled;
  } cases[] = {{"", false, true}, {"--show-changes", true, true}, {"--outlines", false, false}};
  for (const Case& c : cases) {
    const std::string out = dir.file(std::string("out") + (c.options[0] ? c.options + 2 : "plain") + ".png");
    Outcome r = tv(dir, "render in.pdf 1 " + q(out) + " " + c.options);
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    int red = -1, blue = -1;
    ASSERT_EQ(sscanf(redAndBlue(out).c_str(), "%d %d", &red, &blue), 2) << c.options;
    EXPECT_EQ(red > 20, c.red) << c.options << ": " << red << " red";
    EXPECT_EQ(blue > 1500, c.squareFilled) << c.options << ": " << blue << " blue";
  }
}
