// The demo's yes/no question sheets and the backlog's background.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "querychip.png" (438 x 410: the eight question pictures, Yes
// and No in their normal and hover looks, the do-not-ask box clear and ticked in both looks),
// "querybase.png" (1280 x 720: a veil over the frozen screen with the question's panel) and
// "histback.png" (1280 x 720: the backlog's dark veil). False when one cannot be written; the
// others are still tried.
bool SaveQueryArt(const std::string& dir);
