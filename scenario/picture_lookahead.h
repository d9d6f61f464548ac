// The pictures the next commands of the scenario make the background, decoded ahead of the
// frame that shows them.
#pragma once

class CQuillon;
class CScript;

// Asks the picture loader for the first few backgrounds the commands after the cursor name,
// and when the current part ends before them, the first of each part it may go on to.
void PrefetchPicturesAhead(CQuillon& app, CScript& script);
