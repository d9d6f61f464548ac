# The extras screens played in-process over a copy of the demo's built install folder.
set(TEST_DEPS testenv_game screens)
cmake_language(DEFER CALL add_dependencies test_screens_extras demo fpk kg profile tables)
