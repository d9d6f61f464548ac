# The demo game played in-process over a copy of its built install folder.
set(TEST_DEPS testenv_game scenario)
cmake_language(DEFER CALL add_dependencies test_demo demo fpk kg profile tables)
