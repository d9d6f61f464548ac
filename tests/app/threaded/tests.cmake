# The draw thread under load, also run under ThreadSanitizer.
set(TEST_DEPS app)
set(TEST_LABELS threaded)
