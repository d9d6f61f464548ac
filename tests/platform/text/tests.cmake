# The converters are per thread; one test runs them on several threads at once.
set(TEST_LABELS threaded)
