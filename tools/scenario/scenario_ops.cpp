// The command and sub-operation name tables.
#include "tools/scenario/scenario_ops.h"

namespace scenariotool {

namespace {

using A = Arg;
using F = Field;
using O = ScriptOpcode;
using E = ExtendedOp;

// Ties the names used in scenario sources to the numbers stored in scenario files, with the same
// tables serving both directions so that a name printed for a number reads back as that number.
// OpSpecs describes the plain commands, each with its operands in source order and the field each
// one fills; three smaller tables name the Extended, SCFUNC and SCCOMP operations. Lookups scan a
// table from the top and take the first match, so names and numbers must be unique within a table.
// An unknown entry gives a null pointer, or -1 where a number is returned.
constexpr int32_t X(ExtendedOp op) { return int32_t(op); }

// The name points at a string literal, so pointers handed out by ByValue stay valid for the whole
// run and must not be freed.
struct NamedValue {
  int32_t value;
  const char* name;
};

// Named by what each sub-operation does; the numbers are the engine's.
constexpr NamedValue kExtended[] = {
    {X(E::kRandom), "Random"},
    {X(E::kAutoSkipOff), "AutoSkipOff"},
    {X(E::kStoreAutoSkip), "StoreAutoSkip"},
    {X(E::kRestoreAutoSkip), "RestoreAutoSkip"},
    {X(E::kStartStars), "StartStars"},
    {X(E::kStopStars), "StopStars"},
    {X(E::kClearCharacters), "ClearCharacters"},
    {X(E::kStopVoice), "StopVoice"},
    {X(E::kStopBGCV), "StopBGCV"},
    {X(E::kVibrateOn), "VibrateOn"},
    {X(E::kVibrateOff), "VibrateOff"},
    {X(E::kJolt), "Jolt"},
    {X(E::kLongJolt), "LongJolt"},
    {X(E::kFadeOutCharacter), "FadeOutCharacter"},
    {X(E::kKnockOut), "KnockOut"},
    {X(E::kAuraOn), "AuraOn"},
    {X(E::kAuraOff), "AuraOff"},
    {X(E::kStartPetals), "StartPetals"},
    {X(E::kStopPetals), "StopPetals"},
    {X(E::kStartWave), "StartWave"},
    {X(E::kStopSceneEffect), "StopSceneEffect"},
    {X(E::kCutInAnimation), "CutInAnimation"},
    {X(E::kSpecialEffectCycling), "SpecialEffectCycling"},
    {X(E::kStopSpecialEffect), "StopSpecialEffect"},
    {X(E::kSpecialEffectStill), "SpecialEffectStill"},
    {X(E::kStartBullet), "StartBullet"},
    {X(E::kHideMessageWindow), "HideMessageWindow"},
    {X(E::kShowMessageWindow), "ShowMessageWindow"},
    {X(E::kNovelMode), "NovelMode"},
    {X(E::kClearNovelPage), "ClearNovelPage"},
    {X(E::kNovelContinue), "NovelContinue"},
    {X(E::kCounterMark), "CounterMark"},
    {X(E::kChangeDate), "ChangeDate"},
    {X(E::kAdvanceDate), "AdvanceDate"},
    {X(E::kSetPlace), "SetPlace"},
    {X(E::kSetTimeOfDay), "SetTimeOfDay"},
    {X(E::kMessageStyle), "MessageStyle"},
    {X(E::kWindowNotice), "WindowNotice"},
    {X(E::kExtraButton), "ExtraButton"},
    {X(E::kSpotlight0), "Spotlight0"},
    {X(E::kSpotlight1), "Spotlight1"},
    {X(E::kSpotlight2), "Spotlight2"},
    {X(E::kSpotlight3), "Spotlight3"},
    {X(E::kViewport), "Viewport"},
    {X(E::kAnimateViewport), "AnimateViewport"},
    {X(E::kSetSystemFlag), "SetSystemFlag"},
    {X(E::kEndReplay), "EndReplay"},
    {X(E::kPresetChoice), "PresetChoice"},
    {X(E::kLeavePreset), "LeavePreset"},
    {X(E::kGetSystemFlag), "GetSystemFlag"},
    {X(E::kCheckRoutes), "CheckRoutes"},
    {X(E::kCheckRoutes2), "CheckRoutes2"},
    {X(E::kSpotlightAlt0), "SpotlightAlt0"},
    {X(E::kSpotlightAlt1), "SpotlightAlt1"},
    {X(E::kSpotlightAlt2), "SpotlightAlt2"},
    {X(E::kSpotlightAlt3), "SpotlightAlt3"},
    {X(E::kVariantSpotlight0), "VariantSpotlight0"},
    {X(E::kVariantSpotlight1), "VariantSpotlight1"},
    {X(E::kVariantSpotlight2), "VariantSpotlight2"},
    {X(E::kVariantSpotlight3), "VariantSpotlight3"},
    {X(E::kNothing), "Nothing"},
    {X(E::kDecoration), "Decoration"},
    {X(E::kDecorationX), "DecorationX"},
    {X(E::kDecorationY), "DecorationY"},
    {X(E::kDecorationScale), "DecorationScale"},
    {X(E::kDecorationRotation), "DecorationRotation"},
    {X(E::kCharacterVoice), "CharacterVoice"},
};

// These numbers are what the operation is stored as: sub reads as 2, and 2 prints as sub. Changing
// one would change the meaning of existing files.
constexpr NamedValue kScfunc[] = {{0, "mov"}, {1, "add"}, {2, "sub"}, {3, "mul"}, {4, "div"}};
// The numbers overlap with those of kScfunc: 1 is lt here and add there. A value therefore has a
// meaning only together with its command, and each table has its own pair of functions below.
constexpr NamedValue kSccomp[] = {{0, "eq"}, {1, "lt"}, {2, "gt"},
                                  {3, "le"}, {4, "ge"}, {5, "ne"}};

// N is deduced from the array, so a new row is searched without any count to update. The match is
// exact and respects case: random does not find Random. The result -1 can mean not found only as
// long as no row uses it as a value.
template <size_t N>
int32_t ByName(const NamedValue (&table)[N], std::string_view name) {
  for (const NamedValue& v : table)
    if (name == v.name) return v.value;
  return -1;
}

// The reverse of ByName. A number without a row gives a null pointer, which has to be tested
// before it is used as text.
template <size_t N>
const char* ByValue(const NamedValue (&table)[N], int32_t value) {
  for (const NamedValue& v : table)
    if (v.value == value) return v.name;
  return nullptr;
}

}  // namespace

// The table is built on the first call and never changed afterwards, so references and the
// pointers from FindOp stay valid while the program runs. Operands stand in the order they are
// written, which need not be that of the fields: ChangeKG 2 5 31 puts 2 in kindB, 5 in valueA and
// 31 in argument. A third entry is the word that introduces an operand, as voice or pos does. A
// command without fields has an empty list and still needs its row to be found.
const std::vector<OpSpec>& OpSpecs() {
  static const std::vector<OpSpec> specs = {
      {Op(O::kShowMessage),
       "ShowMessage",
       {{A::kSpeaker, F::kCharacter}, {A::kKeyword, F::kKindA, "voice"}, {A::kText, F::kArgument}}},
      {Op(O::kShowImage),
       "ShowImage",
       {{A::kImage, F::kArgument}, {A::kKeyword, F::kKindB, "pos"}}},
      {Op(O::kHideImage),
       "HideImage",
       {{A::kImage, F::kArgument}, {A::kKeyword, F::kKindB, "pos"}}},
      {Op(O::kChangeKG),
       "ChangeKG",
       {{A::kNumber, F::kKindB}, {A::kNumber, F::kValueA}, {A::kImageOrNone, F::kArgument}}},
      {Op(O::kPlayBridgeMovie),
       "PlayBridgeMovie",
       {{A::kImage, F::kArgument}, {A::kImage, F::kValueA}}},
      {Op(O::kChangeBGM), "ChangeBGM", {{A::kNumber, F::kArgument}}},
      {Op(O::kPlayBGM), "PlayBGM", {{A::kNumber, F::kArgument}}},
      {Op(O::kFadeOutBGM), "FadeOutBGM", {}},
      {Op(O::kStopBGM), "StopBGM", {}},
      {Op(O::kPlaySE), "PlaySE", {{A::kNumber, F::kArgument}}},
      {Op(O::kPlaySELoop), "PlaySELoop", {{A::kNumber, F::kArgument}}},
      {Op(O::kPlaySE2), "PlaySE2", {{A::kNumber, F::kArgument}}},
      {Op(O::kStopSELoop), "StopSELoop", {}},
      {Op(O::kStopSELoop2), "StopSELoop2", {}},
      {Op(O::kPlayMovie),
       "PlayMovie",
       {{A::kNumber, F::kArgument}, {A::kSwitch, F::kKindB, "unskippable"}}},
      {Op(O::kUndefined16), "Undefined16", {}},
      {Op(O::kUndefined17), "Undefined17", {}},
      {Op(O::kStartScreenEffect), "StartScreenEffect", {{A::kNumber, F::kArgument}}},
      {Op(O::kChangeBackground),
       "ChangeBackground",
       {{A::kNumber, F::kArgument}, {A::kImage, F::kValueB}}},
      {Op(O::kCutToWhite), "CutToWhite", {}},
      {Op(O::kCutToBlack), "CutToBlack", {}},
      {Op(O::kCrossFadeImage), "CrossFadeImage", {{A::kImage, F::kArgument}}},
      {Op(O::kCrossFadeToWhite), "CrossFadeToWhite", {}},
      {Op(O::kCrossFadeImage2), "CrossFadeImage2", {{A::kImage, F::kArgument}}},
      {Op(O::kCrossFadeToBlack), "CrossFadeToBlack", {}},
      {Op(O::kShowKGCutIn),
       "ShowKGCutIn",
       {{A::kImageOrNone, F::kArgument}, {A::kNumber, F::kValueA}, {A::kNumber, F::kValueB}}},
      {Op(O::kEnterName), "EnterName", {}},
      {Op(O::kWait), "Wait", {{A::kMilliseconds, F::kArgument}}},
      {Op(O::kShowPictureSequence), "ShowPictureSequence", {}},
      {Op(O::kUndefined31), "Undefined31", {}},
      {Op(O::kUndefined32), "Undefined32", {}},
      {Op(O::kAssignFlag), "AssignFlag", {{A::kFlag, F::kArgument}, {A::kNumber, F::kValueA}}},
      {Op(O::kJumpPartIf),
       "JumpPartIf",
       {{A::kCondition, F::kArgument}, {A::kPartA, F::kValueA}, {A::kPartB, F::kValueB}}},
      {Op(O::kGotoIf),
       "GotoIf",
       {{A::kCondition, F::kArgument}, {A::kLabel, F::kValueA}, {A::kLabel, F::kValueB}}},
      {Op(O::kEndScene), "EndScene", {}},
      {Op(O::kWaitKGFade), "WaitKGFade", {}},
      {Op(O::kNop), "Nop", {}},
      {Op(O::kPlayBGCV), "PlayBGCV", {{A::kNumber, F::kArgument}}},
      {Op(O::kSetFCG), "SetFCG", {{A::kNumber, F::kArgument}}},
      {Op(O::kPlayVoice), "PlayVoice", {{A::kNumber, F::kCharacter}, {A::kNumber, F::kKindA}}},
  };
  return specs;
}

// Only commands with a row are found. SCFUNC, SCCOMP, Extended, raw, question and option have
// none, so for these names the result is null and the caller has to handle them apart.
const OpSpec* FindOp(std::string_view name) {
  for (const OpSpec& op : OpSpecs())
    if (name == op.name) return &op;
  return nullptr;
}

// Chosen over the other overload by the argument type. Null means that no row describes the
// opcode, so its operands cannot be laid out from the table.
const OpSpec* FindOp(uint32_t opcode) {
  for (const OpSpec& op : OpSpecs())
    if (op.opcode == opcode) return &op;
  return nullptr;
}

// A result of -1 is not yet an error in a source, since the help also allows a sub-operation to be
// given by its number.
int32_t ExtendedByName(std::string_view name) {
  return ByName(kExtended, name);
}
// Null for a number without a name, such as 99; such a sub-operation can only be written as a
// number.
const char* ExtendedName(int32_t subop) {
  return ByValue(kExtended, subop);
}
// Takes mov, add, sub, mul or div; anything else gives -1, including the comparison names.
int32_t ScfuncByName(std::string_view name) {
  return ByName(kScfunc, name);
}
// Covers 0 to 4 and gives null outside that range, so a stored value must be checked before it is
// printed.
const char* ScfuncName(int32_t op) {
  return ByValue(kScfunc, op);
}
// Takes the two-letter comparisons only: ge gives 4, while a symbol such as >= gives -1.
int32_t SccompByName(std::string_view name) {
  return ByName(kSccomp, name);
}
// Covers 0 to 5, one more than ScfuncName: 5 is ne here and null there.
const char* SccompName(int32_t op) {
  return ByValue(kSccomp, op);
}

}  // namespace scenariotool
