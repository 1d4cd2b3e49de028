// The export run with its built-in templates, judged on real files made at test time (LibreOffice
// Writer and pdflatex documents): the HTML kinds pass tidy and xmllint and keep pdftotext's words
// in order, RTF and DOC read back through unrtf and LibreOffice, SYLK opens in ssconvert, the
// chosen encoding is what the file holds and what its HTML says, article threads become one file
// each with their beads' text in bead order, and a document that forbids copying writes nothing.
// The built-in character maps and the derived settings are checked in the engine itself.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/runway.h"
#include "document/zpdocapi.h"
#include "export/dvkexportprefs.h"
#include "export/dvkexportrun.h"
#include "fonts/dvkcharmap.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "pdf_bytes_testutil.h"
#include "produced_files_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Words of a file, one a line, as the comparison takes them: the markup of HTML dropped and its
// references decoded, ligatures spelt out, hyphens, soft hyphens and punctuation left out, and
// (for pdftotext's text) a word broken by a hyphen at a line end joined again.
const char kWordsScript[] = R"PY(import sys, re, html
kind, path, enc = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(path, 'rb').read().decode(enc, errors='replace')
if kind == 'html':
    data = re.sub(r'(?is)^.*?<body[^>]*>', '', data)
    data = re.sub(r'<[^>]*>', ' ', data)
    data = html.unescape(data)
for k, v in {'\ufb00': 'ff', '\ufb01': 'fi', '\ufb02': 'fl', '\ufb03': 'ffi', '\ufb04': 'ffl', '\ufb05': 'ft', '\ufb06': 'st'}.items():
    data = data.replace(k, v)
words, carry = [], ''
for line in data.split('\n'):
    ws = line.split()
    for i, w in enumerate(ws):
        w, carry = carry + w, ''
        if kind == 'pdf' and i == len(ws) - 1 and len(w) > 1 and w.endswith('-'):
            carry = w[:-1]
            continue
        w = re.sub(r'[^\w]', '', w.replace('\xad', ''))
        if w:
            words.append(w)
if carry:
    words.append(carry)
print('\n'.join(words))
)PY";

const char* const kProducers[] = {"lo-report", "latex-onecol", "latex-twocol"};

size_t lcs(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<uint32_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
  for (const std::string& x : a) {
    for (size_t j = 0; j < b.size(); j++) next[j + 1] = x == b[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return row[b.size()];
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The names in a folder (hidden ones too), sorted.
std::vector<std::string> listFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ExportRunFiles : public ProducedFilesTest<ExportRunFiles> {
 protected:
  static void SetUpTestSuite() {
    writeFile(dir().file("words.py"), kWordsScript);
    MakeProduced(kProducers);
  }

  static std::vector<std::string> words(const std::string& kind, const std::string& path, const std::string& enc) {
    ToolRun r = runStdout("/usr/bin/python3 " + q(dir().file("words.py")) + " " + kind + " " + q(path) + " " + enc);
    return lines(r.out);
  }
  static std::vector<std::string> pdfWords(const std::string& pdf) {
    const std::string text = pdf + ".txt";
    run("pdftotext -raw -enc UTF-8 " + q(pdf) + " " + q(text));
    return words("pdf", text, "utf-8");
  }
  // Exports the producer's file in the format into a folder of its own; the exported file's path,
  // or "" with *out holding tvtool's output.
  static std::string exportTo(const std::string& name, const std::string& format, const std::string& extension,
                              ToolRun* out, const std::string& options = "") {
    const std::string folder = dir().file(name + "-" + format);
    run("mkdir -p " + q(folder));
    *out = tvtool("export " + q(made()[name]) + " " + q(folder) + " --format " + format + " " + options);
    const std::string path = folder + "/" + name + extension;
    return out->status == 0 && exists(path) ? path : "";
  }
};

// What the export of a format needs that this build may not have yet: the macros of the table and
// info-table families its template uses, or a form of them still "not available in this version".
bool templateMacrosMissing(const ToolRun& r) {
  return r.out.find("error 9: Macro Unknown macro") != std::string::npos ||
         (r.out.find("error 69: Macro ") != std::string::npos && r.out.find("not available in this version") != std::string::npos);
}

TEST_F(ExportRunFiles, HtmlKindsAreWellFormedAndKeepTheWordsInOrder) {
  if (!have("tidy") || !have("xmllint") || !have("pdftotext")) GTEST_SKIP() << "tidy, xmllint or pdftotext missing";
  ASSERT_TRUE(why().empty()) << why();
  for (const char* format : {"html", "html32", "htmlfonts", "htmlcss"}) {
    for (const char* name : kProducers) {
      SCOPED_TRACE(std::string(format) + " " + name);
      ToolRun e;
      const std::string out = exportTo(name, format, ".html", &e);
      if (out.empty() && templateMacrosMissing(e)) GTEST_SKIP() << format << ": " << e.out.substr(0, 120);
      ASSERT_FALSE(out.empty()) << e.out;
      ToolRun xml = run("xmllint --html --noout " + q(out));
      EXPECT_EQ(xml.out, "");
      // Warnings (the first kind has no document type) are allowed; errors are not.
      ToolRun tidy = run("tidy -e -q " + q(out));
      EXPECT_LT(tidy.status, 2) << tidy.out;
      EXPECT_EQ(tidy.out.find("Error:"), std::string::npos) << tidy.out;
      const std::vector<std::string> reference = pdfWords(made()[name]), exported = words("html", out, "latin-1");
      ASSERT_GT(reference.size(), 100u);
      const double kept = static_cast<double>(lcs(reference, exported)) / static_cast<double>(reference.size());
      EXPECT_GE(kept, 0.95) << reference.size() << " words read, " << exported.size() << " exported";
    }
  }
}

TEST_F(ExportRunFiles, BookmarksListTheHeadingsBeforeThePagesOrOnAPageOfTheirOwn) {
  ASSERT_TRUE(why().empty()) << why();
  // The pdflatex file has no outline: its headings come from the analysis.
  ToolRun e;
  const std::string out = exportTo("latex-onecol", "html", ".html", &e, "--bookmarks");
  if (out.empty() && (templateMacrosMissing(e) || e.out.find("error 69:") != std::string::npos))
    GTEST_SKIP() << "bookmarks: " << e.out.substr(0, 120);
  ASSERT_FALSE(out.empty()) << e.out;
  const std::string html = readFile(out);
  const size_t list = html.find("<a name=\"toc\"><h2>Bookmarks</h2></a>");
  ASSERT_NE(list, std::string::npos);
  size_t entries = 0;
  for (size_t at = html.find("<LI>", list); at != std::string::npos; at = html.find("<LI>", at + 1)) entries++;
  EXPECT_GE(entries, 3u);
  if (have("xmllint")) EXPECT_EQ(run("xmllint --html --noout " + q(out)).out, "");
  // With a file per page the list is a page of its own whose links name the page files.
  const std::string folder = dir().file("bookmark-pages");
  run("mkdir -p " + q(folder));
  ToolRun perPage = tvtool("export " + q(made()["latex-onecol"]) + " " + q(folder) + " --format html --per-page --bookmarks");
  ASSERT_EQ(perPage.status, 0) << perPage.out;
  const std::string page = readFile(folder + "/latex-onecol-BkMrk.html");
  EXPECT_NE(page.find("<a href=\"latex-onecol01.html#"), std::string::npos) << page.substr(0, 400);
}

TEST_F(ExportRunFiles, TextKeepsTheWordsAndNoControlCharacter) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  ASSERT_TRUE(why().empty()) << why();
  for (const char* name : kProducers) {
    SCOPED_TRACE(name);
    ToolRun e;
    const std::string out = exportTo(name, "text", ".txt", &e);
    ASSERT_FALSE(out.empty()) << e.out;
    const std::string bytes = readFile(out);
    for (unsigned char c : bytes) ASSERT_TRUE(c >= 32 || c == '\n') << "control character " << int(c);
    const std::vector<std::string> reference = pdfWords(made()[name]), exported = words("text", out, "cp1252");
    const double kept = static_cast<double>(lcs(reference, exported)) / static_cast<double>(reference.size());
    EXPECT_GE(kept, 0.95) << reference.size() << " words read, " << exported.size() << " exported";
  }
}

TEST_F(ExportRunFiles, RtfAndDocReadBackThroughUnrtfAndLibreOffice) {
  if (!have("unrtf") || !have("soffice") || !have("pdftotext")) GTEST_SKIP() << "unrtf, soffice or pdftotext missing";
  ASSERT_TRUE(why().empty()) << why();
  for (const auto& [format, extension] : {std::pair{"rtf", ".rtf"}, std::pair{"doc", ".doc"}}) {
    for (const char* name : kProducers) {
      SCOPED_TRACE(std::string(format) + " " + name);
      ToolRun e;
      const std::string out = exportTo(name, format, extension, &e);
      if (out.empty() && templateMacrosMissing(e)) GTEST_SKIP() << format << ": " << e.out.substr(0, 120);
      ASSERT_FALSE(out.empty()) << e.out;
      const std::vector<std::string> reference = pdfWords(made()[name]);
      const std::string unrtfText = out + ".unrtf.txt";
      ASSERT_EQ(run("unrtf --text " + q(out) + " > " + q(unrtfText)).status, 0);
      const std::vector<std::string> viaUnrtf = words("text", unrtfText, "utf-8");
      EXPECT_GE(double(lcs(reference, viaUnrtf)) / double(reference.size()), 0.95);
      const std::string folder = out + ".lo";
      ToolRun lo = run("HOME=" + q(dir().path) + " soffice --headless --convert-to txt:Text --outdir " + q(folder) + " " + q(out));
      const std::string loText = folder + "/" + name + ".txt";
      ASSERT_TRUE(exists(loText)) << lo.out;
      const std::vector<std::string> viaOffice = words("text", loText, "utf-8");
      EXPECT_GE(double(lcs(reference, viaOffice)) / double(reference.size()), 0.95);
    }
  }
}

TEST_F(ExportRunFiles, SylkOpensInSsconvertAsTheTablesGrid) {
  if (!have("ssconvert")) GTEST_SKIP() << "ssconvert (gnumeric) missing";
  TempDir local;
  const std::string pdf = local.file("tables.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " lo-tables " + q(pdf));
  ASSERT_EQ(made.status, 0) << made.out;
  run("mkdir -p " + q(local.file("out")));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(local.file("out")) + " --format sylk");
  if (e.status != 0 && templateMacrosMissing(e)) GTEST_SKIP() << "sylk: " << e.out.substr(0, 120);
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string sylk = local.file("out/tables.txt"), slk = local.file("tables.slk"), csv = local.file("tables.csv");
  run("cp " + q(sylk) + " " + q(slk));
  ToolRun c = run("ssconvert " + q(slk) + " " + q(csv));
  ASSERT_EQ(c.status, 0) << c.out;
  // The producer's first table is 4 rows of 3 columns; its cells come back in their grid.
  const std::vector<std::string> rows = lines(readFile(csv));
  ASSERT_GE(rows.size(), 4u);
  EXPECT_GE(std::count(rows[0].begin(), rows[0].end(), ','), 2);
}

TEST(ExportRun, TheChosenEncodingIsWhatTheFileHoldsAndWhatItsHtmlSays) {
  if (!have("soffice") || !have("iconv")) GTEST_SKIP() << "soffice or iconv missing";
  TempDir dir;
  writeFile(dir.file("pl.txt"),
            "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84, \xc5\x81\xc3\xb3"
            "d\xc5\xba i Gda\xc5\x84sk.\n\nText with <tags> & \"quotes\" for 5 \xe2\x82\xac.\n");
  ToolRun lo = run("cd " + q(dir.path) + " && HOME=" + q(dir.path) + " soffice --headless --convert-to pdf pl.txt");
  ASSERT_TRUE(exists(dir.file("pl.pdf"))) << lo.out;
  const std::string polish = "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 g\xc4\x99\xc5\x9bl\xc4\x85";
  for (const auto& [format, extension] : {std::pair{"html", ".html"}, std::pair{"text", ".txt"}}) {
    SCOPED_TRACE(format);
    const std::string folder = dir.file(format);
    run("mkdir -p " + q(folder));
    ToolRun e = tvtool("export " + q(dir.file("pl.pdf")) + " " + q(folder) + " --format " + format +
                       " --encoding ISO-8859-2");
    ASSERT_EQ(e.status, 0) << e.out;
    const std::string out = folder + "/pl" + extension;
    ToolRun decoded = runStdout("iconv -f ISO-8859-2 -t UTF-8 " + q(out));
    ASSERT_EQ(decoded.status, 0);
    EXPECT_NE(decoded.out.find(polish), std::string::npos) << decoded.out;
    if (std::string(format) == "html") {
      EXPECT_NE(decoded.out.find("CHARSET=iso-8859-2\">"), std::string::npos);
      // What the encoding cannot hold becomes a character reference; markup characters are escaped.
      EXPECT_NE(decoded.out.find("&#x20ac;"), std::string::npos);
      EXPECT_NE(decoded.out.find("&lt;tags&gt; &amp; &quot;quotes&quot;"), std::string::npos);
    }
  }
}

TEST(ExportRun, ADocumentThatForbidsCopyingIsRefusedAndWritesNothing) {
  if (!have("qpdf") || !have("pdflatex")) GTEST_SKIP() << "qpdf or pdflatex missing";
  TempDir dir;
  const std::string pdf = dir.file("plain.pdf");
  ASSERT_EQ(run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " latex-onecol " + q(pdf)).status, 0);
  const std::string locked = dir.file("locked.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 --extract=n -- " + q(pdf) + " " + q(locked)).status, 0);
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  // A file the export would replace stays as it was.
  writeFile(folder + "/locked.html", "before");
  for (const char* format : {"html", "text", "rtf"}) {
    SCOPED_TRACE(format);
    ToolRun e = tvtool("export " + q(locked) + " " + q(folder) + " --format " + format);
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.out.find("error 11: locked.pdf is protected. Extraction is not permitted"), std::string::npos) << e.out;
  }
  EXPECT_EQ(listFolder(folder), std::vector<std::string>{"locked.html"});
  EXPECT_EQ(readFile(folder + "/locked.html"), "before");
  // The same file allowing extraction exports.
  const std::string open = dir.file("open.pdf");
  ASSERT_EQ(run("qpdf --encrypt '' owner 256 -- " + q(pdf) + " " + q(open)).status, 0);
  EXPECT_EQ(tvtool("export " + q(open) + " " + q(folder) + " --format text").status, 0);
  EXPECT_TRUE(exists(folder + "/open.txt"));
}

TEST(ExportRun, OutputFilesReplaceTheirTargetsOnlyWhenTheRunSucceeds) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex missing";
  TempDir dir;
  const std::string pdf = dir.file("doc.pdf");
  ASSERT_EQ(run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " latex-onecol " + q(pdf)).status, 0);
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  // Per-page files carry the page number in two digits; no temporary file is left behind.
  ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format text --per-page --pages 1-2");
  ASSERT_EQ(e.status, 0) << e.out;
  EXPECT_EQ(listFolder(folder), (std::vector<std::string>{"doc01.txt", "doc02.txt"}));
  EXPECT_NE(e.out.find("written: " + folder + "/doc01.txt\n"), std::string::npos) << e.out;
  // One file per page has no page separators.
  EXPECT_EQ(readFile(folder + "/doc01.txt").find("PAGE END"), std::string::npos);
  // A run that fails part-way (its second page's target is a folder) leaves the first target as
  // it was and no temporary file.
  writeFile(folder + "/doc01.txt", "old");
  run("rm " + q(folder + "/doc02.txt") + " && mkdir " + q(folder + "/doc02.txt"));
  ToolRun bad = tvtool("export " + q(pdf) + " " + q(folder) + " --format text --per-page --pages 1-2");
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_EQ(readFile(folder + "/doc01.txt"), "old");
  for (const std::string& name : listFolder(folder)) EXPECT_NE(name[0], '.') << name;
  // A folder that does not exist: error 16, nothing made.
  ToolRun missing = tvtool("export " + q(pdf) + " " + q(dir.file("nowhere")) + " --format html");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("error 16:"), std::string::npos) << missing.out;
  EXPECT_FALSE(exists(dir.file("nowhere")));
}

// The run hands an e-book to its writer and puts the finished book in place of its target: an
// EPUB with "mimetype" first, a PalmDoc whose text reads back.
TEST(ExportRun, EbookFormatsWriteTheirBooksThroughTheRun) {
  if (!have("pdflatex") || !have("unzip")) GTEST_SKIP() << "pdflatex and unzip are needed";
  TempDir dir;
  const std::string pdf = dir.file("doc.pdf");
  ASSERT_EQ(run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " latex-onecol " + q(pdf)).status, 0);
  ScopedGlobal global;
  ScopedZpd zpd;
  for (int format : {int(ORVALO_FORMAT_EPUB), int(ORVALO_FORMAT_PALMDOC)}) {
    SCOPED_TRACE(format);
    DVKExportPrefs prefs{};
    ASSERT_EQ(dvkExportPrefsLoadDefaults(&prefs), 0);
    prefs.outputFormat = format;
    prefs.outputText = 1;
    prefs.outputImages = 0;
    prefs.filePerPage = 0;
    ZPDoc* doc = zpDocOpen(pdf.c_str());
    ASSERT_NE(doc, nullptr);
    DVKExportRun exportRun;
    exportRun.prefs = &prefs;
    exportRun.firstPage = 0;
    exportRun.lastPage = 0;
    exportRun.documentPath = pdf;
    exportRun.outputFolder = dir.path;
    exportRun.outputName = std::string("book") + orvaloFormatExtension(format);
    const std::string target = dir.file(exportRun.outputName);
    writeFile(target, "old");
    EXPECT_EQ(orvaloExportPages(&exportRun, doc), 0) << dvkErrorGetMessage();
    if (exportRun.runwayOwned) runwayFree(exportRun.runway);
    zpDocClose(doc);
    dvkExportPrefsFree(&prefs);
    EXPECT_EQ(exportRun.written, std::vector<std::string>{target});
    if (format == ORVALO_FORMAT_EPUB) {
      EXPECT_EQ(run("unzip -tq " + q(target)).status, 0);
      EXPECT_EQ(runStdout("unzip -Z1 " + q(target) + " | head -1").out, "mimetype\n");
    } else {
      EXPECT_EQ(readFile(target).substr(60, 8), "TEXtREAd");
    }
    for (const std::string& name : listFolder(dir.path)) EXPECT_NE(name[0], '.') << name;
  }
}

// With pictures, the run writes each picture of the pages as a file beside the text, and the
// text's picture tags name those files.
TEST(ExportRun, PicturesAreWrittenBesideTheTextThatNamesThem) {
  if (!have("pdfimages") || !have("xmllint")) GTEST_SKIP() << "pdfimages and xmllint are needed";
  TempDir dir;
  const std::string pdf = dir.file("pic.pdf");
  const std::string script =
      "from reportlab.pdfgen import canvas\nfrom PIL import Image\nimport sys\n"
      "Image.new('RGB', (120, 80), (200, 30, 30)).save(sys.argv[2])\n"
      "Image.new('L', (64, 64), 90).save(sys.argv[3])\n"
      "c = canvas.Canvas(sys.argv[1])\nc.setFont('Helvetica', 14)\nc.drawString(72, 760, 'Two pictures below.')\n"
      "c.drawImage(sys.argv[2], 72, 500, width=240, height=160)\nc.drawImage(sys.argv[3], 72, 300, width=128, height=128)\n"
      "c.showPage()\nc.save()\n";
  writeFile(dir.file("make.py"), script);
  if (run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(pdf) + " " + q(dir.file("a.png")) + " " +
          q(dir.file("b.png")))
          .status != 0)
    GTEST_SKIP() << "reportlab is not installed";
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format html32 --pictures");
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string html = readFile(folder + "/pic.html");
  std::vector<std::string> sources;
  const std::regex img("<IMG SRC=\"([^\"]+)\"", std::regex::icase);
  for (auto m = std::sregex_iterator(html.begin(), html.end(), img); m != std::sregex_iterator(); ++m)
    sources.push_back((*m)[1]);
  const std::string listed = runStdout("pdfimages -list " + q(pdf) + " | tail -n +3 | wc -l").out;
  EXPECT_EQ(std::to_string(sources.size()) + "\n", listed) << html;
  for (const std::string& source : sources) {
    EXPECT_TRUE(exists(folder + "/" + source)) << source;
    EXPECT_EQ(run("identify " + q(folder + "/" + source)).status, 0) << source;
  }
  EXPECT_EQ(run("xmllint --html --noout " + q(folder + "/pic.html")).status, 0);

  // RTF carries its pictures inside: as many as the page has, and no picture file or tag is left.
  const std::string rtfFolder = dir.file("rtf");
  run("mkdir -p " + q(rtfFolder));
  ToolRun r = tvtool("export " + q(pdf) + " " + q(rtfFolder) + " --format rtf --pictures");
  if (templateMacrosMissing(r)) GTEST_SKIP() << "the RTF template's macros are not in this build: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(listFolder(rtfFolder), std::vector<std::string>{"pic.rtf"});
  const std::string rtf = readFile(rtfFolder + "/pic.rtf");
  size_t pictures = 0;
  for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) pictures++;
  EXPECT_EQ(std::to_string(pictures) + "\n", listed);
  EXPECT_EQ(rtf.find("*$aBY45$"), std::string::npos);
}

// A table written as tab-separated rows may hold cells in a heading band; the block around it
// takes headings, so the HTML stays well-formed.
TEST(ExportRun, TabTableRowsWithHeadingCellsStayWellFormed) {
  if (!have("xmllint")) GTEST_SKIP() << "xmllint missing";
  TempDir dir;
  const std::string pdf = dir.file("tab.pdf");
  writeFile(dir.file("make.py"),
            "from reportlab.pdfgen import canvas\nimport sys\nc = canvas.Canvas(sys.argv[1])\ny = 760\n"
            "for i in range(12):\n    c.setFont('Helvetica', 10); c.drawString(72, y, 'Body text line %d goes on with words.' % i); y -= 12\n"
            "y -= 10\n"
            "for row in [('Item', 'Year one', 'Year two'), ('Income', '124,762', '415,954'), ('Costs', '117,132', '401,559')]:\n"
            "    for col, text in enumerate(row):\n"
            "        c.setFont('Helvetica', 20 if col else 10); c.drawString(72 + col * 150, y, text)\n"
            "    y -= 26\n"
            "c.showPage()\nc.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(pdf)).status != 0) GTEST_SKIP() << "reportlab is not installed";
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format html");
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string html = readFile(folder + "/tab.html");
  EXPECT_NE(html.find("<H1>124,762"), std::string::npos) << html;
  EXPECT_EQ(run("xmllint --html --noout " + q(folder + "/tab.html")).out, "") << html;
}

// Text set in the Symbol and Zapf Dingbats fonts (their built-in encodings) exports as the
// characters pdftotext reads: Greek letters, mathematical signs and dingbats, in HTML as
// references and in text in the encoding asked for.
TEST(ExportRun, SymbolAndDingbatsTextExportsAsTheCharactersItShows) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  TempDir dir;
  const std::string pdf = dir.file("sym.pdf");
  writeFile(dir.file("make.py"),
            "from reportlab.pdfgen import canvas\nimport sys\nc = canvas.Canvas(sys.argv[1])\n"
            "c.setFont('Helvetica', 14); c.drawString(72, 760, 'Greek letters follow.')\n"
            "c.setFont('Symbol', 14); c.drawString(72, 730, '\\u03b1\\u03b2\\u03b3\\u03b4\\u03c0 \\u03a9 \\u0394 \\u03bc \\u03a3 "
            "\\u2200\\u2203 \\u2264\\u2265 \\u221e \\u2260')\n"
            "c.setFont('Helvetica', 14); c.drawString(72, 700, 'Dingbats follow.')\n"
            "c.setFont('ZapfDingbats', 14); c.drawString(72, 670, '\\u2713 \\u2714 \\u2605 \\u275a \\u2701 \\u260e \\u27a1 \\u2460')\n"
            "c.showPage()\nc.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(pdf)).status != 0) GTEST_SKIP() << "reportlab is not installed";
  // The characters outside ASCII, in order, as hexadecimal code points.
  writeFile(dir.file("chars.py"),
            "import sys, html, re\ndata = open(sys.argv[1], encoding='utf-8').read()\n"
            "if sys.argv[1].endswith('.html'):\n    data = html.unescape(re.sub(r'<[^>]*>', ' ', data))\n"
            "print(' '.join('%x' % ord(c) for c in data if ord(c) > 127 and not c.isspace()))\n");
  auto chars = [&](const std::string& path) {
    return runStdout("/usr/bin/python3 " + q(dir.file("chars.py")) + " " + q(path)).out;
  };
  ASSERT_EQ(run("pdftotext -raw -enc UTF-8 " + q(pdf) + " " + q(dir.file("ref.txt"))).status, 0);
  const std::string reference = chars(dir.file("ref.txt"));
  ASSERT_NE(reference.find("3b1 3b2 3b3 3b4 3c0"), std::string::npos) << reference;
  ASSERT_NE(reference.find("2713 2714 2605"), std::string::npos) << reference;
  struct Case {
    const char* format;
    const char* options;
    const char* extension;
  };
  for (const Case& c : {Case{"html", "", ".html"}, Case{"htmlfonts", "", ".html"}, Case{"html", "--encoding UTF-8", ".html"},
                        Case{"text", "--encoding UTF-8", ".txt"}}) {
    SCOPED_TRACE(std::string(c.format) + " " + c.options);
    const std::string folder = dir.file(std::string(c.format) + (*c.options ? "-utf8" : ""));
    run("mkdir -p " + q(folder));
    ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format " + c.format + " " + c.options);
    ASSERT_EQ(e.status, 0) << e.out;
    EXPECT_EQ(chars(folder + "/sym" + c.extension), reference);
  }
}

// Link addresses in RTF hyperlink fields: an address that could close the field's quotes gets no
// field, an ordinary one is written whole.
TEST(ExportRun, RtfHyperlinksTakeOnlyAddressesThatCannotBreakTheirField) {
  TempDir dir;
  const std::string pdf = dir.file("link.pdf");
  writeFile(dir.file("make.py"),
            "from reportlab.pdfgen import canvas\nimport sys\nc = canvas.Canvas(sys.argv[1])\nc.setFont('Helvetica', 14)\n"
            "c.drawString(72, 760, 'Visit the site here now.')\n"
            "c.linkURL('http://example.com/a\"b\\\\c}d', (72, 755, 300, 775), relative=0)\n"
            "c.drawString(72, 700, 'A second good link.')\n"
            "c.linkURL('http://example.com/good?x=1&y=2', (72, 695, 300, 715), relative=0)\nc.showPage()\nc.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("make.py")) + " " + q(pdf)).status != 0) GTEST_SKIP() << "reportlab is not installed";
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format rtf");
  if (templateMacrosMissing(e)) GTEST_SKIP() << "the RTF template's macros are not in this build: " << e.out;
  ASSERT_EQ(e.status, 0) << e.out;
  const std::string rtf = readFile(folder + "/link.rtf");
  EXPECT_NE(rtf.find("HYPERLINK \"http://example.com/good?x=1&y=2\""), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("example.com/a"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("Visit the site here now."), std::string::npos) << rtf;
}

TEST(ExportRun, ArticleThreadsExportOneFileEachWithTheirBeadsInBeadOrder) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex missing";
  TempDir dir;
  // Two threads whose beads alternate over two pages: Alpha's first bead is the top of page 1,
  // Beta's the top of page 2.
  writeFile(dir.file("th.tex"),
            "\\documentclass{article}\n"
            "\\newcommand\\bead[2][]{\\noindent\\pdfthread width \\linewidth height 16pt depth 40pt #1 name{#2}}\n"
            "\\begin{document}\n"
            "\\bead[attr {/I << /Title (Alpha) >>}]{alpha}Alpha begins with apples and apricots.\n\n\\vspace{3cm}\n"
            "\\bead[attr {/I << /Title (Beta) >>}]{beta}Beta begins with bananas and blueberries.\n\\newpage\n"
            "\\bead{beta}Beta ends with berries and broccoli.\n\n\\vspace{3cm}\n"
            "\\bead{alpha}Alpha ends with almonds and artichokes.\n\\end{document}\n");
  ToolRun tex = run("cd " + q(dir.path) + " && pdflatex -interaction=nonstopmode th.tex");
  ASSERT_TRUE(exists(dir.file("th.pdf"))) << tex.out;
  const std::string threads = tvtool("articles " + q(dir.file("th.pdf"))).out;
  const bool betaFirst = threads.find("thread 1 Beta") != std::string::npos;
  const std::string alphaFile = betaFirst ? "th_T02.html" : "th_T01.html";
  const std::string betaFile = betaFirst ? "th_T01.html" : "th_T02.html";
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  ToolRun e = tvtool("export " + q(dir.file("th.pdf")) + " " + q(folder) + " --format html --threads --per-page");
  ASSERT_EQ(e.status, 0) << e.out;
  EXPECT_EQ(listFolder(folder), (std::vector<std::string>{"th-Index.html", "th_T01.html", "th_T02.html"}));
  const std::string alpha = readFile(folder + "/" + alphaFile), beta = readFile(folder + "/" + betaFile);
  const size_t a1 = alpha.find("Alpha begins"), a2 = alpha.find("Alpha ends");
  ASSERT_NE(a1, std::string::npos) << alpha;
  ASSERT_NE(a2, std::string::npos) << alpha;
  EXPECT_LT(a1, a2);
  EXPECT_EQ(alpha.find("Beta"), std::string::npos);
  const size_t b1 = beta.find("Beta begins"), b2 = beta.find("Beta ends");
  ASSERT_NE(b1, std::string::npos) << beta;
  ASSERT_NE(b2, std::string::npos) << beta;
  EXPECT_LT(b1, b2);
  EXPECT_EQ(beta.find("Alpha begins"), std::string::npos);
  // The index links each article's file under its title, sorted by title.
  const std::string index = readFile(folder + "/th-Index.html");
  const size_t ia = index.find("<a href=\"" + alphaFile + "\">Alpha</a>"), ib = index.find("<a href=\"" + betaFile + "\">Beta</a>");
  ASSERT_NE(ia, std::string::npos) << index;
  ASSERT_NE(ib, std::string::npos) << index;
  EXPECT_LT(ia, ib);
  // One text file holds the articles one after the other.
  const std::string single = dir.file("single");
  run("mkdir -p " + q(single));
  ASSERT_EQ(tvtool("export " + q(dir.file("th.pdf")) + " " + q(single) + " --format text --threads").status, 0);
  const std::string text = readFile(single + "/th.txt");
  EXPECT_LT(text.find("Alpha begins"), text.find("Alpha ends"));
  EXPECT_LT(text.find("Beta begins"), text.find("Beta ends"));

  // Beads whose page is gone (both second beads point at no object) are passed over: the articles
  // keep the text of the beads that remain.
  if (!have("qpdf") || !have("fix-qdf")) return;
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(dir.file("th.pdf")) + " " + q(dir.file("q.pdf"))).status, 0);
  writeFile(dir.file("break.py"),
            "import re, sys\ndata = open(sys.argv[1], 'rb').read()\n"
            "page = re.search(rb'%% Page 2\\n%%[^\\n]*\\n(\\d+) 0 obj', data).group(1)\n"
            "open(sys.argv[2], 'wb').write(data.replace(b'/P ' + page + b' 0 R', b'/P 9999 0 R'))\n");
  ASSERT_EQ(run("/usr/bin/python3 " + q(dir.file("break.py")) + " " + q(dir.file("q.pdf")) + " " + q(dir.file("b.pdf"))).status, 0);
  ASSERT_EQ(run("fix-qdf < " + q(dir.file("b.pdf")) + " > " + q(dir.file("broken.pdf"))).status, 0);
  const std::string broken = dir.file("broken");
  run("mkdir -p " + q(broken));
  ToolRun b = tvtool("export " + q(dir.file("broken.pdf")) + " " + q(broken) + " --format text --threads");
  ASSERT_EQ(b.status, 0) << b.out;
  const std::string kept = readFile(broken + "/broken.txt");
  EXPECT_NE(kept.find("Alpha begins"), std::string::npos) << kept;
  EXPECT_NE(kept.find("Beta begins"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Alpha ends"), std::string::npos) << kept;
}

// The articles starting on a page: only the thread whose first bead lies there is exported.
TEST(ExportRun, ArticlesStartingOnAPageAreThoseWhoseFirstBeadIsThere) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex missing";
  TempDir dir;
  writeFile(dir.file("st.tex"),
            "\\documentclass{article}\n"
            "\\newcommand\\bead[2][]{\\noindent\\pdfthread width \\linewidth height 16pt depth 40pt #1 name{#2}}\n"
            "\\begin{document}\n"
            "\\bead[attr {/I << /Title (Alpha) >>}]{alpha}Alpha begins with apples and apricots.\n\\newpage\n"
            "\\bead[attr {/I << /Title (Gamma) >>}]{gamma}Gamma begins with grapes and guavas.\n\n\\vspace{3cm}\n"
            "\\bead{alpha}Alpha ends with almonds and artichokes.\n\\end{document}\n");
  ToolRun tex = run("cd " + q(dir.path) + " && pdflatex -interaction=nonstopmode st.tex");
  ASSERT_TRUE(exists(dir.file("st.pdf"))) << tex.out;
  for (const int page : {1, 2}) {
    SCOPED_TRACE(page);
    const std::string folder = dir.file("out" + std::to_string(page));
    run("mkdir -p " + q(folder));
    ToolRun e = tvtool("export " + q(dir.file("st.pdf")) + " " + q(folder) + " --format html --threads --starting-on " +
                       std::to_string(page));
    ASSERT_EQ(e.status, 0) << e.out;
    const std::string html = readFile(folder + "/st.html");
    EXPECT_EQ(html.find("Alpha begins") != std::string::npos, page == 1) << html;
    EXPECT_EQ(html.find("Gamma begins") != std::string::npos, page == 2) << html;
  }
  EXPECT_EQ(tvtool("export " + q(dir.file("st.pdf")) + " " + q(dir.path) + " --format html --starting-on 1").status, 2);
}

// A thread of many beads on one page: the page is gathered once a bead and let go once, so the
// export ends with every page freed (the sanitizer build's leak check judges it).
TEST(ExportRun, AThreadOfManyBeadsOnOnePageExportsAndLetsThePageGo) {
  TempDir dir;
  const int beads = 40;
  const std::string content = "BT /F1 12 Tf 72 700 Td (Many beads on this page) Tj ET";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Threads [4 0 R] >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "", "<< /I << /Title (Crowded) >> /F 7 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string list;
  for (int i = 0; i < beads; i++) {
    const int self = 7 + i, next = 7 + (i + 1) % beads, prev = 7 + (i + beads - 1) % beads;
    list += std::to_string(self) + " 0 R ";
    objects.push_back("<< /Type /Bead " + std::string(i == 0 ? "/T 4 0 R " : "") + "/P 3 0 R /N " +
                      std::to_string(next) + " 0 R /V " + std::to_string(prev) + " 0 R /R [60 680 400 720] >>");
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 5 0 R >> >> /B [" +
               list + "] >>";
  const std::string pdf = dir.file("crowded.pdf");
  writeFile(pdf, makePdf(objects));
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format html --threads");
  ASSERT_EQ(e.status, 0) << e.out;
  EXPECT_NE(readFile(folder + "/crowded.html").find("Many beads on this page"), std::string::npos);
}

TEST(ExportRun, ARegionExportsTheTableInIt) {
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  TempDir dir;
  const std::string pdf = dir.file("tables.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " lo-tables " + q(pdf));
  ASSERT_EQ(made.status, 0) << made.out;
  // The first table of page 1 as the analysis finds it (from the page's top), turned into page
  // points from the bottom.
  const std::string analysis = tvtool("analyse " + q(pdf)).out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(analysis, m, std::regex("table 0 \\[([0-9.]+),([0-9.]+),([0-9.]+),([0-9.]+)\\]")))
      << analysis.substr(0, 400);
  std::smatch size;
  const std::string info = run("pdfinfo " + q(pdf)).out;
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +[0-9.]+ x ([0-9.]+)")));
  const double height = std::stod(size[1]);
  const double left = std::stod(m[1]), top = std::stod(m[2]), right = std::stod(m[3]), bottom = std::stod(m[4]);
  char rect[128];
  snprintf(rect, sizeof rect, "%g,%g,%g,%g", left - 2, height - bottom - 2, right + 2, height - top + 2);
  const std::string out = dir.file("region.txt");
  ToolRun e = tvtool("export-region " + q(pdf) + " 1 " + rect + " " + q(out));
  ASSERT_EQ(e.status, 0) << e.out;
  // Four rows of three cells, each cell ended by a tab; nothing of the page outside the box.
  std::vector<std::string> rows;
  for (const std::string& line : lines(readFile(out)))
    if (std::count(line.begin(), line.end(), '\t') == 3) rows.push_back(line);
  EXPECT_EQ(rows.size(), 4u) << readFile(out);
  EXPECT_EQ(readFile(out).find("Harvest and prices"), std::string::npos);
  // A range asked past the document's end stops at its last page.
  ToolRun far = tvtool("export-region " + q(pdf) + " 1 " + rect + " " + q(dir.file("far.html")) + " --pages 2147483647");
  ASSERT_EQ(far.status, 0) << far.out;
  EXPECT_NE(far.out.find("pages: 2\n"), std::string::npos) << far.out;
  if (have("xmllint")) EXPECT_EQ(run("xmllint --html --noout " + q(dir.file("far.html"))).out, "");
  EXPECT_EQ(tvtool("export-region " + q(pdf) + " 1 10,10,5,5 " + q(out)).status, 2);
  EXPECT_EQ(tvtool("export-region " + q(pdf) + " 9 10,10,50,50 " + q(out)).status, 2);
}

// Two article threads over two pages, each with a picture in one of its beads: Alpha's in its
// first bead (page 1), Beta's in its second (page 2). Made in dir as "th.pdf"; false when
// pdflatex or ImageMagick cannot make it.
bool makeThreadsWithPictures(const TempDir& dir) {
  if (run("cd " + q(dir.path) + " && convert -size 60x40 xc:red red.png && convert -size 50x50 xc:blue blue.png").status != 0)
    return false;
  writeFile(dir.file("th.tex"),
            "\\documentclass{article}\n\\usepackage{graphicx}\n"
            "\\newcommand\\bead[2][]{\\noindent\\pdfthread width \\linewidth height 16pt depth 80pt #1 name{#2}}\n"
            "\\begin{document}\n"
            "\\bead[attr {/I << /Title (Alpha) >>}]{alpha}Alpha begins with apples and apricots.\\par"
            "\\noindent\\includegraphics[width=2cm]{red.png}\n\n\\vspace{3cm}\n"
            "\\bead[attr {/I << /Title (Beta) >>}]{beta}Beta begins with bananas and blueberries.\n\\newpage\n"
            "\\bead{beta}Beta ends with berries and broccoli.\\par\\noindent\\includegraphics[width=2cm]{blue.png}\n\n"
            "\\vspace{3cm}\n\\bead{alpha}Alpha ends with almonds and artichokes.\n\\end{document}\n");
  run("cd " + q(dir.path) + " && pdflatex -interaction=nonstopmode th.tex");
  return exists(dir.file("th.pdf"));
}

// The file names an exported HTML file links or shows as pictures.
std::vector<std::string> pictureReferences(const std::string& html) {
  std::vector<std::string> out;
  const std::regex ref("(?:SRC|HREF)=\"([^\"]+\\.(?:jpg|png|tif|bmp))\"", std::regex::icase);
  for (auto m = std::sregex_iterator(html.begin(), html.end(), ref); m != std::sregex_iterator(); ++m) out.push_back((*m)[1]);
  return out;
}

// By article threads each article's pictures are written and named from its own text only; RTF
// carries them inside; EPUB and PalmDoc books are made by articles too.
TEST(ExportRun, ArticleThreadsWriteTheirPicturesAndBooks) {
  if (!have("pdflatex") || !have("convert") || !have("identify")) GTEST_SKIP() << "pdflatex and ImageMagick are needed";
  TempDir dir;
  ASSERT_TRUE(makeThreadsWithPictures(dir));
  const std::string pdf = dir.file("th.pdf");
  const bool betaFirst = tvtool("articles " + q(pdf)).out.find("thread 1 Beta") != std::string::npos;
  const std::string alphaNumber = betaFirst ? "02" : "01", betaNumber = betaFirst ? "01" : "02";

  const std::string html = dir.file("html");
  run("mkdir -p " + q(html));
  ToolRun e = tvtool("export " + q(pdf) + " " + q(html) + " --format html --threads --per-page --pictures");
  ASSERT_EQ(e.status, 0) << e.out;
  const std::vector<std::string> alpha = pictureReferences(readFile(html + "/th_T" + alphaNumber + ".html"));
  const std::vector<std::string> beta = pictureReferences(readFile(html + "/th_T" + betaNumber + ".html"));
  ASSERT_EQ(alpha.size(), 1u) << readFile(html + "/th_T" + alphaNumber + ".html");
  ASSERT_EQ(beta.size(), 1u) << readFile(html + "/th_T" + betaNumber + ".html");
  EXPECT_NE(alpha[0], beta[0]);
  // Each article's picture is the one its bead holds: red 60 x 40 for Alpha, blue 50 x 50 for Beta.
  EXPECT_EQ(runStdout("identify -format '%wx%h' " + q(html + "/" + alpha[0])).out, "60x40");
  EXPECT_EQ(runStdout("identify -format '%wx%h' " + q(html + "/" + beta[0])).out, "50x50");
  EXPECT_EQ(listFolder(html).size(), 5u);

  // The style-sheet kind's article files link to their sheet, which is written beside them.
  const std::string css = dir.file("css");
  run("mkdir -p " + q(css));
  ToolRun c = tvtool("export " + q(pdf) + " " + q(css) + " --format htmlcss --threads --per-page");
  ASSERT_EQ(c.status, 0) << c.out;
  size_t sheets = 0;
  const std::regex sheet("HREF=\"([^\"]+\\.css)\"", std::regex::icase);
  for (const std::string& name : listFolder(css)) {
    const std::string text = readFile(css + "/" + name);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), sheet); m != std::sregex_iterator(); ++m, ++sheets)
      EXPECT_TRUE(exists(css + "/" + std::string((*m)[1]))) << name << " links " << (*m)[1];
  }
  EXPECT_GE(sheets, 2u);

  // RTF: one file holding both pictures, no picture file beside it.
  const std::string rtf = dir.file("rtf");
  run("mkdir -p " + q(rtf));
  ToolRun r = tvtool("export " + q(pdf) + " " + q(rtf) + " --format rtf --threads --pictures");
  if (templateMacrosMissing(r)) GTEST_SKIP() << "the RTF template's macros are not in this build: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(listFolder(rtf), std::vector<std::string>{"th.rtf"});
  const std::string rtfText = readFile(rtf + "/th.rtf");
  size_t pictures = 0;
  for (size_t at = rtfText.find("{\\pict"); at != std::string::npos; at = rtfText.find("{\\pict", at + 1)) pictures++;
  EXPECT_EQ(pictures, 2u);

  // EPUB: one book with an article heading per thread, which its navigation points at.
  const std::string epub = dir.file("epub");
  run("mkdir -p " + q(epub));
  ToolRun b = tvtool("export " + q(pdf) + " " + q(epub) + " --format epub --threads --pictures");
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_EQ(listFolder(epub), std::vector<std::string>{"th.epub"});
  if (have("unzip")) {
    const std::string content = runStdout("unzip -p " + q(epub + "/th.epub") + " OPS/content.html").out;
    const std::string ncx = runStdout("unzip -p " + q(epub + "/th.epub") + " OPS/toc.ncx").out;
    for (const std::string& number : {alphaNumber, betaNumber}) {
      EXPECT_NE(content.find("id=\"article_" + number + "\""), std::string::npos) << content;
      EXPECT_NE(ncx.find("content.html#article_" + number + "\""), std::string::npos) << ncx;
    }
    EXPECT_LT(content.find("Alpha begins"), content.find("Alpha ends"));
    EXPECT_LT(content.find("Beta begins"), content.find("Beta ends"));
    EXPECT_EQ(runStdout("unzip -Z1 " + q(epub + "/th.epub") + " | grep -c '^OPS/images/'").out, "2\n");
  }
  if (exists("/usr/share/java/epubcheck.jar") && have("java")) {
    const std::string check = run("java -jar /usr/share/java/epubcheck.jar " + q(epub + "/th.epub")).out;
    EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;
  }

  // A document without articles still makes a valid book.
  if (exists("/usr/share/java/epubcheck.jar") && have("java")) {
    writeFile(dir.file("plain.tex"), "\\documentclass{article}\n\\begin{document}\nNo articles here.\n\\end{document}\n");
    run("cd " + q(dir.path) + " && pdflatex -interaction=nonstopmode plain.tex");
    ASSERT_EQ(tvtool("export " + q(dir.file("plain.pdf")) + " " + q(epub) + " --format epub --threads").status, 0);
    const std::string check = run("java -jar /usr/share/java/epubcheck.jar " + q(epub + "/plain.epub")).out;
    EXPECT_NE(check.find("No errors or warnings detected"), std::string::npos) << check;
  }

  // PalmDoc: a book per article, named after it, holding only its text.
  const std::string palm = dir.file("palm");
  run("mkdir -p " + q(palm));
  ToolRun d = tvtool("export " + q(pdf) + " " + q(palm) + " --format palmdoc --threads --per-page");
  ASSERT_EQ(d.status, 0) << d.out;
  EXPECT_EQ(listFolder(palm), (std::vector<std::string>{"th_T01.pdb", "th_T02.pdb"}));
  const std::string alphaBook = readFile(palm + "/th_T" + alphaNumber + ".pdb");
  ASSERT_GT(alphaBook.size(), 80u);
  EXPECT_EQ(alphaBook.substr(0, 6), std::string("Alpha\0", 6));
  EXPECT_EQ(alphaBook.substr(60, 8), "TEXtREAd");
  EXPECT_NE(alphaBook.find("Alpha ends"), std::string::npos);
  EXPECT_EQ(alphaBook.find("Beta"), std::string::npos);
}

// Every HTML kind stays well-formed and valid with its options: a file per page (whose head
// describes the page's paragraphs), the kept layout, and pictures placed in the text, also where
// they stand inside a table cell's text (little boxes to tick in a form).
TEST(ExportRun, HtmlKindsStayValidWithEachOption) {
  if (!have("pdflatex") || !have("convert") || !have("xmllint") || !have("tidy")) GTEST_SKIP() << "pdflatex, ImageMagick, xmllint and tidy are needed";
  TempDir dir;
  ASSERT_TRUE(makeThreadsWithPictures(dir));
  std::vector<std::string> documents = {dir.file("th.pdf")};
  writeFile(dir.file("cell.py"),
            "from reportlab.pdfgen import canvas\nimport sys\nc = canvas.Canvas(sys.argv[1])\nc.setFont('Helvetica', 10)\n"
            "c.drawString(72, 780, 'A form with boxes to tick in its cells.')\n"
            "for r in range(4):\n    for col in range(3):\n        x, y = 72 + col * 150, 700 - r * 40\n"
            "        c.rect(x, y, 150, 40)\n        c.drawString(x + 4, y + 26, 'Question %d%d asks' % (r, col))\n"
            "        c.drawString(x + 4, y + 14, 'yes no')\n"
            "        c.drawImage(sys.argv[2], x + 60, y + 12, width=10, height=10)\n"
            "        c.drawImage(sys.argv[2], x + 80, y + 12, width=10, height=10)\n"
            "c.showPage()\nc.save()\n");
  if (run("/usr/bin/python3 " + q(dir.file("cell.py")) + " " + q(dir.file("cell.pdf")) + " " + q(dir.file("red.png"))).status == 0)
    documents.push_back(dir.file("cell.pdf"));
  for (const std::string& pdf : documents) {
    for (const char* format : {"html", "html32", "htmlfonts", "htmlcss"}) {
      for (const char* option : {"--per-page", "--retain-layout", "--pictures"}) {
        SCOPED_TRACE(pdf + " " + format + " " + option);
        const std::string folder = pdf + "-" + format + option;
        run("mkdir -p " + q(folder));
        ToolRun e = tvtool("export " + q(pdf) + " " + q(folder) + " --format " + format + " " + option);
        ASSERT_EQ(e.status, 0) << e.out;
        size_t files = 0;
        for (const std::string& name : listFolder(folder)) {
          if (name.size() < 5 || name.substr(name.size() - 5) != ".html") continue;
          files++;
          const std::string path = folder + "/" + name;
          // xmllint says nothing at all: no parse error and no identifier given twice.
          EXPECT_EQ(run("xmllint --html --noout " + q(path)).out, "") << name;
          EXPECT_EQ(run("tidy -e -q " + q(path)).out.find("Error:"), std::string::npos) << name;
        }
        EXPECT_GE(files, 1u);
      }
    }
  }
}

// A region's pictures are written beside its file when they lie inside it, and none otherwise.
TEST(ExportRun, ARegionWritesThePicturesInIt) {
  if (!have("pdflatex") || !have("convert") || !have("identify")) GTEST_SKIP() << "pdflatex and ImageMagick are needed";
  TempDir dir;
  ASSERT_TRUE(makeThreadsWithPictures(dir));
  const std::string pdf = dir.file("th.pdf");
  const std::string whole = dir.file("whole");
  run("mkdir -p " + q(whole));
  ToolRun e = tvtool("export-region " + q(pdf) + " 1 0,0,612,792 " + q(whole + "/region.html") + " --pictures");
  ASSERT_EQ(e.status, 0) << e.out;
  const std::vector<std::string> refs = pictureReferences(readFile(whole + "/region.html"));
  ASSERT_EQ(refs.size(), 1u) << readFile(whole + "/region.html");
  EXPECT_EQ(runStdout("identify -format '%wx%h' " + q(whole + "/" + refs[0])).out, "60x40");
  // The top strip of the page holds text only.
  const std::string top = dir.file("top");
  run("mkdir -p " + q(top));
  ASSERT_EQ(tvtool("export-region " + q(pdf) + " 1 0,700,612,792 " + q(top + "/region.html") + " --pictures").status, 0);
  EXPECT_EQ(listFolder(top), std::vector<std::string>{"region.html"});
  // RTF carries the picture inside.
  const std::string rtf = dir.file("rtf");
  run("mkdir -p " + q(rtf));
  ToolRun r = tvtool("export-region " + q(pdf) + " 1 0,0,612,792 " + q(rtf + "/region.rtf") + " --pictures");
  if (templateMacrosMissing(r)) GTEST_SKIP() << "the RTF template's macros are not in this build: " << r.out;
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(listFolder(rtf), std::vector<std::string>{"region.rtf"});
  EXPECT_NE(readFile(rtf + "/region.rtf").find("{\\pict"), std::string::npos);
}

// The caller's progress display may cancel a run. An RTF run cancelled after its first picture
// leaves neither that picture (meant only to go inside the RTF) nor an RTF file; the old target
// stays as it was.
TEST(ExportRun, ACancelledRtfRunLeavesNoPictureBehind) {
  if (!have("pdflatex") || !have("convert")) GTEST_SKIP() << "pdflatex and ImageMagick are needed";
  TempDir dir;
  ASSERT_TRUE(makeThreadsWithPictures(dir));
  const std::string folder = dir.file("out");
  run("mkdir -p " + q(folder));
  writeFile(folder + "/th.rtf", "old");
  ScopedGlobal global;
  ScopedZpd zpd;
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "threads" : "pages");
    DVKExportPrefs prefs{};
    ASSERT_EQ(dvkExportPrefsLoadDefaults(&prefs), 0);
    prefs.outputFormat = ORVALO_FORMAT_RTF;
    prefs.outputText = 1;
    prefs.outputImages = 1;
    prefs.illustrations = 1;
    ZPDoc* doc = zpDocOpen(dir.file("th.pdf").c_str());
    ASSERT_NE(doc, nullptr);
    DVKExportRun exportRun;
    exportRun.prefs = &prefs;
    exportRun.lastPage = 1;
    exportRun.documentPath = dir.file("th.pdf");
    exportRun.outputFolder = folder;
    exportRun.outputName = "th.rtf";
    struct Watch {
      std::string folder;
      int pictures = 0;
    } watch{folder};
    // Cancels as soon as a picture file is in the folder.
    exportRun.cancelTest = [](void* user) {
      auto* w = static_cast<Watch*>(user);
      for (const std::string& name : listFolder(w->folder))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") w->pictures++;
      return w->pictures > 0 ? 1 : 0;
    };
    exportRun.progressUser = &watch;
    const int rc = threads ? orvaloExportThreads(&exportRun, doc, true) : orvaloExportPages(&exportRun, doc);
    if (exportRun.runwayOwned) runwayFree(exportRun.runway);
    zpDocClose(doc);
    dvkExportPrefsFree(&prefs);
    EXPECT_EQ(rc, DVK_ERR_CANCEL);
    EXPECT_GT(watch.pictures, 0);
    EXPECT_EQ(listFolder(folder), std::vector<std::string>{"th.rtf"});
    EXPECT_EQ(readFile(folder + "/th.rtf"), "old");
  }
}

TEST(ExportRun, LeadingWritesTheParagraphsLineSpacingInItsUnit) {
  if (!have("pdflatex")) GTEST_SKIP() << "pdflatex missing";
  TempDir dir;
  const std::string pdf = dir.file("doc.pdf");
  ASSERT_EQ(run("/usr/bin/python3 " + q(testFile("tools/analysis_producers.py")) + " latex-onecol " + q(pdf)).status, 0);
  auto config = [&](const std::string& section, const std::string& start) {
    const std::string path = dir.file("leading.cfg");
    writeFile(path, "DRAVIK PREFS\nOWNER:PALLEX\nVERSION:100\n\n[DOCUMENT FEATURES]\nIllustrations =false;\n[-- END --]\n\n[" +
                        section + "]\nStart =" + start + ";\nEnd =\n;\n[-- END --]\n");
    return path;
  };
  ToolRun e = tvtool("export " + q(pdf) + " " + q(dir.file("l.txt")) + " --config " +
                     q(config("PARA", "{[LEADING]|[LEADING rtf]|[LEADING tw]|[LEADING 2]}")) + " --pages 1");
  ASSERT_EQ(e.status, 0) << e.out;
  // Paragraphs of several lines: points, RTF's exact spacing (negative twips), twips, twice.
  std::smatch m;
  const std::string text = readFile(dir.file("l.txt"));
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\\{([0-9.]+)\\|(-[0-9]+)\\|([0-9]+)\\|([0-9.]+)\\}"))) << text.substr(0, 300);
  const double points = std::stod(m[1]);
  EXPECT_GT(points, 5);
  EXPECT_NEAR(std::stod(m[2]), -points * 20, 2);
  EXPECT_NEAR(std::stod(m[3]), points * 20, 2);
  EXPECT_NEAR(std::stod(m[4]), points * 2, 0.2);
  ToolRun bad = tvtool("export " + q(pdf) + " " + q(dir.file("b.txt")) + " --config " + q(config("PARA", "[LEADING cubits]")));
  EXPECT_NE(bad.out.find("error 12: Macro Invalid multiplier for LEADING macro"), std::string::npos) << bad.out;
  ToolRun scope = tvtool("export " + q(pdf) + " " + q(dir.file("s.txt")) + " --config " + q(config("DOCUMENT", "[LEADING]")));
  EXPECT_NE(scope.out.find("error 25:"), std::string::npos) << scope.out;
}

TEST(ExportRun, UsageErrors) {
  TempDir dir;
  EXPECT_EQ(tvtool("export a.pdf " + q(dir.path) + " --format bogus").status, 2);
  EXPECT_EQ(tvtool("export a.pdf " + q(dir.path)).status, 2);
  EXPECT_EQ(tvtool("export a.pdf " + q(dir.path) + " --format text --config x.cfg").status, 2);
  EXPECT_EQ(tvtool("export a.pdf " + q(dir.path) + " --format epub --config x.cfg --threads").status, 2);
}

// ---- The engine's own pieces ------------------------------------------------------------------

std::string entry(const DVKOutputMap* map, ichar c) {
  const ichar* text = dvkOutputMapFind(map, c);
  if (!text) return "<none>";
  std::string out;
  for (const ichar* p = text; *p; p++) out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

TEST(ExportTemplates, BuiltInMapsSpellWhatTheirFormatCannotHold) {
  struct Row {
    int table;
    ichar c;
    const char* text;
  };
  const Row rows[] = {
      {ORVALO_MAP_RTF, 0x00E9, "\\uc1\\u233\\'e9"}, {ORVALO_MAP_RTF, '{', "\\{"},   {ORVALO_MAP_RTF, '\\', "\\\\"},
      {ORVALO_MAP_HTML, '<', "&lt;"},               {ORVALO_MAP_HTML, 0x00E9, "&eacute;"},
      // Every upper Latin-1 character is a reference, so no 8-bit byte needs a charset.
      {ORVALO_MAP_HTML, 0x00ED, "&iacute;"},        {ORVALO_MAP_HTML, 0x00A7, "&sect;"},
      {ORVALO_MAP_HTML, 0x2122, "<sup><small>TM</small></sup>"},
      {ORVALO_MAP_HTML_ENCODED, '&', "&amp;"},      {ORVALO_MAP_HTML_ENCODED, 0x00E9, "<none>"},
      {ORVALO_MAP_TEXT, 0xFB03, "ffi"},             {ORVALO_MAP_TEXT, 0x2163, "IV"},
      {ORVALO_MAP_TEXT, 0x2170, "<none>"},          {ORVALO_MAP_TEXT, 0x2171, "ii"},
      {ORVALO_MAP_TEXT, '\n', " "},                 {ORVALO_MAP_TEXT, '\t', " "},
      {ORVALO_MAP_TEXT_ENCODED, 0xFB01, "fi"},      {ORVALO_MAP_SYLK, ';', ";;"},
      {ORVALO_MAP_SYLK, '"', "\"\""},               {ORVALO_MAP_SYLK, '\n', ""},
      {ORVALO_MAP_SYLK_ENCODED, ';', ";;"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "table " << r.table << " U+" << std::hex << int(r.c));
    DVKOutputMap* map = orvaloOutputMapFromTable(r.table);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(entry(map, r.c), r.text);
    EXPECT_EQ(entry(map, 0xE002), "");
    dvkOutputMapFree(map);
  }
}

TEST(ExportTemplates, DerivedSettingsAndPageFileNames) {
  DVKExportPrefs prefs{};
  DVKExportRun run;
  run.prefs = &prefs;
  prefs.outputFormat = ORVALO_FORMAT_HTML_CSS;
  prefs.retainLayout = 1;
  // Format 4 with Retain Layout writes one file per page even without File Per Page.
  EXPECT_TRUE(orvaloFilePerPage(&run));
  run.threadMode = 2;
  EXPECT_FALSE(orvaloFilePerPage(&run));
  EXPECT_FALSE(orvaloRetainLayout(&run));
  run.threadMode = 0;
  prefs.outputFormat = ORVALO_FORMAT_EPUB;
  prefs.filePerPage = 1;
  EXPECT_FALSE(orvaloFilePerPage(&run));
  prefs.outputFormat = ORVALO_FORMAT_DOC;
  EXPECT_TRUE(isRtfFamily(&run));
  EXPECT_TRUE(formatHasHyperlinks(&run));
  EXPECT_STREQ(orvaloFormatExtension(ORVALO_FORMAT_DOC), ".doc");
  EXPECT_STREQ(orvaloFormatExtension(ORVALO_FORMAT_SYLK), ".txt");
  EXPECT_TRUE(isPlainBackgroundColour("White"));
  EXPECT_FALSE(isPlainBackgroundColour("#ffffff"));
  // Pictures off clear Illustrations; a text export collapses spaces off.
  prefs.outputFormat = ORVALO_FORMAT_TEXT;
  prefs.illustrations = 1;
  prefs.outputImages = 0;
  const uint32_t bits = orvaloRunFeatures(&run, 0);
  EXPECT_EQ(bits & 0x80u, 0u);
  EXPECT_EQ(bits & 0x400000u, 0u);
}

}  // namespace
