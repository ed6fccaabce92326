// Helpers the Qt window system shares for talking to Qt: texts, paths and icons.
// Private to framework/ui/qt.
#pragma once

#include <QString>

#include "framework/core/cstring.h"

class QIcon;
struct CIconResource;

// Code page 932 program text for the screen.
QString ToQString(const CString& strText);
// UTF-8 resource text for the screen.
inline QString Utf8ToQString(const char* pszText) { return QString::fromUtf8(pszText ? pszText : ""); }
// A path as the system spells it, for the screen, and back.
QString PathToQString(const CString& strPath);
CString PathFromQString(const QString& path);
// The icon of an icon resource, with each of its pictures that reads as PNG.
QIcon IconFromResource(const CIconResource& icon);
