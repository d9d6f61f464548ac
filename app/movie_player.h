// MoviePlayer: the scenario's movie player as the game holds it. The draw thread draws the
// player's pictures (its frame texture or copying renderer, at its size and render mode), so what
// replaces them (opening, closing, the render mode, a new device) takes the draw wait's token.
// Playing, pausing, stopping, the volume and the player's events need none: the draw thread reads
// nothing they change, and the pictures the movie thread delivers meanwhile are copied under the
// presenter's lock and the device's drawing lock.
#pragma once

#include <cstdint>

#include "app/draw_idle.h"
#include "media/movie/vmr_video.h"

class MoviePlayer {
 public:
  const CVMRVideo& operator*() const { return m_video; }
  const CVMRVideo* operator->() const { return &m_video; }
  CVMRVideo& Edit(const DrawIdle&) { return m_video; }

  bool Play() { return m_video.Play(); }
  bool Pause() { return m_video.Pause(); }
  bool Stop() { return m_video.Stop(); }
  void SetVolume(int32_t attenuation) { m_video.SetVolume(attenuation); }
  int32_t GetVolume() const { return m_video.GetVolume(); }
  void ProcessGraphEvents() { m_video.ProcessGraphEvents(); }

 private:
  CVMRVideo m_video;
};
