#pragma once
// Loads a chart picture from a file, whole or not at all.

#include <QImage>
#include <QString>

#include <variant>

namespace quillmark {

// The most memory one decoded picture may take. A 600 dpi scan of an A3 page (7016 x 9921
// pixels, about 280 MB at four bytes a pixel) must fit with room to spare.
inline constexpr int kPictureAllocationLimitMB = 1024;

// Why a file gave no picture, as a sentence for the user that names the file.
struct PictureLoadError {
    QString message;
};

using PictureLoad = std::variant<QImage, PictureLoadError>;

// Reads any format Qt's image readers know, the format taken from the content rather than
// the name, turned upright by its orientation tag. The picture is decoded straight into the
// returned image; on any failure nothing but the message is returned.
PictureLoad loadPicture(const QString& fileName);

} // namespace quillmark
