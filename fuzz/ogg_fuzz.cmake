set(FUZZ_DEPS media_sound)
