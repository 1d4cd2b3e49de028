// tvtool edit IN OUT --script FILE
//
// Runs a script of object-editing steps on the document as the object tool makes them (each step
// one undo step on the document's stack), then saves. The whole script is read and checked before
// the document is opened, so that a bad line changes nothing.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_transform.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

#include "tools/tvtool/tvtool.h"

namespace {

enum class Op {
  SelectAll, SelectRect, Move, Rotate, Skew, Scale, Align, Distribute, Group, Ungroup, Clip, Unclip,
  Front, Back, Delete, Copy, Paste, Undo, Redo
};

// A step's name, its operation, how many words follow it (a range), and the text that names them.
struct StepKind {
  const char* name;
  Op op;
  int minWords;
  int maxWords;
  const char* words;
};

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
    {"delete", Op::Delete, 0, 0, ""},
    {"copy", Op::Copy, 0, 0, ""},
    {"paste", Op::Paste, 1, 2, "PAGE [CLIPBOARD-FILE]"},
    {"undo", Op::Undo, 0, 0, ""},
    {"redo", Op::Redo, 0, 0, ""},
};

struct Step {
  const StepKind* kind = nullptr;
  int line = 0;
  int32_t page = 0;     // 1-based, for the steps that name one
  float value[4] = {};  // numbers in order
  char code = 0;        // align code, distribute direction
  std::string file;     // paste from a clipboard file
};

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
  bool selected = false;  // a selecting step came before
  for (int line = 1; std::getline(in, text); line++) {
    std::istringstream split(text);
    std::vector<std::string> words;
    for (std::string w; split >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    const StepKind* kind = nullptr;
    for (const StepKind& k : kSteps)
      if (words[0] == k.name) kind = &k;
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
    if (kind->op == Op::SelectAll || kind->op == Op::SelectRect || kind->op == Op::Paste) {
      const std::string& p = words[1];
      char* end = nullptr;
      long value = std::isdigit(static_cast<unsigned char>(p[0])) ? std::strtol(p.c_str(), &end, 10) : 0;
      if (!end || *end || value < 1 || value > 1000000) return bad(("PAGE '" + p + "' is not a page number").c_str());
      step.page = static_cast<int32_t>(value);
      first = 2;
      selected = true;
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
    if (kind->op == Op::Distribute) {
      if (words[1] != "h" && words[1] != "v") return bad(("distribute takes h or v, not '" + words[1] + "'").c_str());
      step.code = words[1] == "h" ? 1 : 2;
      first = 2;
    }
    for (size_t i = first; i < words.size(); i++) {
      // Factors stay within what a page can show; degrees and points within the largest page.
      float limit = kind->op == Op::Scale ? 1000.0f : 14400.0f;
      if (!parseFloat(words[i], limit, &step.value[i - first]))
        return bad(("'" + words[i] + "' is not a number (at most " + std::to_string(static_cast<int>(limit)) + ")").c_str());
    }
    if (kind->op == Op::Scale && (std::fabs(step.value[0]) < 1e-3f || std::fabs(step.value[1]) < 1e-3f))
      return bad("scale factors must not be 0");
    if (kind->op == Op::Skew && std::fabs(step.value[0]) >= 89.0f) return bad("skew takes less than 89 degrees");
    bool needsSelection = kind->op != Op::SelectAll && kind->op != Op::SelectRect && kind->op != Op::Paste &&
                          kind->op != Op::Undo && kind->op != Op::Redo;
    if (needsSelection && !selected)
      return bad((std::string(kind->name) + " needs a selection: select-all or select-rect first").c_str());
    steps->push_back(step);
  }
  return true;
}

constexpr double kRadians = 3.14159265358979323846 / 180.0;

// Runs the steps on the document. 0, TVTOOL_USAGE_REFUSED after a usage error, or the error code.
class Runner {
 public:
  Runner(const TvArgs& args, ZPDoc* doc) : args_(args), doc_(doc), select_(zpDocGetSelect(doc)) {}
  ~Runner() {
    for (auto& [index, page] : held_) zpPageRelease(page);
  }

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
    if (n > doc_->pageCount) {
      tvtoolUsageError(args_.command, "line %d: page %d: %s has %d pages", step.line, n, args_.positional[0],
                       doc_->pageCount);
      return TVTOOL_USAGE_REFUSED;
    }
    int32_t index = n - 1;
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

  ZPPoint centre() {
    ZPRect box = bounds();
    return ZPPoint{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  }

  int one(const Step& step) {
    const float* v = step.value;
    switch (step.kind->op) {
      case Op::SelectAll:
      case Op::SelectRect: {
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
      case Op::Delete: {
        int rc = zpSelectDelete(select_, page_, zpGStrTr("Delete"), nullptr);
        if (rc == 1) return 0;
        if (rc == 0) printf("nothing to delete\n");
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
        ZPRect target = held_[page_]->cropBox;
        ZPRect out{};
        int mode = 0;
        int rc = zpSelectPaste(select_, page_, step.file.empty() ? nullptr : step.file.c_str(), &target, &out, 0, &mode,
                               nullptr);
        if (!rc) printf("pasted: %u\n", zpSelectCount(select_));
        return rc;
      }
      case Op::Undo: {
        std::string label = zpSelectUndoGetLabel(select_);
        ZPUndoInfo* info = zpSelectUndoRun(select_);
        if (!info) {
          if (dvkErrorGetCode()) return dvkErrorGetCode();
          printf("nothing to undo\n");
          return 0;
        }
        zpUndoInfoFree(info);
        printf("undone: %s\n", label.c_str());
        return 0;
      }
      case Op::Redo:
        // An undone step is gone: the editor keeps no redo stack.
        printf("nothing to redo: undone steps are not kept\n");
        return 0;
    }
    return 0;
  }

  const TvArgs& args_;
  ZPDoc* doc_;
  ZPSelect* select_;
  std::map<int32_t, ZPPage*> held_;
  int32_t page_ = -1;
};

}  // namespace

int tvtoolEditObjects(TvArgs& args) {
  const char* script = args.value("script");
  if (!script) return tvtoolUsageError(args.command, "--script FILE is needed");
  std::vector<Step> steps;
  if (!readScript(args, script, &steps)) return 2;
  return tvtoolEditAndSave(args, [&](ZPDoc* doc) { return Runner(args, doc).run(steps); });
}
