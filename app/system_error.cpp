// The error box through which the program reports failures, and the message texts it shows.
#include "app/system_error.h"

#include <cstring>
#include <string>

#include "app/language.h"

#include "foundation/km_wnd.h"
#include "foundation/util.h"
#include "platform/dialog/dialog.h"
#include "platform/text/text.h"

namespace {

// What a box of the start-up or a failed write, and the photo's dialog, say when no table has
// the key: the player reads words and a next step that exists, not a key.
struct BuiltIn {
  const char* key;
  const char* en;
  const char* ja;
};
constexpr BuiltIn kBuiltIn[] = {
    {"errSystemError", "System error", "システムエラー"},
    // A box does not wrap its lines: each stays short enough for the box's width.
    {"sysNotInstalled",
     "%s is not installed:\nno install folder is recorded for it, or it has gone.\nRecord the "
     "install folder again (for the demo: run scripts/run.sh).",
     "%s はインストールされていません。\nインストール先を記録し直してください\n（デモは scripts/run.sh "
     "を実行）。"},
    {"sysNoAvailableLanguage", "No language file was found.", "言語ファイルが見つかりません。"},
    {"ddfSyntaxError", "Syntax error in the start-up definition: %s", "起動定義の書式に誤りがあります: %s"},
    {"ddfInvalidTitle", "The start-up definition belongs to another game.",
     "起動定義は別のゲームのものです。"},
    {"ddfInvalidMode", "The start-up definition has the wrong mode.", "起動定義のモードが違います。"},
    {"Failed to load DDF file", "Failed to load DDF file", "起動定義を読み込めませんでした。"},
    {"Failed to init app", "Failed to init app", "ゲームを開始できませんでした。"},
    {"fileCauseNoSpace", "the disk is full", "ディスクに空きがありません"},
    {"fileCauseNoFolder", "the folder does not exist", "フォルダーがありません"},
    {"fileCauseNotAFolder", "a file stands where the folder should be",
     "フォルダーの場所にファイルがあります"},
    {"fileCauseIsAFolder", "a folder stands where the file should be",
     "ファイルの場所にフォルダーがあります"},
    {"fileCauseDenied", "writing there is not permitted", "そこへの書き込みは許可されていません"},
    {"fileCauseReadOnly", "the disk is read-only", "ディスクは読み取り専用です"},
    {"kgvPhotoSaveTitle", "Save the photo", "名前を付けて保存"},
    {"kgvPhotoFileType", "PNG pictures", "画像ファイル"},
    {"kgvPhotoSaved", "The photo was saved as %s.", "写真を %s に保存しました。"},
    {"kgvPhotoSavedCaption", "Photo", "写真"},
    // The save files' failures; the English words are the ones the game has always shown.
    {"fileSaveDataReadFailure", "Failed to load savedata (gamesave.sav)",
     "セーブデータ（gamesave.sav）を読み込めませんでした"},
    {"fileSaveDataCorrupted", "savedata is corrupted", "セーブデータが壊れています"},
    {"fileSysSaveFileCorrupted",
     "SSystemData is corrupted.\nPlease rename backup SystemData as 'system.dat'\n\nSave folder: "
     "%s\n\tsystem.da0 : Latest backup (recommended)\n\tsystem.da_ :Backup at the last "
     "successful start.",
     "システムデータが壊れています。\nバックアップの名前を 'system.dat' に変えてください。\n\n"
     "セーブフォルダー: %s\n\tsystem.da0 : 最新のバックアップ（推奨）\n\tsystem.da_ : "
     "前回正常に起動したときのバックアップ"},
    // A second start, and the box after a crash.
    {"sysAlreadyRunning", "%s\nis already running.\nIt cannot be started twice.",
     "%s\nは既に実行されています\n複数起動することはできません"},
    {"sysAlreadyRunningCaption", "Already running", "多重起動エラー"},
    {"sysCrashStopped",
     "Because of application error, '%s' has stopped.\n\nPlease check the information in '%s'",
     "アプリケーションのエラーのため '%s' は停止しました。\n\n'%s' の内容を確認してください"},
    {"sysCrashCaption", "Exception", "例外"},
    // The buttons of every box and the words of the file dialog.
    {"dlgOK", "OK", "OK"},
    {"dlgCancel", "Cancel", "キャンセル"},
    {"dlgYes", "Yes", "はい"},
    {"dlgNo", "No", "いいえ"},
    {"dlgAbort", "Abort", "中止"},
    {"dlgRetry", "Retry", "再試行"},
    {"dlgIgnore", "Ignore", "無視"},
    {"dlgSave", "Save", "保存"},
    {"dlgOpen", "Open", "開く"},
    {"dlgSaveTitle", "Save As", "名前を付けて保存"},
    {"dlgOpenTitle", "Open", "開く"},
    {"dlgFileName", "File name:", "ファイル名:"},
    {"dlgReplaceFile", "%s already exists.\nDo you want to replace it?",
     "%s は既にあります。\n上書きしますか？"},
    {"dlgFileNotFound", "%s\nThe file was not found.", "%s\nファイルが見つかりません。"},
};

}  // namespace

const char* BuiltInMessage(const char* key) {
  if (!key) return nullptr;
  const bool japanese = UserLanguageName() == "ja";
  for (const BuiltIn& b : kBuiltIn)
    if (std::strcmp(b.key, key) == 0) return japanese ? b.ja : b.en;
  return nullptr;
}

std::string WriteCauseLine(const CStringTable& messages, plat::FileFailure kind,
                           const std::string& systemText) {
  const char* key = nullptr;
  switch (kind) {
    case plat::FileFailure::none:
      return systemText.empty() ? std::string() : "\n(" + systemText + ")";
    case plat::FileFailure::no_space:
      key = "fileCauseNoSpace";
      break;
    case plat::FileFailure::folder_missing:
      key = "fileCauseNoFolder";
      break;
    case plat::FileFailure::not_a_folder:
      key = "fileCauseNotAFolder";
      break;
    case plat::FileFailure::is_a_folder:
      key = "fileCauseIsAFolder";
      break;
    case plat::FileFailure::denied:
      key = "fileCauseDenied";
      break;
    case plat::FileFailure::read_only:
      key = "fileCauseReadOnly";
      break;
    case plat::FileFailure::other:
      break;
  }
  if (!key) return systemText.empty() ? std::string() : "\n(" + systemText + ")";
  return "\n(" + std::string(MessageText(messages, key).GetString()) + ")";
}

CKMString MessageText(const CStringTable& messages, const char* key) {
  const char* value = messages.Get(key);
  if (!*value) value = BuiltInMessage(key);
  if (!value) return CKMString(key ? key : "");
  std::string s(value);
  for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1)) {
    s.replace(at, 2, "\n");
  }
  return CKMString(s.c_str());
}

void ApplyDialogWords(const CStringTable& messages) {
  auto words = [&](const char* key) {
    return plat::utf8_to_utf16(MessageText(messages, key).GetString());
  };
  plat::DialogWords w;
  w.ok = words("dlgOK");
  w.cancel = words("dlgCancel");
  w.yes = words("dlgYes");
  w.no = words("dlgNo");
  w.abort = words("dlgAbort");
  w.retry = words("dlgRetry");
  w.ignore = words("dlgIgnore");
  w.save = words("dlgSave");
  w.open = words("dlgOpen");
  w.save_title = words("dlgSaveTitle");
  w.open_title = words("dlgOpenTitle");
  w.file_name = words("dlgFileName");
  w.replace = words("dlgReplaceFile");
  w.not_found = words("dlgFileNotFound");
  plat::set_dialog_words(w);
}

int SystemErrorBox::Show(const char* text) const {
  const CKMString caption = MessageText(m_messages, "errSystemError");
  // Once the main window exists it owns the box.
  return plat::message_box_utf8(m_owner.GetHwnd(), text ? text : "", caption.GetString(),
                                plat::MB_OK | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
}

int SystemErrorBox::ShowArgs(const char* key, const FormatArg* args, size_t count) const {
  const CKMString format = MessageText(m_messages, key);
  // Message texts come from data files: they go through the formatter that only reads the
  // arguments really passed.
  char text[256];
  const size_t n = FormatArgList(text, sizeof text, format.GetString(), args, count);
  // Texts are cut to 255 bytes; a cut must not leave half a UTF-8 character behind.
  text[Utf8CompleteLength(text, n)] = 0;
  return Show(text);
}
