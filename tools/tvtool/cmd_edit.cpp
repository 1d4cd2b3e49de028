// tvtool edit IN OUT --script FILE
//
// Runs a script of editing steps on the document as the object tool and the text tool make them
// (each step one undo step on the document's stack), then saves. The whole script is read and
// checked before the document is opened, so that a bad line changes nothing. A script with text
// steps opens the document as the editor does, and the pages it names for editing text.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_transform.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "text/zptlchars.h"
#include "edit/zptlcopy.h"
#include "text/zptlselect.h"
#include "edit/zptlselect_set.h"
#include "text/zptyping.h"
#include "edit/zptlblocks.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_chain.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"

#include "tools/tvtool/cmd_edit_charattrs.h"
#include "tools/tvtool/cmd_edit_draw.h"
#include "tools/tvtool/cmd_edit_format.h"
#include "tools/tvtool/cmd_edit_objattrs.h"
#include "tools/tvtool/cmd_edit_objcmds.h"
#include "tools/tvtool/cmd_edit_text.h"
#include "tools/tvtool/flowtext.h"

#include "tools/tvtool/tvtool.h"
#include "edit/zptlselect_edit.h"
#include "content/zpdisplaylist.h"

namespace {

// The order of the enumerators is part of the logic. isBlockOp() and isTextOp() test for
// everything from VAlign or NewTextBox to the end, readScript() tests the runs DrawLine to
// SetDash, SetFill to SetOpacity and Lock to NoLine, and objStyle() subtracts positions. A new
// operation has to go inside the run whose handling it needs; one appended at the end counts as a
// text-block step.
enum class Op {
  SelectAll, SelectRect, Move, Rotate, Skew, Scale, Align, Distribute, Group, Ungroup, Clip, Unclip,
  Front, Back, Delete, Copy, Paste, Undo, Redo,
  DrawLine, DrawRect, DrawEllipse, DrawPolygon, SetDash,
  SetFill, SetStroke, SetWidth, SetOpacity,
  Forward, Backward, Hide, ShowAll, Extract,
  // The style steps, in the order of TvObjStyle.
  Lock, UnlockAll, ClipAdd, ClipRemove, Border, Background, Arrows, NoFill, NoLine,
  // Text steps.
  NewTextBox, LinkTextBox, SmartQuotes, SelectText, Type, Keystrokes, DeleteText, SetSize, SetSuperscript, SetSpaceAfter, CopyText,
  CopyHtml, SetFont, SetBold, SetItalic, SetColour, FormatHtml,
  // Text-block steps: on the selected text boxes, else on the box of the caret.
  VAlign, SplitParagraphs, MergeVertically
};

// Block operations are the tail of the text operations, so isTextOp() holds for them too: they
// reach Runner::text() and make the document open as the editor opens it.
bool isBlockOp(Op op) { return op >= Op::VAlign; }

bool isTextOp(Op op) { return op >= Op::NewTextBox; }

// Meant for SetFill to SetOpacity only: any operation that is not one of the first three comes out
// as Opacity.
TvObjAttr objAttr(Op op) {
  return op == Op::SetFill ? TvObjAttr::Fill : op == Op::SetStroke ? TvObjAttr::Stroke
                                            : op == Op::SetWidth  ? TvObjAttr::Width
                                                                  : TvObjAttr::Opacity;
}

// Maps by distance from Lock, so ClipAdd, two places after it, becomes the TvObjStyle of value 2.
// Inserting or moving a style in one enumeration without the other would run the wrong style with
// no compile error.
TvObjStyle objStyle(Op op) { return static_cast<TvObjStyle>(static_cast<int>(op) - static_cast<int>(Op::Lock)); }

// A step's name, its operation, how many words follow it (a range), and the text that names them.
struct StepKind {
  // Names need not be unique: "delete" stands in the table twice, and readScript() tells the two
  // apart by the number of words that follow.
  const char* name;
  Op op;
  int minWords;
  int maxWords;
  // Shown after "takes" when the number of words is wrong; a step with maxWords 0 prints "nothing"
  // instead, so its text may be empty.
  const char* words;
};

// Steps keep pointers into this table, which therefore has to outlive them. The word limits
// include options and their values: draw-rect allows 11, which is a page, four coordinates and
// three options of two words each. Where a name occurs twice, the first entry is the one used when
// neither range fits.
const StepKind kSteps[] = {
    {"select-all", Op::SelectAll, 1, 1, "PAGE"},
    {"select-rect", Op::SelectRect, 5, 5, "PAGE X0 Y0 X1 Y1"},
    {"move", Op::Move, 2, 2, "DX DY"},
    {"rotate", Op::Rotate, 1, 1, "DEGREES"},
    {"skew", Op::Skew, 1, 1, "DEGREES"},
    {"scale", Op::Scale, 2, 2, "SX SY"},
    {"align", Op::Align, 1, 1, "left|right|top|bottom|centre|middle"},
    {"distribute", Op::Distribute, 1, 1, "h|v"},
    {"group", Op::Group, 0, 0, ""},
    {"ungroup", Op::Ungroup, 0, 0, ""},
    {"clip", Op::Clip, 0, 0, ""},
    {"unclip", Op::Unclip, 0, 0, ""},
    {"front", Op::Front, 0, 0, ""},
    {"back", Op::Back, 0, 0, ""},
    {"forward", Op::Forward, 0, 0, ""},
    {"backward", Op::Backward, 0, 0, ""},
    {"hide", Op::Hide, 0, 0, ""},
    {"show-all", Op::ShowAll, 0, 0, ""},
    {"lock", Op::Lock, 0, 0, ""},
    {"unlock-all", Op::UnlockAll, 0, 0, ""},
    {"clip-add", Op::ClipAdd, 0, 0, ""},
    {"clip-remove", Op::ClipRemove, 0, 0, ""},
    {"border", Op::Border, 1, 1, "W|none"},
    {"background", Op::Background, 1, 1, "white|black|none"},
    {"arrows", Op::Arrows, 2, 2, "START END"},
    {"no-fill", Op::NoFill, 0, 0, ""},
    {"no-line", Op::NoLine, 0, 0, ""},
    {"extract", Op::Extract, 1, 1, "FILE"},
    {"delete", Op::Delete, 0, 0, ""},
    {"copy", Op::Copy, 0, 0, ""},
    {"paste", Op::Paste, 1, 2, "PAGE [CLIPBOARD-FILE]"},
    {"undo", Op::Undo, 0, 0, ""},
    {"redo", Op::Redo, 0, 0, ""},
    {"draw-line", Op::DrawLine, 4, 11, "[PAGE] X0 Y0 X1 Y1 [--width W] [--stroke G] [--fill G]"},
    {"draw-rect", Op::DrawRect, 4, 11, "[PAGE] X0 Y0 X1 Y1 [--width W] [--stroke G] [--fill G]"},
    {"draw-ellipse", Op::DrawEllipse, 4, 11, "[PAGE] X0 Y0 X1 Y1 [--width W] [--stroke G] [--fill G]"},
    {"draw-polygon", Op::DrawPolygon, 4, 135, "[PAGE] X0 Y0 X1 Y1 ... [--width W] [--stroke G] [--fill G]"},
    {"set-dash", Op::SetDash, 1, 16, "solid|dotted|dashed|D..."},
    {"set-fill", Op::SetFill, 3, 3, "R G B"},
    {"set-stroke", Op::SetStroke, 3, 3, "R G B"},
    {"set-width", Op::SetWidth, 1, 1, "W"},
    {"set-opacity", Op::SetOpacity, 1, 1, "A"},
    {"new-text-box", Op::NewTextBox, 5, 9, "PAGE X0 Y0 X1 Y1 [--font NAME] [--size PT]"},
    {"link-text-box", Op::LinkTextBox, 5, 5, "PAGE X0 Y0 X1 Y1"},
    {"smart-quotes", Op::SmartQuotes, 1, 1, "on|off"},
    {"select-text", Op::SelectText, 5, 5, "PAGE X0 Y0 X1 Y1"},
    {"type", Op::Type, 1, 1000000, "TEXT"},
    {"keystrokes", Op::Keystrokes, 1, 1000000, "TEXT"},
    {"delete", Op::DeleteText, 1, 1, "N"},
    {"set-size", Op::SetSize, 1, 1, "PT"},
    {"set-superscript", Op::SetSuperscript, 0, 0, ""},
    {"set-space-after", Op::SetSpaceAfter, 1, 1, "PT"},
    {"copy-text", Op::CopyText, 0, 0, ""},
    {"copy-html", Op::CopyHtml, 0, 0, ""},
    {"set-font", Op::SetFont, 1, 1, "NAME"},
    {"set-bold", Op::SetBold, 0, 0, ""},
    {"set-italic", Op::SetItalic, 0, 0, ""},
    {"set-colour", Op::SetColour, 3, 3, "R G B (0 to 1)"},
    {"format-html", Op::FormatHtml, 1, 1000000, "FRAGMENT"},
    {"valign", Op::VAlign, 1, 1, "top|middle|bottom"},
    {"split-paragraphs", Op::SplitParagraphs, 0, 0, ""},
    {"merge-vertically", Op::MergeVertically, 0, 0, ""},
};

// One checked line of the script. readScript() fills only the fields its operation uses, and
// Runner relies on the checks made there instead of repeating them, except for what only the open
// document can tell, such as the number of pages.
struct Step {
  const StepKind* kind = nullptr;
  int line = 0;
  int32_t page = 0;     // 1-based, for the steps that name one
  // A leading PAGE is not stored here, so for select-rect the slots 0 to 3 are X0 Y0 X1 Y1. The
  // five slots are used up by new-text-box; a step with more numbers needs a larger array, since
  // the loop that fills it relies on the word limits alone.
  float value[5] = {};  // numbers in order (new-text-box: its size last)
  // Also the valign letter (T, M or B) and, for smart-quotes, 1 for on and 0 for off.
  char code = 0;        // align code, distribute direction
  // Also the font name of set-font and the output file of extract. Left empty, it selects the
  // default: Times-Roman for a new box, a null path for paste.
  std::string file;     // paste from a clipboard file; the font of new-text-box
  // Also the text of keystrokes and the fragment of format-html, with the escapes already
  // resolved.
  std::string text;     // what type types
  TvDrawStep draw;      // draw-line, draw-rect, draw-ellipse, set-dash
};

// The whole word has to be a number: "12pt" stops at the p and is refused. std::from_chars reads
// "inf" and "nan", hence the test for finite values. The limit holds for the absolute value, so
// -14400 passes where 14400 does. On failure *out may already hold the refused number.
bool parseFloat(const std::string& word, float limit, float* out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(*out) && std::fabs(*out) <= limit;
}

// Reads the script into steps; false after printing the usage error that names the line.
bool readScript(const TvArgs& args, const char* path, std::vector<Step>* steps) {
  std::ifstream in(path);
  if (!in) {
    tvtoolUsageError(args.command, "--script '%s' cannot be read", path);
    return false;
  }
  std::string text;
  // These two flags follow the script as it is read and stand in for the state the Runner will
  // have. They tell that a suitable step came earlier, not that it found anything, so steps that
  // need a real text selection test again when they run.
  bool selected = false;   // a selecting step came before
  bool textPlace = false;  // a text step that places the caret came before
  // Blank lines and comment lines are counted as well, so the number in a message is the line's
  // number in the script file.
  for (int line = 1; std::getline(in, text); line++) {
    std::istringstream split(text);
    std::vector<std::string> words;
    for (std::string w; split >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    // "delete" is the object step without a count and the text step with one.
    const StepKind* kind = nullptr;
    // The step's own name does not count: "move 10 20" gives 2.
    int given = static_cast<int>(words.size()) - 1;
    // The first entry with the name is taken, and a later one replaces it only if the word count
    // fits. "delete 3" first meets the object step, then moves on to the text step, which takes
    // one word. "delete 1 2" fits neither, stays with the object step and is refused with "delete
    // takes nothing".
    for (const StepKind& k : kSteps)
      if (words[0] == k.name && (!kind || (given >= k.minWords && given <= k.maxWords))) kind = &k;
    // Returns false, so that "return bad(...)" both prints the message with the script's line and
    // ends the reading.
    auto bad = [&](const char* why) {
      tvtoolUsageError(args.command, "%s line %d: %s", path, line, why);
      return false;
    };
    if (!kind) {
      std::string why = "unknown step '" + words[0] + "'";
      return bad(why.c_str());
    }
    int n = static_cast<int>(words.size()) - 1;
    if (n < kind->minWords || n > kind->maxWords) {
      std::string why = std::string(kind->name) + " takes " + (kind->maxWords ? kind->words : "nothing");
      return bad(why.c_str());
    }
    Step step;
    step.kind = kind;
    step.line = line;
    size_t first = 1;
    // These steps leave the loop early, as their text must not go through the number parsing
    // below. The split words served only to make sure that some text is there; the text itself is
    // cut from the raw line because splitting would collapse runs of spaces.
    if (kind->op == Op::Type || kind->op == Op::Keystrokes || kind->op == Op::FormatHtml) {
      // The text is the rest of the line as written, inner spaces and all.
      size_t at = text.find(kind->name) + strlen(kind->name);
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
      step.text = text.substr(at);
      while (!step.text.empty() && (step.text.back() == '\r' || step.text.back() == '\n')) step.text.pop_back();
      // "\n" types a paragraph mark, "\\" a backslash.
      std::string unescaped;
      // Both characters of an escape are consumed together, so two backslashes followed by n give
      // one backslash and the letter n, not a paragraph mark. A backslash before any other
      // character, or at the end of the line, is kept as written.
      for (size_t i = 0; i < step.text.size(); i++) {
        if (step.text[i] == '\\' && i + 1 < step.text.size() && (step.text[i + 1] == 'n' || step.text[i + 1] == '\\')) {
          unescaped += step.text[++i] == 'n' ? '\n' : '\\';
          continue;
        }
        unescaped += step.text[i];
      }
      step.text = unescaped;
      // With no place the Runner would have no box to find a caret in, so this is refused before
      // the document is opened.
      if (!textPlace) return bad((std::string(kind->name) + " needs a place: select-text or new-text-box first").c_str());
      steps->push_back(step);
      continue;
    }
    // Handled ahead of the general tests because block steps count as text steps, which need a
    // text place, while these are content with selected objects as well.
    if (isBlockOp(kind->op)) {
      if (kind->op == Op::VAlign) {
        static const std::map<std::string, char> codes = {{"top", 'T'}, {"middle", 'M'}, {"bottom", 'B'}};
        auto it = codes.find(words[1]);
        if (it == codes.end()) return bad(("valign takes top, middle or bottom, not '" + words[1] + "'").c_str());
        step.code = it->second;
      }
      if (!selected && !textPlace)
        return bad((std::string(kind->name) + " needs text boxes: select-rect, select-all or select-text first").c_str());
      steps->push_back(step);
      continue;
    }
    // Needs neither a place nor a selection, as it only sets an option for the typing that
    // follows; it may be the first step of a script.
    if (kind->op == Op::SmartQuotes) {
      if (words[1] != "on" && words[1] != "off") return bad(("smart-quotes takes on or off, not '" + words[1] + "'").c_str());
      step.code = words[1] == "on";
      steps->push_back(step);
      continue;
    }
    if (kind->op >= Op::DrawLine && kind->op <= Op::SetDash) {
      std::string why;
      if (!tvtoolParseDrawStep(kind->name, std::vector<std::string>(words.begin() + 1, words.end()), &step.draw, &why))
        return bad(why.c_str());
      // Without PAGE the shape goes on the page the Runner used last, and there is none until a
      // selecting, pasting or drawing step has named one.
      if (kind->op != Op::SetDash && !step.draw.hasPage && !selected)
        return bad((std::string(kind->name) + " needs a page: give PAGE or select on one first").c_str());
      if (kind->op == Op::SetDash && !selected)
        return bad("set-dash needs a selection: select-all, select-rect or a drawing step first");
      // A drawn shape becomes the selection.
      selected = true;
      step.page = step.draw.page;
      steps->push_back(step);
      continue;
    }
    if (kind->op == Op::NewTextBox) {
      // The options come last: --font NAME and --size PT.
      step.value[4] = 12;
      // The first option stands at words[6], after the name, the page and four coordinates. Each
      // pair is erased once read: "new-text-box 1 72 72 300 200 --size 18" puts 18 in value[4] and
      // shrinks from eight words to six, so that the loop below reads exactly the four
      // coordinates. Fewer than eight words here means an option without its value.
      while (words.size() > 6) {
        if (words.size() < 8 || (words[6] != "--font" && words[6] != "--size"))
          return bad("new-text-box takes PAGE X0 Y0 X1 Y1 [--font NAME] [--size PT]");
        if (words[6] == "--font") {
          step.file = words[7];
        } else if (!parseFloat(words[7], 1000.0f, &step.value[4]) || step.value[4] < 1) {
          return bad(("--size '" + words[7] + "' is not a size from 1 to 1000 points").c_str());
        }
        words.erase(words.begin() + 6, words.begin() + 8);
      }
    }
    if (kind->op == Op::SelectAll || kind->op == Op::SelectRect || kind->op == Op::Paste ||
        kind->op == Op::SelectText || kind->op == Op::NewTextBox || kind->op == Op::LinkTextBox) {
      const std::string& p = words[1];
      char* end = nullptr;
      // strtol() accepts a sign, so the first character has to be a digit; otherwise end stays
      // null and the word is refused. "3x" fails because end does not reach the end of the word,
      // and a number too large for long is clamped by strtol() and fails the upper limit.
      long value = std::isdigit(static_cast<unsigned char>(p[0])) ? std::strtol(p.c_str(), &end, 10) : 0;
      if (!end || *end || value < 1 || value > 1000000) return bad(("PAGE '" + p + "' is not a page number").c_str());
      step.page = static_cast<int32_t>(value);
      first = 2;
      // select-text sets textPlace too, so passing here does not prove that a box was made; the
      // Runner tests lastBox_ as well.
      if (kind->op == Op::LinkTextBox && !textPlace) return bad("link-text-box needs a box: new-text-box first");
      // Text places and object selections are kept apart: after select-text alone, "move" is still
      // refused for want of a selection.
      if (isTextOp(kind->op)) {
        textPlace = true;
      } else {
        selected = true;
      }
    }
    if (kind->op == Op::Paste && n == 2) {
      step.file = words[2];
      first = 3;
    }
    if (kind->op == Op::Align) {
      static const std::map<std::string, char> codes = {{"left", 'L'},   {"right", 'R'},  {"top", 'T'},
                                                        {"bottom", 'B'}, {"centre", 'C'}, {"center", 'C'},
                                                        {"middle", 'M'}};
      auto it = codes.find(words[1]);
      if (it == codes.end()) return bad(("align takes left, right, top, bottom, centre or middle, not '" + words[1] + "'").c_str());
      step.code = it->second;
      first = 2;
    }
    if (kind->op == Op::SetFont || kind->op == Op::Extract) {
      step.file = words[1];
      first = 2;
    }
    if (kind->op >= Op::Lock && kind->op <= Op::NoLine) {
      std::string why;
      if (!tvtoolObjStyleParse(objStyle(kind->op), std::vector<std::string>(words.begin() + 1, words.end()), step.value,
                               &why))
        return bad(why.c_str());
      // The style parser has already put its values into step.value; skipping to the end keeps the
      // loop below from reading words such as "none" as numbers.
      first = words.size();
    }
    if (kind->op == Op::Distribute) {
      if (words[1] != "h" && words[1] != "v") return bad(("distribute takes h or v, not '" + words[1] + "'").c_str());
      step.code = words[1] == "h" ? 1 : 2;
      first = 2;
    }
    // Takes the words that no branch above has used. Steps without numbers have first at or past
    // the last word, or have no words at all, and pass through untouched.
    for (size_t i = first; i < words.size(); i++) {
      // Factors stay within what a page can show; degrees and points within the largest page.
      float limit = kind->op == Op::Scale ? 1000.0f : 14400.0f;
      if (!parseFloat(words[i], limit, &step.value[i - first]))
        return bad(("'" + words[i] + "' is not a number (at most " + std::to_string(static_cast<int>(limit)) + ")").c_str());
    }
    // The absolute value is tested, so a negative factor passes, while 0.0005 is refused as being
    // as good as 0.
    if (kind->op == Op::Scale && (std::fabs(step.value[0]) < 1e-3f || std::fabs(step.value[1]) < 1e-3f))
      return bad("scale factors must not be 0");
    if (kind->op == Op::Skew && std::fabs(step.value[0]) >= 89.0f) return bad("skew takes less than 89 degrees");
    // The check returns null when the values are fine and otherwise the reason, which becomes the
    // message for the line.
    if (kind->op >= Op::SetFill && kind->op <= Op::SetOpacity)
      if (const char* why = tvtoolObjAttrCheck(objAttr(kind->op), step.value)) return bad(why);
    if (kind->op == Op::SetSize && !(step.value[0] >= 1 && step.value[0] <= 1000))
      return bad("set-size takes a size from 1 to 1000 points");
    if (kind->op == Op::SetColour && !std::all_of(step.value, step.value + 3, [](float c) { return c >= 0 && c <= 1; }))
      return bad("set-colour takes three components from 0 to 1");
    // The count is read as a float like any other number, so 2.5 has to be refused here. The
    // general limit of 14400 is small enough for a float to hold each whole number exactly.
    if (kind->op == Op::DeleteText && (step.value[0] != std::trunc(step.value[0]) || step.value[0] == 0))
      return bad("delete takes a count of characters (negative: before the caret), not 0");
    if (isTextOp(kind->op) && kind->op != Op::NewTextBox && kind->op != Op::SelectText &&
        kind->op != Op::SmartQuotes && !textPlace)
      return bad((std::string(kind->name) + " needs text: select-text or new-text-box first").c_str());
    // Drawing, block and typing steps have left the loop before this point. show-all and
    // unlock-all need an earlier selecting step too, because they work on the Runner's current
    // page, which is -1 until a step has named one.
    bool needsSelection = kind->op != Op::SelectAll && kind->op != Op::SelectRect && kind->op != Op::Paste &&
                          kind->op != Op::Undo && kind->op != Op::Redo && !isTextOp(kind->op);
    if (needsSelection && !selected)
      return bad((std::string(kind->name) + " needs a selection: select-all or select-rect first").c_str());
    steps->push_back(step);
  }
  return true;
}

// Scripts give degrees, the selection functions take radians: 90 becomes about 1.5708.
constexpr double kRadians = 3.14159265358979323846 / 180.0;

// Runs the steps on the document. 0, TVTOOL_USAGE_REFUSED after a usage error, or the error code.
class Runner {
 public:
  // The editor is null for a script without text steps. text() uses it without a test, so a script
  // with any step for which isTextOp() holds must be run with one.
  Runner(const TvArgs& args, ZPDoc* doc, TvEditorDoc* editor = nullptr)
      : args_(args), doc_(doc), select_(zpDocGetSelect(doc)), editor_(editor) {}
  // Gives back the one reference held for each page used. The Runner therefore has to be destroyed
  // while the document is still open.
  ~Runner() {
    free(textSel_);
    for (auto& [index, page] : held_) zpPageRelease(page);
  }

  // Stops at the first step that fails; the steps before it stay done in memory. A usage refusal
  // goes straight back, its message being printed already. For other errors the line prefix is
  // written without a line break, so that what the caller reports follows on the same line.
  // Standard output is flushed first to keep the results of earlier steps ahead of the error.
  int run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      int rc = one(step);
      if (rc == TVTOOL_USAGE_REFUSED) return rc;
      if (rc) {
        fflush(stdout);
        fprintf(stderr, "line %d (%s): ", step.line, step.kind->name);
        return rc;
      }
    }
    return 0;
  }

 private:
  // Holds page n (1-based) for the rest of the script: the selection works on loaded pages.
  int usePage(const Step& step, int32_t n) {
    // readScript() cannot test this, since it runs before the document is open.
    if (n > doc_->pageCount) {
      tvtoolUsageError(args_.command, "line %d: page %d: %s has %d pages", step.line, n, args_.positional[0],
                       doc_->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    int32_t index = n - 1;
    // With text steps the page is opened for editing first, as the object tool prepares it: its
    // text boxes can then be picked.
    if (editor_ && !editor_->openPage(n)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // A page is fetched once however many steps name it, so that the destructor's single release
    // matches. It is entered in held_ before the status is looked at: a page whose visuals fail to
    // load is still released. page_ changes only on success.
    if (!held_.count(index)) {
      ZPPage* page = zpDocGetPage(doc_, index);
      if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
      int status = 0;
      zpPageGetVisList(page, &status);
      held_[index] = page;
      if (status) return status;
    }
    page_ = index;
    return 0;
  }

  ZPRect bounds() {
    ZPRect box{};
    zpSelectGetBounds(select_, page_, &box);
    return box;
  }

  // The pivot for rotating, skewing and scaling, worked out afresh for each step. A selection from
  // 100 to 300 across and 50 to 150 up turns about (200, 100).
  ZPPoint centre() {
    ZPRect box = bounds();
    return ZPPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }

  // ---- Text --------------------------------------------------------------------------------------
  // The caret: before caretAfter_ in the chain of box_, at the chain's end (before its last
  // paragraph mark) when that is NULL or no longer in the chain.
  TvTextPos caret() {
    // Relies on box_, which new-text-box sets directly and select-text sets through placeCaret().
    // readScript() lets no typing step come before one of these.
    ZPTLine* first = zpTLGetFirstLine(zpGalleyGetFirstLine(box_));
    TvTextPos p{first, 0};
    if (caretAfter_ && tvtoolFindChar(first, caretAfter_, &p)) return p;
    ZPTLine* last = zpTLGetLastLine(first);
    // A last line of 6 characters that ends in a paragraph mark gives index 5, so new text goes in
    // front of the mark and the mark stays last in the story.
    p = TvTextPos{last, last->count};
    if (last->count > 0 && zpTLIsParaMarkAt(last, last->count - 1)) p.index--;
    return p;
  }
  // Keeps the caret as a character, not as a line and an index, because a reflow can move
  // characters to other lines, and an edit ahead of the caret shifts the indexes. box_ follows the
  // line, which may belong to another box of the same story.
  void placeCaret(TvTextPos p) {
    if (p.line->galley) box_ = p.line->galley;
    caretAfter_ = tvtoolCharAt(p);
  }
  // The pointer has to be cleared along with the free: needSelection() and the typing steps read
  // it to tell whether text is selected, and the destructor frees it again.
  void dropSelection() {
    free(textSel_);
    textSel_ = nullptr;
  }
  // The offset of a position from the start of its chain.
  static int64_t offsetOf(TvTextPos p) {
    // With lines of 10 and 8 characters ahead, index 3 on the third line gives 21. Two offsets can
    // be compared only if both positions lie in the same chain, which select-text checks first.
    // The guard ends the walk should the links form a loop.
    int64_t n = 0;
    int32_t guard = 0;
    for (ZPTLine* l = zpTLGetFirstLine(p.line); l && l != p.line && guard < 10000000; l = l->next, guard++)
      n += l->count;
    return n + p.index;
  }
  // A test at run time, because select-text over two equal positions sets a caret but selects
  // nothing, and readScript() cannot foresee that.
  int needSelection(const Step& step) const {
    if (textSel_) return 0;
    dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "%s needs selected text: select-text over it first",
                step.kind->name);
    return DVK_ERR_INVALID_ARG;
  }
  // Marks the selection's lines for layout and reflows its chain.
  int reflowSelection() {
    zpTLSelectEnumLines(
        textSel_,
        [](ZPTLine* line, void*) {
          zpTLSetChanged(line);
          return 0;
        },
        nullptr);
    return zpTLReflow(textSel_->line, 0, nullptr);
  }
  // Deletes the selected text; the caret goes where it stood.
  int deleteSelection() {
    // The end is read and the caret placed while the selected text is still there to locate it.
    // The selection is dropped even if the deletion fails, so no later step works on half-deleted
    // text. Opening and closing the undo step is left to the callers.
    ZPTLine* line = nullptr;
    int32_t index = 0;
    if (zpTLSelectGetEnd(textSel_, &line, &index)) {
      placeCaret(TvTextPos{line, index});
      // The end character itself when it ends the chain: it is the last mark, which stays.
    }
    int rc = zpTLSelectDelete(textSel_);
    dropSelection();
    return rc;
  }

  // In the cases that open an undo step here, the end mark is set whether or not the edit worked;
  // only a failed begin returns without it. Leaving out the mark on an error path would leave the
  // step open for whatever comes next.
  int text(const Step& step) {
    const float* v = step.value;
    switch (step.kind->op) {
      case Op::NewTextBox: {
        ZPPage* page = editor_->openPage(step.page);
        if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        ZPFont* font = tvtoolFlowFont(const_cast<TvArgs&>(args_), doc_, step.file.empty() ? "Times-Roman" : step.file.c_str());
        if (!font) return TVTOOL_USAGE_REFUSED;
        // The script may name any two opposite corners. The initialiser runs top, left, bottom,
        // right, with y growing upwards: "300 200 72 100" gives top 200, left 72, bottom 100 and
        // right 300.
        ZPRect r{std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
        ZPTLine* line = zpPageAddTextGalley(page, &r, font, v[4], 0);
        if (!line) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
        // The box's story ends with its paragraph mark; typing goes before it.
        if (int rc = zpTLSetEndMark(line, ZPTL_PARA_MARK)) return rc;
        dropSelection();
        box_ = lastBox_ = line->galley;
        // Null puts the caret at the end of the story, just before the mark set above. The font
        // and size are remembered because an empty box has no text to take them from.
        caretAfter_ = nullptr;
        typingFont_ = boxFont_ = font;
        typingSize_ = boxSize_ = v[4];
        printf("text box: page %d\n", step.page);
        return 0;
      }
      case Op::LinkTextBox: {
        // A box linked after the last one a script made: the story runs on into it.
        ZPPage* page = lastBox_ ? editor_->openPage(step.page) : nullptr;
        if (!page) {
          if (!lastBox_) dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "link-text-box follows a box new-text-box made");
          return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        }
        ZPRect r{std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
        // Uses the font and size kept from new-text-box, not the typing ones, which a select-text
        // in between resets. box_ stays as it is, so the caret keeps its place in the story, while
        // lastBox_ moves on so that a further link-text-box continues from this box.
        ZPTLine* line = zpPageAddTextGalley(page, &r, boxFont_, boxSize_, 0);
        if (!line) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
        if (!zpGalleyLinkTo(lastBox_, line->galley)) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
        lastBox_ = line->galley;
        printf("linked text box: page %d\n", step.page);
        return 0;
      }
      case Op::SmartQuotes:
        typing_.session.options.smartQuotes = step.code ? 1 : 0;
        return 0;
      case Op::SelectText: {
        // Text steps do not go through usePage(), so the page number is tested here.
        if (step.page > doc_->pageCount) {
          tvtoolUsageError(args_.command, "line %d: page %d: %s has %d pages", step.line, step.page,
                           args_.positional[0], doc_->pageCount);
          return TVTOOL_USAGE_REFUSED;
        }
        ZPPage* page = editor_->openPage(step.page);
        if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
        TvTextPos a, b;
        // The second point is looked up only if the first was found; a.line then tells the message
        // below which of the two points missed.
        if (!tvtoolNearestPos(page, v[0], v[1], &a) || !tvtoolNearestPos(page, v[2], v[3], &b)) {
          if (!tvtoolPageHasTextLines(page))
            dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "page %d holds no text to edit", step.page);
          else
            dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "no text line of page %d lies at %g,%g", step.page,
                        double(a.line ? v[2] : v[0]), double(a.line ? v[3] : v[1]));
          return DVK_ERR_DOES_NOT_EXIST;
        }
        if (!zpTLChainHasLine(a.line, b.line)) {
          dvkErrorSet(__FILE__, __LINE__, DVK_ERR_INVALID_ARG, "the two points lie in different stories");
          return DVK_ERR_INVALID_ARG;
        }
        // The points may be given in either order; from here on a is the earlier one.
        if (offsetOf(b) < offsetOf(a)) std::swap(a, b);
        dropSelection();
        // Forgets the font and size of a new box, so that typing here takes those of the text
        // around the caret.
        typingFont_ = nullptr;
        typingSize_ = 0;
        placeCaret(a);
        int32_t length = 0;
        // The range given to zpTLSelectRange() includes its last character, so b is stepped back
        // by one. With a at offset 4 and b at 9, the characters 4 to 8 are selected, five in all.
        // Equal positions leave only a caret, and the step prints 0.
        if (offsetOf(b) > offsetOf(a)) {
          TvTextPos last = tvtoolStepPos(b, -1, nullptr);
          textSel_ = zpTLSelectRange(a.line, a.index, last.line, last.index);
          if (!textSel_) return dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
          length = zpTLSelectGetLength(textSel_);
        }
        printf("selected text: %d\n", length);
        return 0;
      }
      case Op::Type: {
        // Replacing selected text is one undo step: the deletion and the typing share this begin
        // and end, so a single undo brings the old text back.
        int rc = zpSelectUndoBegin(select_, "Typing");
        if (rc) return rc;
        if (textSel_) rc = deleteSelection();
        int32_t typed = 0;
        TvTextPos after;
        if (!rc) rc = tvtoolTypeText(doc_, caret(), step.text, typingFont_, typingSize_, &typed, &after);
        if (!rc) placeCaret(after);
        zpSelectUndoEndMark(select_);
        if (!rc) printf("typed: %d\n", typed);
        return rc;
      }
      case Op::Keystrokes: {
        // Here the deletion is an undo step of its own, closed before the keystrokes are typed one
        // by one.
        if (textSel_) {
          int rc = zpSelectUndoBegin(select_, "Delete");
          if (!rc) rc = deleteSelection();
          zpSelectUndoEndMark(select_);
          if (rc) return rc;
        }
        int32_t typed = 0;
        double median = 0;
        int rc = tvtoolTypeKeystrokes(doc_, caret(), step.text, typingFont_, typingSize_, &typed, &median);
        if (!rc) printf("typed: %d\nkeystroke median: %.3f ms\n", typed, median);
        return rc;
      }
      case Op::DeleteText: {
        int rc = zpSelectUndoBegin(select_, "Delete");
        if (rc) return rc;
        int32_t n = static_cast<int32_t>(v[0]), moved = 0;
        // Selected text takes precedence, and the count N is then not used.
        if (textSel_) {
          moved = zpTLSelectGetLength(textSel_);
          rc = deleteSelection();
        } else if (n > 0) {
          TvTextPos at = caret();
          // Deleting forwards would remove the very character that marks the caret, so the caret
          // is first moved past the range. Deleting backwards leaves that character alone and
          // needs no such move. In both cases the number deleted is what the stepping reported,
          // not the number asked for.
          placeCaret(tvtoolStepPos(at, n, &moved));
          rc = tvtoolDeleteText(doc_, at, moved);
        } else {
          TvTextPos from = tvtoolStepPos(caret(), n, &moved);
          rc = tvtoolDeleteText(doc_, from, moved);
        }
        zpSelectUndoEndMark(select_);
        if (!rc) printf("deleted: %d\n", moved);
        return rc;
      }
      case Op::SetSize: {
        if (int rc = needSelection(step)) return rc;
        int rc = zpSelectUndoBegin(select_, "Font Size");
        if (rc) return rc;
        rc = zpTLSelectSetFontSize(textSel_, v[0]);
        if (!rc) rc = reflowSelection();
        zpSelectUndoEndMark(select_);
        return rc;
      }
      case Op::SetSuperscript: {
        if (int rc = needSelection(step)) return rc;
        int rc = zpSelectUndoBegin(select_, "Superscript");
        if (rc) return rc;
        rc = zpTLSelectEnumChars(
            textSel_, [](ZPVisual* character, ZPTLine* line, int32_t, void*) { return zpTLSetCharAttrib(line, character, 1); },
            nullptr);
        if (!rc) {
          zpTLSelectRelayout(textSel_);
          rc = reflowSelection();
        }
        zpSelectUndoEndMark(select_);
        return rc;
      }
      case Op::SetSpaceAfter: {
        // Works without selected text: the paragraph is the one at the caret, or the one where the
        // selection starts if there is one.
        TvTextPos at = caret();
        ZPTLine* line = at.line;
        int32_t index = 0;
        if (textSel_) zpTLSelectGetStart(textSel_, &line, &index);
        int rc = zpSelectUndoBegin(select_, "Paragraph Spacing");
        if (rc) return rc;
        rc = zpTLSetParaRealAttr(line, "SpaceAfter", v[0]);
        if (!rc) rc = zpTLReflow(line, 0, nullptr);
        zpSelectUndoEndMark(select_);
        return rc;
      }
      case Op::SetFont:
      case Op::SetBold:
      case Op::SetItalic:
      case Op::SetColour: {
        if (int rc = needSelection(step)) return rc;
        // Handed to the helpers so that they can lay the text out again after their change. Colour
        // goes without it, as it leaves the widths of the characters and so the line breaks alone.
        auto reflow = [this] { return reflowSelection(); };
        if (step.kind->op == Op::SetFont) return tvtoolSetFontStep(const_cast<TvArgs&>(args_), doc_, textSel_, step.file, reflow);
        if (step.kind->op == Op::SetBold) return tvtoolSetStyleStep(doc_, textSel_, 1, reflow);
        if (step.kind->op == Op::SetItalic) return tvtoolSetStyleStep(doc_, textSel_, 2, reflow);
        return tvtoolSetColourStep(doc_, textSel_, v[0], v[1], v[2]);
      }
      case Op::FormatHtml: {
        if (int rc = needSelection(step)) return rc;
        return tvtoolFormatHtmlStep(doc_, textSel_, step.text, [this] { return reflowSelection(); });
      }
      case Op::CopyText:
      case Op::CopyHtml: {
        if (int rc = needSelection(step)) return rc;
        ZPTLCopy* copy = zpTLCopy(textSel_);
        ichar* out = nullptr;
        // Each stage runs only if the one before gave a result, and both buffers are freed
        // whatever happened, so a single test of utf8 covers a failure anywhere in the row.
        if (copy) out = step.kind->op == Op::CopyHtml ? zpTLCopyToHTML(copy, doc_) : zpTLCopyToText(copy);
        char* utf8 = out ? istrtoUTF8Alloc(out) : nullptr;
        free(copy);
        free(out);
        if (!utf8) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        printf("%s\n", utf8);
        free(utf8);
        return 0;
      }
      case Op::VAlign:
      case Op::SplitParagraphs:
      case Op::MergeVertically: return blocks(step);
      default:
        return 0;
    }
  }

  // The text-block steps, each one undo step: on the selected text boxes, else on the caret's box.
  int blocks(const Step& step) {
    int32_t count = 0;
    ZPVisual** picked = zpSelectGetGalleys(select_, 0, &count);
    // A null array is an error only if one was recorded; otherwise no box is selected and the
    // caret's box is used.
    if (!picked && dvkErrorGetCode()) return dvkErrorGetCode();
    std::vector<ZPVisual*> list(picked, picked + count);
    free(picked);
    if (list.empty() && box_) list.push_back(&box_->group.header);
    if (list.empty()) {
      dvkErrorSet(__FILE__, __LINE__, DVK_ERR_DOES_NOT_EXIST, "%s: no text box is selected", step.kind->name);
      return DVK_ERR_DOES_NOT_EXIST;
    }
    const int32_t n = static_cast<int32_t>(list.size());
    const char* label = step.kind->op == Op::VAlign ? "Text Box Alignment"
                        : step.kind->op == Op::SplitParagraphs ? "Split Text Blocks" : "Join Text Blocks";
    int rc = zpSelectUndoBegin(select_, label);
    if (rc) return rc;
    std::vector<ZPTLine*> chains;
    int32_t boxes = 0;  // the boxes the chains hold before they are cut apart
    // Has to run after the split or join and before zpTLGalleyUnlinkAll(): once the boxes are cut
    // apart, a chain no longer leads from its first box to the others. A null chain counts as no
    // box.
    auto countBoxes = [&] {
      for (ZPTLine* chain : chains) boxes += chain ? zpTLCountBoxes(zpTLGetFirstLine(chain)) + 1 : 0;
    };
    if (step.kind->op == Op::VAlign) {
      rc = zpTLBlocksSetVAlign(list.data(), n, static_cast<uint8_t>(step.code));
    } else if (step.kind->op == Op::SplitParagraphs) {
      // The chains are collected before any is split, so the loop that changes the boxes does not
      // read from them. After a failure the remaining chains are skipped, yet the undo step is
      // still closed below.
      for (ZPVisual* v : list) chains.push_back(reinterpret_cast<ZPTextGalley*>(v)->firstLine);
      for (ZPTLine* chain : chains)
        if (!rc && chain) rc = zpTLGalleySplitParas(chain);
      countBoxes();
      for (ZPTLine* chain : chains)
        if (!rc && chain) rc = zpTLGalleyUnlinkAll(chain);
    } else {
      ZPTLine* chain = zpTLBlocksLink(list.data(), n);
      chains.push_back(chain);
      rc = chain ? zpTLGalleyJoin(chain) : 0;
      // Boxes beside one another stay apart: said, not a failure.
      if (rc == ZPTL_ERR_JOIN) {
        printf("not joined: %s\n", dvkErrorGetMessage());
        // A recorded error left in place would be taken for a new one later: this function and the
        // undo step read dvkErrorGetCode() to tell "nothing there" from a failure.
        dvkErrorClear();
        rc = 0;
      }
      countBoxes();
      if (!rc && chain) rc = zpTLGalleyUnlinkAll(chain);
    }
    zpSelectUndoEndMark(select_);
    if (rc) return rc;
    // Reached only on success. A block step that follows without a new selection works on the
    // caret's box, or fails if there is none.
    zpSelectClear(select_);
    if (step.kind->op == Op::VAlign) {
      printf("aligned: %d\n", n);
    } else {
      printf("boxes: %d\n", boxes);
    }
    return 0;
  }

  // Sends the text operations to text() and runs the object steps itself. After a text step that
  // worked, the changes of the caret's story are taken over before the next step.
  int one(const Step& step) {
    const float* v = step.value;
    if (isTextOp(step.kind->op)) {
      int rc = text(step);
      if (!rc && box_) tvtoolTakeChanges(zpGalleyGetFirstLine(box_));
      return rc;
    }
    switch (step.kind->op) {
      case Op::SelectAll:
      case Op::SelectRect: {
        // The page is settled before the old selection is cleared, so a page that cannot be used
        // leaves the selection as it was.
        if (int rc = usePage(step, step.page)) return rc;
        zpSelectClear(select_);
        int rc = 0;
        if (step.kind->op == Op::SelectAll) {
          rc = zpSelectAll(select_, page_);
        } else {
          ZPRect r{std::max(v[1], v[3]), std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2])};
          rc = zpSelectInRect(select_, page_, &r);
        }
        if (!rc) printf("selected: %u\n", zpSelectCount(select_));
        return rc;
      }
      case Op::Move: return zpSelectMoveBy(select_, v[0], v[1], page_);
      case Op::Rotate: return zpSelectRotate(select_, v[0] * kRadians, centre(), page_);
      case Op::Skew: return zpSelectSkew(select_, v[0] * kRadians, centre(), page_);
      case Op::Scale: {
        ZPPoint c = centre();
        return zpSelectScaleBy(select_, c, v[0], v[1], c, page_, 1);
      }
      case Op::Align: {
        // The reference is the selection's own box, not the page: "align left" lines the objects
        // up with the leftmost edge among them.
        ZPRect reference = bounds();
        return zpSelectAlign(select_, &reference, page_, step.code);
      }
      case Op::Distribute: return zpSelectDistribute(select_, page_, step.code);
      case Op::Group: return zpSelectGroup(select_, page_, nullptr);
      case Op::Ungroup: return zpSelectUngroup(select_, page_, nullptr);
      case Op::Clip: return zpSelectMakeClip(select_, page_, nullptr);
      case Op::Unclip: return zpSelectReleaseClip(select_, page_, nullptr);
      case Op::Front: return zpSelectBringToFront(select_, page_, nullptr);
      case Op::Back: return zpSelectSendToBack(select_, page_, nullptr);
      case Op::Forward: return tvtoolObjCmdRun(select_, page_, TvObjCmd::Forward);
      case Op::Backward: return tvtoolObjCmdRun(select_, page_, TvObjCmd::Backward);
      case Op::Hide: return tvtoolObjCmdRun(select_, page_, TvObjCmd::Hide);
      case Op::ShowAll: return tvtoolObjCmdRun(select_, page_, TvObjCmd::ShowAll);
      case Op::Lock:
      case Op::UnlockAll:
      case Op::ClipAdd:
      case Op::ClipRemove:
      case Op::Border:
      case Op::Background:
      case Op::Arrows:
      case Op::NoFill:
      case Op::NoLine: return tvtoolObjStyleRun(doc_, select_, page_, objStyle(step.kind->op), v);
      case Op::Delete: {
        // This call answers 1 when something was deleted and 0 when there was nothing to delete.
        // The 1 has to be turned into 0, because run() takes any other value for a failure and
        // would stop the script.
        int rc = zpSelectDelete(select_, page_, zpGStrTr("Delete"), nullptr);
        if (rc == 1) return 0;
        if (rc == 0) printf("nothing to delete\n");
        return rc;
      }
      case Op::Extract: {
        // The selected objects of their page as a one-page PDF of their own.
        int32_t count = 0;
        ZPVisual** visuals = zpSelectGetVisArray(select_, &count);
        if (!visuals) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        int rc = zpPageSaveVisualsAsPdf(doc_, visuals, count, page_, step.file.c_str(), 0);
        free(visuals);
        if (!rc) printf("extracted: %d\n", count);
        return rc;
      }
      case Op::Copy: {
        char path[512] = {};
        int rc = zpSelectCopy(select_, page_, path, 0);
        if (!rc && path[0]) printf("clipboard: %s\n", path);
        return rc;
      }
      case Op::Paste: {
        if (int rc = usePage(step, step.page)) return rc;
        // usePage() has just succeeded, so held_ has an entry for page_ and the lookup cannot add
        // a null page.
        ZPRect target = held_[page_]->cropBox;
        ZPRect out{};
        int mode = 0;
        int rc = zpSelectPaste(select_, page_, step.file.empty() ? nullptr : step.file.c_str(), &target, &out, 0, &mode,
                               nullptr);
        if (!rc) printf("pasted: %u\n", zpSelectCount(select_));
        return rc;
      }
      case Op::Undo: {
        // The label is copied before the undo runs, since afterwards the step it belongs to is no
        // longer the one on top of the stack.
        std::string label = zpSelectUndoGetLabel(select_);
        ZPUndoInfo* info = zpSelectUndoRun(select_);
        if (!info) {
          if (dvkErrorGetCode()) return dvkErrorGetCode();
          printf("nothing to undo\n");
          return 0;
        }
        zpUndoInfoFree(info);
        // What was selected may be gone; the caret finds its character again or goes to the end.
        dropSelection();
        printf("undone: %s\n", label.c_str());
        return 0;
      }
      case Op::DrawLine:
      case Op::DrawRect:
      case Op::DrawEllipse:
      case Op::DrawPolygon:
      case Op::SetDash: {
        if (step.draw.hasPage)
          if (int rc = usePage(step, step.page)) return rc;
        // Without a page of its own the step uses the current one; readScript() has made sure that
        // an earlier step set it, so held_ has its page.
        return tvtoolRunDrawStep(select_, held_[page_], page_, step.draw);
      }
      case Op::SetFill:
      case Op::SetStroke:
      case Op::SetWidth:
      case Op::SetOpacity: return tvtoolObjAttrRun(select_, page_, objAttr(step.kind->op), v);
      case Op::Redo:
        // An undone step is gone: the editor keeps no redo stack.
        printf("nothing to redo: undone steps are not kept\n");
        return 0;
      default:  // the text steps, which text() runs
        break;
    }
    return 0;
  }

  const TvArgs& args_;
  ZPDoc* doc_;
  ZPSelect* select_;
  // Keyed by page number from 0, with one reference for each page.
  std::map<int32_t, ZPPage*> held_;
  // The page of the last step that named one, counted from 0 while scripts count from 1. Text
  // steps leave it alone.
  int32_t page_ = -1;
  // Text steps.
  TvEditorDoc* editor_;
  // The script types as one editor: its smart-quotes steps set this session's options.
  ZPTypingScope typing_;
  // The text box the caret is in; its chain of lines is the story that typing and deleting work
  // on.
  ZPTextGalley* box_ = nullptr;
  ZPTextGalley* lastBox_ = nullptr;  // the last box new-text-box or link-text-box made
  ZPFont* boxFont_ = nullptr;         // the font and size of new-text-box
  float boxSize_ = 12;
  // The character just after the caret, or null for the end of the story. It belongs to the text
  // and is not freed here; caret() looks for it in the chain before using it, as an undo may have
  // removed it.
  ZPVisual* caretAfter_ = nullptr;
  // Owned here and released with free(); null while there is only a caret.
  ZPTLSelect* textSel_ = nullptr;
  ZPFont* typingFont_ = nullptr;  // a new box's font and size; NULL and 0: those of the text
  float typingSize_ = 0;
};

}  // namespace

// Returns 2 for a bad command line or script and for a step refused as a usage error.
int tvtoolEditObjects(TvArgs& args) {
  const char* script = args.value("script");
  if (!script) return tvtoolUsageError(args.command, "--script FILE is needed");
  std::vector<Step> steps;
  if (!readScript(args, script, &steps)) return 2;
  // A single text step anywhere is enough to take the editor's way for the whole script, and
  // text-block steps count as such.
  bool text = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return isTextOp(s.kind->op); });
  if (!text) return tvtoolEditAndSave(args, [&](ZPDoc* doc) { return Runner(args, doc).run(steps); });

  // Text is edited on pages opened as the editor opens them.
  const char* out = args.positional[1];
  EngineScope engine(args.password());
  if (engine.status) return tvtoolError();
  TvEditorDoc editor(args.positional[0]);
  if (!editor.doc) return tvtoolOpenError();
  ZPDoc* doc = editor.core();
  int rc = 0;
  {
    // The inner block ends the Runner, and with it the held pages and the text selection, before
    // the document is saved.
    Runner runner(args, doc, &editor);
    rc = runner.run(steps);
  }
  // The usage message is already printed, so tvtoolError() is left out. The file is saved only if
  // every step succeeded; a script that fails part of the way does not reach the save.
  if (rc == TVTOOL_USAGE_REFUSED) return 2;
  if (!rc) rc = editor.save(out);
  if (rc) return tvtoolError();
  printf("pages: %d\nsaved: %s\n", doc->pageCount, out);
  return 0;
}
