// The page view's download of a comparison document from a local server, under Xvfb: the service
// is told who asks, a document becomes the target, an archive expands beside it instead, and a
// failed or refused download leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "gui/controls/downloaddlg.h"
#include "gui/controls/formserver_testutil.h"
#include "gui/gui_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// One name ties the two runs together: the display environment, the check for the inner run and
// the launch of that run all take it, so they must keep using the same constant.
constexpr const char* kInner = "TAVELO_TEST_DOWNLOAD_WINDOW";

[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_view_tests");

// Every file under folder, as paths relative to it.
std::set<std::string> filesUnder(const std::string& folder) {
  // Directories themselves are not listed, so an empty folder left behind would go unnoticed. The
  // set sorts the names, which makes the result independent of the order the file system returns
  // them in.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void DownloadsOnADisplay() {
  ScopedGlobal global;
  FormServer server;
  TempDir dir;
  const std::string pdf = "%PDF-1.4\n% a comparison document\n%%EOF\n";
  ASSERT_EQ(run("cd " + q(dir.path) + " && python3 -c " +
                q("import zipfile; z = zipfile.ZipFile('pack.zip', 'w'); z.writestr('a.pdf', 'first'); "
                  "z.writestr('sub/b.txt', 'second'); z.close()"))
                .status,
            0);
  const std::string zip = readAll(dir.file("pack.zip"));
  std::filesystem::remove(dir.file("pack.zip"));
  // The answers are keyed by path and query together. A plain address gains its parameters after
  // "?", while "/src/get?id=7" already has a query and gains them after "&".
  server.answer("/src/doc.pdf?app=TaveloPDF&ver=5", 200, pdf);
  server.answer("/src/get?id=7&app=TaveloPDF&ver=5", 200, pdf);
  server.answer("/src/pack?app=TaveloPDF&ver=5", 200, zip);
  std::vector<wxString> said;
  SetMessageBoxHook([&](const wxString& text, unsigned) {
    said.push_back(text);
    return int(IDOK);
  });

  struct Case {
    std::string address;
    // Otherwise the exact code expected, with 0 for success.
    int result;  // -1: some error other than a cancel
    std::set<std::string> files;
    size_t messages;
  } cases[] = {
      {server.url("/src/doc.pdf"), 0, {"compare.pdf"}, 0},
      {server.url("/src/get?id=7"), 0, {"compare.pdf"}, 0},
      {server.url("/src/pack"), 0, {"a.pdf", "sub/b.txt"}, 0},
      {server.url("/src/gone.pdf"), -1, {}, 1},
      {server.url("/src/" + std::string(600, 'x')), DVK_ERR_BUFFER_TOO_SMALL, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.substr(0, 60));
    TempDir out;
    const std::string target = out.file("compare.pdf");
    // No case lists compare.pdf.t among its files, so this leftover must be gone after every
    // download, even one that fails before a request is sent.
    std::ofstream(target + ".t") << "left by an earlier download";
    said.clear();
    // The server counts across all cases, so only the difference belongs to this one.
    const int requests = server.requests();
    COrvaloUnekView view;
    const int result = view.DownloadComparisonDocument(target.c_str(), c.address.c_str());
    if (c.result == -1) {
      EXPECT_NE(result, 0);
      EXPECT_NE(result, DVK_ERR_CANCEL);
    } else {
      EXPECT_EQ(result, c.result) << dvkErrorGetMessage();
    }
    EXPECT_EQ(filesUnder(out.path), c.files);
    EXPECT_EQ(said.size(), c.messages);
    // The address with 600 x's must fail before the server is contacted; the missing document
    // still costs one request.
    EXPECT_EQ(server.requests() - requests, c.result == DVK_ERR_BUFFER_TOO_SMALL ? 0 : 1);
    if (c.files.count("compare.pdf")) EXPECT_EQ(readAll(target), pdf);
    if (c.files.count("sub/b.txt")) EXPECT_EQ(readAll(out.file("sub/b.txt")), "second");
    dvkErrorClear();
  }
  // The hook holds a reference to the local said, so it has to go before this function returns.
  SetMessageBoxHook(nullptr);
}

}  // namespace

TEST(ComparisonDownload, DocumentsArchivesAndFailuresUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) return DownloadsOnADisplay();
  // The filter must match this test's suite name, since the inner run enters through the same test
  // and takes the branch above.
  ExpectPassesUnderXvfb(kInner, "ComparisonDownload.*");
}
