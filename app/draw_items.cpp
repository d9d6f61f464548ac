// The two draw-item layers on the draw thread: pictures (plain, blended, masked, rotated,
// clipped), one-line texts with picture characters, and work-surface copies.
#include "app/frame_composer.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t Clamp255(int32_t v) {
  return std::clamp(v, 0, 255);
}

// Each channel keeps only its low byte, so 256 becomes 0 instead of stopping at 255; red goes
// lowest. Rgb(255, 128, 0) gives 0x0080FF.
COLORREF Rgb(int32_t red, int32_t green, int32_t blue) {
  return COLORREF(red & 0xFF) | COLORREF(green & 0xFF) << 8 | COLORREF(blue & 0xFF) << 16;
}

}  // namespace

const CDD9Texture* FrameComposer::ImageSlot(int64_t slot) const {
  return slot >= 0 && slot < kImageSlotCount ? &images[size_t(slot)] : nullptr;
}

// Drawing sets state on the texture, so this overload needs the token that the read-only one does
// without. The 64-bit slot lets a signed item number and an unsigned half of a packed code share
// one range test.
CDD9Texture* FrameComposer::ImageSlot(const DrawIdle& idle, int64_t slot) {
  return slot >= 0 && slot < kImageSlotCount ? &images.At(idle, size_t(slot)) : nullptr;
}

CDD9Surface* FrameComposer::WorkSurface(const DrawIdle& idle, int64_t index) {
  return index >= 0 && index < kSurfaceCount ? &surfaces.At(idle, size_t(index)) : nullptr;
}

// Items are drawn in list order, so a later one covers an earlier one. The lists come from the
// frame's snapshot, not from live game state.
void FrameComposer::DrawItemLayer(const DrawIdle& idle, int32_t list) {
  if (list != 0 && list != 1) return;
  for (const DrawItem& item : list == 0 ? drawCopy->lowerItems : drawCopy->upperItems) {
    if (!item.valid) continue;
    switch (item.kind) {
      case 0:
        DrawPictureItem(idle, item);
        break;
      case 1:
        DrawTextItem(idle, item);
        break;
      case 2:
        DrawSurfaceItem(idle, item);
        break;
      default:
        break;
    }
  }
}

void FrameComposer::DrawPictureItem(const DrawIdle& idle, const DrawItem& item) {
  // One number packs two slots: the low 16 bits are the picture, the high 16 the mask. 0x00050003
  // draws slot 3 through the mask in slot 5. Zero high bits mean no mask, so slot 0 cannot serve
  // as one.
  const uint32_t code = uint32_t(item.image);
  const bool masked = (code >> 16) != 0;
  // Slots come from sprites that scripts and screens set up: one outside the table draws
  // nothing.
  CDD9Texture* texture = ImageSlot(idle, masked ? code & 0xFFFF : int64_t(item.image));
  CDD9Texture* mask = masked ? ImageSlot(idle, code >> 16) : nullptr;
  if (!texture || (masked && !mask)) return;
  // Taken in 64 bits so that extreme rectangles cannot overflow the differences. The source sizes
  // divide below, so an empty source must leave here.
  const int64_t dw = std::abs(int64_t(item.width)), dh = std::abs(int64_t(item.height));
  const int64_t sw = std::abs(int64_t(item.source.right) - item.source.left);
  const int64_t sh = std::abs(int64_t(item.source.bottom) - item.source.top);
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // A masked draw receives the item's alpha as an argument of its own, so the texture stays
  // opaque.
  texture->alpha = masked ? 255 : Clamp255(item.alpha);
  texture->SetTintColor(item.red, item.green, item.blue);
  texture->SetTintAmount(item.tintAmount);
  texture->rotation = item.angle;
  texture->rotationX = item.centreX;
  texture->rotationY = item.centreY;
  // The item's position is where its centre lands, and the centre is in source pixels, so it is
  // scaled first. With x 400, centreX 50, a source 100 wide and a width of 200, left is 400 - 50 *
  // 200 / 100 = 300.
  const int64_t left = item.x - int64_t(item.centreX) * dw / sw;
  const int64_t top = item.y - int64_t(item.centreY) * dh / sh;
  const plat::Rect destination{int(left), int(top), int(left + dw), int(top + dh)};
  if (item.clip) texture->SetClipRect(&item.clipRect);
  if (masked)
    texture->DrawMasked(&destination, &item.source, mask, item.alpha);
  else if (item.blend == 0)
    texture->Draw(&destination, &item.source, true);
  else
    texture->DrawBlend(&destination, &item.source, TextureBlendMode(item.blend));
  // The clip stays with the texture, and a later item may draw from the same slot, so it is
  // removed here.
  if (item.clip) texture->SetClipRect(nullptr);
}

void FrameComposer::DrawTextItem(const DrawIdle& idle, const DrawItem& item) {
  FontHolder* font = GameFont(idle, item.image);
  if (!font) return;
  const COLORREF colour = Rgb(item.red, item.green, item.blue);
  // The outline colour travels in the source words: red, blue, green.
  const COLORREF outline = Rgb(item.source.left, item.source.right, item.source.top);
  const int32_t level = drawCopy->settings.textEdge == 0 ? 1 : 3;
  font->SetColor(colour);
  font->SetAlpha(item.alpha);
  font->SetEdge(item.blend != 0, level);
  if (item.blend != 0) font->SetEdgeColor(outline);

  const int32_t height = font->m_height;
  const bool fixedCells = font->m_fontObject->m_monospaced != 0;
  const char16_t* p = item.text.GetString();
  const int length = item.text.GetLength();
  std::u16string out;
  out.reserve(size_t(length));
  int32_t width = 0;
  for (int i = 0; i < length;) {
    const char16_t c = p[i];
    if (c != u'&') {
      out.push_back(c);
      width += fixedCells ? height : font->GetCharWidth(c);
      ++i;
      continue;
    }
    // A wide space holds the picture's cell open in the text. With height 24, fixed cells and x
    // 100, "ab&k;c" puts the picture at 148 to 172 and counts c from 172.
    out.push_back(u'\u3000');
    const int x = item.x + width;
    width += height;
    const int end = item.text.Find(u';', i + 1);
    if (end < 0) break;  // the text after an unclosed keyword is dropped
    // An empty keyword "&;" or a name without a picture still leaves its blank cell.
    if (end > i + 1) {
      CDD9Texture* picture = FindPictureCharacter(p + i + 1, end - i - 1);
      if (picture)
        DrawPictureInCell(picture, plat::Rect{x, item.y, x + height, item.y + height},
                          Clamp255(item.alpha), outline, colour,
                          item.blend != 0 ? EdgeCopyCount(level) : 0);
    }
    i = end + 1;
  }
  // The whole line is drawn once, after the pictures, with the wide spaces in their places.
  font->DrawTextW(out.c_str(), int32_t(out.size()), item.x, item.y);
}

void FrameComposer::DrawSurfaceItem(const DrawIdle& idle, const DrawItem& item) {
  CDD9Surface* surface = WorkSurface(idle, item.image);
  if (surface) surface->BltToRenderTarget(item.x, item.y, &item.source);
}
