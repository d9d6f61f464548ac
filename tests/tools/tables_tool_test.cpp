// The tables tool: the line ends it writes for each kind, and the input it refuses (leaving no
// output) because the game would drop it without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// out is filled only if wrote is true; the flag keeps a missing output apart from an empty one.
struct ToolRun {
  int status;
  std::string err;
  bool wrote;
  std::string out;
};

// The table text goes in on standard input and the output path is an argument. The folder lives
// only as long as this call, so everything a test needs is read into the result before returning.
ToolRun RunTables(const std::string& kind, const std::string& input) {
  testenv::TempDir dir;
  testenv::write_file(dir / "in.txt", input);
  const std::string cmd = "'" + testenv::tool_path("tables").string() + "' " + kind + " '" +
                          (dir / "out.tbl").string() + "' < '" + (dir / "in.txt").string() +
                          "' 2> '" + (dir / "err").string() + "'";
  ToolRun r;
  r.status = testenv::run(cmd);
  r.err = testenv::read_file(dir / "err");
  r.wrote = fs::exists(dir / "out.tbl");
  if (r.wrote) r.out = testenv::read_file(dir / "out.tbl");
  return r;
}

// Gives n names, p0.kg to p(n-1).kg, each with its line end, to reach a table's limit exactly or
// pass it by one.
std::string Lines(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "p" + std::to_string(i) + ".kg\n";
  return s;
}

TEST(TablesTool, LineEndsPerKind) {
  struct Case {
    const char* kind;
    std::string in, out;
  };
  // CR LF, a lone LF and a lone CR each end a line, and a last line without an end gets one. In
  // the image row the lone CR after b.kg is an empty line and is kept: ids follow line positions,
  // so dropping it would move c.kg from id 3 to id 2.
  const Case cases[] = {
      {"image", "a.bmp\nb.kg\r\n\rc.kg", "a.bmp\r\nb.kg\r\n\r\nc.kg\r\n"},
      {"se", "a.ogg\r\nb.wav\rc.ogg\n", "a.ogg\nb.wav\nc.ogg\n"},
      {"bgm", "/ comment with words\nm.ogg\n", "/ comment with words\nm.ogg\n"},
      {"movie", "op.mpg", "op.mpg\n"},
      {"chara", "hero\r\nナレーション\r\n", "hero\nナレーション\n"},
      {"replace", "!BMP\r\na.kg\r\n# note\r\n", "!BMP\na.kg\n# note\n"},
      {"cvdiv", "3:120,250\r\n0:5\r\n\r\n", "3:120,250\n0:5\n\n"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTables(c.kind, c.in);
    EXPECT_EQ(0, r.status) << c.kind << ": " << r.err;
    EXPECT_EQ(c.out, r.out) << c.kind;
  }
}

TEST(TablesTool, RefusesWhatTheGameWouldDrop) {
  struct Case {
    const char* kind;
    std::string in;
    const char* message;
  };
  const Case cases[] = {
      {"image", Lines(8001), "line 8001: the table has ids 0..7999"},
      {"bgm", Lines(61), "ids 0..59"},
      {"chara", Lines(301), "ids 0..299"},
      {"replace", "!BMP\na.kg\n!PICTURES\nb.kg\n", "line 3: unknown section \"!PICTURES\""},
      {"cvdiv", "3:120\n120:5\n", "line 2: expected CHARACTER:VOICE"},
      {"cvdiv", "-1:5\n", "line 1: expected"},
      {"cvdiv", "3:120,0\n", "\"0\" is no voice number"},
      {"cvdiv", "3:99999999999\n", "\"99999999999\" is no voice number"},
      {"cvdiv", "3 120\n", "expected CHARACTER:VOICE"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTables(c.kind, c.in);
    EXPECT_EQ(1, r.status) << c.kind << " " << c.message;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_FALSE(r.wrote) << c.kind << " " << c.message;
  }
  // The other side of the limit: 8000 lines end at id 7999 and are accepted.
  EXPECT_EQ(0, RunTables("image", Lines(8000)).status);
}

TEST(TablesTool, WarnsWhenANameIsFollowedByMoreText) {
  const ToolRun r = RunTables("se", "click.ogg loud\n/ a comment\n");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.err.find("line 1: only \"click.ogg\" is read")) << r.err;
  // A line that starts with "/" is a comment in this kind, so its extra words draw no warning. In
  // the chara kind below, the slash is read as a name.
  EXPECT_EQ(std::string::npos, r.err.find("line 2")) << r.err;
  const ToolRun c = RunTables("chara", "/ slash is a name here\n");
  EXPECT_NE(std::string::npos, c.err.find("only \"/\" is read")) << c.err;
}

TEST(TablesTool, CommandLine) {
  // An unknown kind and a missing output path both count as a wrong command line.
  EXPECT_EQ(2,
            testenv::run("'" + testenv::tool_path("tables").string() + "' pictures x 2>/dev/null"));
  EXPECT_EQ(2, testenv::run("'" + testenv::tool_path("tables").string() + "' image 2>/dev/null"));
  EXPECT_EQ(0, testenv::run("'" + testenv::tool_path("tables").string() + "' --help >/dev/null"));
}

}  // namespace
