// A help topic on the command line (options -topic= and -target=): once the document has opened, the window goes to the outline
// entry of that title and fits its visible content; an unknown title or target type is said.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

TEST(StartupTopic, TheTopicOfTheCommandLineIsFollowedOnceTheDocumentIsOpen) {
  if (!haveXdotool()) GTEST_SKIP() << "xvfb-run and python3 are needed";
  ToolFiles& files = toolFiles("gui/features/ui/bookmark_producers.py");
  const ToolRun& made = files.make();
  if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  struct Case {
    const char* topic;
    const char* target;
    const char* pageBox;
    const char* message;  // part of the message shown, or empty
  } cases[] = {
      {"Gamma", "bookmark", "3 / 4", ""},
      {"Delta", "bookmark", "1 / 4", "Help topic 'Delta' not found"},
      {"Gamma", "page", "1 / 4", "Unsupported target type 'page'"},
  };
  for (const Case& c : cases) {
    WindowUser user;
    Child window = startWindow(user, {files.file("outline.pdf"), std::string("-topic=") + c.topic,
                                      std::string("-target=") + c.target});
    const std::string state = user.statePath();
    const std::string expected = std::string(kViewSettled) + " and s['view']['pageBox'] == '" + c.pageBox + "'" +
                                 (*c.message ? " and any(\"" + std::string(c.message) + "\" in m for m in s['messages'])"
                                             : std::string(" and not s['messages'] and s['view']['zoomMode'] == 4"));
    EXPECT_TRUE(waitForState(state, expected, 90)) << c.topic << " " << c.target << "\n" << readFile(state)
                                                  << readFile(user.dir.file("window.log"));
  }
}

}  // namespace
