set(TEST_LABELS threaded)
pkg_check_modules(TEST_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
set(TEST_DEPS media_sound PkgConfig::TEST_VORBISFILE)
