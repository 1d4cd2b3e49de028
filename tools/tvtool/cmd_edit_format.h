// The format-html step of tvtool edit --script: a formatted fragment (strong, em, u, span styles,
// p, ul and li) applied to the current text selection, whose text the fragment's text stands for.
#pragma once
#include <functional>
#include <string>

struct ZPDoc;
struct ZPTLSelect;

// One undo step "Format Text"; reflow lays the selection's chain out again inside it. Prints the
// number of format records applied. 0 or the error code (a fragment that does not parse:
// DVK_ERR_PARSING with the parser's message).
int tvtoolFormatHtmlStep(ZPDoc* doc, ZPTLSelect* selection, const std::string& fragment,
                         const std::function<int()>& reflow);
