// A long session of the window's editing commands on a file of many pages, driven from the test
// state's steps (commands, the pointer and the find bar, each after the view has drawn the one
// before): each round finds a word, replaces it everywhere, undoes that and replaces it again,
// highlights a word and gives the highlight's note an author, draws a rectangle, undoes it and draws it again,
// deletes the last page, turns the second page and saves under a new name. The program then ends
// cleanly (in the sanitizer build: without a report), every saved file passes qpdf's check, and
// the last one holds the edits of every round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/xdo_testutil.h"

namespace {

constexpr int kPages = 18;
constexpr int kRounds = 13;

// kPages pages; the first has a line with "Zephyr" at its top and a line "MarkerNN ..." for each
// round below it, the next three a line with "Zephyr" each, the rest a line of their own.
bool makeSessionPdf(const TempDir& dir, const std::string& path) {
  const std::string script = dir.file("make_session.py");
  writeFile(script,
            "import sys\n"
            "from reportlab.pdfgen import canvas\n"
            "out, pages, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
            "c = canvas.Canvas(out, pagesize=(612, 792))\n"
            "for p in range(1, pages + 1):\n"
            "    c.setFont('Helvetica', 14)\n"
            "    if p <= 4:\n"
            "        c.drawString(72, 750, 'Here the Zephyr blows on page %d' % p)\n"
            "    else:\n"
            "        c.drawString(72, 750, 'Sphinx of black quartz on page %d' % p)\n"
            "    if p == 1:\n"
            "        for r in range(rounds):\n"
            "            c.drawString(72, 720 - 22 * r, 'Marker%02d judge my vow' % r)\n"
            "    c.showPage()\n"
            "c.save()\n");
  return run("/usr/bin/python3 " + q(script) + " " + q(path) + " " + std::to_string(kPages) + " " +
             std::to_string(kRounds))
                 .status == 0 &&
         exists(path);
}

std::string fraction(double value) { return std::to_string(value).substr(0, 6); }

// Where page 1's word of a round is, as fractions of the page from its left and top edge (its row
// from the top: the upper half of the page shows at the view's first zoom).
double rowOf(int round) { return (792.0 - (725.0 - 22 * round)) / 792; }
std::string markerOf(int round) { return fraction(100.0 / 612) + ":" + fraction(rowOf(round)); }

int count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

// The annotations of a file by subtype, as qpdf's JSON has them, and how many of each have an
// author ("/T") of a round: "/Highlight 13 13\n".
std::string annotationKinds(const std::string& pdf) {
  return runStdout("qpdf --json=2 --json-key=qpdf " + q(pdf) + " | /usr/bin/python3 -c " +
                   q("import json,sys,collections\n"
                     "o=json.load(sys.stdin)['qpdf'][1]\n"
                     "n=collections.Counter(); t=collections.Counter()\n"
                     "for e in o.values():\n"
                     "  v=e.get('value') if isinstance(e,dict) else None\n"
                     "  if isinstance(v,dict) and v.get('/Type')=='/Annot':\n"
                     "    n[v.get('/Subtype')]+=1; t[v.get('/Subtype')]+='Round' in str(v.get('/T'))\n"
                     "for k in sorted(n): print(k, n[k], t[k])\n"))
      .out;
}

// The filled four-cornered paths a file's pages draw (the rectangle tool's shapes), from its QDF form.
int rectangles(const TempDir& dir, const std::string& pdf) {
  const std::string qdf = dir.file("qdf.pdf");
  if (run("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(qdf)).status > 3) return -1;
  const ToolRun r = runStdout("/usr/bin/python3 -c " +
                              q("import re,sys\n"
                                "t=open(sys.argv[1],'rb').read().decode('latin-1')\n"
                                "print(len(re.findall(r'\\n[-0-9.]+ [-0-9.]+ m\\n(?:[-0-9.]+ [-0-9.]+ l\\n){4}h\\nf\\*', t)))\n") +
                              " " + q(qdf));
  return r.status == 0 && !r.out.empty() ? std::stoi(r.out) : -1;
}

// The number after label in pdfinfo's report of a file's second page ("Pages:", "rot:"); -1 without.
int infoNumber(const std::string& pdf, const std::string& label) {
  const std::string info = run("pdfinfo -f 2 -l 2 " + q(pdf)).out;
  const size_t at = info.find(label);
  int value = -1;
  return at != std::string::npos && sscanf(info.c_str() + at + label.size(), "%d", &value) == 1 ? value : -1;
}

TEST(LongSession, RoundsOfEditingCommandsEndCleanlyAndTheSavedFilesHoldTheEdits) {
  if (!haveXdotool()) GTEST_SKIP() << "xvfb-run and python3 are needed";
  if (!have("qpdf") || !have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "qpdf and poppler-utils are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("session.pdf");
  if (!makeSessionPdf(user.dir, pdf)) GTEST_SKIP() << "reportlab is not installed";

  std::vector<std::string> steps, answers;
  std::vector<std::string> saved;
  for (int round = 0; round < kRounds; round++) {
    // The word goes back and forth between two spellings, one round each way.
    const std::string from = round % 2 ? "Walrus" : "Zephyr", to = round % 2 ? "Zephyr" : "Walrus";
    // The round's rectangle on its row, to the right of the words.
    const std::string drag = "0.45:" + fraction(rowOf(round) - 0.008) + ":0.7:" + fraction(rowOf(round) + 0.008);
    const std::vector<std::string> round_steps = {
        "Cmd=57636", "Bar=" + from + ">Find Next", "Cmd=3071", "Bar=" + from + "|" + to + ">Replace All",
        "Cmd=57643", "Bar=" + from + "|" + to + ">Replace All", "Bar=>Close",
        // The Text edit tool: a double click selects the round's word, the highlight tool marks it,
        // and the highlight's properties give it its author.
        "Cmd=3166", "DClick=" + markerOf(round), "Cmd=4474", "Cmd=4793",
        // A rectangle drawn, taken back and drawn again.
        "Cmd=3404", "Drag=" + drag, "Cmd=57643", "Drag=" + drag,
        // The last page deleted, the second turned clockwise, the file saved under a new name.
        "Cmd=3145", "Cmd=3147", "Cmd=57604"};
    steps.insert(steps.end(), round_steps.begin(), round_steps.end());
    // The highlight's first use asks for the author's name and makes nothing: it is used again.
    if (round == 0) {
      steps.insert(steps.end() - 8, "Cmd=4474");
      answers.push_back("form=Ada Lovelace");
    }
    // The highlight's dialog: line width, opacity and title (a highlight has none to change) kept.
    answers.push_back("form=|||Round " + std::to_string(round));
    // Delete Pages: "Page:" from the last page to the last; Rotate Pages: page 2 to 2, clockwise.
    const std::string last = std::to_string(kPages - round);
    answers.push_back("form=" + last + "|" + last + "||#1");
    answers.push_back("form=2|2|#1|#2");
    saved.push_back(user.dir.file("round" + std::to_string(round) + ".pdf"));
    answers.push_back("file=" + saved.back());
  }
  const size_t commands = steps.size();
  ASSERT_GE(commands, 200u);
  steps.push_back("Cmd=57665");
  std::string keys, given;
  for (const std::string& s : steps) keys += (keys.empty() ? "" : ",") + s;
  for (const std::string& a : answers) given += (given.empty() ? "" : ";") + a;

  Child window = startWindow(user, {pdf}, {"TAVELO_TEST_KEYS=" + keys, "TAVELO_TEST_ANSWERS=" + given});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  // The session's own pace is that of the view's drawing; a loaded machine under the sanitizers
  // takes several times as long. A step the view never draws ends the driving, not the program.
  bool ended = false;
  for (double end = monotonicSeconds() + 1200; !ended && monotonicSeconds() < end;) {
    ended = window.wait(5);
    if (!ended && stateQuery(state, "s['driver'].startswith('timed out')") == "True") break;
  }
  ASSERT_TRUE(ended) << readFile(state) << readFile(log);
  EXPECT_EQ(window.status, 0) << readFile(log);
  // (GTK's file chooser, answered by the test without being shown, may report its list's idle work
  // after it went: a GTK-CRITICAL of the toolkit's own, under the sanitizers' slower pace.)
  for (const char* report : {"Sanitizer", "runtime error:", "toolkit assertion", "fatal signal", "Invalid rectangle"})
    EXPECT_EQ(readFile(log).find(report), std::string::npos) << readFile(log);

  // Every step was taken and did its work; the only messages are the replacements' reports.
  EXPECT_EQ(stateQuery(state, "len(s['keys']) >= " + std::to_string(commands)), "True") << readFile(state);
  EXPECT_EQ(stateQuery(state, "[k['key'] for k in s['keys'][:" + std::to_string(commands) + "] if not k.get('done')]"),
            "[]");
  EXPECT_EQ(stateQuery(state, "sorted(set(s['messages']))"), "['Replaced 4 occurrences in text\\n']") << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['messages'])"), std::to_string(2 * kRounds));
  EXPECT_EQ(stateQuery(user.state + "/dialogs.json", "[d['answer'] for d in s if d['answer'] == 'cancel']"), "[]")
      << readFile(user.state + "/dialogs.json");

  for (const std::string& file : saved) EXPECT_EQ(run("qpdf --check " + q(file)).status, 0) << file;
  const std::string last = saved.back();
  const std::string text = run("pdftotext " + q(last) + " -").out;
  const std::string word = kRounds % 2 ? "Walrus" : "Zephyr", other = kRounds % 2 ? "Zephyr" : "Walrus";
  EXPECT_EQ(count(text, word), 4) << text;
  EXPECT_EQ(count(text, other), 0) << text;
  EXPECT_EQ(count(text, "Marker"), kRounds) << text;
  EXPECT_EQ(infoNumber(last, "Pages:"), kPages - kRounds);
  EXPECT_EQ(infoNumber(last, "rot:"), kRounds * 90 % 360);
  // Each highlight has its note (a popup) and the author given to it.
  const std::string rounds = std::to_string(kRounds);
  EXPECT_EQ(annotationKinds(last), "/Highlight " + rounds + " " + rounds + "\n/Popup " + rounds + " 0\n");
  EXPECT_EQ(rectangles(user.dir, last), kRounds);
}

}  // namespace
