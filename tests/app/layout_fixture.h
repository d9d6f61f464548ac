// The screens' button layouts read back from the top button context of a fresh application
// object, with the special-scene table a case gives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/app_fixture.h"

namespace apptest {

class LayoutTest : public AppTest {
 protected:
  using Ids = std::vector<int32_t>;
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CQuillon>();
  }
  Ids TopIds() const {
    Ids out;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { out.push_back(b.id); });
    return out;
  }
  void SetSST(const std::string& text) {
    app->specialScenes.Init();
    app->specialScenes.Parse(text.c_str());
  }
  std::unique_ptr<CQuillon> app;
};

}  // namespace apptest
