// The later parts of the program joined to an application object: the scenario engine's
// operations, and the screens. The executable and the in-process tests join the same parts
// through this one list.
#pragma once

class CQuillon;

void AttachGameParts(CQuillon& app);
