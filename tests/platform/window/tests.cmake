# The SDL smoke test pushes SDL events into the window layer's real SDL backend.
pkg_check_modules(WINDOW_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
set(TEST_DEPS plat_window plat_image PkgConfig::WINDOW_TEST_SDL2)
set(TEST_LABELS threaded)
