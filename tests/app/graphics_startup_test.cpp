// Graphics start-up: the start mode from what the adapters offer and the player's answer, the
// device options, the picture-character keywords of "spchara.fpk", and the objects a run
// starts with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/graphics_fixture.h"

namespace apptest {
namespace {

// Puts the results of both scans in one list, window adapter and format first, then full-screen
// adapter and format, so a single comparison covers all four.
std::vector<int32_t> DisplayModeResults(const AppEnvironment& env) {
  return {env.windowAdapter, env.windowFormat, env.fullscreenAdapter, env.fullscreenFormat};
}

using plat::gpu::FailPoint;

// Each case gets a new app and its own adapter, then checks that the result, env.windowed,
// displayMode and the boxes agree. A refused or failed start leaves windowed and displayMode as
// they were set before the call. Only an OK to the switch question turns them over.
TEST_F(GraphicsTest, StartModeFromTheOfferedModesAndTheAnswer) {
  const std::string toFull = "sysSwitchToFullscreenModeSinceWindowModeUnavailable";
  const std::string toWindow = "sysSwitchToWindowModeSinceFullscreenUnavailable";
  const uint32_t askType = plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_SETFOREGROUND;
  struct Case {
    const char* name;
    bool windowWanted, scaledWindow, windowOffered, fullscreenListed;
    int answer;  // queued for a box, 0 none
    bool failCreation;
    bool result;
    uint8_t windowed;
    // 0 is the framed window, 1 the exclusive full screen and 2 the scaled window, so windowed is
    // 0 exactly where this is 1.
    int32_t displayMode;
    std::string box;  // the text key of the one box, empty none
    std::string caption;
  } cases[] = {
      {"window", true, false, true, true, 0, false, true, 1, 0, "", ""},
      {"scaled window", true, true, true, true, 0, false, true, 1, 2, "", ""},
      {"full screen", false, false, true, true, 0, false, true, 0, 1, "", ""},
      {"only full screen, OK", true, false, false, true, plat::IDOK, false, true, 0, 1, toFull,
       "sysSwitchErrorCaption"},
      {"only full screen, Cancel", true, false, false, true, plat::IDCANCEL, false, false, 1, 0,
       toFull, "sysSwitchErrorCaption"},
      {"only window, OK", false, false, true, false, plat::IDOK, false, true, 1, 0, toWindow,
       "sysSwitchErrorCaption"},
      {"neither", true, false, false, false, 0, false, false, 1, 0, "dbgDisplayModeUnavailable",
       "errCriticalError"},
      {"creation fails", true, false, true, true, 0, true, false, 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewApp();
    // Box records outlast the app object. Without this, the count of one below would include boxes
    // from earlier cases.
    plat::headless_clear_message_boxes();
    plat::gpu::set_adapter_profiles({Offer(c.windowOffered, c.fullscreenListed)});
    if (c.answer) plat::headless_queue_message_box_answers({c.answer});
    // Both ways of making the device fail.
    if (c.failCreation) plat::gpu::inject_failure(FailPoint::kCreateDevice, -1, 2);
    app->env.windowed = c.windowWanted;
    app->system.scaledWindow = c.scaledWindow;
    // Starting from 0 means that a 1 or 2 afterwards was written by InitGraphics, and that a
    // failed start has left the field alone.
    app->system.displayMode = 0;
    EXPECT_EQ(app->InitGraphics(), c.result);
    EXPECT_EQ(app->env.windowed, c.windowed);
    EXPECT_EQ(app->system.displayMode, c.displayMode);
    // A Cancel, an adapter with neither mode and a failed creation must all end without a device,
    // not just with a false result.
    EXPECT_EQ(app->d3d->IsCreated(), c.result);
    const auto boxes = Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      // Stops the test here if no box came, because the lines below index boxes[0].
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(Key(boxes[0]), c.box);
      EXPECT_EQ(Utf8(boxes[0].caption), c.caption);
      EXPECT_EQ(boxes[0].owner, window_);
      // The switch boxes ask for OK or Cancel. The critical error offers no choice, so it has the
      // hand icon and no Cancel button.
      EXPECT_EQ(boxes[0].type, c.caption == "errCriticalError"
                                   ? plat::MB_ICONHAND | plat::MB_SETFOREGROUND
                                   : askType);
    }
    // Both flags are checked whichever mode was wanted: the plain window case must still find full
    // screen available, and a failed device creation must not disturb what the scans found.
    EXPECT_EQ(app->env.windowModeAvailable, c.windowOffered);
    EXPECT_EQ(app->env.fullscreenModeAvailable, c.fullscreenListed);
    // Injected failures belong to the platform layer and not to the app, so NewApp would not
    // remove them and a later case would inherit them.
    plat::gpu::clear_injected_failures();
  }
}

// Three starts on the same adapter: default options, high colour, and the options that change how
// the device is made.
TEST_F(GraphicsTest, ScansStartAtTheThirdFormatWithHiColourAndOptionsReachTheDevice) {
  // Windows run in the first and the third format; full-screen modes are listed in the first
  // only, which comes round again at 4.
  plat::gpu::AdapterProfile p = Offer(true, true);
  p.windowed_formats.push_back(plat::gpu::kFormatX1R5G5B5);
  // The profile stays in force across NewApp, so all three starts scan the same adapter.
  plat::gpu::set_adapter_profiles({p});
  ASSERT_TRUE(app->InitGraphics());
  // Without high colour both scans begin at index 0, where the first format suits the window and
  // the full screen alike.
  EXPECT_EQ(DisplayModeResults(app->env), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(app->d3d->m_reference + app->d3d->m_singleTexture + app->d3d->m_singleLayer, 0);
  EXPECT_EQ(app->d3d->m_managedPool, 1);

  NewApp();
  app->env.highColour = 1;
  ASSERT_TRUE(app->InitGraphics());
  // Both scans begin at index 2. The window matches there at once. Full screen misses at 2 and 3,
  // then finds the first format again at 4, and the index is stored without being wrapped back to
  // 0.
  EXPECT_EQ(DisplayModeResults(app->env), (std::vector<int32_t>{0, 2, 0, 4}));

  NewApp();
  app->env.hardwareDevice = 0;  // "ddemu"
  app->env.singleTexture = 1;
  app->env.singleLayer = 1;
  app->env.pool = 0;
  ASSERT_TRUE(app->InitGraphics());
  // The option is inverted on its way to the device: hardwareDevice 0 becomes m_reference 1.
  EXPECT_EQ(app->d3d->m_reference, 1);
  EXPECT_EQ(app->d3d->m_singleTexture, 1);
  EXPECT_EQ(app->d3d->m_singleLayer, 1);
  EXPECT_EQ(app->d3d->m_managedPool, 0);
}

// Only a whole name of default.kg, in either letter case, is held back, so default.kg.kg still
// registers as default.kg. A name without a dot is refused, while a leading dot gives an empty
// keyword that does register.
TEST_F(GraphicsTest, PictureCharacterKeywordIsTheNameUpToTheLastDot) {
  struct Case {
    const char* member;
    bool registers;
    const char* keyword;
  } cases[] = {
      {"default.kg", false, ""}, {"DEFAULT.KG", false, ""},
      {"Kw1.kg", true, "Kw1"},   {"kw2.x.kg", true, "kw2.x"},
      {"nodot", false, ""},      {".kg", true, ""},
      {"x.", true, "x"},         {"default.kg.kg", true, "default.kg"},
  };
  for (const Case& c : cases) {
    std::string keyword;
    EXPECT_EQ(app->spChara->KeywordOfMember(c.member, &keyword), c.registers) << c.member;
    // The keyword is compared only after a successful call, so callers should not rely on its
    // content when the member is refused.
    if (c.registers) {
      EXPECT_EQ(keyword, c.keyword) << c.member;
    }
  }
}

TEST_F(GraphicsTest, StartUpRegistersTheKeywordsOfTheArchiveAfresh) {
  Pack("spchara.fpk", {{"default.kg", DeviceAppTest::Kg(2, 2, 0xFF00FF00u)},
                       {"Kw1.kg", DeviceAppTest::Kg(3, 3, 0xFFFF0000u)},
                       {"kw2.x.kg", DeviceAppTest::Kg(3, 3, 0xFF0000FFu)},
                       {"nodot", DeviceAppTest::Kg(3, 3, 0xFF0000FFu)}});
  plat::gpu::set_adapter_profiles({Offer(true, true)});
  // What an earlier start-up registered is forgotten.
  CSPChara& registry = app->spChara.Edit(app->WaitForDrawThread());
  registry.SetDevice(&app->d3d.Edit(app->WaitForDrawThread()));
  registry.Add("stale");
  ASSERT_TRUE(app->InitGraphics());
  // Of the four members only Kw1.kg and kw2.x.kg count: default.kg becomes the default picture and
  // nodot has no extension to strip.
  EXPECT_EQ(app->spChara->GetCount(), 2);
  CDD9Texture* kw1 = app->spChara->Find("kw1");
  // Find answers an unknown keyword with the default picture, not null, so a hit has to be told
  // apart by comparing with GetDefault. The lower-case kw1 also shows that case is ignored.
  ASSERT_NE(kw1, app->spChara->GetDefault());
  EXPECT_EQ(DeviceAppTest::Texels(kw1), std::vector<uint32_t>(9, 0xFFFF0000u));
  EXPECT_EQ(DeviceAppTest::Texels(app->spChara->Find("KW2.x")),
            std::vector<uint32_t>(9, 0xFF0000FFu));
  // The keyword runs to the last dot, so the part before the first one does not find kw2.x.
  EXPECT_EQ(app->spChara->Find("kw2"), app->spChara->GetDefault());
  EXPECT_EQ(app->spChara->Find("stale"), app->spChara->GetDefault());
  EXPECT_EQ(DeviceAppTest::Texels(registry.GetDefault()),
            std::vector<uint32_t>(4, 0xFF00FF00u));
}

// Fills the game state with leftovers, then expects InitObjects to clear them. A second call on
// the same app covers the economy setting and a changed font face.
TEST_F(GraphicsTest, ObjectsOfANewRun) {
  // With textures limited to 1024, a width of 1280 splits into 1024 and 256, while the height of
  // 720 fits in one tile.
  StartIn(0, 1024);  // the screen takes two tiles
  // Leftovers of an earlier run.
  for (KGSlot& k : app->standing().Slots()) k.used = 1, k.imageId = 7, k.transition = 3;
  app->messageWindow.shown = 1;
  app->messageWindow.cutInShown = 1;
  app->messageWindow.cutInSlot = 3;
  app->drawCopy.Edit(app->WaitForDrawThread()).lowerItems.resize(3);
  app->drawCopy.Edit(app->WaitForDrawThread()).upperItems.resize(2);
  const int32_t s0 = app->AllocSprite(0, 0), s1 = app->AllocSprite(1, 0);
  app->buttons.Push("Title");
  app->buttons.Push("Message");
  app->buttons.SetEnabled(true);
  app->effect.active = 1;
  app->effect.params[3] = 9;
  app->statusBar.sprites[4] = 12;
  app->highlight.on = 1;
  // The backlog keeps its newest 100 entries across the start, so 30 of these 130 go from the
  // front and the last one, with voice 130, stays at the back.
  app->backlog.entries.resize(130);
  app->backlog.entries.front().voice = 1;  // the oldest: dropped
  app->backlog.entries.back().voice = 130;
  app->backlog.cursor = 5;
  app->fontMaker().fontRebuildRequested = false;
  app->fontMaker().lastFontFace = app->fontMaker().StoredMessageFace();

  ASSERT_TRUE(app->InitObjects());
  for (const KGSlot& k : app->standing().Slots()) {
    EXPECT_EQ(k.used + k.imageId + k.transition + k.position, 0);
    // The slots are not simply zeroed: these three fields go back to -1, while the others checked
    // here go to 0.
    EXPECT_EQ(k.targetPosition, -1);
    EXPECT_EQ(k.scenarioValue, -1);
    EXPECT_EQ(k.decoId, -1);
    EXPECT_EQ(k.nextImageId, 0);
  }
  EXPECT_EQ(app->messageWindow.shown, 0);
  EXPECT_EQ(app->messageWindow.cutInShown, 0);
  EXPECT_EQ(app->messageWindow.cutInSlot, 14);
  EXPECT_TRUE(app->drawCopy->lowerItems.empty());
  EXPECT_TRUE(app->drawCopy->upperItems.empty());
  EXPECT_EQ(app->GetSprite(0, s0)->used, 0);
  EXPECT_EQ(app->GetSprite(1, s1)->used, 0);
  EXPECT_EQ(app->buttons.GetDepth(), 1u);
  EXPECT_EQ(app->effect.active + app->effect.params[3], 0);
  for (int32_t s : app->statusBar.sprites) EXPECT_EQ(s, -1);
  EXPECT_EQ(app->highlight.on, 0);
  ASSERT_EQ(app->backlog.entries.size(), 100u);
  EXPECT_EQ(app->backlog.entries.back().voice, 130);
  EXPECT_EQ(app->backlog.cursor, -1);
  // The face the fonts were built with is still the stored one: no rebuild.
  EXPECT_FALSE(app->fontMaker().fontRebuildRequested);
  for (int slot : {45, 46}) {
    EXPECT_EQ(app->images[slot].GetDisplayWidth(), 1280) << slot;
    EXPECT_EQ(app->images[slot].GetDisplayHeight(), 720) << slot;
    EXPECT_EQ(app->images[slot].tiles.size(), 2u) << slot;
  }

  app->env.economy = 1;
  app->fontMaker().lastFontFace = "another face";
  ASSERT_TRUE(app->InitObjects());
  EXPECT_TRUE(app->fontMaker().fontRebuildRequested);
  // Under "economy" one texture stands for the screen.
  for (int slot : {45, 46}) {
    // The limit of 1024 still holds, so the single texture is smaller than the screen. It is
    // marked clamped, and the display size stays 1280.
    EXPECT_EQ(app->images[slot].tiles.size(), 1u) << slot;
    EXPECT_EQ(app->images[slot].clamped, 1) << slot;
    EXPECT_EQ(app->images[slot].GetDisplayWidth(), 1280) << slot;
  }
  EXPECT_TRUE(Boxes().empty());
}

// The graphics start with a complete archive, which is then replaced by one without NovelBack.kg,
// so the failure and its box come from InitObjects alone.
TEST_F(GraphicsTest, MessageWindowPicturesMissingFailTheObjectsWithTheirBox) {
  StartIn(0);
  Pack("chip.fpk", {{"MesChip.kg", DeviceAppTest::Kg(4, 4, 0xFF204060u)}});
  plat::headless_clear_message_boxes();
  EXPECT_FALSE(app->InitObjects());
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Key(boxes[0]), "sysInitMessageWindowFailure");
}

// InitMessageWindow needs both pictures before it touches any state. Each pass leaves out the
// other one, so a check of only the first picture would be caught.
TEST_F(GraphicsTest, MessageWindowSetUpWithAPictureMissingChangesNothing) {
  StartIn(0);
  for (const char* present : {"MesChip.kg", "NovelBack.kg"}) {
    Pack("chip.fpk", {{present, DeviceAppTest::Kg(4, 4, 0xFF204060u)}});
    app->messageWindow.windowY = 3;
    app->messageWindow.shown = 1;
    app->messageWindow.lines[0] = CKMStringU(u"kept");
    app->messageWindow.statusLabel = 4;
    EXPECT_FALSE(app->InitMessageWindow()) << present;
    EXPECT_EQ(app->messageWindow.windowY, 3) << present;
    EXPECT_EQ(app->messageWindow.shown, 1) << present;
    EXPECT_FALSE(app->messageWindow.lines[0].IsEmpty()) << present;
    EXPECT_EQ(app->messageWindow.statusLabel, 4) << present;
  }
}

// The fields first get values unlike their defaults, so that each expectation below proves a
// write. The button rules of ShowMessageWindow follow.
TEST_F(GraphicsTest, MessageWindowSetUpAndItsButtons) {
  StartIn(0);
  LanguageRecord language;
  language.fontsize = 30;
  app->currentLanguage = &language;
  app->messageWindow.lines[2] = CKMStringU(u"old");
  app->messageWindow.statusLabel = 4;
  app->messageWindow.windowY = 3;
  app->messageWindow.lineSize[2] = 2;
  app->messageWindow.nameY = 7;
  app->messageWindow.shown = app->messageWindow.scriptHidden = app->messageWindow.buttonsShown = 1;
  app->messageWindow.rubyList.resize(2);
  app->messageWindow.speakerName = CKMStringU(u"name");
  app->messageWindow.nameOffsetX = -56;
  app->messageWindow.textColour = app->messageWindow.shadowColour = 0x123456;
  app->messageWindow.tintAmount = 3;
  app->messageWindow.charIndex = app->messageWindow.lineIndex = 2;
  app->highlight.value = 1;
  ASSERT_TRUE(app->InitMessageWindow());
  const MessageWindowState& m = app->messageWindow;
  EXPECT_TRUE(m.lines[2].IsEmpty());
  EXPECT_EQ(m.lineSize[2], 1);
  EXPECT_EQ(m.statusLabel, -1);
  EXPECT_EQ(m.windowY, 554);
  EXPECT_EQ(m.nameX, 325);
  EXPECT_EQ(m.nameY, -32);
  EXPECT_EQ(m.textOffsetX + m.textOffsetY, 247 + 17);
  EXPECT_EQ(m.shown + m.scriptHidden + m.buttonsShown, 0);
  EXPECT_EQ(m.frameVisible, 1);
  EXPECT_TRUE(m.rubyList.empty());
  EXPECT_TRUE(m.speakerName.IsEmpty());
  EXPECT_EQ(m.nameOffsetX, 0);
  EXPECT_EQ(m.textColour, 0xFFFFFFu);
  EXPECT_EQ(m.shadowColour, 0x0B0B38u);
  // Packed with red in the lowest byte, so 0x36AEF3 means red 0xF3, green 0xAE and blue 0x36.
  EXPECT_EQ(m.tintRed | m.tintGreen << 8 | m.tintBlue << 16, 0x36AEF3);
  EXPECT_EQ(m.tintAmount, 148);
  EXPECT_EQ(m.charIndex + m.lineIndex, 0);
  EXPECT_EQ(app->highlight.value, 0);
  // The first three heights are half, once and twice the language's font size of 30.
  EXPECT_EQ(std::vector<int32_t>(m.sizeHeight, m.sizeHeight + 4),
            (std::vector<int32_t>{15, 30, 60, 12}));
  EXPECT_EQ(DeviceAppTest::Texels(&app->images.At(app->WaitForDrawThread(), kMessageChipSlot)),
            std::vector<uint32_t>(16, 0xFF204060u));
  // The app holds a pointer to this record, so changing it here is enough for the next set-up: 29
  // / 2 gives 14.
  language.fontsize = 29;  // an odd size halves truncating
  ASSERT_TRUE(app->InitMessageWindow());
  EXPECT_EQ(app->messageWindow.sizeHeight[0], 14);
  // The record is a local of this test and is gone before TearDown destroys the app, so the
  // pointer must not outlive it.
  app->currentLanguage = nullptr;

  // The window's own buttons follow it while they are on top; other screens' do not; the mode
  // icon goes either way.
  app->SetMessageButtons();
  struct Case {
    bool shown;
    bool enabled;
  } cases[] = {{true, true}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    // Set again in every pass, so the -1 below proves that both showing and hiding remove the
    // icon.
    app->messageWindow.statusLabel = 19;
    app->ShowMessageWindow(c.shown);
    EXPECT_EQ(app->messageWindow.shown, c.shown);
    EXPECT_EQ(app->messageWindow.statusLabel, -1);
    EXPECT_EQ(app->buttons.IsEnabled(), c.enabled);
  }
  app->buttons.Push("Title");
  // Enabled by hand so that hiding the window has something to disturb. With Title on top the
  // buttons must stay enabled.
  app->buttons.SetEnabled(true);
  app->ShowMessageWindow(false);
  EXPECT_TRUE(app->buttons.IsEnabled());
}

}  // namespace
}  // namespace apptest
