# Whole-program runs: the game executable started headless over sandboxes. Each run is a child
# process, so these tests are slow next to the others and are kept in a folder (label "game")
# of their own; ctest spreads them over its jobs like every other test.
set(TEST_DEPS testenv_game)
set(TEST_TIMEOUT 600)
cmake_language(DEFER CALL add_dependencies test_game quillon demo fpk kg profile tables)
