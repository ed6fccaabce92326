/*
 * Carries text, paths and icon images across to Qt's types, and paths back again; text passes
 * through UTF-8, while paths use Qt's file name encoding.
 */
#include "framework/ui/qt/qt_support.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <vector>

#include "framework/core/text_codec.h"
#include "framework/ui/resource_types.h"
#include "framework/ui/resources.h"

QString ToQString(const CString& strText) { return QString::fromStdString(TextToUtf8(strText.View())); }

// Decoded as a file name, not through TextToUtf8, so that PathFromQString, which encodes the same
// way, can reverse it.
QString PathToQString(const CString& strPath) { return QFile::decodeName(QByteArray(strPath.GetString(), static_cast<qsizetype>(strPath.GetLength()))); }

CString PathFromQString(const QString& path) {
  QByteArray bytes = QFile::encodeName(path);
  return CString(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QIcon IconFromResource(const CIconResource& icon) {
  QIcon result;
  for (const CIconImageResource& image : icon.m_images) {
    std::vector<std::uint32_t> pixels = AfxIconPixels(image);
    // An image without pixels is skipped; if none has any, the caller gets a null QIcon.
    if (pixels.empty())
      continue;
    // Each pixel is 0xAARRGGBB, as Qt's ARGB32 holds it; the image is copied
    // before the pixels go.
    QImage picture(reinterpret_cast<const uchar*>(pixels.data()), image.m_cx, image.m_cy,
                   static_cast<qsizetype>(image.m_cx * sizeof(std::uint32_t)), QImage::Format_ARGB32);
    // Each image adds one size for Qt to choose from.
    result.addPixmap(QPixmap::fromImage(picture.copy()));
  }
  return result;
}
