// Background transitions: the effect types of the starters that have no step of their own, and
// the transition kinds of the background-change command.
#pragma once

#include <cstdint>

class CQuillon;

// Effect types run by sprite motion alone.
constexpr int32_t kEffectBlinds = 8;
constexpr int32_t kEffectSoftWipe = 9;

// Starts transition kind to imageId as the background-change command does: kind 0 starts
// nothing and leaves the pending background; an unknown kind reports "scrUnexpectedFX" with the
// kind and the picture and starts nothing. True when the script should wait for the effect.
bool StartBackgroundTransition(CQuillon& app, int32_t kind, int32_t imageId);
