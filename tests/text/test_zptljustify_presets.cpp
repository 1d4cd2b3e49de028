// Starting parameters of the line-break search by alignment letter, and re-parenting the
// segments of a candidate chain.
#include <gtest/gtest.h>

#include "pdf/zpsettings.h"
#include "text/zptljustify_internal.h"
#include "text/zptljustify_presets.h"

namespace {

// Checks two helpers of the line-break search without building any document. The preset tests fill
// a zeroed ZPJustifyPreset for an alignment letter and compare it field by field through
// expectPreset, with the process-wide line mode first off and then on. The last test re-parents
// nodes of a chain made on the stack.
struct PresetCase {
  int letter;
  ZPJustifyPreset want;
};

void expectPreset(const ZPJustifyPreset& got, const ZPJustifyPreset& want, int letter) {
  SCOPED_TRACE(testing::Message() << "letter " << char(letter));
  EXPECT_FLOAT_EQ(got.p1, want.p1);
  EXPECT_FLOAT_EQ(got.p2, want.p2);
  EXPECT_FLOAT_EQ(got.p3, want.p3);
  EXPECT_FLOAT_EQ(got.p4, want.p4);
  EXPECT_EQ(got.p5, want.p5);
  EXPECT_EQ(got.p6, want.p6);
  EXPECT_FLOAT_EQ(got.p7, want.p7);
  EXPECT_FLOAT_EQ(got.p8, want.p8);
}

TEST(JustifyPresets, EachLetterGetsItsRow) {
  // The table holds only with this mode off, so it is set here and not taken as found.
  zpSetReflowLineMode(0);
  const ZPJustifyPreset justified{0.95f, 1.5f, 0.925f, 1.1f, 8, 3, 110, 0.5f};
  const PresetCase cases[] = {
      {'A', justified},
      {'F', justified},
      {'f', justified},
      {'C', {1, 1, 1, 2, 0, 100, 200, 0.5f}},
      {'L', {1, 100, 1, 100, 1, 3, 200, 0.5f}},
      {'R', {1, 100, 1, 100, 1, 3, 200, 0.5f}},
      // Outside the table only the line penalty is set.
      {'X', {0, 0, 0, 0, 0, 0, 0, 0.5f}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0.5f}},
  };
  for (const PresetCase& c : cases) {
    // Zeroed first, so a field that the call leaves alone shows as 0, as for 'X'.
    ZPJustifyPreset p{};
    EXPECT_EQ(zpJustifyPresets(c.letter, &p), 0);
    expectPreset(p, c.want, c.letter);
  }
}

TEST(JustifyPresets, TightSpacingLowersTheMinimaOfAnyLetter) {
  // The earlier mode is kept and put back at the end, since other tests share it.
  uint8_t old = zpSetReflowLineMode(1);
  ZPJustifyPreset centred{};
  EXPECT_EQ(zpJustifyPresets('C', &centred), 1);
  // Against the plain 'C' row only p1 and p3 differ, lowered from 1 to 0.6 and 0.5.
  expectPreset(centred, {0.6f, 1, 0.5f, 2, 0, 100, 200, 0.5f}, 'C');
  ZPJustifyPreset other{};
  EXPECT_EQ(zpJustifyPresets('?', &other), 1);
  expectPreset(other, {0.6f, 0, 0.5f, 0, 0, 0, 0, 0.5f}, '?');
  zpSetReflowLineMode(old);
}

TEST(JustifyPresets, ReplaceParentMovesOnlyTheFirstNodesChildren) {
  JLine first{}, segment{}, otherOwner{}, itsSegment{}, replacement{};
  first.owner = &first;
  segment.owner = &first;
  otherOwner.owner = &otherOwner;
  itsSegment.owner = &otherOwner;
  first.next = &segment;
  segment.next = &otherOwner;
  otherOwner.next = &itsSegment;
  // Nodes are matched by the owner that first had, not by their place in the chain.
  EXPECT_EQ(zpJustifyReplaceParent(&first, &replacement), &first);
  EXPECT_EQ(first.owner, &replacement);
  EXPECT_EQ(segment.owner, &replacement);
  EXPECT_EQ(otherOwner.owner, &otherOwner);
  EXPECT_EQ(itsSegment.owner, &otherOwner);

  // A chain that closes on itself is walked once round.
  itsSegment.next = &first;
  // The call above moved both owners, so they are reset before the closed chain is walked.
  first.owner = segment.owner = &first;
  EXPECT_EQ(zpJustifyReplaceParent(&first, &replacement), &first);
  EXPECT_EQ(segment.owner, &replacement);
  EXPECT_EQ(zpJustifyReplaceParent(nullptr, &replacement), nullptr);
}

}  // namespace
