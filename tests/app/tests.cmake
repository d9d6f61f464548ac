# The install trees of these tests are built with the fpk, kg, profile and tables tools.
set(TEST_DEPS app)
cmake_language(DEFER CALL add_dependencies test_app fpk kg profile tables)
