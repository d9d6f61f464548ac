// Whole-program runs of the backlog over the demo's pages: opened on the first choice, it shows
// the question once, in its own newest row, and none of the message window under its picture;
// closed, the choice's page comes back as it was.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_layout.h"
#include "tests/support/demo_route.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// Rectangles of the backlog where its rows put nothing and no character stands in the scene
// under it: the message window's face and the window's top edge with the name plate's row.
struct Area {
  const char* what;
  int left, top, right, bottom;
};
constexpr Area kWindowAreas[] = {
    {"the face", 10, 500, 150, 640},
    {"the window's top edge", 560, 540, 820, 558},
};

// Where two frames differ inside a rectangle; empty when they agree.
std::string Difference(const Frame& a, const Frame& b, const Area& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if ((a.at(x, y) & 0xFFFFFF) != (b.at(x, y) & 0xFFFFFF))
        return "at " + std::to_string(x) + "," + std::to_string(y);
  return "";
}

TEST(BacklogRun, OverTheChoiceTheWindowIsNotDrawnUnderTheBacklogAndComesBackAfterIt) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  // The route up to the part after the first choice: the page before it and the choice itself.
  testenv::DemoRoute route = testenv::demo_route({'A', 7, 0});
  ASSERT_TRUE(route.error.empty()) << route.error;
  size_t choice = 0;
  while (choice < route.stops.size() && route.stops[choice].kind != testenv::RouteStop::choice)
    ++choice;
  ASSERT_TRUE(choice > 0 && choice < route.stops.size());
  ASSERT_EQ(route.stops[choice - 1].kind, testenv::RouteStop::page);

  GameScript s = GameScript().wait(60);
  s.click(kNewGameX, kTitleMenuY);
  size_t stopIndex = 0;
  int pageBacklog = -1, choicePage = -1, choiceBacklog = -1, choiceBack = -1;
  auto openAndClose = [](GameScript& g, int* open, int* back) {
    g.key("bklog").wait(60);
    *open = g.frame() - 2;
    g.button(1, true).wait(2).button(1, false).wait(60);
    *back = g.frame() - 2;
  };
  testenv::read_demo_route(s, route, [&](GameScript& g, const testenv::RouteStop&) {
    const size_t at = stopIndex++;
    int pageBack = -1;
    if (at == choice - 1) {
      g.wait(60);
      openAndClose(g, &pageBacklog, &pageBack);
    } else if (at == choice) {
      g.wait(60);
      choicePage = g.frame() - 2;
      openAndClose(g, &choiceBacklog, &choiceBack);
    }
  });
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(pageBacklog) + "," + std::to_string(choicePage) + "," +
                       std::to_string(choiceBacklog) + "," + std::to_string(choiceBack));
  ASSERT_EQ(run.run(), 0) << run.report();

  const Frame page = run.frame(choicePage), open = run.frame(choiceBacklog);
  EXPECT_FALSE(testenv::same_page(page, open)) << "the backlog did not open over the choice";
  // Opened on the page before, the backlog hides the window as it should: over the choice's
  // scene, the same pixels.
  const Frame reference = run.frame(pageBacklog);
  for (const Area& a : kWindowAreas)
    EXPECT_EQ(Difference(open, reference, a), "") << a.what << " shows under the backlog";
  EXPECT_TRUE(testenv::same_page(page, run.frame(choiceBack))) << "the choice's page after it";
}

}  // namespace
