// Whole pages as tables: the tab table (rows from vertical bands, columns from left edges) and the
// cell table (overlaps separated, edges become column and row lines) over hand-made galleys, the
// look-up of the table a region overlaps most, and a LibreOffice page exported with "Tab Table" as
// HTML rows and cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/dvktablemodel.h"
#include "analysis/paras_testutil.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "pdf_testutil.h"
#include "runtime/ichar.h"
#include "export/dvkexporttable.h"
#include "export/dvktabtable.h"
#include "tool_testutil.h"

namespace {

class PageTables : public ::testing::Test {
 protected:
  ParaPage pp{DVK_FEATURE_TAB_TABLE};
  void SetUp() override {
    pp.page->pageBox = ZPRect{800, 0, 0, 600};
    pp.page->analysed = 1;
  }
  // Galleys of one line of one word each, in the boxes (top, left, bottom, right); the words are
  // made first, as the word array moves while it grows.
  std::vector<DVKGalley*> galleys(const std::vector<ZPRect>& boxes) {
    std::vector<std::vector<int64_t>> words;
    for (const ZPRect& b : boxes) words.push_back(pp.words({{u"w", b.left, b.right}}, b.bottom, b.top - b.bottom));
    std::vector<DVKGalley*> out;
    for (size_t i = 0; i < boxes.size(); i++) {
      DVKGalley* g = pp.galley({pp.para({pp.line(words[i])})});
      g->hdr.box = boxes[i];
      out.push_back(g);
    }
    return out;
  }
  DVKTable* onlyTable() {
    EXPECT_EQ(tableCount(pp.page), 1);
    return pp.page->tables;
  }
  // The column spans of each row's cells, the items' galleys marked by their index + 1 (0: empty).
  std::vector<std::vector<std::pair<int, int>>> shape(DVKTable* t, const std::vector<DVKGalley*>& gs) {
    std::vector<std::vector<std::pair<int, int>>> rows;
    for (DVKRow* r = t->rows; r; r = r->next) {
      std::vector<std::pair<int, int>> cells;
      for (DVKCell* c = r->cells; c; c = c->next) {
        int which = 0;
        for (size_t i = 0; i < gs.size(); i++)
          if (c->items == &gs[i]->hdr) which = static_cast<int>(i) + 1;
        cells.emplace_back(which, c->colSpan * 10 + c->rowSpan);
      }
      rows.push_back(cells);
    }
    return rows;
  }
};

using Shape = std::vector<std::vector<std::pair<int, int>>>;

TEST_F(PageTables, TabTableRowsFromBandsColumnsFromEdges) {
  // Two galleys side by side; below, after a gap of 2.5 row heights, one that starts right of two
  // column edges.
  const auto gs = galleys({{700, 72, 690, 200}, {700, 300, 690, 400}, {665, 450, 655, 550}, {650, 72, 640, 200}});
  DVKGalley *a = gs[0], *b = gs[1], *c = gs[2], *d = gs[3];
  ASSERT_EQ(dvkPageBuildTable(pp.page, 0), 0);
  DVKTable* t = onlyTable();
  ASSERT_NE(t, nullptr);
  // Bands: [695 +- 5], [660 +- 5], [645 +- 5]; the gap 690 - 665 = 25 is 2.5 rows: two empty rows;
  // the gap 655 - 650 is less than a row: none.
  // An empty row holds one empty cell across the three columns.
  EXPECT_EQ(shape(t, {a, b, c, d}), (Shape{{{1, 11}, {2, 11}}, {{0, 31}}, {{0, 31}}, {{0, 11}, {0, 11}, {3, 11}}, {{4, 11}}}));
  EXPECT_NE(a->hdr.flags & DITEM_FLAG_IN_CELL, 0u);
  EXPECT_EQ(a->cell, t->rows->cells);
  EXPECT_EQ(dvkPageFindTableForRect(pp.page, &a->hdr.box), t);
}

TEST_F(PageTables, CellTableSeparatesOverlapsAndSpansRows) {
  pp.doc->features = 0;
  // A and B overlap by 4 points side by side; C, as tall as B and D together, stands right of them.
  const auto gs = galleys({{700, 72, 650, 204}, {700, 200, 650, 300}, {700, 320, 550, 400}, {640, 72, 550, 300}});
  DVKGalley *a = gs[0], *b = gs[1], *c = gs[2], *d = gs[3];
  ASSERT_EQ(dvkPageBuildCellTable(pp.page, 0), 0);
  DVKTable* t = onlyTable();
  ASSERT_NE(t, nullptr);
  // x: 0 72 202 300 320 400; y (from the top 800): 0 100 150 160 250. The first row carries the
  // columns; C spans the three rows from y 100 to 250.
  const Shape want{{{0, 11}, {0, 11}, {0, 11}, {0, 11}, {0, 11}},
                   {{0, 51}},
                   {{0, 11}, {1, 11}, {2, 11}, {0, 11}, {3, 13}},
                   {{0, 41}},
                   {{0, 11}, {4, 21}, {0, 11}}};
  EXPECT_EQ(shape(t, {a, b, c, d}), want);
  // A and B meet at the middle of their overlap.
  DVKCell* cellA = a->cell;
  DVKCell* cellB = b->cell;
  ASSERT_TRUE(cellA && cellB);
  EXPECT_FLOAT_EQ(cellA->box.right, 202);
  EXPECT_FLOAT_EQ(cellB->box.left, 202);
}

TEST(CellOverlap, FacingEdgesMeetAndContainedBoxesAreCut) {
  struct Case {
    DVKCellBox a, b, wantA, wantB;
  } cases[] = {
      // side by side, 4 points over: they meet at the middle
      {{0, 10, 0, 100}, {0, 10, 96, 200}, {0, 10, 0, 98}, {0, 10, 98, 200}},
      // one above the other, 2 points over
      {{0, 50, 0, 100}, {48, 100, 0, 100}, {0, 49, 0, 100}, {49, 100, 0, 100}},
      // apart: unchanged
      {{0, 10, 0, 10}, {20, 30, 20, 30}, {0, 10, 0, 10}, {20, 30, 20, 30}},
  };
  for (const Case& c : cases) {
    DVKCellBox a = c.a, b = c.b;
    dvkCellResolveOverlap(&a, &b);
    EXPECT_DOUBLE_EQ(a.top, c.wantA.top);
    EXPECT_DOUBLE_EQ(a.bottom, c.wantA.bottom);
    EXPECT_DOUBLE_EQ(a.left, c.wantA.left);
    EXPECT_DOUBLE_EQ(a.right, c.wantA.right);
    EXPECT_DOUBLE_EQ(b.top, c.wantB.top);
    EXPECT_DOUBLE_EQ(b.bottom, c.wantB.bottom);
    EXPECT_DOUBLE_EQ(b.left, c.wantB.left);
    EXPECT_DOUBLE_EQ(b.right, c.wantB.right);
  }
  // A box inside another: the two no longer overlap.
  DVKCellBox outer{0, 100, 0, 100}, inner{40, 60, 40, 60};
  dvkCellResolveOverlap(&outer, &inner);
  const bool apart = outer.right <= inner.left || inner.right <= outer.left || outer.bottom <= inner.top || inner.bottom <= outer.top;
  EXPECT_TRUE(apart) << outer.top << " " << outer.bottom << " " << outer.left << " " << outer.right;
}

TEST_F(PageTables, RegionFindsTheTableItOverlapsMost) {
  DVKTable* first = tableCreate(pp.page, nullptr);
  DVKTable* second = tableCreate(pp.page, nullptr);
  first->hdr.box = ZPRect{700, 0, 600, 300};
  second->hdr.box = ZPRect{700, 300, 600, 600};
  const ZPRect more{650, 250, 620, 400}, equal{650, 250, 620, 350}, none{100, 0, 50, 10};
  EXPECT_EQ(dvkPageFindTableForRect(pp.page, &more), second);
  EXPECT_EQ(dvkPageFindTableForRect(pp.page, &equal), first);  // a tie keeps the first
  EXPECT_EQ(dvkPageFindTableForRect(pp.page, &none), nullptr);
}

// The rows of the HTML's tables, each the number of its cells.
std::vector<size_t> rowCells(const std::string& html) {
  std::vector<size_t> out;
  const std::regex row("<tr>([\\s\\S]*?)</tr>");
  for (auto r = std::sregex_iterator(html.begin(), html.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string inside = (*r)[1].str();
    size_t n = 0;
    for (size_t at = inside.find("<td>"); at != std::string::npos; at = inside.find("<td>", at + 1)) n++;
    out.push_back(n);
  }
  return out;
}

TEST(PageTableExport, LibreOfficeTableIsWrittenAsFourRowsOfThreeCells) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint missing";
  TempDir dir;
  const std::string pdf = dir.file("lo-tables.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " lo-tables " + q(pdf));
  if (made.status == 77) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string base = "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[DOCUMENT FEATURES]\nTab Table =@TAB@;\n[-- END --]\n\n"
                           "[DOCUMENT]\nStart =<html><body>\n;\nEnd =</body></html>\n;\n[-- END --]\n\n"
                           "[TABLE]\nStart =<table>\n;\nEnd =</table>\n;\n[-- END --]\n\n"
                           "[ROW]\nStart =<tr>;\nEnd =</tr>\n;\n[-- END --]\n\n[CELL]\nStart =<td>;\nEnd =</td>;\n[-- END --]\n\n"
                           "[CHAR MAP]\nUTF-8 Output =true;\nEncoding =UTF-8;\n[-- END --]\n";
  for (const char* tab : {"false", "true"}) {
    SCOPED_TRACE(std::string("Tab Table ") + tab);
    std::string config = base;
    config.replace(config.find("@TAB@"), 5, tab);
    writeFile(dir.file("t.cfg"), config);
    const std::string out = dir.file("t.html");
    ToolRun e = tvtool("export " + q(pdf) + " " + q(out) + " --config " + q(dir.file("t.cfg")) + " --pages 1");
    ASSERT_EQ(e.status, 0) << e.out;
    const std::string html = readFile(out);
    ToolRun lint = run("xmllint --html --noout " + q(out));
    EXPECT_EQ(lint.out, "") << html;
    if (have("tidy")) {
      ToolRun tidy = run("tidy -e -q " + q(out));
      EXPECT_EQ(tidy.out.find("missing <td>"), std::string::npos) << tidy.out;
    }
    // The ruled table of the page: four rows of three cells in a row.
    const std::vector<size_t> rows = rowCells(html);
    size_t run = 0, best = 0;
    for (size_t n : rows) {
      run = n == 3 ? run + 1 : 0;
      best = std::max(best, run);
    }
    EXPECT_EQ(best, 4u) << html;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 3u), 4) << html;
  }
}

}  // namespace

namespace {

// The export of a table region: the text of the table the region overlaps most, through a style.
TEST(TableRegion, TextOfTheTableTheRegionOverlaps) {
  TempDir dir;
  const std::string pdf = dir.file("lo-tables.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " lo-tables " + q(pdf));
  if (made.status == 77) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  Runway* runway = runwayCreate(nullptr);
  DVKDoc* doc = runway ? dvkDocOpen(runway, pdf.c_str(), 0) : nullptr;
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  DVKOutputMap* map = dvkOutputMapCreate();
  DVKStyle* style = dvkStyleCreate();
  dvkStyleSetOutputMap(style, map);
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_TABLE, "{", "}"), 0);
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_ROW, "(", ")"), 0);
  // The position macros of a cell's markup measure the cell.
  ASSERT_EQ(dvkStyleSetSectionMarkup(runway, style, DVK_SECTION_CELL, "<[WIDTH]|", ">"), 0);
  runwaySetDoc(runway, doc);
  DVKPage* page = dvkDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(dvkPageAnalyseTables(page), 0) << dvkErrorGetMessage();
  ASSERT_NE(page->tables, nullptr);
  ZPRect table = page->tables->hdr.box;
  dvkRectNormalise(&table);
  // The region in the export's order (top, bottom, left, right), over the middle of the table.
  const float midY = (table.top + table.bottom) / 2, midX = (table.left + table.right) / 2;
  ZPRect region{midY + 5, midX - 5, midY - 5, midX + 5};
  dvkRectFromCoreOrder(&region);
  int64_t length = 0;
  ichar* text = dvkPageTableRegionText(page, &region, style, &length);
  ASSERT_NE(text, nullptr) << dvkErrorGetMessage();
  char* utf8 = istrtoUTF8Alloc(text);
  const std::string got = utf8;
  free(utf8);
  free(text);
  EXPECT_EQ(got.front(), '{');
  EXPECT_NE(got.find("|Region"), std::string::npos) << got;
  EXPECT_EQ(got.find("<0.00|"), std::string::npos) << got;
  EXPECT_EQ(std::count(got.begin(), got.end(), '<'), 12) << got;
  EXPECT_NE(got.find("Price per crate"), std::string::npos) << got;
  EXPECT_EQ(std::count(got.begin(), got.end(), '('), 4) << got;
  int32_t count = -1;
  EXPECT_EQ(dvkPageTableRegionImages(page, &region, &count), nullptr);
  EXPECT_EQ(count, 0);
  // A region away from every table finds none, without an error.
  ZPRect away{table.bottom - 200, table.left, table.bottom - 210, table.left + 10};
  dvkRectFromCoreOrder(&away);
  EXPECT_EQ(dvkPageTableRegionText(page, &away, style, &length), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  dvkPageFree(page);
  runwaySetDoc(runway, nullptr);
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  statsFree(doc);
  dvkDocFree(doc);
  runwayFree(runway);
}

}  // namespace

namespace {

// The places of an HTML table by the table model: for each <tr>, the text of the cell that starts
// or covers each column ("" for none), with colspan and rowspan read from the cells (1 without).
// A row that runs past "columns", or a cell that overlaps another, gives "!".
std::vector<std::vector<std::string>> tableGrid(const std::string& html, size_t columns) {
  std::vector<std::vector<std::string>> grid;
  const std::regex row("<tr>([\\s\\S]*?)</tr>"), cell(R"re(<td(?: colspan="(\d+)" rowspan="(\d+)")?>([^<]*)</td>)re");
  size_t r = 0;
  for (auto ri = std::sregex_iterator(html.begin(), html.end(), row); ri != std::sregex_iterator(); ++ri, ++r) {
    const std::string inside = (*ri)[1].str();
    if (grid.size() <= r) grid.resize(r + 1, std::vector<std::string>(columns));
    size_t c = 0;
    for (auto ci = std::sregex_iterator(inside.begin(), inside.end(), cell); ci != std::sregex_iterator(); ++ci) {
      const size_t colSpan = (*ci)[1].matched ? std::stoul((*ci)[1]) : 1;
      const size_t rowSpan = (*ci)[2].matched ? std::stoul((*ci)[2]) : 1;
      std::string text = (*ci)[3];
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      while (c < columns && !grid[r][c].empty()) c++;
      if (grid.size() < r + rowSpan) grid.resize(r + rowSpan, std::vector<std::string>(columns));
      for (size_t y = r; y < r + rowSpan; y++)
        for (size_t x = c; x < c + colSpan; x++) {
          if (x >= columns || !grid[y][x].empty()) return {{"!"}};
          grid[y][x] = text.empty() ? "-" : text;
        }
      c += colSpan;
    }
  }
  return grid;
}

// A ruled table with a row span and a column span (reportlab), exported through a style that
// writes spans and through one that writes every place as a cell (as the EPUB style does): both
// give four rows whose places are three columns, the spans as drawn or the places repeated, and
// HTML that xmllint and tidy take without a complaint; the EPUB book passes epubcheck.
TEST(PageTableExport, RowAndColumnSpansAreWrittenAsTheStyleAsks) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint missing";
  TempDir dir;
  const std::string pdf = dir.file("spans.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("export/table_spans.py")) + " " + q(pdf));
  if (made.status == 77) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string base =
      "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n"
      "[DOCUMENT]\nStart =<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n;\n"
      "End =</body></html>\n;\n[-- END --]\n\n"
      "[TABLE]\nStart =<table>\n;\nEnd =</table>\n;\n@SPANS@[-- END --]\n\n"
      "[ROW]\nStart =<tr>;\nEnd =</tr>\n;\n[-- END --]\n\n[CELL]\nStart =@CELL@;\nEnd =</td>;\n[-- END --]\n\n"
      "[CHAR MAP]\nUTF-8 Output =true;\nEncoding =UTF-8;\n[-- END --]\n";
  struct Case {
    const char* spans;
    const char* cell;
    std::vector<std::vector<std::string>> grid;
  } cases[] = {
      {"Column Span =true;\nRow Span =true;\n", "<td colspan=\"[COLSPAN]\" rowspan=\"[ROWSPAN]\">",
       {{"Region", "Harvest", "Price"},
        {"North coast", "410 tonnes", "12.50"},
        {"North coast", "380 tonnes", "11.75"},
        {"Valley", "95 tonnes", "95 tonnes"}}},
      {"", "<td>",
       {{"Region", "Harvest", "Price"},
        {"North coast", "410 tonnes", "12.50"},
        {"-", "380 tonnes", "11.75"},
        {"Valley", "95 tonnes", "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    std::string config = base;
    config.replace(config.find("@SPANS@"), 7, c.spans);
    config.replace(config.find("@CELL@"), 6, c.cell);
    writeFile(dir.file("t.cfg"), config);
    const std::string out = dir.file("t.html");
    ToolRun e = tvtool("export " + q(pdf) + " " + q(out) + " --config " + q(dir.file("t.cfg")));
    ASSERT_EQ(e.status, 0) << e.out;
    const std::string html = readFile(out);
    EXPECT_EQ(tableGrid(html, 3), c.grid) << html;
    EXPECT_EQ(html.find("<tr></tr>"), std::string::npos) << html;
    EXPECT_EQ(run("xmllint --html --noout " + q(out)).out, "") << html;
    if (have("tidy")) {
      ToolRun tidy = run("tidy -e -q " + q(out));
      EXPECT_EQ(tidy.out, "") << tidy.out << html;
    }
  }
  if (have("java") && exists("/usr/share/java/epubcheck.jar")) {
    const std::string book = dir.file("spans.epub");
    ToolRun e = tvtool("export " + q(pdf) + " " + q(book) + " --format epub");
    ASSERT_EQ(e.status, 0) << e.out;
    ToolRun check = run("java -jar /usr/share/java/epubcheck.jar " + q(book));
    EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
  }
}

}  // namespace
