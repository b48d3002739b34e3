#pragma once
// lblx and lbly: labels whose one line of plain text changes at every pointer move.

#include <QLabel>

namespace quillmark {

// Paints its text the way a plain-text QLabel does, without the frame and layout work a
// QLabel repeats at every paint.
class ReadoutLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmark
