// tvtool's command line as users of command-line PDF tools expect it: help and version on standard
// output, usage errors (exit 2) that name the argument that is wrong, --option=value, --password on
// every command that reads a file, and no command that overwrites an input or empties a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_testutil.h"

namespace {

// Standard output and standard error of one tvtool run, apart.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs tvtool in the folder; environment holds NAME=VALUE settings for it.
Outcome tv(const TempDir& dir, const std::string& args, const std::string& environment = "") {
  std::string errFile = dir.file("stderr.txt");
  ToolRun r = runStdout("cd " + q(dir.path) + " && " + environment + (environment.empty() ? "" : " ") +
                        taveloBinDir() + "/tvtool " + args + " 2>" + q(errFile));
  return {r.status, r.out, readFile(errFile)};
}

struct TvtoolCli : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    // Three pages, and the same encrypted with user password "user" (owner "owner").
    ASSERT_EQ(ghostscriptPdf(dir.file("a.pdf"), "showpage showpage showpage").status, 0);
    ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(dir.file("a.pdf")) + " " + q(dir.file("enc.pdf"))).status,
              0);
  }
};

// The commands that --help lists, read from its output.
std::vector<std::string> listedCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  std::string line;
  bool inList = false;
  while (std::getline(lines, line)) {
    if (line == "commands:") {
      inList = true;
    } else if (inList && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (inList && line.rfind("  ", 0) != 0) {
      break;
    }
  }
  return names;
}

}  // namespace

TEST_F(TvtoolCli, UsageErrorsNameTheWrongArgument) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"frob a.pdf", "unknown command 'frob'"},
      {"help frob", "unknown command 'frob'"},
      {"info", "missing FILE"},
      {"info a.pdf b.pdf", "unexpected argument 'b.pdf'"},
      {"info a.pdf --frob", "unknown option '--frob'"},
      {"info a.pdf --frob=1", "unknown option '--frob'"},
      {"info a.pdf --password", "option '--password' needs a value"},
      {"info a.pdf --password=x --password y", "option '--password' is given twice"},
      {"save a.pdf out.pdf --optimise=yes", "option '--optimise' takes no value"},
      {"save a.pdf out.pdf --encrypt-aes256 u", "option '--encrypt-aes256' needs 2 values"},
      {"save a.pdf", "missing OUT"},
      {"delete a.pdf out.pdf", "missing RANGE"},
      {"delete a.pdf out.pdf -1", "RANGE '-1' names no page"},
      {"delete a.pdf out.pdf 0", "RANGE '0' names no page"},
      {"delete a.pdf out.pdf 2,-1", "RANGE '2,-1' names no page"},
      {"extract a.pdf out.pdf 2-x", "RANGE '2-x' names no page"},
      {"insert a.pdf out.pdf 0 a.pdf", "AT '0' is not a page number"},
      {"insert a.pdf out.pdf 1 a.pdf -1", "RANGE '-1' names no page"},
      {"insert-blank a.pdf out.pdf one", "AT 'one' is not a page number"},
      {"insert-blank a.pdf out.pdf 1 100", "missing HEIGHT"},
      {"insert-blank a.pdf out.pdf 1 100 -5", "HEIGHT '-5' is not a page size"},
      {"move a.pdf out.pdf 1,3 1", "RANGE '1,3' is not one run of pages"},
      {"move a.pdf out.pdf 1 x", "AT 'x' is not a page number"},
      {"join -o out.pdf", "missing IN"},
      {"join -o", "option '-o' needs a value"},
      // Without -o the first name is the output; an existing file there is an input left as it is.
      {"join a.pdf enc.pdf --password user", "'a.pdf' exists and would be overwritten"},
      // A PDF needs a page.
      {"delete a.pdf out.pdf 1-#", "RANGE '1-#' names every page of a.pdf"},
      {"delete a.pdf out.pdf 3,1-2", "names every page"},
  };
  std::string original = readFile(dir.file("a.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = tv(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: tvtool"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(exists(dir.file("out.pdf")));
  }
  EXPECT_EQ(readFile(dir.file("a.pdf")), original);
  Outcome none = tv(dir, "");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: tvtool COMMAND"), std::string::npos);
}

TEST_F(TvtoolCli, HelpAndVersionPrintOnStandardOutput) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--help", "usage: tvtool COMMAND"},
      {"-h", "usage: tvtool COMMAND"},
      {"help", "usage: tvtool COMMAND"},
      {"--version", "tvtool 5.0.0"},
      {"version", "version: 5.0.0\nbuild: "},
      {"help join", "usage: tvtool join -o OUT IN..."},
      {"join --help", "usage: tvtool join -o OUT IN..."},
      {"save -h", "--encrypt-aes256 USERPW OWNERPW"},
      {"help delete", "a RANGE that names every page is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = tv(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // Every command the list names has help of its own, and the README lists it as the list does.
  Outcome list = tv(dir, "--help");
  std::vector<std::string> names = listedCommands(list.out);
  EXPECT_GE(names.size(), 10u);
  std::string readme = readFile(taveloSourceDataDir() + "/../README.md");
  ASSERT_FALSE(readme.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Outcome help = tv(dir, "help " + name);
    EXPECT_EQ(help.status, 0);
    std::string synopsis = help.out.substr(0, help.out.find('\n'));
    ASSERT_EQ(synopsis.rfind("usage: tvtool " + name, 0), 0u) << help.out;
    EXPECT_NE(readme.find(synopsis.substr(7)), std::string::npos) << "README lacks: " << synopsis.substr(7);
  }
}

// Every command that reads a file opens an encrypted one with --password (in both spellings), and
// says that a password is needed when none is given.
TEST_F(TvtoolCli, EveryReadingCommandTakesThePassword) {
  const char* commands[] = {
      "info enc.pdf",           "load-all enc.pdf",        "labels enc.pdf",
      "save enc.pdf o.pdf",     "delete enc.pdf o.pdf 2",  "insert-blank enc.pdf o.pdf 1",
      "move enc.pdf o.pdf 3 1", "extract enc.pdf o.pdf 2", "insert a.pdf o.pdf 1 enc.pdf 1",
      "join -o o.pdf enc.pdf",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    for (const char* password : {"--password user", "--password=user", "--password=owner"}) {
      Outcome r = tv(dir, std::string(command) + " " + password);
      EXPECT_EQ(r.status, 0) << password << ": " << r.err;
    }
    Outcome none = tv(dir, command);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "error 29: The document is protected: it needs a password to open\n");
    Outcome wrong = tv(dir, std::string(command) + " --password nope");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "error 29: Invalid user password\n");
  }
}

TEST_F(TvtoolCli, JoinWritesOnlyTheNamedOutput) {
  std::string original = readFile(dir.file("a.pdf"));
  Outcome r = tv(dir, "join -o j1.pdf a.pdf a.pdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qpdfPages(dir.file("j1.pdf")), 6);
  r = tv(dir, "join --output=j2.pdf a.pdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qpdfPages(dir.file("j2.pdf")), 3);
  // The older form, with an output that does not exist yet.
  r = tv(dir, "join j3.pdf a.pdf j2.pdf");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(qpdfPages(dir.file("j3.pdf")), 6);
  EXPECT_EQ(readFile(dir.file("a.pdf")), original);
}

TEST_F(TvtoolCli, DeletingAllButOnePageLeavesThatPage) {
  Outcome r = tv(dir, "delete a.pdf out.pdf 1,3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "pages: 1\nsaved: out.pdf\n");
  EXPECT_EQ(qpdfPages(dir.file("out.pdf")), 1);
  EXPECT_EQ(run("qpdf --check " + q(dir.file("out.pdf"))).status, 0);
}

// An engine failure is exit 1 with one error line, whose working-folder note comes once.
TEST_F(TvtoolCli, EngineErrorsAreOneLine) {
  Outcome r = tv(dir, "info missing.pdf");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("error 5: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(r.err.find("[CWD:"), r.err.rfind("[CWD:"));
  EXPECT_NE(r.err.find("missing.pdf"), std::string::npos);
  r = tv(dir, "extract a.pdf out.pdf 4");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error 19: Page 4 is outside the document (3 pages)\n");
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

// A command that writes OUT into a folder that does not exist fails, naming OUT, and makes no folder.
TEST_F(TvtoolCli, OutputIntoAMissingFolderFails) {
  const std::string out = dir.file("missing") + "/deeper/out.pdf";
  for (const std::string& args :
       {"save a.pdf " + q(out), "extract a.pdf " + q(out) + " 1", "join -o " + q(out) + " a.pdf"}) {
    SCOPED_TRACE(args);
    Outcome r = tv(dir, args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err.rfind("error 5: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("saved"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(dir.file("missing")));
  }
}

// A start loads neither ImageMagick, libcurl, libtiff nor OpenJPEG; a picture opens ImageMagick
// when it is read, and a TIFF libtiff.
TEST_F(TvtoolCli, PictureLibraryIsLoadedOnlyForPictures) {
  Outcome start = tv(dir, "info a.pdf", "LD_DEBUG=files");
  EXPECT_EQ(start.status, 0);
  EXPECT_NE(start.err.find("calling init:"), std::string::npos) << "no loader trace";
  EXPECT_EQ(start.err.find("libMagick"), std::string::npos);
  EXPECT_EQ(start.err.find("libcurl"), std::string::npos);
  EXPECT_EQ(start.err.find("libtiff"), std::string::npos);
  EXPECT_EQ(start.err.find("libopenjp2"), std::string::npos);
  // JPEG, PNG, TIFF and BMP files have readers of their own: a GIF is what needs the library.
  ASSERT_EQ(redRectanglePng(dir.file("red.png")).status, 0);
  ASSERT_EQ(run("convert " + q(dir.file("red.png")) + " " + q(dir.file("red.gif"))).status, 0);
  Outcome picture = tv(dir, "join -o pic.pdf a.pdf red.gif", "LD_DEBUG=files");
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_NE(picture.err.find("libMagickWand"), std::string::npos);
  EXPECT_EQ(qpdfPages(dir.file("pic.pdf")), 4);
  ASSERT_EQ(run("convert " + q(dir.file("red.png")) + " " + q(dir.file("red.tif"))).status, 0);
  Outcome tiff = tv(dir, "join -o tif.pdf a.pdf red.tif", "LD_DEBUG=files");
  EXPECT_EQ(tiff.status, 0) << tiff.err;
  EXPECT_NE(tiff.err.find("libtiff.so"), std::string::npos);
  EXPECT_EQ(tiff.err.find("libMagick"), std::string::npos);
  EXPECT_EQ(qpdfPages(dir.file("tif.pdf")), 4);
}

// Neither libcrypto, ICU nor HarfBuzz is loaded to read a plain file (shaping loads HarfBuzz: the
// flow tests of other scripts show it shaped); an encrypted one opens libcrypto, and one of AES-256
// ICU too, which prepares its password (here one beyond ASCII).
TEST_F(TvtoolCli, CipherAndUnicodeLibrariesAreLoadedOnlyWhenNeeded) {
  Outcome plain = tv(dir, "text a.pdf", "LD_DEBUG=files");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("calling init:"), std::string::npos) << "no loader trace";
  EXPECT_EQ(plain.err.find("libcrypto"), std::string::npos);
  EXPECT_EQ(plain.err.find("libicuuc"), std::string::npos);
  EXPECT_EQ(plain.err.find("libharfbuzz"), std::string::npos);
  Outcome encrypted = tv(dir, "info enc.pdf --password user", "LD_DEBUG=files");
  EXPECT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_NE(encrypted.err.find("libcrypto"), std::string::npos);
  EXPECT_NE(encrypted.out.find("pages: 3"), std::string::npos) << encrypted.out;
  ASSERT_EQ(run("qpdf --encrypt p\xc3\xa4ss owner 256 -- " + q(dir.file("a.pdf")) + " " + q(dir.file("uenc.pdf"))).status,
            0);
  Outcome prepared = tv(dir, "info uenc.pdf --password p\xc3\xa4ss", "LD_DEBUG=files");
  EXPECT_EQ(prepared.status, 0) << prepared.err;
  EXPECT_NE(prepared.err.find("libicuuc"), std::string::npos);
  EXPECT_NE(prepared.out.find("pages: 3"), std::string::npos) << prepared.out;
}
