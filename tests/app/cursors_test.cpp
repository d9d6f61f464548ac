// The game's three pointer shapes: loaded from the current folder, replaced without leaking,
// and shown by index.
#include <gtest/gtest.h>

#include <memory>

#include "app/quillon.h"
#include "platform/window/window.h"
#include "tests/app/app_fixture.h"
#include "tests/support/cursor_file.h"

namespace {

using CursorsTest = apptest::AppTest;

TEST_F(CursorsTest, LoadedFromTheCurrentFolderReplacedAndShownByIndex) {
  const std::string cursor = testenv::CursorFile(
      testenv::Dib2x2({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 1, 1);
  testenv::write_file(install() / "normal.cur", cursor);
  testenv::write_file(install() / "push.cur", cursor);
  testenv::write_file(install() / "cross.cur", "damaged");
  {
    auto owner = std::make_unique<CQuillon>();
    CQuillon& app = *owner;
    app.cursorIndex = 2;
    // Five loads in a row leave three shapes alive (the leak checker sees the old ones freed).
    for (int i = 0; i < 5; ++i) app.pointerShapes.Load();
    EXPECT_EQ(app.cursorIndex, 0);
    ASSERT_NE(app.cursors[0], nullptr);
    ASSERT_NE(app.cursors[1], nullptr);
    EXPECT_NE(app.cursors[0], app.cursors[1]);
    EXPECT_EQ(app.cursors[2], nullptr);  // a file that does not load: no shape

    struct Case {
      int index;
      plat::CursorHandle shown;
    } cases[] = {{0, app.cursors[0]}, {1, app.cursors[1]}, {2, nullptr}, {-1, nullptr},
                 {1, app.cursors[1]}, {3, nullptr}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.index);
      app.services.setCursor(c.index);
      EXPECT_EQ(plat::current_cursor(), c.shown);
    }
    app.services.setCursor(0);
  }
  // The application object frees its shapes, the shown one with them.
  EXPECT_EQ(plat::current_cursor(), nullptr);
}

}  // namespace
