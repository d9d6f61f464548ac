// The message screen: a page of the running scenario (stage 4) from its layout through its
// reveal to what the player does at its end.
#pragma once

class CQuillon;

// One frame of the page's sub-states (110 to 800 of stage 4); others do nothing.
void RunMessageScreen(CQuillon& app);
