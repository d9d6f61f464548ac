// Loading strings from archive members (or plain files): CKMString and CKMStringU8.
#include "foundation/fpk.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"

namespace {

// Opens the member and reports its size; false when the archive or the member cannot be opened.
bool OpenMember(CFPK& fpk, const char* member, const char* archivePath, int32_t* size) {
  if (!fpk.Create(archivePath) || !fpk.Open(member)) return false;
  *size = fpk.GetFileSize();
  return *size >= 0;
}

}  // namespace

bool CKMString::LoadFromArchive(const char* member, const char* archivePath) {
  Empty();
  CFPK fpk;
  int32_t size = 0;
  if (!OpenMember(fpk, member, archivePath, &size)) return false;
  if (size == 0) return true;
  CKMString text;
  if (!text.Alloc(size)) return false;
  if (fpk.Read(reinterpret_cast<uint8_t*>(text.GetBuffer()), size) != size) return false;
  // The text ends at the member's first NUL byte.
  *this = CKMString(text.GetString());
  return true;
}

bool CKMStringU8::LoadFromArchive(const char* member, const char* archivePath) {
  Free();
  CFPK fpk;
  int32_t size = 0;
  if (!OpenMember(fpk, member, archivePath, &size)) return false;
  // An empty member is an empty text, not a missing one.
  if (!Alloc(size)) return false;
  if (size == 0) return true;
  // Read straight into the own buffer; every byte is kept, NUL bytes included.
  if (fpk.Read(reinterpret_cast<uint8_t*>(GetBuffer()), size) != size) {
    Free();
    return false;
  }
  return true;
}
