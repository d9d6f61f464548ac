# The install trees of these tests are built with the fpk and kg tools; the reader's tables use
# hand-written files, and one test reads the demo's files as the scenario tool writes them.
# The backlog asks through the query screen; the transitions read the demo's masks.
set(TEST_DEPS scenario screens)
cmake_language(DEFER CALL add_dependencies test_scenario fpk kg scenario_tool demo)
