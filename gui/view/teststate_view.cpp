// The page view's objects for the test state.
#include "gui/view/teststate_view.h"

#include <cstdio>
#include <cstdlib>

#include "text/zptlselect.h"
#include "gui/view/orvalohitwnd.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/textlinktool.h"
#include "gui/view/unekselectobj.h"
#include "runtime/ichar.h"
#include "runtime/jsontext.h"
#include "text/zptline.h"

// The hit windows form a linked list that is walked once. A view without an object tool reports 0
// selected rather than "null".
std::string ViewObjectsStateJson(COrvaloUnekView* view, const wxPoint& frameAt) {
  if (!view) return "null";
  const UnekSelectObj* tool = view->FindSelectObj();
  std::string json = "{\"selected\": " + std::to_string(tool ? tool->GetSelectedCount() : 0) + ", \"hitWindows\": [";
  bool first = true;
  for (COrvaloHitWnd* window = view->GetHitWindows(); window; window = window->GetNext()) {
    // Only a window the toolkit shows takes a click.
    if (!window->IsShownOnScreen()) continue;
    // The client origin is taken to the screen and then made relative to the frame. With the
    // origin at screen (300, 200), frameAt (100, 50) and a client size of 40 by 12, the entry is
    // [200, 150, 240, 162], so right and bottom lie one past the last pixel.
    const wxRect r(window->ClientToScreen(wxPoint(0, 0)) - frameAt, window->GetClientSize());
    json += std::string(first ? "" : ", ") + "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
            std::to_string(r.x + r.width) + ", " + std::to_string(r.y + r.height) + "]";
    // Cleared only once an entry is written, so hidden windows ahead of the first shown one leave
    // no stray comma.
    first = false;
  }
  return json + "]}";
}

namespace {

// UTF-8 of a 16-bit text, freed; "" for none. Paragraph marks and line breaks read as "\n".
std::string utf8Of(ichar* text) {
  if (!text) return "";
  // The text belongs to this function, so it is changed in place before the conversion and freed
  // after it.
  for (ichar* u = text; *u; u++)
    if (*u == 13) *u = 10;
  char* utf8 = istrtoUTF8Alloc(text);
  free(text);
  // A failed conversion gives "" as well, and freeing null does nothing.
  std::string out = utf8 ? utf8 : "";
  free(utf8);
  return out;
}

}  // namespace

// Reads the cursor without moving it. utf8Of frees the texts the engine hands out, while the
// ranges they are taken from are freed here.
std::string ViewTextEditorStateJson(COrvaloUnekView* view, int accelTable) {
  CTextEditor* editor = view ? view->FindTextEditor() : nullptr;
  if (!editor) return "null";
  ZPTLine* line = editor->Cursor().CaretLine();
  std::string block, lineText, selected;
  if (line) {
    lineText = utf8Of(zpTLGetText(line));
    if (ZPTLSelect* all = zpTLSelectStory(line)) {
      block = utf8Of(zpTLSelectGetText(all));
      free(all);
    }
    // Without an anchor no range is built and the selection stays "".
    if (editor->Cursor().AnchorLine())
      if (ZPTLSelect* range = editor->Cursor().NewRangeToCaret()) {
        selected = utf8Of(zpTLSelectGetText(range));
        free(range);
      }
  }
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  std::string keys;
  char number[32];
  for (double ms : editor->KeystrokeTimes().Milliseconds()) {
    snprintf(number, sizeof number, "%.3f", ms);
    keys += std::string(keys.empty() ? "" : ", ") + number;
  }
  // Without a caret line the page is -1 and the three texts are empty, but caretIndex is still the
  // cursor's own number, which DropCaret leaves in place; it names a position only while "editing"
  // is true.
  return "{\"editing\": " + flag(line != nullptr) +
         ", \"caretPage\": " + std::to_string(line ? zpTLGetPageNum(line) : -1) +
         ", \"caretIndex\": " + std::to_string(editor->Cursor().CaretIndex()) +
         ", \"caretLine\": " + dvkJsonQuote(lineText) + ", \"block\": " + dvkJsonQuote(block) +
         ", \"selection\": " + dvkJsonQuote(selected) + ", \"caretShown\": " + flag(editor->CaretMark().IsShown()) +
         ", \"framesShown\": " + flag(editor->FramesShown()) +
         ", \"typingRun\": " + flag(editor->TypingRun().IsOpen()) + ", \"accelTable\": " + std::to_string(accelTable) +
         ", \"keystrokeMs\": [" + keys + "]}";
}

std::string ViewTextLinkStateJson(COrvaloUnekView* view) {
  TextLinkTool* tool = view ? view->FindTextLinkTool() : nullptr;
  if (!tool) return "null";
  std::string marks, story;
  for (const TextLinkMark& m : tool->Marks())
    marks += std::string(marks.empty() ? "" : ", ") + "[" + std::to_string(m.page) + ", " + std::to_string(m.number) +
             ", " + std::to_string(m.rect.left) + ", " + std::to_string(m.rect.top) + ", " + std::to_string(m.rect.right) +
             ", " + std::to_string(m.rect.bottom) + "]";
  // Line by line: the chain's first line may be an empty one, where a story selection ends.
  int32_t guard = 0;
  // The guard ends the walk after 4194304 lines, so a chain linked back on itself cannot hang the
  // caller. Nothing is put between the lines: a "\n" in the story comes from a line's own text.
  for (ZPTLine* l = tool->chain ? zpTLGetFirstLine(tool->chain) : nullptr; l && guard < (1 << 22); l = l->next, guard++)
    story += utf8Of(zpTLGetText(l));
  return "{\"boxes\": " + std::to_string(tool->BoxCount()) + ", \"marks\": [" + marks + "], \"story\": " +
         dvkJsonQuote(story) + "}";
}
