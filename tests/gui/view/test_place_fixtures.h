// What the resize and place tests share: PDF objects written by hand and the engine's contexts
// with message boxes answered and recorded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "platform/gui/msgbox.h"

namespace placetest {

inline std::string streamObject(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class EngineTest : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  std::vector<std::string> messages;
  int answer = IDOK;  // what every message box answers
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    SetMessageBoxHook([this](const wxString& text, unsigned) {
      messages.push_back(text.utf8_string());
      return answer;
    });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    dvkErrorClear();
  }
  bool shown(const std::string& part) const {
    for (const auto& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace placetest
