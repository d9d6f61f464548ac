# A real SDL window on a display of its own, driven by xdotool.
set(TEST_DEPS plat_dialog plat_input plat_text)
set(TEST_TIMEOUT 60)
