# The character viewer in-process over a copy of the demo's install folder.
set(TEST_DEPS testenv_game)
cmake_language(DEFER CALL add_dependencies test_screens_kgview demo fpk kg profile tables)
