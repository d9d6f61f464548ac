# Runs the built game over the built demo install folder, recorded with the profile tool.
set(BENCH_DEPS "")
cmake_language(DEFER CALL add_dependencies bench_startup quillon demo profile)
