// CKG: a KG image (run-length rows of 32-bit pixels with alpha) loaded from an archive member,
// and the one row decoder that the texture code and the tools share.
#pragma once

#include <cstdint>

class CKG {
 public:
  CKG();
  virtual ~CKG();
  CKG(const CKG&) = delete;
  CKG& operator=(const CKG&) = delete;

  void Free();
  // The whole picture or nothing: on failure the object is empty.
  bool Load(const char* member, const char* archivePath);
  // Offset of row y in the row data; 0 when nothing is loaded or y is outside the picture.
  uint32_t GetRowOffset(int32_t y) const;

  static constexpr uint32_t kHeaderSize = 12;
  static constexpr uint32_t kSlack = 32;
  // The most row data one pixel can take: a run of one opaque pixel (alpha, count, three colours).
  static constexpr uint32_t kMaxRowBytesPerPixel = 5;

  // Read directly by the texture decoder.
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t* rowData = nullptr;      // dataSize bytes and kSlack zero bytes
  uint32_t* rowOffsets = nullptr;  // height entries
  uint32_t dataSize = 0;           // the row data the rows can reach (the file's data size or less)
};

// Decodes row y of a picture into width pixels (alpha << 24 | red << 16 | green << 8 | blue,
// transparent = 0). Runs that would pass the end of the row or of the row data are cut there;
// pixels that no run reaches are transparent. Returns false when the row had to be cut or
// fell short of the width, true for a well-formed row.
bool KGDecodeRow(const uint8_t* rowData, uint32_t dataSize, uint32_t rowOffset, uint32_t width,
                 uint32_t* out);

// Decodes the whole picture into width x height pixels, rows pitch pixels apart. False when any
// row was cut (the pixels are still written) or when nothing is loaded.
bool KGDecode(const CKG& kg, uint32_t* out, uint32_t pitch);
