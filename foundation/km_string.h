// CKMString: CP932 text with a shared, reference-counted buffer. Copies share the buffer; a
// writer takes a private copy first. Also reads lines and tokens and formats text.
#pragma once

#include <atomic>
#include <cstddef>

#include "foundation/format.h"

class CKMString {
 public:
  // One text block, shared by every CKMString that holds it. The count and the cached length
  // are atomic because buffers are read by the draw thread too (image-cache names).
  class _STRING_BUFFER {
   public:
    _STRING_BUFFER();  // the shared empty text
    explicit _STRING_BUFFER(const char* text);
    explicit _STRING_BUFFER(int size);                     // size bytes for writing, all zero
    explicit _STRING_BUFFER(const _STRING_BUFFER& other);  // deep copy
    _STRING_BUFFER& operator=(const _STRING_BUFFER&) = delete;
    virtual ~_STRING_BUFFER();

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; deletes the buffer at 0. Returns the new count.
    int Release();

    char* data;
    int allocLength;  // text room in bytes, not counting the terminator
    std::atomic<int> cachedLength;
    std::atomic<int> refCount;
  };

  CKMString();
  CKMString(const char* text);  // NOLINT: implicit, strings are built from literals everywhere
  CKMString(const CKMString& other);
  virtual ~CKMString();
  CKMString& operator=(const CKMString& other);

  void Copy(const CKMString& other);
  void Empty();
  bool Alloc(int size);
  bool MakeUnique();
  char* GetBuffer();
  const char* GetString() const { return m_buffer->data; }

  int GetLength() const;
  bool IsEmpty() const { return GetLength() == 0; }
  char GetAt(int index) const { return m_buffer->data[index]; }
  bool operator==(const CKMString& other) const;
  bool operator!=(const CKMString& other) const { return !(*this == other); }
  bool operator>=(const CKMString& other) const;
  bool operator<(const CKMString& other) const { return !(*this >= other); }
  bool EqualsNoCase(const CKMString& other) const;
  int Find(char c, int start = 0) const;
  int Find(const CKMString& text, int start = 0) const;

  CKMString Left(int count) const;
  CKMString Mid(int start) const;
  CKMString Mid(int start, int count) const;
  CKMString operator+(const CKMString& other) const;
  CKMString& operator+=(const CKMString& other);

  void MakeLower();
  void MakeUpper();
  void Trim(const char* set);
  void TrimAndUnquote();

  // At most 1023 bytes of output; longer output is cut. Formats may come from data files.
  template <typename... Args>
  CKMString& Format(const char* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatArgs(format, list, sizeof...(Args));
  }
  CKMString& FormatArgs(const char* format, const FormatArg* args, size_t count);

  CKMString GetFirstLine();
  CKMString GetNextLine();
  bool IsEndOfLines() const;
  CKMString TokenizeFirst(const char* delimiters);
  CKMString TokenizeNext(const char* delimiters);

  // The whole member of an archive as text, up to its first NUL (empty archive path: a plain
  // file). Defined beside the archive reader.
  bool LoadFromArchive(const char* member, const char* archivePath);
  // Writes the buffer's allocated length of bytes to a new file; false for an empty text.
  bool Save(const char* path) const;

 private:
  explicit CKMString(_STRING_BUFFER* buffer);  // takes a new buffer
  void Attach(_STRING_BUFFER* buffer);         // releases the own buffer, takes this one
  int CachedLength() const { return m_buffer->cachedLength.load(std::memory_order_relaxed); }

  _STRING_BUFFER* m_buffer;
  int m_tokenPos = 0;
  int m_linePos = 0;
};
