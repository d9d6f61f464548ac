// The numbered image slots of CQuillon::images, each named once with the code that loads it.
// The play keeps its own pictures in slots of their own. The screens share slots 8 and 13 to
// 25: one screen is open at a time, loads its sheets there and releases them on leaving, and
// what the play left in a shared slot (the cut-in, a glowing character's mask) is loaded again
// when the play goes on.
#pragma once

#include <cstdint>

constexpr int32_t kImageSlotCount = 90;

// --- The play.
// "MesChip.kg": the message window's frame, buttons and marks; the status bar, the choices,
// the backlog and the popups cut their parts from it too.
constexpr int32_t kMessageChipSlot = 5;
// The system popup's own button sheet ("popupchip.kg"), when the game has one; the popup loads
// it as it opens and releases it as it closes.
constexpr int32_t kPopupOwnSheetSlot = 7;
// The mask of a glowing character ("kiaiyuge_mask.kg"), beside the effect picture.
constexpr int32_t kGlowMaskSlot = 13;
// The KG cut-in's picture; the cut-in animation's base and the date page's illustrations.
constexpr int32_t kCutInSlot = 14;
constexpr int32_t kDateIllustrationSlot = kCutInSlot;
// The two bands of the cut-in animation.
constexpr int32_t kCutInFirstBandSlot = 15;
constexpr int32_t kCutInSecondBandSlot = 16;
// "NovelBack.kg", the full-screen page of novel mode.
constexpr int32_t kNovelBackSlot = 17;
// The frame frozen under a popup.
constexpr int32_t kPopupCaptureSlot = 18;
// The watermark drawn over a shared screenshot.
constexpr int32_t kShareWatermarkSlot = 25;
// The screen effect's picture and mask, and the captured frames it draws from; the query
// captures the frame under it into the second.
constexpr int32_t kEffectPictureSlot = 43;
constexpr int32_t kEffectMaskSlot = 44;
constexpr int32_t kEffectCaptureSlot = 45;
constexpr int32_t kEffectSecondCaptureSlot = 46;
constexpr int32_t kQueryCaptureSlot = kEffectSecondCaptureSlot;
// The decoration of standing-character slot 0..5 is in slot 47 + that slot.
constexpr int32_t kDecorationImageSlot = 47;
// The face picture (FCG) beside the message window.
constexpr int32_t kFaceSlot = 56;
// The last frame captured whole: thumbnails of saves, shared screenshots, the character
// viewer's background.
constexpr int32_t kCaptureSlot = 57;
// The star and petal particles, each apart from the effect picture and from each other.
constexpr int32_t kStarImageSlot = 58;
constexpr int32_t kPetalImageSlot = 59;
// The aura of a glowing character ("kiaiyuge.kg"), apart from the effect picture, so that an
// effect that starts or ends while a character glows leaves the aura be.
constexpr int32_t kAuraImageSlot = 60;

// --- Screens over the play, with slots of their own.
// The backlog: its background ("histback.kg"), and slot 11, released with it in economy mode.
constexpr int32_t kBacklogEconomySlot = 11;
constexpr int32_t kBacklogBackSlot = 12;
// The query: its question sheet with the buttons, and its panel.
constexpr int32_t kQueryChipSlot = 9;
constexpr int32_t kQueryBaseSlot = 10;

// --- The shared screen slots.
// The chip sheet of the open screen (title, configuration, saves, extras, maps...) and of the
// date page.
constexpr int32_t kScreenChipSlot = 8;
// The first of a screen's further pictures, which a screen that never loads it releases for
// the one before it.
constexpr int32_t kScreenBaseSlot = 13;
// "beta.kg", the plain sheet of the title's veil and of the query.
constexpr int32_t kPlainSheetSlot = 19;
// The saves: the base picture and the hovered slot's thumbnail.
constexpr int32_t kSaveLoadBaseSlot = 13;
constexpr int32_t kSaveLoadThumbSlot = 14;
// The configuration's page picture.
constexpr int32_t kConfigPageSlot = 14;
// The maps' second and third sheets ("map2.kg", "map3.kg").
constexpr int32_t kMapChip2Slot = 14;
constexpr int32_t kMapChip3Slot = 13;
// The story selection: the background and the tab's two label sheets.
constexpr int32_t kStoryBaseSlot = 13;
constexpr int32_t kStoryLabelSlot = 14;
constexpr int32_t kStoryLabel2Slot = 15;
// The append scenarios' panels of scenario 2 and panel 1's pressed look.
constexpr int32_t kAppendChip2Slot = 14;
// The character status's portraits.
constexpr int32_t kStatusPortraitSlot = 15;
// The gallery: the page's thumbnails and the viewed picture; the reminiscence's thumbnails.
constexpr int32_t kGalleryThumbSlot = 13;
constexpr int32_t kGalleryViewSlot = 15;
constexpr int32_t kReminiscenceThumbSlot = 13;
// The gallery's and the reminiscence's portrait sheets "cgchip2..4.kg", "remichip2..6.kg".
constexpr int32_t kExtrasSheet2Slot = 14;
constexpr int32_t kExtrasSheet3Slot = 16;
constexpr int32_t kExtrasSheet4Slot = 21;
constexpr int32_t kExtrasSheet5Slot = 22;
constexpr int32_t kExtrasSheet6Slot = 23;
// The voice messages' portrait sheets "VMChip2..4.kg".
constexpr int32_t kVoiceSheet2Slot = 14;
constexpr int32_t kVoiceSheet3Slot = 15;
constexpr int32_t kVoiceSheet4Slot = 16;
// The music mode's title, extra and background sheets.
constexpr int32_t kMusicTitleSlot = 14;
constexpr int32_t kMusicExtraSlot = 15;
constexpr int32_t kMusicBackgroundSlot = 16;
// The character viewer: its base, watermark and the four characters (22..25); it shows the
// face picture and the captured frame of the play's slots.
constexpr int32_t kKGViewBaseSlot = 14;
constexpr int32_t kKGViewWatermarkSlot = 20;
constexpr int32_t kKGViewCharacterSlot = 22;
