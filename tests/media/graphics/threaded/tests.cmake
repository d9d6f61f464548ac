# The picture loader decodes on a thread of its own while the tests take and ask from theirs.
set(TEST_LABELS threaded)
