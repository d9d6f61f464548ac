// Petals and stars with a seeded generator: which record takes which draw, the petal poses and
// their retirement at the screen's edges, the stars' three states at their exact frames, the
// empty band, a full sprite layer, restarts, the stops, and the image slot shared with the
// screen effect.
#include "scenario/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tests/app/compose_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Records the pictures asked for; with a device, loads a flat picture of the size given.
class PictureMedia : public ResourceMedia {
 public:
  // One entry is logged for each request, before the lookup, so a refused picture is recorded too.
  struct Load {
    std::string member;
    // Kept for comparing addresses, which tells the tests which image slot a picture was sent to.
    const CDD9Texture* texture;
  };
  // A member missing from the map fails. One mapped to an empty path succeeds and leaves the
  // texture untouched, which lets the tests without a device run. Any other path is loaded through
  // the texture itself, and that result is returned.
  bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* member, const char*) override {
    loads.push_back(Load{member, &texture});
    auto it = files.find(member);
    if (it == files.end()) return false;
    // No file: the load only succeeds.
    return it->second.empty() || texture.LoadKG(device, it->second.c_str(), nullptr, false);
  }
  std::vector<Load> loads;
  std::map<std::string, std::string> files;  // member -> KG file
};

// Each group's movement per step (variant + 3 * layer).
constexpr int32_t kStepX[6] = {0, -23, 55, 0, -73, 87};
constexpr int32_t kStepY[6] = {23, 53, 44, 46, 139, 107};

// The generator as the game draws it, to replay a seed.
struct Draws {
  explicit Draws(uint32_t seed) { state.Seed(seed); }
  // Masking to 16 bits keeps the value between 0 and 65535, so the remainders taken from it below
  // are never negative.
  int32_t Next() { return int32_t(state.Next() & 0xFFFF); }
  RandomState state;
};

// Drives the particles without a device: the pictures "load" without pixels, and the checks read
// the particle records, the sprites and the game flags.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    app->media = &media;
    media.files = {{"hanachip.kg", ""}, {"star.kg", ""}};
    particles = &AttachParticles(*app);
    // The frame numbers written out in the tests count from this tick.
    app->tick = 1000;
  }
  // The generator is shared beyond the fixture, so it is put back to a fixed seed and the next
  // test does not inherit this one's position in the sequence.
  void TearDown() override { SeedRandom(1); }

  // Frames as the dispatcher steps them: the stars, then the petals, each while it runs.
  void StepTo(uint32_t frame) {
    // The tick advances before the updates, so particles started at tick 1000 are first stepped at
    // 1001, and a call with the current tick does nothing. Stars going first matters: they take
    // their random draws and free sprites ahead of the petals.
    const GameServices& s = app->services;
    while (app->tick < frame) {
      ++app->tick;
      CallService(s.updateStars);
      CallService(s.updatePetals);
    }
  }
  int UsedSprites(int32_t layer) {
    int n = 0;
    for (int i = 0; i < kSpriteCount; ++i) n += app->GetSprite(layer, i)->used;
    return n;
  }
  static void ExpectRect(const plat::Rect& r, const plat::Rect& e) {
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right, e.right);
    EXPECT_EQ(r.bottom, e.bottom);
  }

  // Declared before the app, which holds a pointer to it, so that it is destroyed after the app.
  PictureMedia media;
  std::unique_ptr<CQuillon> app;
  SceneParticles* particles = nullptr;
};

TEST_F(ParticleTest, PetalsSpawnFarLayerFirstWithTwoDrawsEachAt21In100) {
  const uint32_t seed = 20240611;
  SeedRandom(seed);
  EXPECT_TRUE(particles->StartPetals(7));
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticlePetals);
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 0);  // the screen effect's record is its own
  EXPECT_EQ(int(particles->PetalsRunning()), 1);
  for (int i = 0; i < kPetalCount; ++i) {
    EXPECT_EQ(particles->Records().petals[i].layer, i < kPetalGroupSize ? 1 : 0) << i;
    EXPECT_EQ(particles->Records().petals[i].imageSlot, kPetalImageSlot) << i;
  }
  // The first frame, replayed: the far records (the second five) draw before the near ones.
  StepTo(1001);
  // The replay begins from the same seed at the first stepped frame, so it also demands that
  // StartPetals takes no draw of its own.
  Draws d(seed);
  int spawned = 0, idle = 0;
  // One record drawing too often or out of turn would shift the numbers of all those after it, so
  // the replay must keep this exact order.
  for (int i : {5, 6, 7, 8, 9, 0, 1, 2, 3, 4}) {
    SCOPED_TRACE(i);
    const PetalParticle& p = particles->Records().petals[i];
    // Remainders 0 to 20 start a petal, 21 values in 100. An idle record uses up this one draw, a
    // starting one uses three.
    if (d.Next() % 100 > 20) {
      EXPECT_EQ(p.active, 0);
      EXPECT_EQ(p.spriteId, -1);
      ++idle;
      continue;
    }
    ++spawned;
    // The first of the two draws picks the variant, the second the starting column from 0 to 1279.
    // Swapping them would change both.
    const int32_t r1 = d.Next(), r2 = d.Next();
    ASSERT_EQ(p.active, 1);
    EXPECT_EQ(p.startFrame, 1001u);
    EXPECT_EQ(p.variant, r1 % 3);
    EXPECT_EQ(p.x0, r2 % 1280);
    const int32_t group = p.variant + 3 * p.layer;
    EXPECT_EQ(p.stepX, kStepX[group]);
    EXPECT_EQ(p.stepY, kStepY[group]);
    const Sprite* s = app->GetSprite(p.layer, p.spriteId);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->used);
    EXPECT_EQ(s->image, kPetalImageSlot);
    EXPECT_EQ(s->x, p.x0);
    EXPECT_EQ(s->y, 0);
    ExpectRect(s->source, PetalCell(group, 0));
  }
  // Makes sure the seed reached both branches; otherwise half of the checks above could pass
  // without having run.
  ASSERT_GT(spawned, 0);
  ASSERT_GT(idle, 0);
}

TEST_F(ParticleTest, PetalPosesAndRetirementAtTheScreensEdges) {
  // The expected places follow from e, the frames since the start: e / 25 whole steps, then pose
  // (e % 25) / 5, which adds its own sway and drop. For group 5 at e 35 that is one step and pose
  // 2: x = 600 + 87 + 48 = 735 and y = 107 + 39 = 146.
  struct Case {
    int32_t layer, variant, x0;
    uint32_t e;
    // When false, the petal must have retired, and x, y and cell are not looked at.
    bool shown;
    int32_t x, y;
    plat::Rect cell;
  } cases[] = {
      {0, 0, 100, 0, true, 100, 0, {0, 56, 20, 68}},
      {0, 0, 100, 7, true, 92, 5, {20, 56, 40, 68}},         // pose 1 sways left
      {1, 1, 600, 24, true, 544, 114, {108, 21, 135, 56}},   // group 4, pose 4
      {1, 2, 600, 35, true, 735, 146, {60, 86, 90, 124}},    // group 5: one step and pose 2
      {0, 1, 600, 325, true, 301, 689, {0, 68, 12, 86}},     // group 1, thirteen steps
      {0, 1, 600, 350, false, 0, 0, {}},                     // y 742
      {0, 2, 1225, 25, true, 1280, 44, {0, 124, 15, 143}},   // the right edge is on screen
      {1, 0, 500, 390, true, 484, 720, {120, 0, 160, 21}},   // and so is the bottom edge
      {0, 2, 1270, 4, true, 1270, 0, {0, 124, 15, 143}},
      {0, 2, 1270, 5, false, 0, 0, {}},                      // 1270 + 13
      {0, 0, 5, 10, false, 0, 0, {}},                        // x -17: negative is outside
      {1, 0, 61, 10, false, 0, 0, {}},                       // group 3 sways 62 to the left
      {1, 0, 62, 10, true, 0, 15, {80, 0, 120, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.variant + 3 * c.layer << " x0 " << c.x0
                                    << " e " << c.e);
    // The record is filled by hand instead of being started by a draw, so each variant and column
    // can be chosen without hunting for a seed.
    PetalParticle p;
    p.active = 1;
    p.layer = c.layer;
    p.variant = c.variant;
    p.x0 = c.x0;
    p.startFrame = 2000;
    p.imageSlot = 43;
    p.stepX = kStepX[c.variant + 3 * c.layer];
    p.stepY = kStepY[c.variant + 3 * c.layer];
    p.spriteId = app->AllocSprite(c.layer, 0);
    // Retirement resets the record's spriteId to -1, so the id is kept here to look at the sprite
    // afterwards.
    const int32_t id = p.spriteId;
    MoveParticle(*app, p, 2000 + c.e);
    Sprite* s = app->GetSprite(c.layer, id);
    if (c.shown) {
      EXPECT_EQ(p.active, 1);
      EXPECT_EQ(p.spriteId, id);
      EXPECT_EQ(s->x, c.x);
      EXPECT_EQ(s->y, c.y);
      ExpectRect(s->source, c.cell);
      EXPECT_EQ(s->width, c.cell.right - c.cell.left);
      EXPECT_EQ(s->height, c.cell.bottom - c.cell.top);
      // A petal still on the screen keeps its sprite, so the test gives it back before the next
      // case; a retired one has already been freed by MoveParticle.
      app->FreeSprite(id, c.layer);
    } else {
      EXPECT_EQ(p.active, 0);
      EXPECT_EQ(p.spriteId, -1);
      EXPECT_FALSE(s->used);
    }
  }
}

TEST_F(ParticleTest, APetalBeforeItsStartOrWithoutASpriteMovesUnseen) {
  PetalParticle p;
  p.active = 1;
  p.layer = 0;
  p.x0 = 1270;
  p.variant = 2;
  p.startFrame = 500;
  p.spriteId = -1;
  p.imageSlot = 43;
  // One frame before the start. An unsigned difference would wrap to 4294967295 here and throw the
  // petal far off the screen, so the early frame has to be recognised first.
  MoveParticle(*app, p, 499);
  EXPECT_EQ(p.active, 1);
  // Four frames in, the petal is still in pose 0 at x 1270. At 505 pose 1 adds 13, and 1283 lies
  // past the edge at 1280, so it retires although it has no sprite.
  MoveParticle(*app, p, 504);
  EXPECT_EQ(p.active, 1);
  EXPECT_EQ(UsedSprites(0), 0);
  MoveParticle(*app, p, 505);
  EXPECT_EQ(p.active, 0);
  // Falling for ever through a long stop: off the screen at last, not wrapped back on.
  p.active = 1;
  p.stepX = 0;
  p.stepY = 139;
  // A column well inside the screen and no sideways step leave the fall alone to retire the petal.
  p.x0 = 600;
  // The elapsed 4000000000 frames would be negative as a signed 32-bit number, as if the petal had
  // not started. They make 160000000 steps of 139 pixels, a product that does not fit 32 bits
  // either.
  MoveParticle(*app, p, 500u + 4000000000u);
  EXPECT_EQ(p.active, 0);
}

// A seed whose first frame starts the first far record as a group-2 petal at x 1270.
uint32_t SeedForPetalAt1270() {
  // Tries seeds upwards from 1 and returns the first that fits, so the result is the same on each
  // run. The three draws must be tested in the order a petal takes them: start, variant, column.
  // The loop has no upper bound and ends only when a seed fits.
  for (uint32_t seed = 1;; ++seed) {
    Draws d(seed);
    if (d.Next() % 100 > 20) continue;
    if (d.Next() % 3 != 2) continue;
    if (d.Next() % 1280 == 1270) return seed;
  }
}

TEST_F(ParticleTest, AGroup2PetalStartingAt1270RetiresFiveFramesLater) {
  // Record 5 is the first to draw in a frame, so the first three numbers of the seed found are its
  // own.
  SeedRandom(SeedForPetalAt1270());
  particles->StartPetals(0);
  StepTo(1001);
  const PetalParticle& p = particles->Records().petals[5];
  ASSERT_EQ(p.active, 1);
  ASSERT_EQ(p.layer, 0);
  ASSERT_EQ(p.variant, 2);
  ASSERT_EQ(p.x0, 1270);
  const int32_t id = p.spriteId;
  // The petal started at 1001, so these are its frames 1 to 4, all in pose 0 with no sway. Frame
  // 1006 is its fifth, where pose 1 moves it to 1283.
  for (uint32_t t = 1002; t <= 1005; ++t) {
    StepTo(t);
    ASSERT_EQ(p.active, 1) << t;
    EXPECT_EQ(app->GetSprite(0, id)->x, 1270) << t;
  }
  StepTo(1006);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(p.spriteId, -1);
}

TEST_F(ParticleTest, StartPetalsWhilePetalsFallFreesTheirSpritesAndTheyFallOnUnseen) {
  SeedRandom(77);
  particles->StartPetals(0);
  StepTo(1030);
  std::vector<int> falling;
  for (int i = 0; i < kPetalCount; ++i)
    if (particles->Records().petals[i].active) falling.push_back(i);
  ASSERT_FALSE(falling.empty());
  // A copy, because the records themselves change with the restart and the steps that follow.
  const std::vector<PetalParticle> before(std::begin(particles->Records().petals), std::end(particles->Records().petals));
  particles->StartPetals(1);
  // The restart gives back the sprites in both layers but leaves the falling records active with
  // their old start frames.
  EXPECT_EQ(UsedSprites(0) + UsedSprites(1), 0);
  for (int i : falling) {
    EXPECT_EQ(particles->Records().petals[i].active, 1) << i;
    EXPECT_EQ(particles->Records().petals[i].spriteId, -1) << i;
    EXPECT_EQ(particles->Records().petals[i].startFrame, before[size_t(i)].startFrame) << i;
  }
  // Each falling record stays without a sprite until it retires; only then can it start anew.
  std::vector<bool> retired(kPetalCount, false);
  // Long enough for the slowest petal: at 23 pixels per 25 frames it passes 720 after at most 32
  // steps, or 800 frames.
  for (uint32_t t = 1031; t < 1031 + 2000; ++t) {
    StepTo(t);
    for (int i : falling) {
      const PetalParticle& p = particles->Records().petals[i];
      // Once set, this stays set, because a retired record may start again with a sprite and a new
      // start frame, and the checks below no longer apply to it.
      if (!p.active) retired[size_t(i)] = true;
      if (!retired[size_t(i)]) {
        ASSERT_EQ(p.spriteId, -1) << i << " at " << t;
        ASSERT_EQ(p.startFrame, before[size_t(i)].startFrame) << i;
      }
    }
  }
  for (int i : falling) EXPECT_TRUE(retired[size_t(i)]) << i;
  int seen = 0;
  for (const PetalParticle& p : particles->Records().petals) seen += p.active && p.spriteId != -1;
  // At least one record must have come back with a visible sprite, so the restart does not leave
  // the petals unseen for good.
  EXPECT_GT(seen, 0);
}

TEST_F(ParticleTest, StarBandsByPositionMode) {
  // A visible band reaches 150 pixels to each side of its centre: mode 0 is centred on 320, mode 5
  // on 480, mode 1 on 640, mode 6 on 800 and mode 2 on 960. In the other modes both edges are
  // equal, so the band is empty.
  struct Case {
    int32_t mode, xMin, xMax;
  } cases[] = {{0, 170, 470}, {5, 330, 630}, {1, 490, 790}, {6, 650, 950}, {2, 810, 1110},
               {3, -150, -150}, {4, -150, -150}, {7, -150, -150}, {-1, -150, -150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Started again without a stop in between, so each start must replace the band and the
    // recorded mode of the one before.
    particles->StartStars(c.mode);
    EXPECT_EQ(particles->Records().starBand.xMin, c.xMin);
    EXPECT_EQ(particles->Records().starBand.xMax, c.xMax);
    EXPECT_EQ(particles->Records().starBand.top, 0);
    EXPECT_EQ(particles->Records().starBand.bottom, 720);
    EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars);
    EXPECT_EQ(app->game.flags[kFlagStarMode], c.mode);
    EXPECT_EQ(app->game.flags[kFlagSceneEffect], 0);
    EXPECT_EQ(int(particles->StarsRunning()), 1);
  }
  // The middle band follows the screen's width.
  app->env.screenWidth = 1000;
  // Half of 1000 is 500, and 150 to each side gives 350 to 650.
  particles->StartStars(1);
  EXPECT_EQ(particles->Records().starBand.xMin, 350);
  EXPECT_EQ(particles->Records().starBand.xMax, 650);
}

TEST_F(ParticleTest, EachStarWaitsUpTo59FramesFromTheStart) {
  const uint32_t seed = 4242;
  SeedRandom(seed);
  particles->StartStars(0);
  Draws d(seed);
  // StartStars takes one draw per star in record order, so the first frames due run from 1000 to
  // 1059.
  for (int i = 0; i < kStarCount; ++i) {
    EXPECT_EQ(particles->Records().stars[i].state, kStarWaiting) << i;
    EXPECT_EQ(particles->Records().stars[i].spriteId, -1) << i;
    EXPECT_EQ(particles->Records().stars[i].nextFrame, 1000u + uint32_t(d.Next() % 60)) << i;
  }
}

TEST_F(ParticleTest, AStarFadesInFor40FramesOutFor20AndWaitsAgain) {
  particles->StartStars(6);
  // Puts the other stars off far beyond the test, so star 7 is the only one to take draws or
  // sprites.
  for (StarParticle& s : particles->Records().stars) s.nextFrame = 100000;
  particles->Records().stars[7].nextFrame = 1003;
  const uint32_t seed = 99;
  // Seeded after the start, which has already used up a draw for each star; the replay then begins
  // with star 7's position.
  SeedRandom(seed);
  Draws d(seed);
  StepTo(1002);
  EXPECT_EQ(particles->Records().stars[7].state, kStarWaiting);
  EXPECT_EQ(UsedSprites(1), 0);
  StepTo(1003);
  // A reference into the records, so the checks further down read the state after each later step.
  const StarParticle& s = particles->Records().stars[7];
  ASSERT_EQ(s.state, kStarFadingIn);
  EXPECT_EQ(s.attached, 1);
  // The draw places the star's centre in the band, and 19, half of the 38 pixel picture, is taken
  // off to get the left edge. With mode 6 the centre lies between 650 and 949. The column is drawn
  // before the row.
  const int32_t x = 650 - 19 + d.Next() % 300;
  const int32_t y = -19 + d.Next() % 720;
  EXPECT_EQ(s.x, x);
  EXPECT_EQ(s.y, y);
  EXPECT_EQ(s.nextFrame, 1003u);
  // Both ends are fixed at the start: 1003 + 40 = 1043 for the fade in, and 20 more for the fade
  // out.
  EXPECT_EQ(s.fadeInEnd, 1043u);
  EXPECT_EQ(s.endFrame, 1063u);
  const int32_t id = s.spriteId;
  const Sprite* sp = app->GetSprite(1, id);
  ASSERT_TRUE(sp->used);
  EXPECT_EQ(sp->layer, 1);
  EXPECT_EQ(sp->image, kStarImageSlot);
  EXPECT_EQ(sp->x, x);
  EXPECT_EQ(sp->y, y);
  EXPECT_EQ(sp->width, 38);
  EXPECT_EQ(sp->height, 38);
  ExpectRect(sp->source, {0, 0, 38, 38});
  EXPECT_EQ(sp->blend, 1);
  EXPECT_EQ(sp->motionFlags, 0x20u);
  EXPECT_EQ(sp->alpha, 0);
  EXPECT_EQ(sp->targetAlpha, 255);
  EXPECT_EQ(sp->motionStart, 1003u);
  EXPECT_EQ(sp->motionEnd, 1043u);
  EXPECT_EQ(sp->tintAmount, 0);
  EXPECT_EQ(sp->angle, 0);
  EXPECT_EQ(sp->centreX, 0);
  EXPECT_EQ(sp->centreY, 0);

  // The end frame still belongs to the fade in; the state changes on the first frame past it. The
  // fade out ends the same way, at 1064 and not at 1063.
  StepTo(1043);
  EXPECT_EQ(s.state, kStarFadingIn);
  StepTo(1044);
  EXPECT_EQ(s.state, kStarFadingOut);
  EXPECT_EQ(sp->alpha, 255);
  EXPECT_EQ(sp->targetAlpha, 0);
  // The fade out is timed from the planned end at 1043, not from frame 1044 where the change is
  // noticed, so the two fades join without a gap.
  EXPECT_EQ(sp->motionStart, 1043u);
  EXPECT_EQ(sp->motionEnd, 1063u);
  EXPECT_EQ(sp->motionFlags, 0x20u);
  StepTo(1063);
  EXPECT_EQ(s.state, kStarFadingOut);
  EXPECT_TRUE(sp->used);
  StepTo(1064);
  EXPECT_EQ(s.state, kStarWaiting);
  EXPECT_EQ(s.attached, 0);
  EXPECT_EQ(s.spriteId, -1);
  EXPECT_FALSE(sp->used);
  // The new wait counts from the frame in which the star went out and takes the third draw, after
  // column and row.
  EXPECT_EQ(s.nextFrame, 1064u + uint32_t(d.Next() % 60));
}

TEST_F(ParticleTest, Mode3ShowsNothingYetRunsUntilStopped) {
  particles->StartStars(3);
  // By now each first wait, at most 59 frames, is long over, so it is the empty band that keeps
  // the stars waiting.
  StepTo(1500);
  EXPECT_EQ(UsedSprites(1), 0);
  for (const StarParticle& s : particles->Records().stars) EXPECT_EQ(s.state, kStarWaiting);
  EXPECT_EQ(int(particles->StarsRunning()), 1);
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars);
  EXPECT_EQ(app->game.flags[kFlagStarMode], 3);
  particles->StopStars();
  EXPECT_EQ(int(particles->StarsRunning()), 0);
  EXPECT_EQ(app->game.flags[kFlagParticles], 0);
}

TEST_F(ParticleTest, AFullNearLayerKeepsStarsWaitingAndNearPetalsIdle) {
  // Takes the whole near layer. The ids must come in rising order from 0, so none was in use
  // before.
  for (int i = 0; i < kSpriteCount; ++i) ASSERT_EQ(app->AllocSprite(1, 0), i);
  SeedRandom(5);
  particles->StartStars(0);
  particles->StartPetals(0);
  StepTo(1200);
  for (const StarParticle& s : particles->Records().stars) {
    EXPECT_EQ(s.state, kStarWaiting);
    // A star that finds no sprite stays due instead of drawing a new wait, so it can try again in
    // each frame.
    EXPECT_LE(s.nextFrame, 1200u);
  }
  for (int i = 0; i < kPetalGroupSize; ++i) EXPECT_EQ(particles->Records().petals[i].active, 0) << i;
  int far = 0;
  // The far petals use layer 0, which still has sprites, so the full near layer must not hold them
  // back.
  for (int i = kPetalGroupSize; i < kPetalCount; ++i) far += particles->Records().petals[i].active;
  EXPECT_GT(far, 0);
  // A sprite set free is taken by the first waiting star in the next frame.
  app->FreeSprite(123, 1);
  // The stars are stepped before the petals and record 0 comes first, so star 0 gets the one free
  // sprite ahead of any near petal.
  StepTo(1201);
  EXPECT_EQ(particles->Records().stars[0].state, kStarFadingIn);
  EXPECT_EQ(particles->Records().stars[0].spriteId, 123);
  EXPECT_EQ(particles->Records().stars[1].state, kStarWaiting);
}

TEST_F(ParticleTest, StartStarsAgainFreesTheGlintsOfTheFirstStart) {
  SeedRandom(3);
  particles->StartStars(2);
  // All first waits are over by 1059 and a glint lasts about 60 frames, so late starters are still
  // showing at 1080.
  StepTo(1080);
  ASSERT_GT(UsedSprites(1), 0);
  particles->StartStars(0);
  EXPECT_EQ(UsedSprites(1), 0);
  for (const StarParticle& s : particles->Records().stars) EXPECT_EQ(s.spriteId, -1);
}

TEST_F(ParticleTest, TheFullStopEndsBothAndEachStopClearsItsOwnRecord) {
  SeedRandom(11);
  particles->StartStars(1);
  particles->StartPetals(0);
  StepTo(1100);
  ASSERT_GT(UsedSprites(1), 0);
  // Both are recorded, beside whatever the screen effect's record holds.
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars | kParticlePetals);
  // Values set by hand stand in for a recorded screen effect, to show that neither the full stop
  // nor the flags of the particles disturb them.
  app->game.flags[kFlagSceneEffect] = 2;
  app->game.flags[kFlagSceneEffectParam] = 5;
  app->StopEffect();
  EXPECT_EQ(int(particles->StarsRunning()), 0);
  EXPECT_EQ(int(particles->PetalsRunning()), 0);
  // The scene's records stay for a save and the restart; each particle's own stop clears its.
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars | kParticlePetals);
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 2);
  EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], 5);
  // The stars and petals are separate bits of one flag word, so clearing one must leave the other
  // standing.
  particles->StopStars();
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticlePetals);
  particles->StopPetals();
  EXPECT_EQ(app->game.flags[kFlagParticles], 0);
  EXPECT_EQ(UsedSprites(0) + UsedSprites(1), 0);
  for (const StarParticle& s : particles->Records().stars) EXPECT_EQ(s.spriteId, -1);
  for (const PetalParticle& p : particles->Records().petals) EXPECT_EQ(p.spriteId, -1);
  // Stopped, they are no longer stepped.
  const uint32_t waiting = particles->Records().stars[0].nextFrame;
  // With both stopped, a hundred more frames must neither take a sprite nor change a star's due
  // frame.
  StepTo(1200);
  EXPECT_EQ(UsedSprites(0) + UsedSprites(1), 0);
  EXPECT_EQ(particles->Records().stars[0].nextFrame, waiting);
}

TEST_F(ParticleTest, AScreenEffectEndingByTimeLeavesTheParticlesBesideItRunning) {
  SeedRandom(13);
  particles->StartPetals(0);
  particles->StartStars(0);
  // StepTo drives just the stars and petals, so the effect stays active past its 10 frames until
  // UpdateEffect is called by hand.
  app->StartEffect(kEffectShake, 10);
  StepTo(1100);
  app->UpdateEffect();  // past its end: the effect's own end
  EXPECT_FALSE(app->IsEffectActive());
  EXPECT_EQ(int(particles->StarsRunning()), 1);
  EXPECT_EQ(int(particles->PetalsRunning()), 1);
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars | kParticlePetals);
  EXPECT_GT(UsedSprites(0) + UsedSprites(1), 0);
}

TEST_F(ParticleTest, MissingPicturesShowNoBoxAndTheParticlesRunAllTheSame) {
  media.files.clear();
  SeedRandom(8);
  // The return value reports the failed load, yet the petals are set running all the same.
  EXPECT_FALSE(particles->StartPetals(0));
  particles->StartStars(0);
  EXPECT_EQ(int(particles->PetalsRunning()), 1);
  EXPECT_EQ(int(particles->StarsRunning()), 1);
  StepTo(1100);
  EXPECT_GT(UsedSprites(0), 0);
  EXPECT_GT(UsedSprites(1), 0);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
  std::vector<std::string> asked;
  // Repeated requests for the same picture in a row are folded into one, so the check covers the
  // order of the pictures and not the number of tries.
  for (const PictureMedia::Load& l : media.loads)
    if (asked.empty() || asked.back() != l.member) asked.push_back(l.member);
  EXPECT_EQ(asked, (std::vector<std::string>{"hanachip.kg", "star.kg"}));
}

// On a device: the petals, the stars and the effect's picture are one image slot.
class ParticleSlotTest : public composetest::ComposeTest {
 protected:
  // The base fixture goes first, since the app it provides is used right after.
  void SetUp() override {
    composetest::ComposeTest::SetUp();
    app->media = &media;
    particles = &AttachParticles(*app);
    media.files["hanachip.kg"] =
        WriteKG("petals.kg", 200, 143, std::vector<uint32_t>(200 * 143, 0xFFF0B0C0u));
    media.files["star.kg"] =
        WriteKG("glint.kg", 38, 38, std::vector<uint32_t>(38 * 38, 0xFFFFFFE0u));
  }
  void TearDown() override {
    // The picture source is a member of this class and is destroyed before the base's members, so
    // the app must stop pointing to it here.
    app->media = &ResourceMedia::Direct();
    composetest::ComposeTest::TearDown();
  }
  PictureMedia media;
  SceneParticles* particles = nullptr;
};

TEST_F(ParticleSlotTest, PetalsStarsAndTheEffectPictureEachKeepTheirOwnSlot) {
  const CDD9Texture& effect = app->images[kEffectPictureSlot];
  const CDD9Texture& stars = app->images[kStarImageSlot];
  const CDD9Texture& petals = app->images[kPetalImageSlot];
  app->StartEffect(kEffectCrossFade, 100);
  // The three pictures have different widths, 64, 38 and 200, so a load into the wrong slot would
  // show at once.
  FlatSlot(kEffectPictureSlot, 64, 64, 0xFF102030u);
  particles->StartStars(0);
  particles->StartPetals(0);
  EXPECT_EQ(effect.GetDisplayWidth(), 64);
  EXPECT_EQ(stars.GetDisplayWidth(), 38);
  EXPECT_EQ(petals.GetDisplayWidth(), 200);
  EXPECT_EQ(petals.GetDisplayHeight(), 143);
  ASSERT_EQ(media.loads.size(), 2u);
  EXPECT_EQ(media.loads[0].texture, &stars);
  EXPECT_EQ(media.loads[1].texture, &petals);
  // Stopping the petals leaves the stars their picture.
  particles->StopPetals();
  EXPECT_EQ(int(particles->StarsRunning()), 1);
  EXPECT_EQ(petals.GetDisplayWidth(), 0);
  EXPECT_EQ(stars.GetDisplayWidth(), 38);
  // Further than the longest first wait of 59 frames, so each star is due when UpdateStars is
  // called directly.
  app->tick += 100;
  particles->UpdateStars();
  int shown = 0;
  for (const StarParticle& s : particles->Records().stars) {
    if (s.spriteId == -1) continue;
    ++shown;
    EXPECT_EQ(app->GetSprite(1, s.spriteId)->image, kStarImageSlot);
  }
  EXPECT_GT(shown, 0);
  // The effect's end releases its own picture only; the full stop ends the stars too.
  app->EndScreenEffect();
  EXPECT_EQ(effect.GetDisplayWidth(), 0);
  EXPECT_EQ(int(particles->StarsRunning()), 1);
  app->StopEffect();
  EXPECT_EQ(int(particles->StarsRunning()), 0);
  EXPECT_EQ(stars.GetDisplayWidth(), 0);
}

}  // namespace

namespace {

TEST_F(ParticleSlotTest, AStarGlintsAdditivelyOverTheSceneAsItFadesIn) {
  FlatBackground(0xFF404040u);
  for (uint8_t& f : app->layerFlags) f = 1;
  // Has to be replaced before StartStars, which is where the picture is loaded.
  media.files["star.kg"] =
      WriteKG("grey.kg", 38, 38, std::vector<uint32_t>(38 * 38, 0xFF302010u));
  app->tick = 500;
  particles->StartStars(0);
  for (StarParticle& s : particles->Records().stars) s.nextFrame = 100000;
  // Due at the current tick, so the single UpdateStars below starts this star at 500 with its fade
  // in ending at 540.
  particles->Records().stars[0].nextFrame = 500;
  particles->UpdateStars();
  const StarParticle& s = particles->Records().stars[0];
  ASSERT_EQ(s.state, kStarFadingIn);
  // The picture's colour, scaled by the fade, is added to the background. At 540 it counts in
  // full: 0x40 + 0x30 = 0x70 for red. At 520 it counts half: 0x40 + 0x18 = 0x58. Frame 520 is
  // drawn after 540 to show that the fade depends on the tick alone and not on the frames drawn
  // before.
  struct Case {
    uint32_t at;
    uint32_t centre;
  } cases[] = {{500, 0xFF404040u}, {540, 0xFF706050u}, {520, 0xFF585048u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    app->tick = c.at;
    app->SnapshotFrame(app->WaitForDrawThread());
    Compose();
    const int cx = std::clamp(s.x + 19, 0, 1279), cy = std::clamp(s.y + 19, 0, 719);
    const uint32_t got = At(cx, cy);
    // Red, green and blue are compared one by one, with a difference of 1 allowed for rounding.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(got >> shift & 0xFF), int(c.centre >> shift & 0xFF), 1) << std::hex << got;
    // Beside the glint the scene is as it was.
    EXPECT_EQ(At(s.x + 40 < 1280 ? s.x + 40 : s.x - 3, cy), 0xFF404040u);
  }
}

}  // namespace
