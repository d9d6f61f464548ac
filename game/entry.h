// The program entry and the headless mode of the game executable.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class CQuillon;

// The program entry: the application object's run under the crash guard. The command line is
// not read.
int WinMain(void* instance, void* previous, char* commandLine, int show);

// Registers the application object's destruction at process exit; main calls it first.
void DestroyAtExit();

// A run without a display, on the virtual clock: one frame each 16 ms of it, every frame drawn
// before the next begins, input from the script, chosen frames kept as pictures.
class HeadlessRun {
 public:
  // Reads QUILLON_FRAMES, QUILLON_FRAME_DIR, QUILLON_START_TIME, QUILLON_SOUND_CAPTURE and
  // QUILLON_DRAW_THREADS (the device's drawing threads, for measuring them); false with the
  // reason when one of them cannot be used.
  bool Configure(std::string* error);
  // Switches to the virtual clock, paced by the calling thread, and attaches to the frame.
  void Start(CQuillon& app);

  // "12,40" (those draw ticks) or "every 30" (each 30th, from 0); false for anything else.
  bool ParseFrames(const std::string& text);
  bool Wanted(uint32_t drawTick) const;
  // "YYYY-MM-DD HH:MM:SS" local time as seconds since 1970 (UTC); false when malformed.
  static bool ParseStartTime(const std::string& text, int64_t* utcSeconds);

 private:
  void FrameFinished(CQuillon& app);
  bool WriteFrame(CQuillon& app);

  std::set<uint32_t> m_frames;
  uint32_t m_every = 0;
  std::string m_frameDir;
  std::string m_soundCapture;  // the WAVE file the mixed sound goes to, empty for none
  bool m_hasStart = false;
  int64_t m_startSeconds = 0;
  uint64_t m_presented = 0;
  unsigned m_dialogPictures = 0;
  bool m_closeSent = false;
  int m_drawThreads = 0;  // 0: the device's own count
  const void* m_threadedDevice = nullptr;

  // Each picture an open dialog shows, as dialog/dialogNNNNNN.png in the folder QUILLON_FRAME_DIR
  // names: no game frame runs while a dialog is open.
  void WriteDialogPicture(CQuillon& app);
};
