// The command and sub-operation name tables.
#include "tools/scenario/scenario_ops.h"

namespace scenariotool {

namespace {

using A = Arg;
using F = Field;

struct NamedValue {
  int32_t value;
  const char* name;
};

// Named by what each sub-operation does; the numbers are the engine's.
constexpr NamedValue kExtended[] = {
    {10, "Random"},
    {11, "AutoSkipOff"},
    {12, "StoreAutoSkip"},
    {13, "RestoreAutoSkip"},
    {21, "StartStars"},
    {22, "StopStars"},
    {30, "ClearCharacters"},
    {31, "StopVoice"},
    {32, "StopBGCV"},
    {40, "VibrateOn"},
    {41, "VibrateOff"},
    {42, "Jolt"},
    {43, "LongJolt"},
    {44, "FadeOutCharacter"},
    {45, "KnockOut"},
    {46, "AuraOn"},
    {47, "AuraOff"},
    {50, "StartPetals"},
    {51, "StopPetals"},
    {52, "StartWave"},
    {53, "StopSceneEffect"},
    {55, "CutInAnimation"},
    {56, "SpecialEffectCycling"},
    {57, "StopSpecialEffect"},
    {58, "SpecialEffectStill"},
    {59, "StartBullet"},
    {60, "HideMessageWindow"},
    {61, "ShowMessageWindow"},
    {62, "NovelMode"},
    {63, "ClearNovelPage"},
    {64, "NovelContinue"},
    {65, "CounterMark"},
    {70, "ChangeDate"},
    {71, "AdvanceDate"},
    {72, "SetPlace"},
    {73, "SetTimeOfDay"},
    {74, "MessageStyle"},
    {75, "WindowNotice"},
    {76, "ExtraButton"},
    {80, "Spotlight0"},
    {81, "Spotlight1"},
    {82, "Spotlight2"},
    {83, "Spotlight3"},
    {85, "Viewport"},
    {86, "AnimateViewport"},
    {90, "SetSystemFlag"},
    {91, "EndReplay"},
    {92, "PresetChoice"},
    {93, "LeavePreset"},
    {94, "GetSystemFlag"},
    {100, "CheckRoutes"},
    {101, "CheckRoutes2"},
    {110, "SpotlightAlt0"},
    {111, "SpotlightAlt1"},
    {112, "SpotlightAlt2"},
    {113, "SpotlightAlt3"},
    {114, "VariantSpotlight0"},
    {115, "VariantSpotlight1"},
    {116, "VariantSpotlight2"},
    {117, "VariantSpotlight3"},
    {120, "Nothing"},
    {200, "Decoration"},
    {201, "DecorationX"},
    {202, "DecorationY"},
    {203, "DecorationScale"},
    {204, "DecorationRotation"},
    {500, "CharacterVoice"},
};

constexpr NamedValue kScfunc[] = {{0, "mov"}, {1, "add"}, {2, "sub"}, {3, "mul"}, {4, "div"}};
constexpr NamedValue kSccomp[] = {{0, "eq"}, {1, "lt"}, {2, "gt"},
                                  {3, "le"}, {4, "ge"}, {5, "ne"}};

template <size_t N>
int32_t ByName(const NamedValue (&table)[N], std::string_view name) {
  for (const NamedValue& v : table)
    if (name == v.name) return v.value;
  return -1;
}

template <size_t N>
const char* ByValue(const NamedValue (&table)[N], int32_t value) {
  for (const NamedValue& v : table)
    if (v.value == value) return v.name;
  return nullptr;
}

}  // namespace

const std::vector<OpSpec>& OpSpecs() {
  static const std::vector<OpSpec> specs = {
      {1, "ShowMessage", {{A::kSpeaker, F::kCharacter}, {A::kKeyword, F::kKindA, "voice"},
                          {A::kText, F::kArgument}}},
      {2, "ShowImage", {{A::kImage, F::kArgument}, {A::kKeyword, F::kKindB, "pos"}}},
      {3, "HideImage", {{A::kImage, F::kArgument}, {A::kKeyword, F::kKindB, "pos"}}},
      {4, "ChangeKG", {{A::kNumber, F::kKindB}, {A::kNumber, F::kValueA},
                       {A::kImageOrNone, F::kArgument}}},
      {5, "PlayBridgeMovie", {{A::kImage, F::kArgument}, {A::kImage, F::kValueA}}},
      {6, "ChangeBGM", {{A::kNumber, F::kArgument}}},
      {7, "PlayBGM", {{A::kNumber, F::kArgument}}},
      {8, "FadeOutBGM", {}},
      {9, "StopBGM", {}},
      {10, "PlaySE", {{A::kNumber, F::kArgument}}},
      {11, "PlaySELoop", {{A::kNumber, F::kArgument}}},
      {12, "PlaySE2", {{A::kNumber, F::kArgument}}},
      {13, "StopSELoop", {}},
      {14, "StopSELoop2", {}},
      {15, "PlayMovie", {{A::kNumber, F::kArgument}, {A::kSwitch, F::kKindB, "unskippable"}}},
      {16, "Undefined16", {}},
      {17, "Undefined17", {}},
      {18, "StartScreenEffect", {{A::kNumber, F::kArgument}}},
      {19, "ChangeBackground", {{A::kNumber, F::kArgument}, {A::kImage, F::kValueB}}},
      {21, "CutToWhite", {}},
      {22, "CutToBlack", {}},
      {23, "CrossFadeImage", {{A::kImage, F::kArgument}}},
      {24, "CrossFadeToWhite", {}},
      {25, "CrossFadeImage2", {{A::kImage, F::kArgument}}},
      {26, "CrossFadeToBlack", {}},
      {27, "ShowKGCutIn", {{A::kImageOrNone, F::kArgument}, {A::kNumber, F::kValueA},
                           {A::kNumber, F::kValueB}}},
      {28, "EnterName", {}},
      {29, "Wait", {{A::kMilliseconds, F::kArgument}}},
      {30, "ShowPictureSequence", {}},
      {31, "Undefined31", {}},
      {32, "Undefined32", {}},
      {33, "AssignFlag", {{A::kFlag, F::kArgument}, {A::kNumber, F::kValueA}}},
      {34, "JumpPartIf", {{A::kCondition, F::kArgument}, {A::kPartA, F::kValueA},
                          {A::kPartB, F::kValueB}}},
      {35, "GotoIf", {{A::kCondition, F::kArgument}, {A::kLabel, F::kValueA},
                      {A::kLabel, F::kValueB}}},
      {36, "EndScene", {}},
      {37, "WaitKGFade", {}},
      {38, "Nop", {}},
      {41, "PlayBGCV", {{A::kNumber, F::kArgument}}},
      {42, "SetFCG", {{A::kNumber, F::kArgument}}},
      {43, "PlayVoice", {{A::kNumber, F::kCharacter}, {A::kNumber, F::kKindA}}},
  };
  return specs;
}

const OpSpec* FindOp(std::string_view name) {
  for (const OpSpec& op : OpSpecs())
    if (name == op.name) return &op;
  return nullptr;
}

const OpSpec* FindOp(uint32_t opcode) {
  for (const OpSpec& op : OpSpecs())
    if (op.opcode == opcode) return &op;
  return nullptr;
}

int32_t ExtendedByName(std::string_view name) {
  return ByName(kExtended, name);
}
const char* ExtendedName(int32_t subop) {
  return ByValue(kExtended, subop);
}
int32_t ScfuncByName(std::string_view name) {
  return ByName(kScfunc, name);
}
const char* ScfuncName(int32_t op) {
  return ByValue(kScfunc, op);
}
int32_t SccompByName(std::string_view name) {
  return ByName(kSccomp, name);
}
const char* SccompName(int32_t op) {
  return ByValue(kSccomp, op);
}

}  // namespace scenariotool
