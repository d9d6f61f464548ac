// The end cards, game stage 11: three full-screen pictures in turn at the end of a route, each
// for five seconds or until the player advances, then the title.
#pragma once

#include <cstdint>

#include "app/stage.h"
#include "scenario/script_commands.h"

// Stage 11: one step of the end cards.
class EndCardsStage : public Stage {
 public:
  explicit EndCardsStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;

 private:
  // Only new presses and releases count, so a held page key moves on once per picture.
  bool Advance() const;
  void ShowCard(int card);

  CQuillon& m_app;
  uint32_t m_deadline = 0;  // the frame the card shown ends by itself
};

// Registers the end cards as the handler of stage 11; the object registered.
EndCardsStage& AttachPictureSequence(CQuillon& app);

// The command row of ShowPictureSequence: the end cards pushed over the interpreter, whose
// sub-state goes back to its entry; the batch stops.
CommandFlow ShowPictureSequenceCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
