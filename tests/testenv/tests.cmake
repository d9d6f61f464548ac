# The test support itself: the sandbox against the application's own start-up steps, the runner
# with a stand-in program, the script builder and the fixture pictures.
set(TEST_DEPS testenv_game)
cmake_language(DEFER CALL add_dependencies test_testenv fpk kg profile tables)
