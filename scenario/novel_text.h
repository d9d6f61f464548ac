// The novel page on the draw thread: the recent-text history with the current page over the novel
// background.
#pragma once

#include <cstdint>

#include "foundation/km_string_u.h"

class CQuillon;
class DrawIdle;
class FontHolder;

// The history and then the current page up to limit glyphs (-1: all).
void DrawNovelText(CQuillon& app, const DrawIdle& idle, int32_t limit);
// One line from (*x, y), which *x leaves after it; picture characters are squares of side
// size. The glyphs drawn, at most limit (-1: no limit).
int32_t DrawInlineText(CQuillon& app, const CKMStringU& text, int32_t limit, int32_t* x, int32_t y,
                       int32_t size, uint32_t colour, uint32_t edgeColour, FontHolder* font);
