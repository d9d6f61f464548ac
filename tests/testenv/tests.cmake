# The test support itself: the sandbox against the application's own start-up steps, the runner
# with a stand-in program, the script builder and the fixture pictures.
set(TEST_DEPS testenv_game)
# The generated install takes the demo's system voices; one test runs over the demo itself.
cmake_language(DEFER CALL add_dependencies test_testenv demo fpk kg profile tables)
