// tvtool text and trace include what the appearances of a page's visible annotations and form fields show,
// as pdftotext -raw and mutool trace do: free text, a stamp and filled fields, on the pages of
// tests/tools/annot_producers.py; hidden annotations show nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_testutil.h"
#include "tool_testutil.h"

namespace {

std::string ours(const std::string& file, int page) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool text " + q(file) + " " + std::to_string(page) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

std::string pdftotext(const std::string& file, int page) {
  std::string p = std::to_string(page);
  ToolRun r = runStdout("pdftotext -q -raw -enc UTF-8 -f " + p + " -l " + p + " " + q(file) + " - 2>/dev/null");
  EXPECT_EQ(r.status, 0) << file;
  if (!r.out.empty() && r.out.back() == '\f') r.out.pop_back();
  return r.out;
}

TEST(ToolAnnotText, AppearanceTextIsReadAsPdftotextReadsIt) {
  RENDER_FIXTURE_FILE_OF(hand, "tools/annot_producers.py", "annot-fixtures", "hand-written");
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  EXPECT_EQ(ours(hand, 1), "Annotations\nFree text\nDRAFT\n");
  EXPECT_EQ(ours(hand, 1), pdftotext(hand, 1));
  // Hidden, NoView and layers that are off leave the page's own text.
  EXPECT_EQ(ours(hand, 2), "Annotations\n");
  EXPECT_EQ(ours(form, 1), "Form\nFilled text\nTwo\n");
  EXPECT_EQ(ours(form, 1), pdftotext(form, 1));
}

struct Origin {
  double x, y;
};

// The glyph origins of tvtool trace of page 1, in page space.
std::vector<Origin> ourOrigins(const std::string& file) {
  ToolRun r = runStdout(taveloBinDir() + "/tvtool trace " + q(file) + " 1 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  std::vector<Origin> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    size_t x = line.find(" x="), y = line.find(" y=");
    if (line.find("g unicode=") == std::string::npos || x == std::string::npos || y == std::string::npos) continue;
    out.push_back({strtod(line.c_str() + x + 3, nullptr), strtod(line.c_str() + y + 3, nullptr)});
  }
  return out;
}

double attributeNumber(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + "=\"");
  return at == std::string::npos ? NAN : strtod(line.c_str() + at + name.size() + 3, nullptr);
}

// The glyph origins of mutool trace of page 1 (a page height tall), taken through the transform of
// their text event to the device and back up to page space.
std::vector<Origin> mutoolOrigins(const std::string& file, double height) {
  ToolRun r = runStdout("mutool trace " + q(file) + " 1 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  std::vector<Origin> out;
  double m[6] = {1, 0, 0, 1, 0, 0};
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("_text ") != std::string::npos) {
      size_t at = line.find(" transform=\"");
      if (at == std::string::npos) continue;
      std::istringstream numbers(line.substr(at + 12));
      for (double& v : m) numbers >> v;
    } else if (line.find("<g ") != std::string::npos) {
      double x = attributeNumber(line, "x"), y = attributeNumber(line, "y");
      out.push_back({m[0] * x + m[2] * y + m[4], height - (m[1] * x + m[3] * y + m[5])});
    }
  }
  return out;
}

TEST(ToolAnnotText, AppearanceGlyphsAreTracedWhereMutoolPutsThem) {
  RENDER_FIXTURE_FILE_OF(hand, "tools/annot_producers.py", "annot-fixtures", "hand-written");
  RENDER_FIXTURE_FILE_OF(form, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  for (auto [file, height] : {std::pair{hand, 400.0}, std::pair{form, 300.0}}) {
    std::vector<Origin> ours = ourOrigins(file), theirs = mutoolOrigins(file, height);
    // The page's own line and the annotations' text after it.
    EXPECT_GT(ours.size(), 12u) << file;
    ASSERT_EQ(ours.size(), theirs.size()) << file;
    for (size_t i = 0; i < ours.size(); i++)
      EXPECT_TRUE(std::fabs(ours[i].x - theirs[i].x) <= 0.5 && std::fabs(ours[i].y - theirs[i].y) <= 0.5)
          << file << " glyph " << i << ": ours " << ours[i].x << "," << ours[i].y << ", mutool " << theirs[i].x << ","
          << theirs[i].y;
  }
}

}  // namespace
