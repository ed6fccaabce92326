// Qt's own texts in the user's language. Private to framework/ui/qt and its
// tests.
//
// The buttons and labels of Qt's standard dialogs (Open, Save As: "Look in",
// "File name", "Cancel") come from Qt's translation files for the locale's
// languages (Debian package qt6-translations-l10n). The program's own menus,
// captions and messages are resources and do not pass through them, so they
// stay exactly as they are in every locale.
#pragma once

class QLocale;

// Installs Qt's translations for the locale, in place of any installed
// before. Returns whether a translation was found; without one (an English or
// C locale, or Qt's translations not installed) Qt's texts are its English.
// REQUIRES: the Qt application object exists (checked in debug builds).
bool InstallQtTranslations(const QLocale& locale);
// The same for the user's locale: LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as
// the desktop's other programs read them.
bool InstallQtTranslations();
