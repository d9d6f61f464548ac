// One frame on the draw thread: background, lower items, a movie in the scene, the standing
// characters, the message window with its text, the upper items, then present.
#include "app/frame_composer.h"

#include <algorithm>

#include "app/decoration.h"
#include "app/language.h"
#include "foundation/util.h"
#include "media/movie/grab_renderer.h"

namespace {

// Message-window pictures on the window's chip sheet and where they go.
constexpr plat::Rect kWindowLeftSource{0, 0, 1024, 166};
constexpr plat::Rect kWindowLeftDest{0, 554, 1024, 720};
constexpr plat::Rect kWindowRightSource{0, 451, 256, 617};
constexpr plat::Rect kWindowRightDest{1024, 554, 1280, 720};
constexpr plat::Rect kNamePlateSource{256, 451, 536, 487};
constexpr plat::Rect kNamePlateDest{185, 518, 465, 554};
constexpr plat::Rect kStatusLabelDest{341, 696, 541, 718};
constexpr plat::Rect kIndicatorDest{1066, 575, 1124, 621};
constexpr plat::Rect kFaceSource{0, 0, 199, 234};
constexpr plat::Rect kFaceDest{0, 486, 199, 720};
// Chip-sheet rows of the status labels 1..20.
constexpr int32_t kStatusLabelRows[20] = {4, 2, 3, 10, 7,  9,  6,  8,  5,  0,
                                          0, 0, 0, 1,  11, 14, 15, 16, 12, 13};
constexpr int32_t kWaitIconSteps = 18;  // the icon's last frame (12) holds for steps 12..17
constexpr int32_t kWaitIconLastFrame = 12;
constexpr int32_t kNameFont = 2;

constexpr int kSurfacePicture = 0;
constexpr int kSurfaceGrab = 4;
constexpr int kSurfaceWork = 6;
// Further tries for a movie background frame before the background is left undrawn.
constexpr int kMovieFrameRetries = 100;

// The frame of the wait icon that a step shows, or -1 for none.
int32_t WaitIconFrame(int32_t step) {
  return step >= 0 && step < kWaitIconSteps ? std::min(step, kWaitIconLastFrame) : -1;
}

// Where the message window draws the wait icon.
plat::Rect WaitIconDest(const MessageWindowState& m) {
  const int32_t x = m.windowX + m.textOffsetX, y = m.windowY + m.textOffsetY;
  return {x + 801, y + 85, x + 828, y + 111};
}

void SetTextureState(CDD9Texture& t, int32_t alpha, int32_t tintAmount) {
  t.alpha = alpha;
  t.SetTintAmount(tintAmount);
}

}  // namespace

// --- thread protocol
// ------------------------------------------------------------------------------

void FrameComposer::CaptureDrawSettings(const DrawIdle& idle) {
  DrawSettings& s = drawCopy.Edit(idle).settings;
  std::copy(std::begin(layerFlags), std::end(layerFlags), s.layerFlags);
  s.movieShown = moviePlaying;
  s.movieStageShown = movieStageShown;
  s.backgroundIsMovie = movieBackground;
  s.novelText = game.novelMode && textMode == 1;
  s.lineContinues = lineContinues != 0;
  s.windowOpacity = system.windowOpacity;
  s.textShadow = system.textShadow != 0;
  s.textEdge = system.textEdge;
  s.showCount = system.showCount != 0;
  s.lineSpacing = currentLanguage ? currentLanguage->linespace : 0;
  s.copyMethod = env.copyMethod;
  s.viewport = viewport.View();
  s.customViewport = viewport.Custom();
}

void FrameComposer::ImageDrawStates(std::vector<TextureDrawState>* out) const {
  out->resize(kImageSlotCount);
  for (int i = 0; i < kImageSlotCount; ++i) (*out)[i] = images[i].DrawState();
}

FrameComposer::FrameChange FrameComposer::CompareWithLastFrame(const DrawIdle& idle) {
  using enum FrameChange;
  const ComposedFrame& last = m_composed;
  const DrawSettings& ds = drawCopy->settings;
  if (!m_reuseUnchangedFrames || !last.valid || !mainWindow) return kOther;
  // Movie frames arrive by themselves.
  if (ds.movieShown || ds.movieStageShown || ds.backgroundIsMovie) return kOther;
  for (const KGSlot& slot : drawCopy->kgSlots)
    if (slot.used && KGSlotDrawsChangeWithTime(slot)) return kOther;
  if (last.present.number == 0) return kOther;
  // A frame drawn over what the frame before left (no background, or one that leaves part of
  // the screen) is at rest only once its composition showed the picture of the one before.
  if (!last.backgroundCovered && last.present.changed) return kOther;
  // Nobody else has shown a frame in the window since (a dialog, a repaint by another caller).
  if (plat::presented_frame_count(mainWindow) != last.present.number) return kOther;
  // No pixel of any texture, surface or vertex buffer was written since that present.
  if (plat::gpu::content_generation() != last.contentAfter) return kOther;
  plat::Rect client;
  plat::get_client_rect(mainWindow, &client);
  if (!(client == last.client)) return kOther;
  // The composer left the textures as it found them, and nobody has touched them since.
  if (!(last.imagesAfter == last.imagesBefore)) return kOther;
  if (last.imagesAfter.size() != size_t(kImageSlotCount)) return kOther;
  for (int i = 0; i < kImageSlotCount; ++i)
    if (!(images[i].DrawState() == last.imagesAfter[size_t(i)])) return kOther;
  // Everything else the frame draws from, but its frame number and the step of the wait icon
  // (its last picture holds for several steps; the step's start frame is not drawn). No draw
  // runs now, so the copy can take the last frame's values for the comparison instead of being
  // copied itself, which this test, made every frame, would otherwise pay for with all the
  // page's text.
  RenderSnapshot& copy = drawCopy.Edit(idle);
  MessageWindowState& page = copy.messageWindow;
  const MessageWindowState& lastPage = last.snapshot.messageWindow;
  const uint32_t tick = copy.tick, animTick = page.animTick;
  const int32_t step = page.waitIconStep;
  copy.tick = last.snapshot.tick;
  page.waitIconStep = lastPage.waitIconStep;
  page.animTick = lastPage.animTick;
  const bool same = last.snapshot == copy;
  copy.tick = tick;
  page.waitIconStep = step;
  page.animTick = animTick;
  if (!same) return kOther;
  if (WaitIconFrame(step) == WaitIconFrame(lastPage.waitIconStep)) return kNone;
  // Only the icon's picture differs. Its rectangle alone is composed again when the frame
  // paints the whole screen first (so each of its pixels is made afresh, as in a full frame)
  // and goes to the back buffer unscaled (so the rectangle is the window's too).
  if (!last.backgroundCovered || !ds.layerFlags[kLayerMessage] || !page.shown ||
      !page.pageComplete || d3d->IsFullscreenWindow())
    return kOther;
  return kWaitIconOnly;
}

bool FrameComposer::StartDrawThread(const DrawIdle& idle) {
  CaptureDrawSettings(idle);
  const FrameChange change = CompareWithLastFrame(idle);
  if (change == FrameChange::kNone) {
    m_frameReused = true;
    ++m_reusedFrames;
    drawGate.Open();
    return true;
  }
  m_composed.damageOnly = change == FrameChange::kWaitIconOnly;
  if (m_composed.damageOnly) {
    // A margin around the icon's quad: a larger rectangle is drawn as exactly as a smaller.
    const plat::Rect icon = WaitIconDest(drawCopy->messageWindow);
    m_composed.damage = {std::max(icon.left - 2, 0), std::max(icon.top - 2, 0),
                         icon.right + 2, icon.bottom + 2};
    ++m_iconOnlyFrames;
  }
  m_composed.valid = true;
  m_composed.snapshot = *drawCopy;
  ImageDrawStates(&m_composed.imagesBefore);
  if (mainWindow) plat::get_client_rect(mainWindow, &m_composed.client);
  m_composed.present = {};
  m_composed.backgroundCovered = false;
  return m_drawWorker.Start();
}

void FrameComposer::DrawThreadProc() {
  const uint64_t before = d3d->LastPresent().number;
  // The game thread waits for this frame before it changes anything the frame reads.
  const DrawIdle frame = drawGate.ForFrameInHand();
  if (m_composed.damageOnly) d3d.Edit(frame).SetDamageRect(&m_composed.damage);
  ComposeFrame(frame, drawCopy->tick);
  if (m_composed.damageOnly) d3d.Edit(frame).SetDamageRect(nullptr);
  ImageDrawStates(&m_composed.imagesAfter);
  m_composed.present = d3d->LastPresent();
  // A frame that reached no window says nothing about what the window shows.
  if (m_composed.present.number == before) m_composed.present.changed = true;
  m_composed.contentAfter = plat::gpu::content_generation();
  // Everything the frame wrote is published as the gate opens; waiters acquire it.
  drawGate.Open();
}

// --- the frame ----------------------------------------------------------------------------------

void FrameComposer::ComposeFrame(const DrawIdle& idle, uint32_t frameTick) {
  const DrawSettings& ds = drawCopy->settings;
  if (d3d->IsWindowed() && (d3d->m_scaling & 1) && d3d->GetScalingTexture()) {
    plat::gpu::Viewport vp;
    vp.width = uint32_t(env.screenWidth);
    vp.height = uint32_t(env.screenHeight);
    d3d.Edit(idle).GetDevice()->set_viewport(vp);
  }
  if (ds.movieShown && ds.movieStageShown) {
    DrawMovieStage(idle);
    return;
  }
  if (ds.layerFlags[kLayerBackground]) m_composed.backgroundCovered = DrawBackground(idle);
  CD3D9& device = d3d.Edit(idle);
  if (!device.BeginScene()) {
    device.Present();
    return;
  }
  if (ds.layerFlags[kLayerLowerItems]) DrawItemLayer(idle, 0);
  if (ds.movieShown && !DrawMovieFrame(idle)) {
    device.EndScene();
    device.Present();
    return;
  }
  if (ds.layerFlags[kLayerCharacter])
    for (int32_t slot : drawCopy->game.kgOrder)
      // The order comes from saved games too: a number that is no slot draws nothing.
      if (slot >= 0 && slot < kKGSlotCount && drawCopy->kgSlots[slot].used)
        DrawStandingCharacter(idle, slot, frameTick);
  if (ds.layerFlags[kLayerMessage] && drawCopy->messageWindow.shown) DrawMessageWindow(idle);
  if (ds.layerFlags[kLayerUpperItems]) DrawItemLayer(idle, 1);
  device.EndScene();
  device.Present();
}

// Movie frames as the whole picture: modes 0 to 2 through the frame texture, mode 3 through the
// copying renderer and work surface 4. False when the frame must end at once (mode 3).
bool FrameComposer::DrawMovieFrame(const DrawIdle& idle) {
  if (video->m_renderMode == kMovieRenderGrab) {
    CGrabRenderer* grab = video->GetGrabRenderer();
    if (grab) {
      CDD9Surface& target = surfaces.At(idle, kSurfaceGrab);
      grab->CopyToSurface(&target);
      const plat::Rect source{0, 0, video->m_videoWidth, video->m_videoHeight};
      const plat::Rect all{0, 0, d3d->GetWidth(), d3d->GetHeight()};
      target.StretchToRenderTarget(&all, &source, plat::gpu::kFilterNone);
    }
    return false;
  }
  CDD9Texture* frame = video.Edit(idle).GetFrameTexture();
  if (frame->tiles.empty()) return true;
  // Renderless frames keep their size; the other modes fill the logical screen here.
  const plat::Rect destination = video->m_renderMode == kMovieRenderRenderless
                                     ? plat::Rect{0, 0, video->m_videoWidth, video->m_videoHeight}
                                     : plat::Rect{0, 0, env.screenWidth, env.screenHeight};
  frame->Draw(&destination, nullptr, false);
  return true;
}

void FrameComposer::DrawMovieStage(const DrawIdle& idle) {
  CD3D9& device = d3d.Edit(idle);
  if (video->m_renderMode == kMovieRenderGrab && !video->GetGrabRenderer()) {
    device.Present();
    return;
  }
  if (video->m_renderMode != kMovieRenderGrab &&
      video.Edit(idle).GetFrameTexture()->tiles.empty()) {
    device.Present();
    return;
  }
  if (device.BeginScene()) {
    DrawMovieFrame(idle);
    device.EndScene();
  }
  device.Present();
}

// --- background ---------------------------------------------------------------------------------

bool FrameComposer::DrawBackground(const DrawIdle& idle) {
  d3d.Edit(idle).SetRenderToTexture(false);
  const int32_t x = drawCopy->game.bgOffsetX, y = drawCopy->game.bgOffsetY;
  bool covered = false;
  if (drawCopy->settings.backgroundIsMovie)
    DrawMovieBackground(idle);
  else if (drawCopy->settings.customViewport)
    covered = DrawViewportBackground(idle, x, y);
  else
    covered = DrawPlainBackground(idle, x, y);
  d3d.Edit(idle).SetRenderToTexture(true);
  return covered;
}

void FrameComposer::DrawMovieBackground(const DrawIdle& idle) {
  CFPKWMDX9Reader& reader = wmReader.Edit(idle);
  CDD9Texture* frame = nullptr;
  bool ready = reader.AcquireFrame(&frame);
  for (int i = 0; !ready && i < kMovieFrameRetries && reader.IsRunning(); ++i)
    ready = reader.AcquireFrame(&frame);
  if (!ready) return;
  frame->Draw(&reader.m_targetRect, nullptr, false);
  reader.ReleaseFrame();
}

bool FrameComposer::DrawViewportBackground(const DrawIdle& idle, int32_t x, int32_t y) {
  const int32_t W = env.screenWidth, H = env.screenHeight;
  CDD9Surface& picture = surfaces.At(idle, kSurfacePicture);
  const plat::Rect& v = drawCopy->settings.viewport;
  // The script may have stored any rectangle: only the part on the picture is a source.
  plat::Rect source{std::max(v.left, 0), std::max(v.top, 0),
                    std::min<int>(v.right, int(picture.GetWidth())),
                    std::min<int>(v.bottom, int(picture.GetHeight()))};
  plat::Rect dest{x, y, x + W, y + H};
  // The clip is in screen units and comes off the source, stretched or not.
  if (x < 0) {
    source.left -= x;
    dest.left = 0;
  }
  if (dest.right > W) {
    source.right -= dest.right - W;
    dest.right = W;
  }
  if (y < 0) {
    source.top -= y;
    dest.top = 0;
  }
  if (y > 0) {
    source.bottom -= y;
    dest.bottom = H;
  }
  if (source.right <= source.left || source.bottom <= source.top) {
    return d3d.Edit(idle).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF000000u, 0.0f, 0) ==
           plat::gpu::kOk;
  }
  // Only an unshifted viewport reaches every edge of the screen.
  const bool whole = x == 0 && y == 0;
  plat::gpu::Caps caps;
  const bool linear = d3d->GetDevice()->get_device_caps(&caps) == plat::gpu::kOk &&
                      (caps.stretch_rect_filter_caps &
                       (plat::gpu::kFilterCapsMinLinear | plat::gpu::kFilterCapsMagLinear)) != 0;
  const plat::gpu::TextureFilter filter =
      linear ? plat::gpu::kFilterLinear : plat::gpu::kFilterNone;
  CDD9Surface& work = surfaces.At(idle, kSurfaceWork);
  if (drawCopy->settings.copyMethod == 1) {
    const bool stretched = work.StretchFrom(&dest, &picture, &source, filter);
    return work.BltToRenderTarget(0, 0, nullptr) && stretched && whole;
  }
  if (picture.StretchToRenderTarget(&dest, &source, filter)) return whole;
  return work.CopyLocked(&dest, &picture, &source, 0) && work.BltToRenderTarget(0, 0, nullptr) &&
         whole;
}

bool FrameComposer::DrawPlainBackground(const DrawIdle& idle, int32_t x, int32_t y) {
  const int32_t W = env.screenWidth, H = env.screenHeight;
  CDD9Surface& picture = surfaces.At(idle, kSurfacePicture);
  plat::Rect source{0, 0, int(picture.GetWidth()), int(picture.GetHeight())};
  if (x < 0) {
    source.left = -x;
    x = 0;
  }
  if (x + source.width() > W) source.right = source.left + (W - x);
  if (y < 0) {
    source.top = -y;
    y = 0;
  }
  if (y + source.height() > H) source.bottom = source.top + (H - y);
  // No picture (a script hid it, a loaded game had none): black, not what the last frame left.
  if (source.right <= source.left || source.bottom <= source.top) {
    return d3d.Edit(idle).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF000000u, 0.0f, 0) ==
           plat::gpu::kOk;
  }
  const bool whole = x == 0 && y == 0 && source.width() == W && source.height() == H;
  if (picture.BltToRenderTarget(x, y, &source)) return whole;
  CDD9Surface& work = surfaces.At(idle, kSurfaceWork);
  const plat::Rect dest{x, y, x + source.width(), y + source.height()};
  return work.CopyLocked(&dest, &picture, &source, 0) && work.BltToRenderTarget(0, 0, nullptr) &&
         whole;
}

// --- standing characters ------------------------------------------------------------------------

void FrameComposer::DrawStandingCharacter(const DrawIdle& idle, int slotNumber,
                                          uint32_t frameTick) {
  const KGSlot& slot = drawCopy->kgSlots[slotNumber];
  // A slot the snapshot gave no name (a type 9 picture while those are off) stands without a
  // picture: looking an empty name up would fail, box it and empty the cache on the way.
  CDD9Texture* picture = imageCache.Edit(idle).Load(slot.name[0] ? slot.name : nullptr);
  CDD9Texture& effect = images.At(idle, kEffectPictureSlot);
  CDD9Texture& aura = images.At(idle, kAuraImageSlot);
  CDD9Texture& deco = images.At(idle, size_t(kDecorationImageSlot + slotNumber));
  KGSlotDrawInput in;
  in.slot = &slot;
  in.tick = frameTick;
  in.w = picture->GetDisplayWidth();
  in.h = picture->GetDisplayHeight();
  in.glowWidth = aura.GetDisplayWidth();
  in.glowHeight = aura.GetDisplayHeight();
  in.decoWidth = deco.GetDisplayWidth();
  in.decoHeight = deco.GetDisplayHeight();
  if (slot.decoId != -1) {
    DecorationDef fields;
    fields.id = slot.decoId;
    fields.offsetx = slot.decoOffsetX;
    fields.offsety = slot.decoOffsetY;
    fields.scale = slot.decoScale;
    fields.angle = slot.decoAngle;
    fields.anchor = slot.decoAnchor;
    const DecorationOffset o = GetDecorationOffset(&fields, in.w, in.h);
    in.decoOffsetX = o.x;
    in.decoOffsetY = o.y;
  }
  in.screen = KGScreen{env.screenWidth, env.screenHeight, drawCopy->game.flags};
  const uint32_t* shake = drawCopy->shakeDraws[slotNumber];
  in.random = [shake, k = 0]() mutable { return shake[k++ & 1]; };
  KGDrawCommand commands[kMaxKGDrawCommands];
  const int n = ComputeKGSlotDraws(in, commands);
  for (int i = 0; i < n; ++i) {
    const KGDrawCommand& c = commands[i];
    switch (c.step) {
      case KGDrawStep::kAfterimage:
      case KGDrawStep::kCharacter:
        DrawKGPicture(*picture, c, false);
        break;
      case KGDrawStep::kBeamUpper:
      case KGDrawStep::kBeamLower:
        effect.alpha = c.alpha;
        effect.SetTintAmount(0);
        effect.rotation = 0;
        effect.rotationX = effect.rotationY = 0;
        effect.DrawBlend(&c.destination, &c.source, kTextureBlendAdditive);
        break;
      case KGDrawStep::kGlow:
        aura.DrawMasked(&c.destination, nullptr, &images.At(idle, kGlowMaskSlot), c.level);
        break;
      case KGDrawStep::kDecoration:
        deco.filter = int32_t(plat::gpu::kFilterLinear);
        DrawKGPicture(deco, c, true);
        break;
    }
  }
}

void FrameComposer::DrawKGPicture(CDD9Texture& t, const KGDrawCommand& c, bool keepTint) {
  if (!keepTint) {
    t.alpha = c.alpha;
    t.SetTintAmount(c.tintAmount);
    t.SetTintColor(c.tintRed, c.tintGreen, c.tintBlue);
  }
  t.rotation = c.angle;
  t.rotationX = c.centreX;
  t.rotationY = c.centreY;
  t.Draw(&c.destination, c.wholeSource ? nullptr : &c.source, true);
}

// --- message window -----------------------------------------------------------------------------

void FrameComposer::DrawMessageWindow(const DrawIdle& idle) {
  const MessageWindowState& m = drawCopy->messageWindow;
  const DrawSettings& ds = drawCopy->settings;
  CDD9Texture& chips = images.At(idle, kMessageChipSlot);
  if (ds.novelText) {
    CDD9Texture& back = images.At(idle, kNovelBackSlot);
    back.SetTintColor(m.tintRed, m.tintGreen, m.tintBlue);
    back.SetTintAmount(m.tintAmount);
    const plat::Rect all{0, 0, env.screenWidth, env.screenHeight};
    back.Draw(&all, &all, true);
  } else if (m.frameVisible) {
    DrawWindowFrame(idle);
  }
  if (m.pageComplete) {
    DrawMessageText(idle, -1);
    const int32_t step = drawCopy->messageWindow.waitIconStep;
    if (step >= 0 && step < kWaitIconSteps) {
      const int32_t f = std::min(step, kWaitIconLastFrame);
      const plat::Rect source{256, 547 + 26 * f, 283, 573 + 26 * f};
      const plat::Rect dest = WaitIconDest(m);
      SetTextureState(chips, 255, 0);
      chips.Draw(&dest, &source, true);
    }
  } else {
    DrawMessageText(idle, m.revealed);
  }
  SetTextureState(chips, 255, 0);
  if (m.faceShown) images.At(idle, kFaceSlot).Draw(&kFaceDest, &kFaceSource, true);
  if (ds.showCount && m.indicator >= 1 && m.indicator <= 10) {
    const int32_t v = m.indicator;
    const plat::Rect source{890, 907 - 46 * v, 948, 953 - 46 * v};
    chips.Draw(&kIndicatorDest, &source, true);
  }
}

void FrameComposer::DrawWindowFrame(const DrawIdle& idle) {
  const MessageWindowState& m = drawCopy->messageWindow;
  const DrawSettings& ds = drawCopy->settings;
  CDD9Texture* window = ImageSlot(idle, m.windowSlot);
  if (window) {
    window->SetTintColor(m.tintRed, m.tintGreen, m.tintBlue);
    window->SetTintAmount(m.tintAmount);
    window->alpha = std::clamp(int32_t(int64_t(ds.windowOpacity) * 256 / 100), 0, 255);
    window->Draw(&kWindowLeftDest, &kWindowLeftSource, true);
    window->Draw(&kWindowRightDest, &kWindowRightSource, true);
    if (!m.speakerName.IsEmpty()) window->Draw(&kNamePlateDest, &kNamePlateSource, true);
    window->alpha = 255;
    const plat::Rect element{m.windowX, m.windowY, m.windowX + m.elementWidth,
                             m.windowY + m.elementHeight};
    window->Draw(&element, &m.elementSource, true);
  }
  // Labels come from the page, which saved games restore: one without a row draws nothing.
  if (m.statusLabel >= 1 && m.statusLabel <= 20) {
    const int32_t r = kStatusLabelRows[m.statusLabel - 1];
    const plat::Rect source{0, 617 + 22 * r, 200, 639 + 22 * r};
    CDD9Texture& chips = images.At(idle, kMessageChipSlot);
    SetTextureState(chips, 255, 0);
    chips.Draw(&kStatusLabelDest, &source, true);
  }
  FontHolder* font = GameFont(idle, kNameFont);
  if (m.speakerName.IsEmpty() || !font) return;
  const int32_t nx = m.windowX + 325 + m.nameOffsetX, ny = m.windowY - 32;
  const int length = m.plateName.GetLength();
  if (ds.textShadow) {
    font->SetEdge(false, 1);
    font->SetColor(m.shadowColour);
    font->SetAlpha(255);
    font->DrawTextW(m.plateName.GetString(), length, nx + 2, ny + 2);
  }
  font->SetColor(m.textColour);
  font->SetEdgeColor(m.outlineColour);
  font->SetEdge(true, ds.textEdge != 0 ? 3 : 1);
  font->DrawTextW(m.plateName.GetString(), length, nx, ny);
}
