// SoundChannels: the sound device and the channels that play on it, which the sound service
// owns: the resource loaders fill them, the service plays them, and the frame and the screens
// read them.
#pragma once

#include "app/sound_wrap.h"
#include "media/sound/ds_obj.h"
#include "media/sound/ogg.h"

struct SoundChannels {
  CDSObj& soundDevice;
  CSoundWrap& bgm;
  CSoundWrap& se;
  CSoundWrap& systemSe;
  COGGS& cv;
  CSoundWrap& bgcv;
};
