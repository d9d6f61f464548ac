# The tool tests run the built fpk, kg and hmp programs and read their output with the game's
# own readers; zlib writes the small PNG fixtures.
find_package(ZLIB REQUIRED)
set(TEST_DEPS foundation ZLIB::ZLIB)
cmake_language(DEFER CALL add_dependencies test_tools fpk kg hmp)
cmake_language(DEFER CALL add_dependencies test_tools tables)
cmake_language(DEFER CALL add_dependencies test_tools scenario_tool)
