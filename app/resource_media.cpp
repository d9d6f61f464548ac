// The direct media operations of the resource loaders.
#include "app/resource_media.h"

// Forwards each media operation to the object being filled and adds the settings the loaders do
// not choose, such as the display format, the key colour and the start arguments. It keeps no
// state of its own, and results go back unchanged.
ResourceMedia::~ResourceMedia() = default;

ResourceMedia& ResourceMedia::Direct() {
  // Built on the first call and shared by every later one.
  static ResourceMedia direct;
  return direct;
}

bool ResourceMedia::LoadSurface(CDD9Surface& surface, CD3D9* device, const char* member,
                                const char* path, bool systemMemory) {
  // Without a device the format is the zero value, so a null pointer is not dereferenced here; the
  // surface still gets the call.
  return surface.LoadFromArchive(device, device ? device->GetDisplayFormat() : D3DFORMAT(), member,
                                 path, systemMemory);
}

bool ResourceMedia::CreateSurface(CDD9Surface& surface, CD3D9* device, int32_t width,
                                  int32_t height, bool systemMemory) {
  return surface.CreateOffscreen(device, width, height,
                                 device ? device->GetDisplayFormat() : D3DFORMAT(), systemMemory);
}

bool ResourceMedia::LoadPicture(CDD9Texture& texture, CD3D9* device, const char* member,
                                const char* path) {
  return texture.LoadFromFile(device, member, path, 0xFFFF00, false);
}

bool ResourceMedia::LoadKG(CDD9Texture& texture, CD3D9* device, const char* member,
                           const char* path) {
  return texture.LoadKG(device, member, path, false);
}

bool ResourceMedia::LoadSound(CSoundWrap& holder, CDSObj* device, const char* member,
                              const char* archive) {
  return holder.Load(device, member, archive);
}

bool ResourceMedia::LoadVoice(COGGS& voice, CDSObj* device, const char* member,
                              const char* archive) {
  return voice.Load(device, member, archive);
}

bool ResourceMedia::OpenVideo(CVMRVideo& video, const char* member, const char* archive) {
  return video.Open(member, archive);
}

HRESULT ResourceMedia::OpenMovieBackground(CFPKWMDX9Reader& reader, const char* member) {
  // Returns an HRESULT, not a bool: success is zero, so callers must test it with failed().
  return reader.Open(member);
}

HRESULT ResourceMedia::StartMovieBackground(CFPKWMDX9Reader& reader, bool loop) {
  return reader.Start(loop, 1.0f);
}
