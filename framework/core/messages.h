// The messages a person reads, worded once: those of the engine, the
// framework and the application (in message boxes or on standard error), the
// framework's default texts and the application's title. Each has an id; the
// text comes from the one table below. A message about a file puts the file's
// name before it (FileMessageText, exceptions.h); the reason after it is one
// of these texts, or the system's own words for its error number
// (SystemErrorText), which come from the system.
//
// The other texts a person reads each have one home of their own: what the
// windows show (menus, status prompts, dialogs, the About box, the version
// block) is the program's resources (res/kem_resources.cpp), which take the
// title from here; the answer to "--help" is in app/usage.cpp, and the
// manual page in docs/kem.1.in.
//
// The texts are UTF-8 here, the encoding of the sources and of the screen;
// MessageText gives the code page 932 text the program keeps. A program's
// resources may word the framework's default texts their own way under the
// resource numbers that refer to these (framework/ui/resources.h).
#pragma once

#include "framework/core/cstring.h"

enum class MessageId {
  AppTitle,  // the caption of every message box
  // What went wrong with a file, after its name and ": ". An input that
  // could not be opened or read reads NoFile, whatever the cause.
  NoFile,
  AccessDenied,
  InUseByAnotherProgram,
  TooManyOpenFiles,
  DiskFull,
  NotARegularFile,
  ChangedWhileRead,  // an input that another program changed while it was read
  FileTooLarge,      // an input larger than the program can hold
  HeldByAnotherRun,  // an input that another run of the program holds: its output is left as it is
  // A replacement that is in place, whose folder could not be written to
  // disk; the system's reason follows in brackets.
  FolderNotFlushed,
  // A file error that has no system error number and no words of its own.
  FileErrorReason,
  // The window side.
  Untitled,           // the title of a document without a file
  OpenDialogTitle,    // the caption of the Open dialog
  SaveAsDialogTitle,  // the caption of the Save As dialog
  AllFilesFilter,     // the name of the all-files filter
  NoNewDocument,      // a new document could not be made
  SettingsDeleted,
  SettingsNotDeleted,
  OutOfMemory,
  // After the name of the settings' place and ": " (on Linux the settings
  // file or, for the lock, its lock file; on Windows the registry key).
  SettingsNotRead,
  SettingsNotWritten,
  SettingsLocked,
  SettingsFolderNotFlushed,
  SettingsNotDeletedLocked,
  SettingsWithoutHome,
  // After the name of the window system's module and ": ": a display could
  // be reached, but the module (or a library it needs) cannot be loaded, so
  // the run goes on without windows.
  NoWindowSystemModule,
  NoWindowSystem,  // the window system could not be started or was lost
  NotTheStartingFolder,  // after the folder's name and ": ": the system gave the process another folder
};

// The text of a message in UTF-8. It takes no memory and no conversion, so a
// process that has run out of either can still say it.
constexpr const char* MessageUtf8(MessageId id) noexcept {
  switch (id) {
    case MessageId::AppTitle: return "Kem";
    case MessageId::NoFile: return "ファイルがありません";
    case MessageId::AccessDenied: return "アクセスが拒否されました";
    case MessageId::InUseByAnotherProgram: return "ほかのプログラムが使用中です";
    case MessageId::TooManyOpenFiles: return "開いているファイルが多すぎます";
    case MessageId::DiskFull: return "ディスクがいっぱいです";
    case MessageId::NotARegularFile: return "通常のファイルではありません";
    case MessageId::ChangedWhileRead: return "読み込み中に変更されました";
    case MessageId::FileTooLarge: return "ファイルが大きすぎます";
    case MessageId::HeldByAnotherRun: return "ほかの Kem の実行が使用中のため、出力はそのままです";
    case MessageId::FolderNotFlushed: return "新しいファイルに置き換えましたが、フォルダをディスクに書き込めません";
    case MessageId::FileErrorReason: return "file error";
    case MessageId::Untitled: return "無題";
    case MessageId::OpenDialogTitle: return "開く";
    case MessageId::SaveAsDialogTitle: return "名前を付けて保存";
    case MessageId::AllFilesFilter: return "すべてのﾌｧｲﾙ";
    case MessageId::NoNewDocument: return "空のﾄﾞｷｭﾒﾝﾄの作成に失敗しました。";
    case MessageId::SettingsDeleted:
      return "ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。また、INI ﾌｧｲﾙがある場合は、INI ﾌｧｲﾙも削除されました。";
    case MessageId::SettingsNotDeleted: return "ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘを削除できませんでした。";
    case MessageId::OutOfMemory: return "メモリが不足しています。";
    case MessageId::SettingsNotRead: return "設定を読み込めません";
    case MessageId::SettingsNotWritten: return "設定を保存できません";
    case MessageId::SettingsLocked: return "設定をロックできないため保存できません";
    case MessageId::SettingsFolderNotFlushed: return "設定を保存しましたが、フォルダをディスクに書き込めません";
    case MessageId::SettingsNotDeletedLocked: return "設定をロックできないため削除できません";
    case MessageId::SettingsWithoutHome: return "ホームフォルダがないため設定を使用できません";
    case MessageId::NoWindowSystemModule: return "ウィンドウ システムを読み込めないため、ウィンドウなしで続けます";
    case MessageId::NoWindowSystem: return "ウィンドウ システムを使用できません。";
    case MessageId::NotTheStartingFolder: return "起動したフォルダではないため、何も読み書きしません";
  }
  return "";  // not reached: every id has its text above
}

// The text of a message as code page 932 text, the program's own encoding.
CString MessageText(MessageId id);
