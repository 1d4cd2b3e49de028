// The form data commands of the real program on a form reportlab draws at test time: Export form
// writes an FDF that `tvtool form-import` reads back into another copy to this form's values;
// Import form sets the values of another copy's data, and Ctrl+S typed on the display saves them,
// as `tvtool form-fields` and `qpdf --check` judge the file.
#include <gtest/gtest.h>

#include <string>

#include "edit/reportlab_testutil.h"
#include "gui/shell/xdo_testutil.h"

namespace {

// The field lines of `tvtool form-fields` (names, types and values).
std::string fieldLines(const std::string& file) {
  const ToolRun r = tvtool("form-fields " + q(file));
  std::string out;
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    if (line.rfind("field ", 0) == 0) out += line + "\n";
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return out;
}

TEST(XdoFormData, ExportIsReadBackEqualAndImportedValuesAreSaved) {
  if (!haveXdotool() || !have("qpdf")) GTEST_SKIP() << "xdotool, xvfb-run, python3 and qpdf are needed";
  WindowUser user;
  const std::string file = reportlabtest::pdf(user.dir, "form.pdf",
                                              "f = c.acroForm\n"
                                              "f.textfield(name='name', value='Gr\\u00fc\\u00dfe 42', x=20, y=700, "
                                              "width=200, height=24)\n"
                                              "f.checkbox(name='agree', checked=True, x=20, y=660, size=20)\n"
                                              "f.textfield(name='city', value='Brno', x=20, y=620, width=200, height=24)\n"
                                              "c.showPage()\n");
  if (file.empty()) GTEST_SKIP() << "reportlab is not installed";
  const std::string original = fieldLines(file);
  ASSERT_NE(original.find("value \"Grüße 42\""), std::string::npos) << original;
  const std::string other = user.dir.file("other.pdf"), otherData = user.dir.file("other.fdf");
  ASSERT_EQ(tvtool("form-set " + q(file) + " " + q(other) + " name=Anna city=Praha agree=Off").status, 0);
  ASSERT_EQ(tvtool("form-data " + q(other) + " " + q(otherData)).status, 0);
  const std::string wanted = fieldLines(other);
  ASSERT_NE(wanted, original);

  const std::string exported = user.dir.file("exported.fdf");
  Child window = startWindow(user, {file},
                             {"TAVELO_TEST_KEYS=Cmd=40156,Cmd=40157",
                              "TAVELO_TEST_ANSWERS=file=" + exported + ";file=" + otherData + ";form=Ada"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "s['document']['modified']", 90)) << readFile(state) << readFile(log);
  ASSERT_TRUE(exists(exported)) << readFile(state);
  const std::string back = user.dir.file("back.pdf");
  ASSERT_EQ(tvtool("form-import " + q(other) + " " + q(exported) + " " + q(back)).status, 0);
  EXPECT_EQ(fieldLines(back), original);

  const std::string away = screenPointOnPage(state, 0, 0.7, 0.9);
  ASSERT_FALSE(away.empty()) << readFile(state);
  ASSERT_TRUE(saveWithCtrlS(state, away)) << readFile(state) << readFile(log);
  EXPECT_EQ(fieldLines(file), wanted);
  const ToolRun check = run("qpdf --check " + q(file));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}

}  // namespace
