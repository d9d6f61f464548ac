// FrameComposer: the draw thread's side of a frame. It starts the draw worker, leaves out a frame
// that would draw what the window shows already, and composes the others from the snapshot: the
// background, the item layers, a movie, the standing characters and the message window's text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/draw_idle.h"
#include "app/draw_tables.h"
#include "app/draw_worker.h"
#include "app/game_state.h"
#include "app/image_cache.h"
#include "app/image_slots.h"
#include "app/kg_drawing.h"
#include "app/movie_player.h"
#include "app/render_snapshot.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "app/viewport.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "media/movie/vmr_video.h"
#include "media/movie/wm_reader.h"
#include "platform/window/window.h"

struct LanguageRecord;

// What frames are drawn from and with, and the live values a frame's settings are copied from:
// the application object's own members, which outlive the composer.
struct FrameSources {
  DrawGuarded<CD3D9>& d3d;
  WorkSurfaces& surfaces;
  ImageSlots& images;
  GameFonts& fonts;
  DrawGuarded<RenderSnapshot>& drawCopy;
  DrawGuarded<CImageCache>& imageCache;
  DrawGuarded<CFPKWMDX9Reader>& wmReader;
  MoviePlayer& video;
  DrawGate& drawGate;
  // The novel page and the picture characters are drawn by other parts, through these entries
  // (filled in after the composer is made; an empty one draws nothing).
  const std::function<void(const DrawIdle& idle, int32_t count)>& drawNovelText;
  const std::function<CDD9Texture*(const char* keyword)>& findPictureCharacter;
  SystemErrorBox& systemErrors;
  const AppEnvironment& env;
  const plat::WindowHandle& mainWindow;

  // Copied into the snapshot's settings before each frame.
  const uint8_t (&layerFlags)[kLayerCount];
  const bool& moviePlaying;
  const bool& movieStageShown;
  const uint8_t& movieBackground;
  const GameState& game;
  const int32_t& textMode;
  const uint8_t& lineContinues;
  const SystemData& system;
  LanguageRecord* const& currentLanguage;
  const ViewportControl& viewport;
};

class FrameComposer : private FrameSources {
 public:
  explicit FrameComposer(const FrameSources& sources) : FrameSources(sources) {}
  FrameComposer(const FrameComposer&) = delete;
  FrameComposer& operator=(const FrameComposer&) = delete;

  // --- the draw worker (frame_composer.cpp)
  // Copies the values the frame would otherwise read live, then hands the frame to the draw
  // thread; false when the thread cannot start.
  bool StartDrawThread(const DrawIdle& idle);
  void StopDrawThread() { m_drawWorker.Stop(); }
  // The reuse of unchanged frames. Off: every frame is composed and presented, as when nothing
  // is known of the last one. A frame's draw is left out when it would have drawn the picture
  // the window already shows (the back buffer holds it too); the game thread clears the mark
  // each frame, and the count goes on.
  void SetReuseUnchangedFrames(bool on) { m_reuseUnchangedFrames = on; }
  void ClearFrameReused() { m_frameReused = false; }
  bool FrameReused() const { return m_frameReused; }
  uint64_t ReusedFrames() const { return m_reusedFrames; }
  // Frames that differed from the last only in the wait icon's picture, composed and presented
  // within its rectangle alone.
  uint64_t IconOnlyFrames() const { return m_iconOnlyFrames; }
  void CaptureDrawSettings(const DrawIdle& idle);
  // How the frame in drawCopy differs from what the last composed frame drew, while the window
  // shows that frame still: not at all (it can be left out), only in the wait icon's picture (it
  // can be composed and presented within the icon's rectangle alone), or otherwise.
  enum class FrameChange { kNone, kWaitIconOnly, kOther };
  FrameChange CompareWithLastFrame(const DrawIdle& idle);
  // The draw thread's frame: composes and presents, then opens the draw gate.
  void DrawThreadProc();
  void ComposeFrame(const DrawIdle& idle, uint32_t frameTick);

  // --- the item layers (draw_items.cpp): slots and surfaces outside their tables are null
  // Draws the lower (0) or upper (1) item list of the snapshot.
  void DrawItemLayer(const DrawIdle& idle, int32_t list);
  const CDD9Texture* ImageSlot(int64_t slot) const;
  CDD9Texture* ImageSlot(const DrawIdle& idle, int64_t slot);
  CDD9Surface* WorkSurface(const DrawIdle& idle, int64_t index);

  // --- the message window's text (message_text.cpp)
  // Draws the snapshot's page up to count characters (-1: all).
  void DrawMessageText(const DrawIdle& idle, int32_t count);
  // Game font 0..5, or null when it is outside the table or not made.
  FontHolder* GameFont(const DrawIdle& idle, int32_t index);
  // The same font for measuring only: widths come from the face, which drawing leaves as it
  // is, so lines may be measured on the game thread while a frame draws.
  const FontHolder* MeasureFont(int32_t index) const;
  // The fonts' outline level by the text-edge setting: 1 thin, 3 thick.
  static int32_t EdgeLevel(int32_t textEdge) { return textEdge == 0 ? 1 : 3; }
  // A character with its shadow (while shadows are on) and then outlined; its advance.
  int32_t DrawOutlinedCharacter(FontHolder* f, const char16_t* ch, int units, int32_t x, int32_t y,
                                uint32_t colour, uint32_t edgeColour, int32_t level);
  void DrawPictureInCell(CDD9Texture* picture, const plat::Rect& cell, int32_t alpha,
                         uint32_t outline, uint32_t colour, int outlineCopies);
  CDD9Texture* FindPictureCharacter(const char16_t* keyword, int length);

 private:
  // Frame steps (frame_composer.cpp).
  bool DrawMovieFrame(const DrawIdle& idle);
  void DrawMovieStage(const DrawIdle& idle);
  // Each true when it painted every pixel of the screen opaquely, so that nothing of the frame
  // before shows through.
  bool DrawBackground(const DrawIdle& idle);
  void DrawMovieBackground(const DrawIdle& idle);
  bool DrawViewportBackground(const DrawIdle& idle, int32_t x, int32_t y);
  bool DrawPlainBackground(const DrawIdle& idle, int32_t x, int32_t y);
  void DrawStandingCharacter(const DrawIdle& idle, int slot, uint32_t frameTick);
  void DrawKGPicture(CDD9Texture& texture, const KGDrawCommand& command, bool keepTint);
  void DrawMessageWindow(const DrawIdle& idle);
  void DrawWindowFrame(const DrawIdle& idle);
  void ImageDrawStates(std::vector<TextureDrawState>* out) const;

  // Draw-item steps (draw_items.cpp).
  void DrawPictureItem(const DrawIdle& idle, const DrawItem& item);
  void DrawTextItem(const DrawIdle& idle, const DrawItem& item);
  void DrawSurfaceItem(const DrawIdle& idle, const DrawItem& item);

  // Message text steps (message_text.cpp).
  int32_t CellHeight(int32_t sizeClass) const;
  void StyleMessageFont(const DrawIdle& idle, int32_t sizeClass, bool withColour);
  void ApplyTextCode(const DrawIdle& idle, char16_t code);
  void ReportUndefinedCode(char16_t code);
  void DrawRuby(const DrawIdle& idle, const RubyTag& tag, int32_t baseX, int32_t baseY);
  void DrawMessageCharacter(const DrawIdle& idle, const char16_t* ch, int units, int32_t baseX,
                            int32_t baseY);
  void DrawPictureCharacter(const DrawIdle& idle, const char16_t* keyword, int length,
                            int32_t baseX, int32_t baseY);

  // What the last composed frame was drawn from and what its present did: filled by the game
  // thread before the draw starts and by the draw thread before it opens the draw gate.
  struct ComposedFrame {
    bool valid = false;
    RenderSnapshot snapshot;
    std::vector<TextureDrawState> imagesBefore, imagesAfter;
    plat::Rect client;
    bool backgroundCovered = false;  // the frame began by painting the whole screen
    uint64_t contentAfter = 0;       // plat::gpu::content_generation() after the present
    plat::PresentResult present;
    // The back buffer's only part this frame writes and presents (a new wait icon picture).
    bool damageOnly = false;
    plat::Rect damage;
  };
  ComposedFrame m_composed;
  bool m_reuseUnchangedFrames = true;
  bool m_frameReused = false;
  uint64_t m_reusedFrames = 0;
  uint64_t m_iconOnlyFrames = 0;
  // The page whose undefined text codes were reported, and those codes (draw thread only): a
  // page is drawn every frame, and each of its undefined codes gets one box.
  CKMStringU m_reportedPage[kMessageLines];
  std::u16string m_reportedCodes;
  // Last: it ends (and joins the thread) before anything a frame reads goes.
  DrawWorker m_drawWorker{[this] { DrawThreadProc(); }};
};
