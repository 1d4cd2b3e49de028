// The character-attribute steps of tvtool edit --script (set-font, set-bold, set-italic,
// set-colour) on the current text selection, each one undo step.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct TvArgs;
struct ZPDoc;
struct ZPTLSelect;

// reflow lays the selection's chain out again inside the step's undo group. 0, TVTOOL_USAGE_REFUSED
// after a usage error (set-font naming no font), or the error code.
int tvtoolSetFontStep(TvArgs& args, ZPDoc* doc, ZPTLSelect* selection, const std::string& name,
                      const std::function<int()>& reflow);
// style 1 bold (undo label "Bold"), 2 italic ("Italic"): the family member of that style.
int tvtoolSetStyleStep(ZPDoc* doc, ZPTLSelect* selection, int32_t style, const std::function<int()>& reflow);
// Components from 0 to 1, DeviceRGB.
int tvtoolSetColourStep(ZPDoc* doc, ZPTLSelect* selection, float r, float g, float b);
