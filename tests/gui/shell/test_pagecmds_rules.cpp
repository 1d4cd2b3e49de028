// The picture chooser's first type from the kept "Image Dialog"/"Image Format".
#include <gtest/gtest.h>

#include "gui/shell/orvalounek.h"

namespace {

TEST(PageCommandRules, TheKeptPictureTypeIsTakenOnlyWhenTheChooserHasIt) {
  const struct {
    const char* kept;
    int filter;  // 0-based in the chooser's list
  } cases[] = {{"1", 0}, {"3", 2}, {"5", 4}, {"0", 0}, {"6", 0}, {"7", 0}, {"-1", 0}, {"", 0}, {"TIFF", 0}, {"2x", 0}};
  for (const auto& c : cases) EXPECT_EQ(InitialImageFilter(c.kept), c.filter) << c.kept;
}

}  // namespace
