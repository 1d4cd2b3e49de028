// Active-document access without a main frame: every look-up answers "none".
#include <gtest/gtest.h>

#include "gui/view/activedoc.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/appfolders.h"

TEST(ActiveDoc, WithoutAFrameThereIsNoActiveDocument) {
  EXPECT_EQ(GetActiveDoc(), nullptr);
  EXPECT_EQ(GetDocPdf(nullptr), nullptr);
  EXPECT_EQ(GetDocView(nullptr), nullptr);
  EXPECT_EQ(GetViewCurPage(nullptr), -1);
  EXPECT_EQ(GetActiveViewCurPage(), -1);
  EXPECT_EQ(zpActiveDocGetPageCount(), 0);
  EXPECT_EQ(GetActiveDocPathUtf8(), nullptr);
  char name[8] = "garbage";
  EXPECT_EQ(GetActiveDocNameGui(name, sizeof name), name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetActiveDocNameGui(nullptr, 0), nullptr);
}

TEST(ActiveDoc, DocumentAndViewLookUpsFollowTheirObjects) {
  auto* doc = new COrvaloUnekDoc;
  auto* view = new COrvaloUnekView;
  view->SetDocument(doc);
  EXPECT_EQ(GetDocView(doc), view);
  EXPECT_EQ(GetDocPdf(doc), nullptr);  // not loaded
  EXPECT_EQ(GetViewCurPage(view), -1);  // no pages shown yet
  delete view;  // takes the document with it
}

TEST(ActiveDoc, TheEngineAsksTheWindowForTheActiveDocument) {
  InstallActiveDocAccess();
  // Without a main frame the engine's look-ups give no path and an empty name.
  EXPECT_EQ(GetActiveDocPath(), nullptr);
  char name[16] = "stale";
  GetActiveDocName(name, sizeof name);
  EXPECT_STREQ(name, "");
  SetActiveDocPathProvider(nullptr);
}
