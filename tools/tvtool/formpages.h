// The pages of a document held for the commands that change its form: each page taken once and
// given back when the holder goes, so that the form-field records read from them stay valid while
// the values are set and the document is saved.
#pragma once
#include <vector>

struct ZPDoc;
struct ZPPage;

struct TvFormPages {
  std::vector<ZPPage*> pages;

  TvFormPages() = default;
  TvFormPages(const TvFormPages&) = delete;
  TvFormPages& operator=(const TvFormPages&) = delete;
  ~TvFormPages();

  // Takes every page of doc, reading its field records when readFields is set. 0, or the error
  // (a page that cannot be taken, a field tree past its bounds); pages taken stay held.
  int takeAll(ZPDoc* doc, bool readFields);
  // Whether a record of the held pages has a value its stored appearance does not show.
  bool anyDirty() const;
  // The appearances of the dirty records of the held pages, the one path of the commands that
  // change values: each gets an appearance that shows its new value ('appearance: NAME written'),
  // and a check box or radio button that has the appearance of the state it now shows keeps it.
  // Where no appearance can show the value (one this version cannot build) the form's
  // NeedAppearances is set so that readers build it (*asked then true). 0 or the error.
  int refreshAppearances(ZPDoc* doc, bool* asked);
};
