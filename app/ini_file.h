// Reading "name=value" settings files with "[section]" headers, the way the configuration file
// "Quillon.ini" is written by hand or by the installer.
#pragma once

#include <cstddef>
#include <cstdint>

// The value of key in section (both matched without regard to ASCII case; blanks around key
// and value and one pair of enclosing quotes dropped) into buffer, cut to size - 1 bytes; the
// default text when the file, the section or the key is missing. Returns the length copied.
size_t GetIniString(const char* path, const char* section, const char* key, const char* defaultText,
                    char* buffer, size_t size);
// The value as an integer: optional sign, then "0x" hexadecimal, "0o" octal, "0b" binary or
// decimal digits, up to the first other character (wrapping at 32 bits); defaultValue when the
// key is missing or its value empty.
int32_t GetIniInt(const char* path, const char* section, const char* key, int32_t defaultValue);
// Sets key in section to value (the key's line replaced, else added at the end of the section,
// else a new section at the end of the file), keeping every other line; the file is replaced in
// one step. False when it cannot be written.
bool WriteIniString(const char* path, const char* section, const char* key, const char* value);
