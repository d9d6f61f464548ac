# The in-process game with its real draw thread, also run under ThreadSanitizer.
set(TEST_DEPS testenv_game)
set(TEST_LABELS threaded)
cmake_language(DEFER CALL add_dependencies test_testenv_threaded demo fpk kg profile tables)
