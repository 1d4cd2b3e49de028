// A 40 x 40 point page of a document built in memory, drawn at one pixel a point by a file run into
// raw rows (RGB, or the device's own bytes), whole and in bands of a kilobyte, and the colour of a
// pixel of the result.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document/doc_testutil.h"
#include "render/render.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "tool_testutil.h"

class RawPageTest : public MemDocTest {
 protected:
  TempDir dir;
  int runs = 0;
  MemDoc* d = &m;  // a case of a table takes a document of its own

  // The page's rows after a file run with a band budget of budgetKb kilobytes; 0 or its error.
  int render(std::string* rows, int32_t budgetKb = 64, uint32_t device = RIP_DEVICE_RGB,
             DVKProgress* progress = nullptr) {
    ZPPage* p = zpDocGetPage(d->doc, 0);
    EXPECT_NE(p, nullptr);
    ZPRect area{40, 0, 0, 40};
    Rip job{};
    job.doc = d->doc;
    job.page = p;
    job.area = &area;
    job.width = 40;
    job.height = 40;
    job.bandBudget = budgetKb;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = device;
    job.progress = progress;
    std::string path = dir.path + "/page" + std::to_string(runs++) + ".raw";
    snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
    int rc = ripRenderFile(&job);
    if (!rc) *rows = readFile(path);
    return rc;
  }

  // Renders whole and in bands of a kilobyte (ten rows); the two must be byte-identical.
  std::string renderBoth() {
    std::string whole, banded;
    EXPECT_EQ(render(&whole), 0) << dvkErrorGetMessage();
    EXPECT_EQ(render(&banded, 1), 0) << dvkErrorGetMessage();
    EXPECT_EQ(whole.size(), 40u * 40 * 3);
    EXPECT_TRUE(whole == banded) << "bands differ from the single band";
    return whole;
  }
};

// The colour of the RGB pixel whose lower left corner is the page point (x, y): a name for the
// plain colours, else "R,G,B".
inline std::string colourAt(const std::string& rows, int x, int y) {
  size_t i = ((size_t)(39 - y) * 40 + x) * 3;
  if (i + 3 > rows.size()) return "?";
  auto c = [&](size_t k) { return (uint8_t)rows[i + k]; };
  if (c(0) == 255 && c(1) == 255 && c(2) == 255) return "white";
  if (c(0) == 0 && c(1) == 0 && c(2) == 0) return "black";
  if (c(0) == 255 && c(1) == 0 && c(2) == 0) return "red";
  if (c(0) == 0 && c(1) == 255 && c(2) == 0) return "green";
  if (c(0) == 0 && c(1) == 0 && c(2) == 255) return "blue";
  if (c(0) == 255 && c(1) == 255 && c(2) == 0) return "yellow";
  return std::to_string(c(0)) + "," + std::to_string(c(1)) + "," + std::to_string(c(2));
}
