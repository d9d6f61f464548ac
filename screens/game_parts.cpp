// The one list of the parts an application object is joined with.
#include "screens/game_parts.h"

#include "scenario/backlog_screen.h"
#include "scenario/choice_screen.h"
#include "scenario/end_cards.h"
#include "scenario/interpreter.h"
#include "scenario/scenario_services.h"
#include "screens/append_scenario.h"
#include "screens/character_status.h"
#include "screens/config_screen.h"
#include "screens/ending_list.h"
#include "screens/gallery.h"
#include "screens/kgview.h"
#include "screens/logo.h"
#include "screens/map.h"
#include "screens/music_mode.h"
#include "screens/popup.h"
#include "screens/query.h"
#include "screens/reminiscence.h"
#include "screens/save_load.h"
#include "screens/story_select.h"
#include "screens/title.h"
#include "screens/tutorial_list.h"
#include "screens/voice_messages.h"

// Joins the scenario services, the script interpreter and the screens to one application object by
// calling each part's attach function in turn. The character viewer shows how a screen is joined:
// its attach function makes a stage object that holds a reference to the application and hands it
// to the stage registry under its stage number, so the application must outlive the stage. The
// reference it returns is not needed here.
void AttachGameParts(CQuillon& app) {
  AttachScenarioServices(app);
  AttachScriptInterpreter(app);
  AttachQueryScreen(app);
  AttachTitleScreen(app);
  AttachBacklogScreen(app);
  AttachLogoScreen(app);
  AttachSaveLoadScreen(app);
  AttachGalleryScreen(app);
  AttachReminiscenceScreen(app);
  AttachChoiceScreen(app);
  AttachPictureSequence(app);
  AttachMapScreen(app);
  AttachConfigScreen(app);
  AttachPopup(app);
  AttachStatusScreen(app);
  AttachVoiceMessageScreen(app);
  AttachMusicMode(app);
  AttachTutorialListScreen(app);
  AttachEndListScreen(app);
  AttachStorySelectScreen(app);
  AttachAppendScenarioScreen(app);
  AttachKGViewScreen(app);
}
