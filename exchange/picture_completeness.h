#pragma once
// Whether a picture file holds the whole picture or ends early.

#include <QByteArray>
#include <QFile>

namespace quillmark {

// The JPEG, GIF and BMP decoders pad a file that ends early and report success, so a
// cut-off file is caught here by walking its structure. Formats whose decoders notice the
// end themselves, and files that cannot be mapped, count as complete.
bool pictureFileIsComplete(QFile& file, const QByteArray& format);

} // namespace quillmark
