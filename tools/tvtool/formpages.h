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
  // The appearances of the dirty records of the held pages: a check box or radio button whose
  // appearance has a stream for the state it now shows needs none; others are rebuilt
  // (zpAcroFormUpdateAppearance), and where this version cannot build one the form's
  // NeedAppearances is set so that readers build it from the value (*asked then true). 0 or the
  // error.
  int refreshAppearances(ZPDoc* doc, bool* asked);
};
