# Measuring text on the game thread while the draw thread draws, also run under ThreadSanitizer.
set(TEST_DEPS scenario)
set(TEST_LABELS threaded)
