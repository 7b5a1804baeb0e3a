/*
 * Loads an Image element's picture with Qt, from a file or from bytes, with the format taken from
 * the content; both return false and leave a null picture when nothing decodes.
 */
#include "platform/report/elements.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace orvo::report {

bool Image::loadFile(const std::string &path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    picture = reader.read();
    return !picture.isNull();
}

bool Image::loadData(std::string_view bytes) {
    picture = QImage();
    if (bytes.empty())
        return false;
    picture.loadFromData(reinterpret_cast<const uchar *>(bytes.data()),
                         static_cast<int>(bytes.size()));
    return !picture.isNull();
}

} // namespace orvo::report
