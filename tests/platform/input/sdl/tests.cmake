# The SDL backend's tests drive SDL itself: its scancodes and real events.
pkg_check_modules(INPUT_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
set(TEST_DEPS plat_input PkgConfig::INPUT_TEST_SDL2)
set(TEST_TIMEOUT 60)
