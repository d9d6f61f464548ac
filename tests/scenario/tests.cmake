# The install trees of these tests are built with the fpk and kg tools.
set(TEST_DEPS scenario)
cmake_language(DEFER CALL add_dependencies test_scenario fpk kg)
