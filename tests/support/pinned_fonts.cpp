/*
 * Writes a fontconfig configuration into a temporary folder and points FONTCONFIG_FILE at it,
 * through one function that both entry points share.
 */
#include "tests/support/pinned_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/test_env.h"

namespace testenv {

namespace {

// The folder (and fontconfig's cache in it) lives until the process ends.
void pin(bool chinese) {
  // The static initialiser runs on the first call only and serves both entry points, so the first
  // call's choice stays: pin(false) and then pin(true) leaves the wqy folder out.
  static std::unique_ptr<TempDir> dir = [chinese] {
    auto d = std::make_unique<TempDir>();
    write_file(*d / "fonts.conf",
               "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
               "  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n" +
                   std::string(chinese ? "  <dir>/usr/share/fonts/truetype/wqy</dir>\n" : "") +
                   "  <cachedir>" + (*d / "cache").string() +
                   "</cachedir>\n"
                   "</fontconfig>\n");
    setenv("FONTCONFIG_FILE", (*d / "fonts.conf").c_str(), 1);
    return d;
  }();
}

}  // namespace

void pin_fontconfig() {
  pin(false);
}

void pin_fontconfig_with_chinese() {
  pin(true);
}

}  // namespace testenv
