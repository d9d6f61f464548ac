// The demo's route as a player reads it, for whole-program runs that go deep into it: the parts
// from the first one (A 0 0) up to a given part, read from the scenario listing of the built
// data.fpk ("scenario dis"), and the input that gets there from the title's New Game: every page
// turned with a click, each choice's first option clicked, on a map the place of the first
// destination clicked and its question answered Yes, the name dialog closed with its default
// name.
//
//   testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
//   ASSERT_TRUE(route.error.empty()) << route.error;
//   testenv::GameScript s;
//   s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY);
//   testenv::read_demo_route(s, route);  // the cursor is now where the target part begins
//
// The script has no eyes: each click waits for what the listing says comes before it (the
// page's reveal, waits, transitions and effects, with room to spare), so parts added to the
// route are followed without anyone counting their pages. A command whose time the table in
// demo_route.cpp does not know gets a default allowance; give it a row when it takes longer.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_script.h"

namespace testenv {

// The demo title's New Game button.
constexpr int kDemoNewGameX = 100, kDemoNewGameY = 630;
// Where the route's clicks go: above the message window, so they turn pages, and inside the
// first choice's strip (rows 64..118, or 66..120 in the three-choice layout), so they pick it.
constexpr int kDemoReadX = 640, kDemoReadY = 100;

struct PartId {
  char act = 'A';
  int scene = 0, part = 0;
  bool operator==(const PartId& o) const {
    return act == o.act && scene == o.scene && part == o.part;
  }
  std::string name() const;  // "A 9 0"
};

// One place on the route that waits for the player.
struct RouteStop {
  enum Kind { page, choice, name_entry, map };
  Kind kind = page;
  PartId part;
  int lead_ms = 0;  // what runs between the previous stop and this one: waits, transitions...
  int x = 0, y = 0;  // a map: the point of the place taken
};

struct DemoRoute {
  std::vector<RouteStop> stops;  // up to the target, whose own commands are not included
  std::vector<PartId> parts;     // the parts entered in order, the target last
  int tail_ms = 0;               // what runs after the last stop before the target begins
  std::string error;             // empty when the target was reached
  int count(RouteStop::Kind kind) const;
};

// The route from A 0 0 to target in the scenario of data (the built demo's data.fpk when empty).
// Choices take their first option and conditional part jumps their first target, the way the
// first options lead; conditional jumps within a part are taken forward and not back (guards
// pass over their fallback pages, loops end); passed-over parts are passed over.
DemoRoute demo_route(const PartId& target, const std::filesystem::path& data = {});

// A voice the scenario plays: a page's "voice N" of its speaker, PlayVoice's, or the extended
// command CharacterVoice's (character B, voice A).
struct ScenarioVoice {
  int character = 0, voice = 0;
  PartId part;
};
// Every voice the scenario of data (the built demo's data.fpk when empty) names; error is set
// when the listing cannot be read.
std::vector<ScenarioVoice> demo_voices(std::string* error, const std::filesystem::path& data = {});

// Appends the input that reads the route, starting just after New Game was clicked; the cursor
// is left on the frame the target part begins (give or take the allowances' spare time).
// before_stop, when given, is called at every stop once its lead has passed (the page, choice,
// dialog or map is up), before the stop's own input, with the script to add to; what it adds
// must leave the game as it found it.
GameScript& read_demo_route(
    GameScript& s, const DemoRoute& route,
    const std::function<void(GameScript&, const RouteStop&)>& before_stop = {});

}  // namespace testenv
