// The demo's route read from the scenario tool's listing, and the clicks that read it.
#include "tests/support/demo_route.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/support/demo_layout.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_env.h"

namespace testenv {

namespace {

// Frames of the virtual clock.
constexpr int kFrameMs = int(GameScript::kFrameMs);
// New game: the title fades out and the first part sets its scene up.
constexpr int kStartMs = 1500;
// A page reveals two frames a character at the new game's text speed; the spare time covers the
// window coming up and a voice's start.
constexpr int kMsPerCharacter = 2 * kFrameMs;
constexpr int kPageSpareMs = 800;
// The choice strips come in after their question's page.
constexpr int kChoiceSpareMs = 1500;
// The name dialog opens over the scene; after it closes the scene goes on.
constexpr int kNameDialogMs = 1500;
constexpr int kNameClosedMs = 500;
// The default length of a transition or screen effect when flag 41 does not give one: the
// longest one the engine has (blinds, 180 frames), and some.
constexpr int kEffectMs = 3000;
// The date page takes a click once it is up.
constexpr int kDatePageMs = 3000;
// Any other command: a picture shown or hidden, a fade of the standing characters...
constexpr int kCommandMs = 300;
// A map comes up once its part's last page is turned; a destination taken, it stays for its
// leave frames (60) before the next part begins.
constexpr int kMapMs = 1000;
constexpr int kMapLeaveMs = 1500;
// The scan code of Escape, which closes the name dialog with the name in it.
constexpr int kEscape = 0x01;

// The commands whose length flag 41 gives (in milliseconds) or kEffectMs when it does not.
const char* const kTimedCommands[] = {"ChangeBackground", "StartScreenEffect", "CrossFadeImage",
                                      "CrossFadeImage2", "CrossFadeToWhite", "CrossFadeToBlack",
                                      "CutToWhite", "CutToBlack"};
// Commands that run for a time of their own and end by themselves, with room to spare (an
// extended command by its sub-operation's name).
struct Lasting {
  const char* name;
  int ms;
};
const Lasting kLastingCommands[] = {
    {"CutInAnimation", 5000}, {"ShowKGCutIn", 1500},
    {"PlayMovie", 5000},      {"PlayBridgeMovie", 4000},
};
// The commands that take no time of their own.
const char* const kInstantCommands[] = {"AssignFlag", "SCFUNC", "SCCOMP", "GotoIf", "PlayBGM",
                                        "ChangeBGM", "StopBGM", "PlaySE", "PlaySELoop",
                                        "StopSELoop", "PlayBGCV", "PlayVoice", "SetFCG"};

struct Part {
  PartId id;
  std::string type;                 // plain, choice, passover, map or a number
  int parameter = 0;                // a map's type, a choice's time limit
  std::vector<PartId> successors;   // empty: the route's end
  std::vector<std::vector<std::string>> commands;  // words; quoted texts without their quotes
  std::map<std::string, size_t> labels;            // label -> index of the command after it
};

// The words of a listing line: quoted texts are one word each (escapes kept as written).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string w;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) w += line[i++];
        w += line[i];
      }
      ++i;
      out.push_back("\"" + w);  // a leading quote marks a text
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
      out.push_back(w);
    }
  }
  return out;
}

int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The longest text of a command in any language, in characters.
int LongestText(const std::vector<std::string>& words) {
  int n = 0;
  for (const std::string& w : words)
    if (!w.empty() && w[0] == '"') n = std::max(n, CodePoints(w) - 1);
  return n;
}

bool ParseSuccessors(const std::vector<std::string>& w, size_t at, std::vector<PartId>* out) {
  if (at >= w.size()) return false;
  if (w[at] == "end") return true;
  if (at + 2 >= w.size() || w[at].size() != 1) return false;
  const char act = w[at][0];
  const int scene = std::atoi(w[at + 1].c_str());
  std::vector<std::string> parts;
  if (w[at + 2].front() == '[') {
    for (size_t i = at + 2; i < w.size(); ++i) {
      std::string p = w[i];
      if (!p.empty() && p.front() == '[') p.erase(0, 1);
      const bool last = !p.empty() && p.back() == ']';
      if (last) p.pop_back();
      if (!p.empty()) parts.push_back(p);
      if (last) break;
    }
  } else {
    parts.push_back(w[at + 2]);
  }
  for (const std::string& p : parts)
    if (p != "-") out->push_back(PartId{act, scene, std::atoi(p.c_str())});
  return !out->empty();
}

// The parts of a "scenario dis" listing, or an error.
std::map<std::string, Part> ReadListing(const std::string& text, std::string* error) {
  std::map<std::string, Part> parts;
  std::istringstream in(text);
  std::string line;
  char act = 'A';
  Part* current = nullptr;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (w.size() == 1 && w[0].back() == ':') {  // a label, at the line's start
      if (current) current->labels[w[0].substr(0, w[0].size() - 1)] = current->commands.size();
      continue;
    }
    if (!indented) {
      current = nullptr;
      if (w[0] == "act" && w.size() >= 2) act = w[1][0];
      if (w[0] != "part") continue;
      if (w.size() < 4) {
        *error = "short part line: " + line;
        return {};
      }
      Part p;
      p.id = PartId{act, std::atoi(w[1].c_str()), std::atoi(w[2].c_str())};
      p.type = w[3];
      if (w.size() > 4 && w[4] != "->" && w[4][0] != '"') p.parameter = std::atoi(w[4].c_str());
      size_t arrow = 0;
      while (arrow < w.size() && w[arrow] != "->") ++arrow;
      if (!ParseSuccessors(w, arrow + 1, &p.successors)) {
        *error = "unreadable successor: " + line;
        return {};
      }
      current = &(parts[p.id.name()] = p);
      continue;
    }
    if (!current) continue;
    current->commands.push_back(w);
  }
  return parts;
}

std::string Listing(const std::filesystem::path& data, std::string* error) {
  TempDir tmp;
  const std::filesystem::path out = tmp / "listing.scn";
  const std::string command = shell_quote(tool_path("scenario").string()) + " dis " +
                              shell_quote(data.string()) + " >" + shell_quote(out.string()) +
                              " 2>/dev/null";
  if (run(command) != 0) {
    *error = "scenario dis failed on " + data.string();
    return {};
  }
  return read_file(out);
}

bool In(const char* const* begin, const char* const* end, const std::string& name) {
  for (const char* const* p = begin; p != end; ++p)
    if (name == *p) return true;
  return false;
}

// The time of a command of kLastingCommands, else 0.
int LastingMs(const std::vector<std::string>& c) {
  const std::string& name = c[0] == "Extended" && c.size() >= 2 ? c[1] : c[0];
  for (const Lasting& l : kLastingCommands)
    if (name == l.name) return l.ms;
  return 0;
}

std::map<std::string, Part> ReadParts(const std::filesystem::path& data, std::string* error) {
  const std::string text = Listing(data.empty() ? demo_install_dir() / "data.fpk" : data, error);
  if (!error->empty()) return {};
  return ReadListing(text, error);
}

}  // namespace

std::string PartId::name() const {
  return std::string(1, act) + " " + std::to_string(scene) + " " + std::to_string(part);
}

int DemoRoute::count(RouteStop::Kind kind) const {
  int n = 0;
  for (const RouteStop& s : stops) n += s.kind == kind;
  return n;
}

std::vector<ScenarioVoice> demo_voices(std::string* error, const std::filesystem::path& data) {
  error->clear();
  std::vector<ScenarioVoice> out;
  for (const auto& [name, p] : ReadParts(data, error)) {
    for (const auto& c : p.commands) {
      if ((c[0] == "PlayVoice" && c.size() >= 3) ||
          (c[0] == "Extended" && c.size() >= 4 && (c[1] == "CharacterVoice" || c[1] == "500"))) {
        const size_t at = c[0] == "Extended" ? 2 : 1;
        out.push_back(
            ScenarioVoice{std::atoi(c[at].c_str()), std::atoi(c[at + 1].c_str()), p.id});
      } else if (c[0] == "ShowMessage" && c.size() >= 2) {
        for (size_t i = 2; i + 1 < c.size(); ++i)
          if (c[i] == "voice")
            out.push_back(
                ScenarioVoice{std::atoi(c[1].c_str()), std::atoi(c[i + 1].c_str()), p.id});
      }
    }
  }
  return out;
}

DemoRoute demo_route(const PartId& target, const std::filesystem::path& data) {
  DemoRoute route;
  const std::map<std::string, Part> parts = ReadParts(data, &route.error);
  if (!route.error.empty()) return route;

  PartId at{'A', 0, 0};
  int lead = kStartMs;
  int effectMs = 0;  // flag 41: the next transition's or effect's length
  auto stop = [&](RouteStop::Kind kind, int ms) {
    route.stops.push_back(RouteStop{kind, at, lead + ms});
    lead = 0;
  };
  for (int entered = 0; entered < 500; ++entered) {
    route.parts.push_back(at);
    if (at == target) {
      route.tail_ms = lead;
      return route;
    }
    const auto found = parts.find(at.name());
    if (found == parts.end()) {
      route.error = "the route enters " + at.name() + ", which the listing does not have";
      return route;
    }
    const Part& p = found->second;
    std::vector<PartId> next = p.successors;
    bool jumped = false;  // a part jumped to runs even when the way passes it over
    if (p.type == "map") {
      // A map part opens its map as soon as it is entered: its commands do not run.
    } else if (p.type == "choice") {
      int longest = 0;
      for (const auto& c : p.commands) longest = std::max(longest, LongestText(c));
      stop(RouteStop::choice, longest * kMsPerCharacter + kChoiceSpareMs);
    } else {
      for (size_t i = 0; i < p.commands.size(); ++i) {
        const std::vector<std::string>& c = p.commands[i];
        const std::string& op = c[0];
        if (op == "ShowMessage") {
          stop(RouteStop::page, LongestText(c) * kMsPerCharacter + kPageSpareMs);
        } else if (op == "EnterName") {
          stop(RouteStop::name_entry, kNameDialogMs);
          lead = kNameClosedMs;
        } else if (op == "Wait" && c.size() >= 2) {
          lead += std::abs(std::atoi(c[1].c_str()));
        } else if (op == "AssignFlag" && c.size() >= 3 && c[1] == "41") {
          effectMs = std::atoi(c[2].c_str());
        } else if (op == "Extended" && c.size() >= 2 &&
                   (c[1] == "ChangeDate" || c[1] == "AdvanceDate")) {
          // The date page stays long unless clicked away.
          stop(RouteStop::page, kDatePageMs);
        } else if (const int ms = LastingMs(c)) {
          lead += ms;
        } else if (In(std::begin(kTimedCommands), std::end(kTimedCommands), op)) {
          lead += (effectMs > 0 ? effectMs : kEffectMs) + kCommandMs;
          effectMs = 0;
        } else if (op == "GotoIf" && c.size() >= 3) {
          // A jump forward is taken (the demo's guards pass over their fallback pages); a jump
          // back is a loop, left after its last round.
          const auto label = p.labels.find(c[2]);
          if (label != p.labels.end() && label->second > i) i = label->second - 1;
        } else if (op == "JumpPartIf" && c.size() >= 3) {
          next = {PartId{at.act, at.scene, std::atoi(c[2].c_str())}};
          jumped = true;
          break;
        } else if (op == "EndScene") {
          break;
        } else if (!In(std::begin(kInstantCommands), std::end(kInstantCommands), op)) {
          lead += kCommandMs;
        }
      }
    }
    // A map after its part's pages: the place of the first destination, which is the button of
    // the destination whose index is one less than the part's tens digit.
    if (p.type == "map" && !next.empty() && !jumped) {
      const int place = next.front().part / 10;
      const int type = p.parameter >= 0 && p.parameter < 3 ? p.parameter : 0;
      if (place < 1 || place > 5) {
        route.error = "the map of " + at.name() + " has no place for part " +
                      std::to_string(next.front().part);
        return route;
      }
      stop(RouteStop::map, kMapMs);
      route.stops.back().x = demo_layout::kMapPlace[type][place - 1][0];
      route.stops.back().y = demo_layout::kMapPlace[type][place - 1][1];
      lead = kMapLeaveMs;
    }
    // Passed-over parts are gone through without running them.
    for (int hops = 0; hops < 50 && !jumped && !next.empty(); ++hops) {
      const auto n = parts.find(next.front().name());
      if (n == parts.end() || n->second.type != "passover" || next.front() == target) break;
      next = n->second.successors;
    }
    if (next.empty()) {
      route.error = "the route ends after " + at.name() + " before " + target.name();
      return route;
    }
    at = next.front();
  }
  route.error = "no way to " + target.name() + " within 500 parts";
  return route;
}

GameScript& read_demo_route(
    GameScript& s, const DemoRoute& route,
    const std::function<void(GameScript&, const RouteStop&)>& before_stop) {
  auto frames = [](int ms) { return (ms + kFrameMs - 1) / kFrameMs; };
  for (const RouteStop& stop : route.stops) {
    s.wait(frames(stop.lead_ms));
    if (before_stop) before_stop(s, stop);
    if (stop.kind == RouteStop::name_entry) {
      s.scan_key(kEscape);
    } else if (stop.kind == RouteStop::map) {
      s.click(stop.x, stop.y).answer_query(true);
    } else {
      s.click(kDemoReadX, kDemoReadY);
    }
  }
  return s.wait(frames(route.tail_ms));
}

}  // namespace testenv
