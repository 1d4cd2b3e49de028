// Page loops of the editing commands: the pages of a RANGE argument, and an edit of each page that
// goes on past a page that fails.
#pragma once
#include <cstdint>
#include <functional>
#include <set>

struct TvArgs;
struct ZPDoc;

// The 1-based pages of range, every page of the document without one. 0 or the range's error.
int tvtoolPagesOf(const char* range, int32_t pageCount, std::set<int64_t>* pages);

// Opens IN, runs edit on each page n (1-based) of range (NULL: every page) and saves OUT, as
// tvtoolEditAndSave. A page whose edit fails is left as it is, its error printed as
// "page N: error CODE: MESSAGE"; the others are still done and OUT is written, with exit status 1.
int tvtoolEditPages(const TvArgs& args, const char* range, const std::function<int(ZPDoc* doc, int64_t n)>& edit);
