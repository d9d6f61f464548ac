set(TEST_LABELS threaded)
