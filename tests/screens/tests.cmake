# The install trees of the gallery definition tests are built with the fpk and tables tools.
set(TEST_DEPS screens)
cmake_language(DEFER CALL add_dependencies test_screens fpk tables)
