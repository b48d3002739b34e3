// Quillmark: turns a picture of a chart into numbers.

#include "desktop_integration.h"
#include "form1.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[]) {
    // An office that dies in the middle of an export must not take this process with it
    // through a write on its closed pipe.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    quillmark::joinDesktop(app);
    quillmark::Form1 form;
    form.show();
    return app.exec();
}
