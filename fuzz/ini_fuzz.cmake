set(FUZZ_DEPS app)
