set(BENCH_DEPS app)
# The smoke run only checks that the loop runs; a second is enough.
if(QUILLON_SANITIZE STREQUAL "")
  cmake_language(DEFER CALL set_tests_properties bench_run_loop_smoke PROPERTIES
    ENVIRONMENT QUILLON_BENCH_SECONDS=1)
endif()
