// What qpdf reads of the links and article threads the tool rectangles wrote: shared by the
// rectangle tests with and without a window.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "gui/view/orvalounekrect.h"
#include "tool_testutil.h"

namespace rectstest {

// The view as a tool rectangle sees it: a layout, the document and mouse mode it answers, and the
// client areas it was asked to paint again.
class RecordingRectHost : public OrvaloRectHost {
 public:
  explicit RecordingRectHost(COrvaloUnekViewLayout& layout, ZPDoc* doc = nullptr, int mode = 0)
      : doc(doc), mode(mode), m_layout(layout) {}
  COrvaloUnekViewLayout& GetRectLayout() override { return m_layout; }
  ZPDoc* GetRectDoc() override { return doc; }
  DVKDoc* GetRectEditorDoc() override { return editor; }
  int GetRectMouseMode() override { return mode; }
  void InvalidateClientRect(const ViewRect& client, bool) override { invalidated.push_back(client); }
  wxDC* GetPaintDC() override { return nullptr; }

  ZPDoc* doc;
  DVKDoc* editor = nullptr;  // the editor document over doc, when a test makes one
  int mode;
  std::vector<ViewRect> invalidated;

 private:
  COrvaloUnekViewLayout& m_layout;
};

// One line for each annotation of each page: its page, Subtype, "near" when its Rect is within
// 1 pt of want (else the Rect), its action and the action's destination page and fit.
inline std::string LinksOf(const TempDir& dir, const std::string& file, double left, double bottom, double right,
                           double top) {
  char want[160];
  std::snprintf(want, sizeof want, "[%.3f, %.3f, %.3f, %.3f]", left, bottom, right, top);
  const std::string script = std::string(R"(
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
pages = {p["object"]: p["pageposfrom1"] for p in d["pages"]}
want = )") + want + R"(
for p in d["pages"]:
    for ref in val(p["object"]).get("/Annots", []):
        a = val(ref)
        act = val(a.get("/A"))
        dest = val(act.get("/D"))
        near = all(abs(x - y) <= 1 for x, y in zip(a["/Rect"], want))
        print(p["pageposfrom1"], a["/Subtype"], "near" if near else a["/Rect"], act["/S"], pages.get(dest[0]), dest[1])
)";
  const std::string judge = dir.file("links.py");
  writeFile(judge, script);
  return pythonOnQpdfJson(dir, "links", judge, file);
}

// The article threads: their number, the first thread's ring of beads (by N, and whether V of the
// first is the last), its title, the pages of its beads and whether the pages' B list them.
inline std::string ThreadsOf(const TempDir& dir, const std::string& file) {
  const std::string script = R"(
import json, sys
d = json.load(open(sys.argv[1]))
objs = d["qpdf"][1]
val = lambda r: objs.get("obj:" + r, {}).get("value") if isinstance(r, str) and r.endswith(" R") else r
root = val(objs["trailer"]["value"]["/Root"])
threads = root.get("/Threads", [])
print("threads", len(threads))
t = threads[0]
first = val(t)["/F"]
ring, b = [], first
while len(ring) < 10:
    ring.append(b)
    assert val(b)["/T"] == t
    b = val(b)["/N"]
    if b == first: break
print("beads", len(ring), "back", val(first)["/V"] == ring[-1])
print("title", val(val(t).get("/I"))["/Title"])
pages = {p["object"]: p["pageposfrom1"] for p in d["pages"]}
print("pages", sorted(set(pages[val(b)["/P"]] for b in ring)))
for p in d["pages"]:
    listed = val(p["object"]).get("/B", [])
    if listed: print("listed on", p["pageposfrom1"], sorted(listed) == sorted(ring))
)";
  const std::string judge = dir.file("threads.py");
  writeFile(judge, script);
  return pythonOnQpdfJson(dir, "threads", judge, file);
}

}  // namespace rectstest
