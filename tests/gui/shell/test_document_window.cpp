// The real program showing documents on a display of its own: the drawn page matches pdftoppm at
// the view's scale, an AES-256 file opens after two wrong passwords and a cancelled password
// leaves no window, and End, Home and Page Down through a long file keep the page box right and
// the loaded pages near the visible ones.
#include <gtest/gtest.h>

#include <sstream>

#include "gui/shell/window_testutil.h"

namespace {

class DocumentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !exists("/usr/bin/python3") || !have("pdftoppm") || !have("qpdf"))
      GTEST_SKIP() << "xvfb-run, python3, pdftoppm and qpdf are needed";
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string state() const { return readFile(user.statePath()); }
  std::string pdf(const std::string& kind, const std::string& name) {
    std::string path = user.dir.file(name);
    if (!makeWindowTestPdf(user.dir, kind, path)) ADD_FAILURE() << "reportlab could not make " << name;
    return path;
  }
  // Waits for the view to draw and stay drawn (a second look a moment later), so the state and
  // the picture written with it are of the settled window.
  bool waitDrawnAndSettled(double seconds) {
    if (!waitForState(user.statePath(), kViewDrawn, seconds)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return waitForState(user.statePath(), kViewDrawn, 10);
  }
  // The page area on the screen against pdftoppm: at least 98 % of its pixels within a small
  // tolerance per channel, over most of the page, with about as much ink as the reference.
  void ExpectPageMatchesPdftoppm(const std::string& file, const std::string& password, const std::string& name) {
    TempDir work;
    std::istringstream result(comparePageArea(work, user.state, file, password, 48));
    long compared = 0, matched = 0, refInk = 0, viewInk = 0;
    ASSERT_TRUE(result >> compared >> matched >> refInk >> viewInk) << result.str() << state();
    run("cp " + q(work.file("screen.png")) + " " + q(testArtefactFolder() + "/" + name + "-screen.png"));
    run("cp " + q(work.file("reference-area.png")) + " " + q(testArtefactFolder() + "/" + name + "-reference.png"));
    ASSERT_GT(compared, 100000) << "too little of the page is in view\n" << state();
    EXPECT_GE(double(matched), 0.98 * double(compared)) << matched << " of " << compared << "\n" << state();
    EXPECT_GT(refInk, 1000) << "the test page has too little on it";
    EXPECT_GT(viewInk, refInk / 2) << "the view shows less than the page";
    EXPECT_LT(viewInk, refInk * 2) << "the view shows more than the page";
  }
  // A one-page file of the kind on the command line: the window shows it, drawn like pdftoppm.
  void ExpectFileDrawnLikePdftoppm(const std::string& kind) {
    const std::string file = pdf(kind, kind + ".pdf");
    Child window = startWindow(user, {file});
    ASSERT_TRUE(waitDrawnAndSettled(60)) << log() << state();
    EXPECT_EQ(stateQuery(user.statePath(), "s['document']['pageCount']"), "1");
    EXPECT_EQ(stateQuery(user.statePath(), "s['view']['pageBox']"), "1 / 1");
    ExpectPageMatchesPdftoppm(file, "", "document-window-" + kind);
    // The toolkit was given nothing it complains of (a widget of the wrong kind, a negative area).
    for (const char* complaint : {"CRITICAL", "WARNING **", "Invalid rectangle"})
      EXPECT_EQ(log().find(complaint), std::string::npos) << log();
  }
  WindowUser user;
};

TEST_F(DocumentWindowTest, TextPageMatchesPdftoppm) { ExpectFileDrawnLikePdftoppm("text"); }

TEST_F(DocumentWindowTest, ImagePageMatchesPdftoppm) { ExpectFileDrawnLikePdftoppm("image"); }

TEST_F(DocumentWindowTest, EncryptedFileOpensAfterTwoWrongPasswords) {
  const std::string plain = pdf("text", "plain.pdf");
  const std::string file = user.dir.file("aes256.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(plain) + " " + q(file)).status, 0);
  Child window = startWindow(user, {file}, {"TAVELO_TEST_ANSWERS=password=wrong;password=also wrong;password=user"});
  // Three dialogs and four opens: the sanitizer build, which unwinds every allocation of the
  // toolkit, needs far longer than the others.
  ASSERT_TRUE(waitDrawnAndSettled(240)) << log() << state();

  // Three password dialogs; the second and third carry a line the first does not (try again).
  const std::string dialogs = user.state + "/dialogs.json";
  ASSERT_EQ(stateQuery(dialogs, "len(s)"), "3") << readFile(dialogs);
  EXPECT_EQ(stateQuery(dialogs, "[d['answer'] for d in s] == ['password'] * 3"), "True") << readFile(dialogs);
  EXPECT_EQ(readFile(dialogs).find("wrong"), std::string::npos) << "a typed password was written out";
  EXPECT_EQ(stateQuery(dialogs, "bool(set(s[1]['texts']) - set(s[0]['texts'])) and "
                                "set(s[1]['texts']) - set(s[0]['texts']) <= set(s[2]['texts'])"),
            "True")
      << readFile(dialogs);
  EXPECT_EQ(stateQuery(user.statePath(), "s['document']['loaded']"), "True");
  EXPECT_EQ(stateQuery(user.statePath(), "len(s['windows'])"), "1");
  ExpectPageMatchesPdftoppm(file, "user", "document-window-aes256");
}

TEST_F(DocumentWindowTest, CancelledPasswordLeavesNoWindow) {
  const std::string plain = pdf("text", "plain.pdf");
  const std::string file = user.dir.file("aes256.pdf");
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- " + q(plain) + " " + q(file)).status, 0);
  Child window = startWindow(user, {file}, {"TAVELO_TEST_ANSWERS=cancel"});
  const std::string dialogs = user.state + "/dialogs.json";
  ASSERT_TRUE(waitForFile(dialogs, 60)) << log();
  // The state written after the cancelled open: the frame stays, with no document window.
  ASSERT_TRUE(waitForState(user.statePath(), "s['document'] is None and s['windows'] == []", 20)) << state();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(stateQuery(dialogs, "[d['answer'] for d in s]"), "['cancel']");
  EXPECT_EQ(stateQuery(user.statePath(), "s['windows']"), "[]") << state();
  EXPECT_EQ(stateQuery(user.statePath(), "s['frame']['shown']"), "True");
}

TEST_F(DocumentWindowTest, EndHomeAndPageDownThroughThreeHundredPages) {
  const std::string file = pdf("pages:300", "pages300.pdf");
  ASSERT_EQ(qpdfPages(file), 300);
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=End,Home,End,PageDown,Home,PageDown,PageDown"});
  // Each key is judged from its arrival in the program, however late a loaded machine delivers it.
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 7", 300)) << log() << state();
  const std::string path = user.statePath();
  EXPECT_EQ(stateQuery(path, "[k['pageBox'] for k in s['keys'][:3]]"), "['300 / 300', '1 / 300', '300 / 300']")
      << state();
  EXPECT_EQ(stateQuery(path, "s['keys'][3]['pageBox']"), "300 / 300");
  // From the first page, Page Down moves on and never back.
  EXPECT_EQ(stateQuery(path, "s['keys'][5]['currentPage'] <= s['keys'][6]['currentPage']"), "True") << state();
  EXPECT_EQ(stateQuery(path, "s['keys'][4]['currentPage']"), "0");
  // Loaded pages never exceed the visible ones plus two, after any key or drawing.
  EXPECT_EQ(stateQuery(path, "all(k['loadedPages'] <= len(k['visiblePages']) + 2 for k in s['keys'])"), "True")
      << state();
  EXPECT_EQ(stateQuery(path, "s['worstLoadedExcess'] <= 2"), "True") << state();
  EXPECT_EQ(stateQuery(path, "all(k['fullyDrawn'] for k in s['keys'])"), "True") << state();
}

}  // namespace

namespace {

TEST_F(DocumentWindowTest, ZoomAndPageCommandsActOnTheView) {
  const std::string file = pdf("pages:10", "pages10.pdf");
  // Last, first, next, previous; fit page, actual size, zoom in and out; Page Down scrolls at actual
  // size and turns the page in fit-page mode, Page Up turns back.
  Child window = startWindow(user, {file},
                             {"TAVELO_TEST_VIEW_COMMANDS=3400,3397,3399,3398,3395,3394,1679,1677,3395,3191,3191,3190"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['viewCommands']) == 12", 90)) << log() << state();
  const std::string path = user.statePath();
  EXPECT_EQ(stateQuery(path, "[c['pageBox'] for c in s['viewCommands'][:4]]"),
            "['10 / 10', '1 / 10', '2 / 10', '1 / 10']")
      << state();
  EXPECT_EQ(stateQuery(path, "[c['zoomMode'] for c in s['viewCommands'][4:9]]"), "[1, 0, 3, 3, 1]") << state();
  EXPECT_EQ(stateQuery(path, "[c['zoomRatio'] for c in s['viewCommands'][5:8]] == [1, 1.5, 1]"), "True") << state();
  EXPECT_EQ(stateQuery(path, "[c['pageBox'] for c in s['viewCommands'][8:]]"), "['1 / 10', '2 / 10', '3 / 10', '2 / 10']")
      << state();
  // The zoom box shows the zoom of the last state in percent.
  EXPECT_EQ(stateQuery(path, "s['view']['zoomBox'] == '%d%%' % round(s['view']['zoomRatio'] * 100)"), "True") << state();
  // The page-size pane: a Letter page in the default centimetres.
  EXPECT_EQ(stateQuery(path, "'21.59 x 27.94 cm' in s['status']"), "True") << state();
}

TEST_F(DocumentWindowTest, PageNumberBoxGoesToTheTypedPage) {
  const std::string file = pdf("pages:10", "pages10.pdf");
  // A page of the document; the current one; out of range; not a number; then a key in the view,
  // which gives the box back its "current / count".
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Box=7,Box=7,Box=11,Box=x2,Box=0,Down"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 6", 90)) << log() << state();
  const std::string path = user.statePath();
  EXPECT_EQ(stateQuery(path, "[k['currentPage'] for k in s['keys']]"), "[6, 6, 6, 6, 6, 6]") << state();
  // After Enter the view has the focus and the box shows where it is.
  EXPECT_EQ(stateQuery(path, "s['keys'][0]['pageBox']"), "7 / 10") << state();
  EXPECT_EQ(stateQuery(path, "s['keys'][-1]['pageBox']"), "7 / 10") << state();
  EXPECT_EQ(stateQuery(path, "s['view']['focus']"), "True") << state();
}

TEST_F(DocumentWindowTest, ZoomBoxSetsTheTypedPercent) {
  const std::string file = pdf("pages:10", "pages10.pdf");
  // A percent; no number (the lower limit, 0.0833 pixels a point); exactly 100 % is actual size.
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Zoom=75%,Zoom=abc,Zoom=100%"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 3", 90)) << log() << state();
  const std::string path = user.statePath();
  EXPECT_EQ(stateQuery(path, "[(k['zoomMode'], k['zoomRatio']) for k in s['keys']] == [(3, 0.75), (3, 0.06), (0, 1)]"),
            "True")
      << state();
  EXPECT_EQ(stateQuery(path, "s['view']['zoomBox']"), "100%") << state();
  EXPECT_EQ(stateQuery(path, "s['view']['focus']"), "True") << state();
}

}  // namespace
