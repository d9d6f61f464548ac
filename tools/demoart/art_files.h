// Writing the demo generators' outputs: every picture and sound goes to disk the same way, and a
// failure names the file on standard error so the build says which output is missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes replace path whole; false (reported) when they cannot be written.
bool WriteArtFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Little-endian fields, as every file written here keeps them.
void PutArtU16(std::vector<uint8_t>& out, uint32_t v);
void PutArtU32(std::vector<uint8_t>& out, uint32_t v);
// A hit map: u32 width, u32 height, then one button id a pixel, rows width apart (0xFF none).
bool SaveArtHitMap(const std::string& path, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>& ids);
// 0xAARRGGBB pixels, rows width apart, as a PNG with alpha.
bool SaveArtPng(const std::string& path, const uint32_t* pixels, int width, int height);
// The same pixels as a 24-bit bottom-up BMP (alpha dropped), the form the ".bmp" names promise.
bool SaveArtBmp(const std::string& path, const uint32_t* pixels, int width, int height);
// Mono 16-bit samples at rate, as Ogg Vorbis of the quality given in the logical stream serial.
bool SaveArtOgg(const std::string& path, const std::vector<int16_t>& pcm, int rate, float quality,
                uint32_t serial);
// The words a saved picture shows, kept for the words list: SaveArtWords writes one line a word,
// the picture's file name, a tab and the word, in the order the pictures were saved.
void RecordArtWords(const std::string& path, const std::vector<std::string>& words);
bool SaveArtWords(const std::string& path);
