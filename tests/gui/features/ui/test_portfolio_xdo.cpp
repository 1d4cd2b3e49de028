// Portfolios in the real program, driven by xdotool: the create-portfolio command's dialog takes a
// PDF, a PNG and a text file ("Add Files..." answered with each path), Create writes the portfolio
// and opens it with its three members in the portfolio pane (qpdf lists the attachments); a click on
// a member shows it. A hostile portfolio whose member is named "../x.pdf" exports that member into
// the folder chosen, never beside it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"
#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


// A two-page PDF.
std::string twoPages() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"});
}

std::string stream(const std::string& bytes) {
  return "<< /Type /EmbeddedFile /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

struct PortfolioXdo : ::testing::Test {
  WindowUser user;
  void SetUp() override {
    if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
    writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  }
};

}  // namespace

TEST_F(PortfolioXdo, APortfolioOfAPdfAPictureAndATextFileListsItsThreeMembers) {
  const std::string pdf = user.dir.file("report.pdf"), png = user.dir.file("picture.png"), txt = user.dir.file("notes.txt");
  writeFile(pdf, twoPages());
  ASSERT_TRUE(writeSolidPng(png, 4, 4, 255, 0, 0));
  writeFile(txt, "first line\nsecond line\n");
  const std::string out = user.dir.file("made");  // ".pdf" is added
  const std::string opened = user.dir.file("open.pdf");
  writeFile(opened, twoPages());
  std::optional<Child> window;
  window.emplace(startWindow(user, {opened},
                             {"TAVELO_TEST_KEYS=Cmd=40005",
                              "TAVELO_TEST_ANSWERS=file=" + pdf + ";file=" + png + ";file=" + txt + ";file=" + out + ";yes"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, "s.get('view') and s['view']['fullyDrawn']", 90)) << why();
  ASSERT_EQ(xdo(state, "search --sync --onlyvisible --name " + q("Choose Files for New Portfolio") +
                           " sleep 1 windowfocus --sync %1 sleep 0.5 key alt+a sleep 1.5 key alt+a sleep 1.5 key alt+a "
                           "sleep 1.5 key alt+r")
                .status,
            0)
      << why();
  // The new portfolio opens with its members listed in input order.
  ASSERT_TRUE(waitForState(state, "s['portfolio'] and len(s['portfolio']) == 3", 120)) << why();
  EXPECT_EQ(stateQuery(state, "'|'.join('%s %d' % (m['name'], m['kind']) for m in s['portfolio'])"),
            "report.pdf 1|picture.png 2|notes.txt 4");
  EXPECT_EQ(stateQuery(state, "[p['shown'] for p in s['panes'] if p['name'] == 'Portfolios']"), "[True]");
  // The PDF member shows its first page, drawn on a worker; the others their kind's picture.
  EXPECT_TRUE(waitForState(state, "[m['picture'] for m in s['portfolio']] == [True, False, False]", 60)) << why();
  const ToolRun listed = runStdout("qpdf --list-attachments " + q(out + ".pdf"));
  EXPECT_TRUE(has(listed.out, "report.pdf") && has(listed.out, "picture.png") && has(listed.out, "notes.txt")) << listed.out;
  EXPECT_EQ(run("qpdf --check " + q(out + ".pdf") + " >/dev/null 2>&1").status, 0);

  // A click on the PDF member shows its two pages in the window.
  ASSERT_TRUE(waitForState(state, "s['portfolio'][0]['rect']", 30)) << why();
  const std::string member = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['portfolio'][0]['rect'])");
  ASSERT_EQ(xdo(state, "mousemove " + member + " click 1").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['pageBox'] == '1 / 2' and s['portfolio'][0]['selected']", 60)) << why();

  // The text file dragged onto the PDF member goes before it and stays selected; the save writes
  // the new order.
  const auto centre = [&](int row) {
    return stateQuery(state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
                             "(s['portfolio'][" + std::to_string(row) + "]['rect'])");
  };
  const std::string from = centre(2), to = centre(0);
  ASSERT_EQ(xdo(state, "mousemove " + from + " click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['portfolio'][2]['selected']", 60)) << why();
  std::string steps = "mousemove " + from + " mousedown 1 sleep 0.3";
  for (int i = 0; i < 6; i++) steps += " mousemove_relative -- 0 -4 sleep 0.15";
  steps += " mousemove " + to + " sleep 0.3 mouseup 1";
  ASSERT_EQ(xdo(state, steps).status, 0);
  ASSERT_TRUE(waitForState(state, "'|'.join(m['name'] for m in s['portfolio']) == 'notes.txt|report.pdf|picture.png' and "
                                  "s['portfolio'][0]['selected'] and s['document']['modified']",
                           60))
      << why();
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOfCanvas(state))) << why();
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(out + ".pdf") + " >/dev/null 2>&1").status, 0);
  const ToolRun members = tvtool("portfolio-list " + q(out + ".pdf"));
  EXPECT_EQ(members.out, "1 other notes.txt\n2 pdf report.pdf\n3 picture picture.png\n") << members.out;
}

TEST_F(PortfolioXdo, AMemberNamedToClimbOutIsExportedInsideTheFolderChosen) {
  const std::string member = twoPages(), notes = "hello notes\n";
  const std::string portfolio = user.dir.file("hostile.pdf");
  writeFile(portfolio,
            makePdf({"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(../x.pdf) 4 0 R (notes.txt) 6 0 R] >> >> "
                     "/Collection << /Type /Collection /D (notes.txt) >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                     "<< /Type /Filespec /F (../x.pdf) /UF (../x.pdf) /EF << /F 5 0 R >> >>", stream(member),
                     "<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F 7 0 R >> >>", stream(notes)}));
  const std::string folder = user.dir.file("exported");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  std::optional<Child> window;
  window.emplace(startWindow(user, {portfolio}, {"TAVELO_TEST_KEYS=Cmd=40004", "TAVELO_TEST_ANSWERS=ok;folder=" + folder + ";yes"}));
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  ASSERT_TRUE(waitForState(state, "s['portfolio'] and len(s['portfolio']) == 2", 90)) << why();
  EXPECT_EQ(stateQuery(state, "'|'.join(m['name'] for m in s['portfolio'])"), "../x.pdf|notes.txt");
  ASSERT_TRUE(waitForFile(folder + "/notes.txt", 60)) << why();
  ASSERT_TRUE(waitForFile(folder + "/x.pdf", 60)) << why();
  EXPECT_EQ(readFile(folder + "/notes.txt"), notes);
  EXPECT_EQ(runStdout("qpdf --show-npages " + q(folder + "/x.pdf")).out, "2\n");
  EXPECT_FALSE(exists(user.dir.file("x.pdf")));

  // The pane lists the members by their own names; a click on the climbing one shows its pages.
  ASSERT_TRUE(waitForState(state, "s['portfolio'][0]['rect']", 30)) << why();
  const std::string row = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['portfolio'][0]['rect'])");
  ASSERT_EQ(xdo(state, "mousemove " + row + " click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['pageBox'] == '1 / 2' and s['portfolio'][0]['selected']", 60)) << why();

  // Delete in the pane takes the shown member out (after the question); the member that took its
  // place is shown, and the save writes the portfolio without it.
  ASSERT_EQ(xdo(state, "key Delete").status, 0);
  ASSERT_TRUE(waitForState(state, "len(s['portfolio']) == 1 and s['view']['pageBox'] == '1 / 1'", 60)) << why();
  EXPECT_EQ(stateQuery(state, "s['portfolio'][0]['name']"), "notes.txt");
  ASSERT_TRUE(saveWithCtrlS(state, screenPointOfCanvas(state))) << why();
  const ToolRun listed = runStdout("qpdf --list-attachments " + q(portfolio));
  EXPECT_TRUE(has(listed.out, "notes.txt") && !has(listed.out, "x.pdf")) << listed.out;
  EXPECT_EQ(run("qpdf --check " + q(portfolio) + " >/dev/null 2>&1").status, 0);
  window.reset();
}
