// The pictures the next commands of the scenario make the background, decoded ahead of the
// frame that shows them.
#pragma once

class CQuillon;
class CScript;

// Asks the picture loader for the first few pictures the commands after the cursor load (their
// backgrounds, masks, effect and date page sheets), and when the current part ends before
// them, the map's pictures when it goes to a map, else the first of each part it may go on to.
// Nothing while the map or the date page is about to load its own, which more would push out;
// screenLoaded: called by the map or the date page once its own are loaded.
void PrefetchPicturesAhead(CQuillon& app, CScript& script, bool screenLoaded = false);
