// Writing the demo generators' outputs: every picture and sound goes to disk the same way, and a
// failure names the file on standard error so the build says which output is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes replace path whole; false (reported) when they cannot be written.
bool WriteArtFile(const std::string& path, const std::vector<uint8_t>& bytes);
// 0xAARRGGBB pixels, rows width apart, as a PNG with alpha.
bool SaveArtPng(const std::string& path, const uint32_t* pixels, int width, int height);
// The same pixels as a 24-bit bottom-up BMP (alpha dropped), the form the ".bmp" names promise.
bool SaveArtBmp(const std::string& path, const uint32_t* pixels, int width, int height);
// Mono 16-bit samples at rate, as Ogg Vorbis of the quality given in the logical stream serial.
bool SaveArtOgg(const std::string& path, const std::vector<int16_t>& pcm, int rate, float quality,
                uint32_t serial);
