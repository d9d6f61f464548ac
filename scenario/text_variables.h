// Text variables of scenario text: flag values and the player's name, written between two '@'.
#pragma once

#include "foundation/km_string_u.h"

class CQuillon;

// "@flagN@", "@zenflagN@" (full-width digits) and "@playername@" replaced by their values; any
// other name between two '@' is removed with them. The player's name comes in with the units
// that open text codes in their literal forms (foundation/text_codes.h).
CKMStringU ExpandTextVariables(CQuillon& app, const CKMStringU& text);
