// The word list: one row per English label the sheets draw, and the numbered labels ("Route 3")
// by the words before their number.
#include "tools/demoart/art_words_ja.h"

#include <string>

namespace {

// Turns an English sheet label into its Japanese form with two lookups over constant tables. The
// whole label is compared with the first table. If no row matches, a label ending in a space and
// ASCII digits is split at its last space, and the words before it are sought in the second table.
// The first path returns a literal from the table, while the second builds the text in a buffer
// shared by all numbered labels. Null means that neither table covers the label, which leaves the
// choice of a fallback to the caller.
struct Words {
  // The key is compared byte for byte, so case, punctuation and inner spaces must match the text
  // passed by the drawing code. "LOAD" and "Load" are separate keys with different translations.
  std::string_view english;
  // For a whole label this pointer is itself the result, so it must stay null-terminated and live
  // as long as the program, as a string literal does. In a numbered row it is only the front part,
  // and any gap wanted before the digits belongs at its end.
  const char* japanese;
};

// Rows are tried from the top, so if an English text were entered twice, the later row would never
// be reached. Rows whose two sides are equal, such as "CG" or "F9", still matter: they make the
// lookup return a string instead of null, which marks the label as covered. Changing an English
// label where it is drawn means changing its key here too. One English text has one translation on
// all sheets; where two are needed, the English must differ, as "SCENES" and "Scenes" could.
constexpr Words kWords[] = {
    // The message window's buttons and their names.
    {"Save screen", "セーブ画面"}, {"Load screen", "ロード画面"}, {"Auto mode", "オートモード"},
    {"Skip", "スキップ"}, {"Backlog", "バックログ"}, {"Replay voice", "ボイス再生"},
    {"Menu", "メニュー"}, {"Quick save", "クイックセーブ"}, {"Settings", "設定"},
    {"Quick load", "クイックロード"}, {"Hide window", "ウィンドウを消す"},
    {"Window buttons", "ウィンドウのボタン"}, {"AUTO", "オート"}, {"SKIP", "スキップ"},
    {"Jump", "ジャンプ"}, {"Return", "戻る"}, {"Share screen", "画面を共有"},
    {"Q.Save", "Ｑセーブ"}, {"Q.Load", "Ｑロード"}, {"Save", "セーブ"}, {"Load", "ロード"},
    {"A", "A"}, {"i", "i"}, {"Voice", "ボイス"}, {"Close", "閉じる"},
    // The title.
    {"NEW GAME", "はじめから"}, {"LOAD", "つづきから"}, {"CONFIG", "設定"},
    {"EXTRAS", "おまけ"}, {"DATA", "データ"}, {"QUIT", "終了"}, {"CG", "CG"},
    {"SCENES", "回想"}, {"MUSIC", "音楽"}, {"ENDINGS", "エンディング"},
    {"STORIES", "番外編"}, {"VIEWER", "キャラ"}, {"BACK", "戻る"}, {"BONUS", "おまけ"},
    {"THANKS FOR PLAYING", "遊んでくれてありがとう"},
    // The save and load screen.
    {"Play time", "プレイ時間"}, {"Empty", "空き"}, {"SAVE", "セーブ"}, {"NEW", "NEW"},
    {"Protect", "保護"}, {"Locked", "未開放"}, {"Quit", "終了"}, {"Title", "タイトル"},
    {"Copy", "コピー"}, {"Move", "移動"}, {"Delete", "削除"}, {"→ Load", "→ロード"},
    {"→ Save", "→セーブ"}, {"Config", "設定"}, {"Back", "戻る"},
    // The extras' lists, the viewer and the galleries.
    {"▶ Play", "▶ 再生"}, {"Yuki", "ユキ"}, {"Sora", "ソラ"}, {"Both", "ふたり"},
    {"Hide", "隠す"}, {"Photo", "撮影"}, {"Reset", "リセット"}, {"Text", "テキスト"},
    {"Size", "大きさ"}, {"Clothes", "服"}, {"Emotion", "表情"}, {"Background", "背景"},
    {"Face", "顔"}, {"QUILLON DEMO", "QUILLON DEMO"}, {"Scenes", "回想"}, {"Music", "音楽"},
    {"Gallery", "ギャラリー"},
    {"The night sky over the shop, as it was that evening.", "あの晩のままの、店の上の夜空。"},
    {"The night", "夜"}, {"The festival's glow, once more.", "祭りの灯りを、もう一度。"},
    {"The festival", "祭り"}, {"The hill road at dusk.", "夕暮れの坂道。"}, {"The hill", "丘"},
    {"Another evening of lanterns, told to the end.", "灯籠のもうひとつの夜を、最後まで。"},
    {"Another evening", "もうひとつの夜"},
    // The configuration.
    {"General", "一般"}, {"Sound", "サウンド"}, {"Shortcut", "操作"}, {"Default", "初期値"},
    {"Window", "ウィンドウ"}, {"Full screen", "フルスクリーン"}, {"Show", "表示"},
    {"Keep on", "続ける"}, {"Stop", "止める"}, {"On", "オン"}, {"Off", "オフ"},
    {"No", "いいえ"}, {"Yes", "はい"}, {"Overwrite", "上書き"},
    {"Back to title", "タイトルへ戻る"}, {"Default settings", "初期設定に戻す"},
    {"Copy a save", "セーブのコピー"}, {"Move a save", "セーブの移動"},
    {"Delete a save", "セーブの削除"}, {"Reset all data", "全データの初期化"},
    {"Jump from backlog", "バックログからジャンプ"},
    {"Hide and show window", "ウィンドウの表示切替"}, {"Thin", "細い"}, {"Thick", "太い"},
    {"Anyone", "全員"}, {"Screen", "画面"}, {"Screen effects", "画面効果"},
    {"Effects while skipping", "スキップ中の効果"},
    {"Auto mode after a choice", "選択肢後のオート"},
    {"Skip after a choice", "選択肢後のスキップ"},
    {"Auto save at choices", "選択肢でオートセーブ"},
    {"A click stops auto mode", "クリックでオート解除"}, {"Counter mark", "カウンター表示"},
    {"Ask before", "確認する操作"}, {"Right click", "右クリック"},
    {"Skip unread text", "未読もスキップ"}, {"Colour read text", "既読の文字色"},
    {"Smooth letters", "文字のなめらかさ"}, {"Text outline", "文字の縁取り"},
    {"Text shadow", "文字の影"}, {"Font", "フォント"}, {"Text speed", "文字の速さ"},
    {"Slow", "遅い"}, {"Fast", "速い"}, {"Voiced text speed", "ボイス付きの文字の速さ"},
    {"Auto wait", "オートの待ち時間"}, {"Long", "長い"}, {"Short", "短い"},
    {"Voiced auto wait", "ボイス付きのオート待ち"}, {"Window opacity", "ウィンドウの濃さ"},
    {"Clear", "薄い"}, {"Solid", "濃い"}, {"frames per letter", "1文字のフレーム数"},
    {"frames (60 a second)", "フレーム数（60で1秒）"}, {"Voice stops on click", "クリックでボイス停止"},
    {"Replayed voice loops", "ボイス再生を繰り返す"}, {"Effects", "効果音"},
    {"System", "システム"}, {"Movies", "ムービー"}, {"Voices", "ボイス"},
    {"Ambience", "環境音"}, {"Character voices", "キャラクターボイス"}, {"Others", "その他"},
    {"System voice", "システムボイス"}, {"Enter, left click", "Enter・左クリック"},
    {"Next page", "次のページ"}, {"Ctrl (hold)", "Ctrl（押し続ける）"},
    {"Backspace", "Backspace"}, {"Space", "Space"}, {"Hide the window", "ウィンドウを消す"},
    {"Tab, wheel up", "Tab・ホイール上"}, {"F3 / F4", "F3 / F4"},
    {"Quick save / quick load", "クイックセーブ／ロード"}, {"F9", "F9"}, {"Esc", "Esc"},
    {"F1", "F1"}, {"Window or full screen", "ウィンドウ／フルスクリーン"},
    // The questions.
    {"Save here?", "ここにセーブしますか？"}, {"Load this game?", "このデータをロードしますか？"},
    {"Are you sure?", "よろしいですか？"}, {"Back to the title?", "タイトルに戻りますか？"},
    {"Quit the game?", "ゲームを終了しますか？"},
    {"Overwrite this slot?", "上書きしますか？"}, {"Go on?", "続けますか？"},
    {"Back to the last choice?", "前の選択肢に戻りますか？"},
    {"Do not ask again", "次から確認しない"},
    // The map.
    {"Lantern Town", "灯籠の町"}, {"Choose where to go", "行き先を選んでください"},
    {"N", "北"}, {"Clock Tower", "時計台"}, {"Harbour", "港"}, {"Flower Market", "花市場"},
    {"Old Bridge", "古い橋"}, {"Bakery", "パン屋"}, {"Town Square", "広場"},
    {"Library", "図書館"}, {"Lighthouse", "灯台"}, {"Tea House", "茶屋"}, {"Shrine", "神社"},
    {"Bath House", "銭湯"}, {"Station", "駅"}, {"Orchard", "果樹園"},
    // The music mode.
    {"Prev", "前へ"}, {"Play", "再生"}, {"Pause", "一時停止"}, {"Next", "次へ"},
    {"Repeat", "リピート"}, {"Volume", "音量"}, {"Extra", "おまけ"}, {"Music: Quillon", "作曲：Quillon"},
    {"Words: Yuki", "作詞：ユキ"}, {"Sung by Sora", "歌：ソラ"},
    {"Cover", "ジャケット"},
    {"Evening Street", "夕暮れの通り"}, {"Lantern Light", "ランタンの灯り"},
    {"The Shop at Dusk", "たそがれの店"}, {"Festival Drums", "祭りの太鼓"},
    {"Up the Hill", "丘をのぼって"}, {"Snow on the First Lantern", "初雪のランタン"},
    {"Reels on the Sheet", "銀幕のリール"}, {"Dawn over the Town", "町の夜明け"},
    {"Tomo", "トモ"}, {"Ren", "レン"}, {"Tomo & Ren", "トモ＆レン"},
    {"Music: Tomo", "作曲：トモ"}, {"Arranged: Ren", "編曲：レン"},
    {"Played: Town Band", "演奏：町の楽団"},
    {"Songs of the Lantern Town", "灯籠の町の歌"},
    {"Eight songs from the Quillon demo", "Quillon デモの八つの歌"},
    {"sings \"Lantern Light\"", "「ランタンの灯り」を歌う"},
    {"sings \"Up the Hill\"", "「丘をのぼって」を歌う"},
    // The viewer's third character and the words over the names.
    {"Lantern", "ランタン"}, {"Click a name", "名前をクリックすると"},
    {"to show them", "表示されます"},
    // The tutorials, the side stories and the append scenarios.
    {"Reading the story", "物語を読む"}, {"Pages, the window and the log", "ページ、ウィンドウ、バックログ"},
    {"Saving your place", "セーブのしかた"}, {"Slots, questions and loading", "スロット、確認、ロード"},
    {"After the story", "物語のあとで"}, {"What the extras hold", "おまけの中身"},
    {"Paper and Glue", "紙とのり"}, {"The Lamplighter's Round", "灯り番の見回り"},
    {"Snow on the Sill", "窓辺の雪"}, {"Drums before Dawn", "夜明け前の太鼓"},
    {"The Hill Path", "丘の小道"}, {"Town", "町"}, {"Festival", "祭り"}, {"Night", "夜"},
    {"Rain at the Shop", "店に降る雨"}, {"An evening indoors", "家で過ごす夕べ"},
    {"The Letter", "手紙"}, {"Sora writes home", "ソラ、ふるさとへ書く"},
    {"Morning Market", "朝市"}, {"The day after", "その翌日"},
    // The ending list and the picture show's films.
    {"Reels of the picture show", "上映会のフィルム"}, {"Endings", "エンディング"},
    {"Point at the place of an ending you have reached, and click to see it again.",
     "たどり着いたエンディングの場所を指して、クリックするともう一度見られます。"},
    {"\u25B6 Replay this ending", "\u25B6 このエンディングをもう一度"},
    {"Lanterns Rising", "昇るランタン"},
    // The end cards and the logos.
    {"The End", "おしまい"},
    {"The lanterns of the town burn till morning.", "町のランタンは朝まで灯りつづける。"},
    {"Credits", "スタッフ"},
    {"Story, pictures and sounds: the Quillon demo team", "物語・絵・音：Quillon デモチーム"},
    {"Music: Tomo and Ren", "音楽：トモとレン"},
    {"Voices: the tones of Yuki and Sora", "声：ユキとソラの音色"},
    {"Thank you for playing", "遊んでくれてありがとう"}, {"Made with Quillon", "Quillon で作りました"},
    {"Quillon Demo", "Quillon デモ"}, {"the lantern town", "灯籠の町"}, {"Quillon", "Quillon"},
    {"visual novel engine", "ビジュアルノベルエンジン"},
};

// Labels made of words and a number: the number keeps its place after the Japanese words.
constexpr Words kNumbered[] = {
    {"Route", "ルート"}, {"Reel", "リール"},         {"Story", "番外編"},
    {"Group", "グループ"}, {"Tab", "タブ"},          {"Slot", "スロット"},
    {"Voice", "ボイス"},  {"Extra", "おまけ"},       {"Lantern Song", "灯籠の歌 "},
};

}  // namespace

// The result is either a table literal, which stays valid, or a pointer into the numbered labels'
// buffer, which holds only until the next numbered label is translated. An empty label gives null,
// since no row has an empty key and there is no space to split at.
const char* ArtJapaneseWords(std::string_view english) {
  // Whole labels go first, so a row added here for one numbered label, say "Route 3", would
  // override the form built from "Route" below. "Voice" and "Extra" are in both tables: alone they
  // are answered here, with a number further down.
  for (const Words& w : kWords)
    if (w.english == english) return w.japanese;
  // The last space is the one that counts, because the words may contain spaces themselves:
  // "Lantern Song 2" splits into "Lantern Song" and "2".
  const size_t space = english.rfind(' ');
  // A trailing space must be refused here: "Route " would leave an empty number, which the digit
  // test below would accept.
  if (space == std::string_view::npos || space + 1 == english.size()) return nullptr;
  // The number stays text and is never converted, so leading zeros survive and its length has no
  // limit: "Slot 007" keeps "007".
  const std::string_view number = english.substr(space + 1);
  // One character other than 0 to 9 rejects the label, so "Route -1" and "Route 3b" both give
  // null.
  if (number.find_first_not_of("0123456789") != std::string_view::npos) return nullptr;
  for (const Words& w : kNumbered)
    if (w.english == english.substr(0, space)) {
      // The caller copies the words before it asks again.
      static std::string words;
      // For "Route 3" this joins "ルート" and "3" into "ルート3". The row for "Lantern Song" ends in a
      // space, so "Lantern Song 2" becomes "灯籠の歌 2".
      words = std::string(w.japanese) + std::string(number);
      return words.c_str();
    }
  // Reached when the number is valid but its words have no numbered row: "Save 3" ends here,
  // although "Save" alone is in the first table.
  return nullptr;
}
