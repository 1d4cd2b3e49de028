#include <gtest/gtest.h>

#include "annots/dvkannot.h"
#include "testutil.h"

namespace {

// Two owners' lists joined through a separator, as a document's items and the run context's crop
// boxes are: the search must cross the join and never return the separator.
TEST(AnnotItemSearch, FindsItemsOfAKindAndPageAcrossAJoin) {
  ScopedGlobal global;
  const ZPRect r1{10, 20, 30, 40}, r2{1, 2, 3, 4}, r3{5, 6, 7, 8};
  DVKAnnot* own = dvkAnnotNew(DVK_ANNOT_KIND_IMAGE_BOX, &r1, 0, 0);
  own->next = dvkAnnotNew(DVK_ANNOT_KIND_LINK, &r2, 0, 2);
  DVKAnnot* other = dvkAnnotNew(DVK_ANNOT_KIND_IMAGE_BOX, &r3, 1, 2);
  DVKAnnot* list = dvkAnnotJoinLists(own, other);
  ASSERT_EQ(list, own);

  ZPRect box{};
  int32_t count = -1;
  EXPECT_EQ(dvkAnnotListFind(list, DVK_ANNOT_KIND_IMAGE_BOX, 0, 3, &box, &count), own);
  EXPECT_EQ(count, 0);
  // The box comes out in core order, as the item keeps it.
  EXPECT_EQ(box.left, r1.left);
  EXPECT_EQ(box.bottom, r1.bottom);
  EXPECT_EQ(dvkAnnotListFind(dvkAnnotGetNext(own), DVK_ANNOT_KIND_IMAGE_BOX, 0, 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(dvkAnnotListFind(list, DVK_ANNOT_KIND_IMAGE_BOX, 2, 3, nullptr, nullptr), other);

  // Any kind: the separator between the lists is not an item, and GetNext steps over it.
  DVKAnnot* found = dvkAnnotListFind(list, nullptr, 1, 3, nullptr, nullptr);
  ASSERT_EQ(found, own->next);
  EXPECT_EQ(dvkAnnotGetNext(found), other);
  EXPECT_EQ(dvkAnnotListFind(dvkAnnotGetNext(found), nullptr, 1, 3, nullptr, nullptr), other);
  EXPECT_EQ(dvkAnnotGetNext(other), nullptr);
  EXPECT_EQ(dvkAnnotGetNext(nullptr), nullptr);

  dvkAnnotListFree(list);
  dvkAnnotListFree(other);
}

}  // namespace
