// ResourceMedia: the media operations through which the resource loaders fill their targets.
// The program uses the direct one; tests put a recorder in its place to see what is loaded from
// where and to make any load fail.
#pragma once

#include <cstdint>

#include "app/sound_wrap.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "media/movie/vmr_video.h"
#include "media/movie/wm_reader.h"
#include "media/sound/ds_obj.h"
#include "media/sound/ogg.h"

class ResourceMedia {
 public:
  virtual ~ResourceMedia();

  // The one process-wide direct forwarder.
  static ResourceMedia& Direct();

  virtual bool LoadSurface(CDD9Surface& surface, CD3D9* device, const char* member,
                           const char* path, bool systemMemory);
  virtual bool CreateSurface(CDD9Surface& surface, CD3D9* device, int32_t width, int32_t height,
                             bool systemMemory);
  // A picture file with the key colour 0xFFFF00, not clamped.
  virtual bool LoadPicture(CDD9Texture& texture, CD3D9* device, const char* member,
                           const char* path);
  virtual bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* member, const char* path);
  virtual bool LoadSound(CSoundWrap& holder, CDSObj* device, const char* member,
                         const char* archive);
  virtual bool LoadVoice(COGGS& voice, CDSObj* device, const char* member, const char* archive);
  virtual bool OpenVideo(CVMRVideo& video, const char* member, const char* archive);
  virtual HRESULT OpenMovieBackground(CFPKWMDX9Reader& reader, const char* member);
  virtual HRESULT StartMovieBackground(CFPKWMDX9Reader& reader, bool loop);
};
