set(FUZZ_DEPS foundation)
