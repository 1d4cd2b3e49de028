// The File menu's exports in the real program, each command sent as its menu item sends it and its
// dialogs answered through the test hook: Export Pages writes HTML that xmllint reads and an EPUB
// that epubcheck accepts, and the pictures of the chosen pages only; Export Articles writes one file
// per article thread. A document without articles and a copy-protected one get their messages
// and no export.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"

namespace {

constexpr const char* kExportPages = "4469";
constexpr const char* kExportArticles = "4470";

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The program over the document with the export settings of its preference file, running the
// commands with the answers.
struct ExportRun {
  WindowUser user;
  std::string state = user.statePath();
  std::string log = user.dir.file("window.log");
  std::string out = user.dir.file("out");
  std::optional<Child> window;
  void start(const std::string& pdf, const std::string& exportPrefs, const std::string& commands,
             const std::string& answers) {
    const std::string config = user.home + "/.config/TaveloPDF";
    run("mkdir -p " + q(config) + " " + q(out));
    writeFile(config + "/Corvane PDF.cfg",
              "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[PREFS]\n" + exportPrefs + "[-- END --]\n");
    window.emplace(startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=" + std::string(commands),
                                             "TAVELO_TEST_ANSWERS=" + answers}));
  }
  // Waits for the commands to have run; false (with the state and log given to the test) when not.
  ::testing::AssertionResult ran(size_t commands) {
    if (waitForState(state, "len(s['viewCommands']) == " + std::to_string(commands), 120))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << readFile(state) << readFile(log);
  }
};

// Three pages of text, made with reportlab; false when it is missing.
bool makeTextPdf(const TempDir& dir, const std::string& path, bool pictures) {
  const std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.lib.utils import ImageReader\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "for n in range(3):\n"
      "    c.setFont('Helvetica', 14)\n"
      "    c.drawString(72, 700, 'Page %d says hello to the export & its readers' % (n + 1))\n"
      "    c.drawString(72, 680, 'A second line of text under the first.')\n"
      "    if sys.argv[2] == '1':\n"
      "        from PIL import Image, ImageDraw\n"
      "        im = Image.new('RGB', (120 + 10 * n, 90), (240, 240, 240))\n"
      "        ImageDraw.Draw(im).rectangle((10, 10, 60, 60), fill=(200, 60 * n, 30))\n"
      "        c.drawImage(ImageReader(im), 72, 300, width=300, height=225)\n"
      "    c.showPage()\n"
      "c.save()\n";
  writeFile(dir.file("make.py"), script);
  return run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(path) + (pictures ? " 1" : " 0")).status == 0 &&
         exists(path);
}

TEST(XdoExport, PagesAsHtmlWriteAFileXmllintReadsAndNoArticlesIsSaid) {
  if (!haveXdotool() || !have("xmllint")) GTEST_SKIP() << "xvfb-run, python3 and xmllint are needed";
  ExportRun e;
  const std::string pdf = e.user.dir.file("letter.pdf");
  if (!makeTextPdf(e.user.dir, pdf, false)) GTEST_SKIP() << "reportlab is not installed";
  const std::string html = e.out + "/letter.html";
  // Export Articles first: the document has none, so nothing asks and nothing is written.
  e.start(pdf, "Output Format =4;\nFile Per Page =0;\nOutput Text =1;\nOutput Images =0;\n",
          std::string(kExportArticles) + "," + kExportPages, "ok;file=" + html);
  ASSERT_TRUE(e.ran(2));
  ASSERT_TRUE(waitForFilledFile(html, 60)) << readFile(e.state) << readFile(e.log);
  EXPECT_EQ(filesIn(e.out), (std::vector<std::string>{"letter.html"}));
  const ToolRun lint = run("xmllint --html --noout " + q(html) + " 2>&1");
  EXPECT_EQ(lint.status, 0) << lint.out;
  EXPECT_EQ(lint.out, "");
  const std::string body = readFile(html);
  for (const char* words : {"Page 1 says hello", "Page 3 says hello", "&amp; its readers"})
    EXPECT_NE(body.find(words), std::string::npos) << words << "\n" << body;
  const std::string messages = stateQuery(e.state, "s['messages']");
  EXPECT_NE(messages.find("This document contains no articles"), std::string::npos) << messages;
  // The chooser proposed the document's name with the format's extension.
  const std::string dialogs = readFile(e.user.state + "/dialogs.json");
  EXPECT_NE(dialogs.find("\"title\": \"Choose a filename for the output\""), std::string::npos) << dialogs;
}

TEST(XdoExport, PagesAsEpubWriteABookEpubcheckAccepts) {
  if (!haveXdotool() || !have("java") || !exists("/usr/share/java/epubcheck.jar"))
    GTEST_SKIP() << "xvfb-run, python3, java and epubcheck are needed";
  ExportRun e;
  const std::string pdf = e.user.dir.file("novel.pdf");
  if (!makeTextPdf(e.user.dir, pdf, false)) GTEST_SKIP() << "reportlab is not installed";
  const std::string book = e.out + "/novel.epub";
  e.start(pdf, "Output Format =5;\nOutput Text =1;\nOutput Images =0;\n", kExportPages, "ok;file=" + book);
  ASSERT_TRUE(e.ran(1));
  ASSERT_TRUE(waitForFilledFile(book, 60)) << readFile(e.state) << readFile(e.log);
  const ToolRun check = run("java -jar /usr/share/java/epubcheck.jar " + q(book) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No errors or warnings detected"), std::string::npos) << check.out;
  // Only the book: the run's working files are gone.
  EXPECT_EQ(filesIn(e.out), (std::vector<std::string>{"novel.epub"}));
  EXPECT_EQ(stateQuery(e.state, "s['messages']"), "[]");
}

TEST(XdoExport, PagesAsPicturesWriteOnePicturePerPageOfTheRange) {
  if (!haveXdotool() || !have("identify")) GTEST_SKIP() << "xvfb-run, python3 and identify are needed";
  ExportRun e;
  const std::string pdf = e.user.dir.file("album.pdf");
  if (!makeTextPdf(e.user.dir, pdf, true)) GTEST_SKIP() << "reportlab or PIL is not installed";
  // Pictures only, as PNG, of pages 2 to 3: a folder is asked for.
  e.start(pdf, "Output Format =4;\nOutput Text =0;\nOutput Images =1;\nImage Format =5;\n", kExportPages,
          "form=#2|2|3;folder=" + e.out);
  ASSERT_TRUE(e.ran(1));
  std::vector<std::string> files;
  for (int i = 0; i < 600 && files.size() < 2; i++) {
    files = filesIn(e.out);
    if (files.size() < 2) usleep(100000);
  }
  ASSERT_EQ(files.size(), 2u) << readFile(e.state) << readFile(e.log);
  // Pages 2 and 3 each gave their own picture (page 2's is 130 pixels wide, page 3's 140).
  std::vector<std::string> sizes;
  for (const std::string& name : files) {
    EXPECT_NE(name.find(".png"), std::string::npos) << name;
    sizes.push_back(run("identify -format '%m %w' " + q(e.out + "/" + name)).out);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::string>{"PNG 130", "PNG 140"}));
  EXPECT_EQ(stateQuery(e.state, "s['messages']"), "[]");
}

// The HTML files of the folder other than the index, and which thread each holds (by the word its
// text starts with), "several" for a file with more than one.
std::vector<std::string> threadsIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : filesIn(folder)) {
    if (name.find("-Index") != std::string::npos) continue;
    const std::string body = readFile(folder + "/" + name);
    EXPECT_EQ(run("xmllint --html --noout " + q(folder + "/" + name)).status, 0) << name;
    std::string thread;
    for (const char* word : {"Alpha", "Beta", "Gamma"})
      if (body.find(std::string(word) + " begins") != std::string::npos) thread = thread.empty() ? word : "several";
    // A thread's beads all come, in their order.
    if (thread == "Alpha" || thread == "Beta")
      EXPECT_LT(body.find(thread + " begins"), body.find(thread + " ends")) << body;
    found.push_back(thread);
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(XdoExport, ArticlesWriteOneFilePerThread) {
  if (!haveXdotool() || !have("pdflatex") || !have("xmllint")) GTEST_SKIP() << "xvfb-run, pdflatex and xmllint are needed";
  ExportRun e;
  // Three threads: Alpha and Beta start on page 1 and go on to page 2, Gamma is on page 2 only.
  writeFile(e.user.dir.file("th.tex"),
            "\\documentclass{article}\n"
            "\\newcommand\\bead[2][]{\\noindent\\pdfthread width \\linewidth height 16pt depth 40pt #1 name{#2}}\n"
            "\\begin{document}\n"
            "\\bead[attr {/I << /Title (Alpha) >>}]{alpha}Alpha begins with apples and apricots.\n\n\\vspace{3cm}\n"
            "\\bead[attr {/I << /Title (Beta) >>}]{beta}Beta begins with bananas and blueberries.\n\\newpage\n"
            "\\bead{beta}Beta ends with berries and broccoli.\n\n\\vspace{3cm}\n"
            "\\bead[attr {/I << /Title (Gamma) >>}]{gamma}Gamma begins and ends with grapes.\n\n\\vspace{3cm}\n"
            "\\bead{alpha}Alpha ends with almonds and artichokes.\n\\end{document}\n");
  const ToolRun tex = run("cd " + q(e.user.dir.path) + " && pdflatex -interaction=nonstopmode th.tex");
  const std::string pdf = e.user.dir.file("th.pdf");
  ASSERT_TRUE(exists(pdf)) << tex.out;
  // Every article, then those starting on the current (first) page, into a folder each (the
  // "cancel" is the first run's progress dialog's: an answered one runs its work all the same).
  const std::string onPage = e.user.dir.file("onpage");
  run("mkdir -p " + q(onPage));
  e.start(pdf, "Output Format =1;\nFile Per Page =1;\nOutput Text =1;\nOutput Images =0;\n",
          std::string(kExportArticles) + "," + kExportArticles, "ok;folder=" + e.out + ";cancel;form=#1;folder=" + onPage);
  ASSERT_TRUE(e.ran(2));
  EXPECT_EQ(filesIn(e.out), (std::vector<std::string>{"th-Index.html", "th_T01.html", "th_T02.html", "th_T03.html"}))
      << readFile(e.state) << readFile(e.log);
  EXPECT_EQ(threadsIn(e.out), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(filesIn(onPage).size(), 3u) << readFile(e.state) << readFile(e.log);
  EXPECT_EQ(threadsIn(onPage), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(stateQuery(e.state, "s['messages']"), "[]");
}

TEST(XdoExport, ACopyProtectedDocumentIsNotExported) {
  if (!haveXdotool() || !have("qpdf")) GTEST_SKIP() << "xvfb-run, python3 and qpdf are needed";
  ExportRun e;
  const std::string plain = e.user.dir.file("plain.pdf"), pdf = e.user.dir.file("locked.pdf");
  if (!makeTextPdf(e.user.dir, plain, false)) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --extract=n -- " + q(plain) + " " + q(pdf)).status, 0);
  e.start(pdf, "Output Format =1;\nFile Per Page =0;\nOutput Text =1;\n", std::string(kExportPages) + "," + kExportArticles,
          "ok;file=" + e.out + "/locked.html;ok;folder=" + e.out);
  ASSERT_TRUE(e.ran(2));
  const std::string messages = stateQuery(e.state, "s['messages']");
  EXPECT_NE(messages.find("This document is copy-protected"), std::string::npos) << messages;
  EXPECT_NE(messages.find("This document does not allow export of its content"), std::string::npos) << messages;
  EXPECT_EQ(filesIn(e.out), std::vector<std::string>{});
  EXPECT_FALSE(exists(e.user.state + "/dialogs.json")) << readFile(e.user.state + "/dialogs.json");
}

}  // namespace
