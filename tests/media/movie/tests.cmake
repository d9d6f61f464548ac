# The archives are made with the fpk tool; playback runs the movie thread.
set(TEST_LABELS threaded)
cmake_language(DEFER CALL add_dependencies test_media_movie fpk)
