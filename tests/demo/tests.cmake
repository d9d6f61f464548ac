# The demo game played in-process over a copy of its built install folder.
set(TEST_DEPS testenv_game scenario)
cmake_language(DEFER CALL add_dependencies test_demo demo fpk kg profile tables)
# The scenario tool's names of the commands, for the route's report of the commands it lacks.
cmake_language(DEFER CALL target_sources test_demo PRIVATE
  "${PROJECT_SOURCE_DIR}/tools/scenario/scenario_ops.cpp")
