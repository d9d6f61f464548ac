# The cut-in animation and the date page draw the demo's pictures from its built install folder.
set(BENCH_DEPS scenario)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL add_dependencies bench_cutin demo)
