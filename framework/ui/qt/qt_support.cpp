/*
 * Converts the framework's texts, paths and icon resources for Qt; texts go through UTF-8, while
 * paths use Qt's file-name encoding in both directions.
 */
#include "framework/ui/qt/qt_support.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>

#include "framework/core/text_codec.h"
#include "framework/ui/resource_types.h"

QString ToQString(const CString& strText) { return QString::fromStdString(TextToUtf8(strText.View())); }

QString PathToQString(const CString& strPath) { return QFile::decodeName(QByteArray(strPath.GetString(), static_cast<qsizetype>(strPath.GetLength()))); }

CString PathFromQString(const QString& path) {
  QByteArray bytes = QFile::encodeName(path);
  return CString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QIcon IconFromResource(const CIconResource& icon) {
  QIcon result;
  for (const CIconImageResource& image : icon.m_images) {
    QPixmap pixmap;
    // A picture that does not load is skipped; when none loads, the returned icon is null.
    if (pixmap.loadFromData(image.m_png.data(), static_cast<uint>(image.m_png.size()), "PNG"))
      result.addPixmap(pixmap);
  }
  return result;
}
