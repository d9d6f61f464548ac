set(FUZZ_DEPS scenario)
