// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Import Curve through the open dialog: what the dialog offers, and what the picture area
// and the digitizer state do after each picture that loads and each file that does not.

#include "generated_pictures.h"
#include "line_shape.h"
#include "picture_box.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <set>
#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// A load held up until the test lets it go, at 42 % meanwhile; Esc stops it as any load.
class HeldLoad {
public:
    std::atomic<bool> release{false};
    PictureLoader loader() {
        return [this](const QString& name, PictureLoadProgress& progress) {
            progress.permille = 420;
            while (!release && !progress.stop) {
                QThread::msleep(5);
            }
            return loadPicture(name, progress);
        };
    }
};

// A load whose rest is held up once its first rows are handed over, until the test lets it go
// or the window stops it.
class HeldRest {
public:
    std::atomic<bool> release{false};
    std::atomic<bool> stopped{false}; // the window stopped the rest while it was held
    PictureLoader loader() {
        return [this](const QString& name, PictureLoadProgress& progress) {
            const auto handOver = progress.firstPart;
            progress.firstPart = [this, handOver, &progress](const QImage& picture) {
                handOver(picture);
                while (!release && !progress.stop) {
                    QThread::msleep(5);
                }
                stopped = bool(progress.stop);
            };
            return loadPicture(name, progress);
        };
    }
};

// White, with a black row every 100 rows from row 50.
QImage striped(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        std::memset(image.scanLine(y), y % 100 == 50 ? 0 : 255, size_t(3 * width));
    }
    return image;
}

// Once the status line shows the load's progress: records it, gives the window a click on
// Collect Data, Alt+M and a press and a move on the picture, then calls after().
void whileLoading(Form1& form, QString& shown, std::function<void()> after) {
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [&form, &shown, poll, after] {
        const QString message = form.statusBar()->currentMessage();
        if (!message.startsWith("Loading") || message.contains("stopped")) {
            return;
        }
        poll->deleteLater();
        shown = message;
        const QPoint collect =
            form.controls().cmdCollect->mapTo(&form, form.controls().cmdCollect->rect().center());
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, collect);
        QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::AltModifier);
        press(form, onPicture(form, {60, 50}));
        move(form, onPicture(form, {70, 40}));
        after();
    });
    poll->start(20);
}

std::set<QString> listedNames(QFileDialog* dialog) {
    std::set<QString> names;
    auto* list = dialog->findChild<QListView*>("listView");
    if (list == nullptr || list->model() == nullptr) {
        return names;
    }
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        names.insert(list->model()->index(row, 0, root).data().toString());
    }
    return names;
}

// The name box's completion list opens at a keystroke, or later, when a folder listing it
// waited for comes in. The dialog lists folders on a thread of its own in the order they were
// asked for, so once the listing of an empty folder asked for now has come, no list can open
// any more for what was typed before. False when it did not come within five seconds.
bool untilListingsAskedSoFarCame(QFileDialog* dialog, const QString& emptyFolder) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (model == nullptr) {
        return false;
    }
    bool came = false;
    QObject watch;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &watch,
                     [&came, emptyFolder](const QString& path) { came |= path == emptyFolder; });
    const QModelIndex folder = model->index(emptyFolder);
    if (!folder.isValid() || !model->canFetchMore(folder)) {
        return false;
    }
    model->fetchMore(folder);
    return QTest::qWaitFor([&came] { return came; }, 5000);
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void areaFollowsEachPictureThatLoads();
    void dialogOffersTheTwoFilters();
    void cancelAndTheRememberedName();
    void openButtonTakesATypedNameOfAnyFormat();
    void slowLoadTakesEscAndNoOtherInput();
    void restComesInWhileTheWindowWorks();

private:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

void ImportTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const QByteArray jpeg = encoded(chart(300, 200), "jpeg");
    QVERIFY(write(file("small.jpg"), jpeg));
    QVERIFY(write(file("big.png"), encoded(chart(1200, 900), "png")));
    QVERIFY(write(file("chart.bmp"), encoded(chart(640, 480), "bmp")));
    QVERIFY(write(file("chart.gif"), gif(90, 60)));
    QVERIFY(write(file("tall.png"), encoded(striped(400, 1500), "png")));
    QByteArray damaged = encoded(striped(400, 1500), "jpeg");
    // The scan stops there. Named so that neither filter entry lists it.
    damaged.replace(damaged.size() * 3 / 4, 2, "\xff\xd9");
    QVERIFY(write(file("damaged.jpeg"), damaged));
    QVERIFY(write(file("corrupt.jpg"), jpeg.left(150) + QByteArray(4000, '\x5a')));
    QVERIFY(write(file("cut.jpg"), jpeg.left(jpeg.size() / 2)));
    QVERIFY(write(file("empty.gif"), QByteArray()));
    QVERIFY(write(file("notes.bmp"), QByteArray("x;y\n1;2\n")));
    // Opening a named pipe waits for a writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(file("waiting.jpg")).constData(), 0600), 0);
    // For the listing: what each filter entry shows.
    for (const char* name : {"PHOTO.JPG", "plot.Bmp", "scan.gif", "photo.jpeg", "readme.txt"}) {
        QVERIFY(write(file(name), jpeg));
    }
}

void ImportTest::areaFollowsEachPictureThatLoads() {
    auto form = shownForm();
    QVERIFY(form);
    // Calibrate and capture first: no import may touch the digitizer state.
    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    press(*form, onPicture(*form, {20, 20}));
    press(*form, onPicture(*form, {220, 140}));
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    press(*form, onPicture(*form, {120, 65}));
    const DigitizerState state = form->state();
    const QString values =
        form->controls().txtX[2]->text() + "|" + form->controls().txtY[2]->text();

    struct Step {
        const char* name;
        QString file;
        QSize areaAfter; // in logical pixels
        bool loads;
    };
    // A missing name never gets past the dialog, which asks for an existing file; the
    // loader's own refusal of it is tested with the loader.
    const Step steps[] = {
        {"JPEG smaller than the area", "small.jpg", {300, 200}, true},
        {"PNG larger than the area", "big.png", {1200, 900}, true},
        {"corrupt JPEG", "corrupt.jpg", {1200, 900}, false},
        {"BMP", "chart.bmp", {640, 480}, true},
        {"truncated JPEG", "cut.jpg", {640, 480}, false},
        {"GIF", "chart.gif", {90, 60}, true},
        {"empty file", "empty.gif", {90, 60}, false},
        {"text file", "notes.bmp", {90, 60}, false},
        {"named pipe", "waiting.jpg", {90, 60}, false},
        {"GIF after the pipe", "chart.gif", {90, 60}, true},
    };
    for (const Step& step : steps) {
        qInfo("%s", step.name); // the steps build on one another: a failure follows its step
        const qint64 before = form->controls().Image1->picture().cacheKey();
        importThroughDialog(*form, file(step.file));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE_EQ(form->controls().Image1->size(), step.areaAfter);
        QCOMPARE_EQ(form->controls().Image1->pos(), QPoint(280, 8));
        QCOMPARE_EQ(form->state(), state);
        QCOMPARE_EQ(form->controls().txtX[2]->text() + "|" + form->controls().txtY[2]->text(),
                    values);
        const QString message = form->statusBar()->currentMessage();
        if (step.loads) {
            QCOMPARE_EQ(form->controls().Image1->picture().size(), step.areaAfter);
            QVERIFY2(form->controls().Image1->picture().cacheKey() != before, step.name);
            QCOMPARE_EQ(message, QString());
        } else {
            QVERIFY2(form->controls().Image1->picture().cacheKey() == before, step.name);
            QVERIFY2(message.contains(QDir::toNativeSeparators(file(step.file))),
                     qPrintable(message));
        }
    }

    // Capture goes on over the new picture, and the crosshair spans the picture alone.
    move(*form, onPicture(*form, {30, 40}));
    QCOMPARE(form->controls().Line3->geometry(), QRect(310, 8, 1, 60));
    QCOMPARE(form->controls().Line4->geometry(), QRect(280, 48, 90, 1));
}

void ImportTest::dialogOffersTheTwoFilters() {
    auto form = shownForm();
    QVERIFY(form);
    QStringList filters, shown;
    std::set<QString> firstEntry, secondEntry;
    bool ownDialog = false;
    answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog != nullptr) {
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog) &&
                        dialog->acceptMode() == QFileDialog::AcceptOpen &&
                        dialog->fileMode() == QFileDialog::ExistingFile && dialog->isModal();
            filters = dialog->nameFilters();
            if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
                for (int i = 0; i < types->count(); ++i) {
                    shown << types->itemText(i);
                }
            }
            dialog->setDirectory(dir_.path());
            const std::set<QString> expectFirst{
                "PHOTO.JPG", "plot.Bmp",    "scan.gif", "small.jpg", "chart.bmp",
                "chart.gif", "corrupt.jpg", "cut.jpg",  "empty.gif", "notes.bmp"};
            // The listing fills in the background; what it came to is compared below.
            static_cast<void>(
                QTest::qWaitFor([&] { return listedNames(dialog) == expectFirst; }, 5000));
            firstEntry = listedNames(dialog);
            dialog->selectNameFilter(filters.value(1));
            const std::set<QString> expectSecond{"PHOTO.JPG", "small.jpg", "corrupt.jpg",
                                                 "cut.jpg"};
            static_cast<void>(
                QTest::qWaitFor([&] { return listedNames(dialog) == expectSecond; }, 5000));
            secondEntry = listedNames(dialog);
        }
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    QTest::mouseClick(form->controls().cmdImport, Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

    QVERIFY(ownDialog);
    QCOMPARE(filters, QStringList({"All Picture Files (*.jpg *.bmp *.gif)", "JPG only (*.jpg)"}));
    QCOMPARE(shown, QStringList({"All Picture Files", "JPG only"}));
    QCOMPARE(firstEntry,
             (std::set<QString>{"PHOTO.JPG", "plot.Bmp", "scan.gif", "small.jpg", "chart.bmp",
                                "chart.gif", "corrupt.jpg", "cut.jpg", "empty.gif", "notes.bmp"}));
    QCOMPARE(secondEntry, (std::set<QString>{"PHOTO.JPG", "small.jpg", "corrupt.jpg", "cut.jpg"}));
}

void ImportTest::cancelAndTheRememberedName() {
    auto form = shownForm();
    QVERIFY(form);
    importThroughDialog(*form, file("small.jpg"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(form->controls().Image1->size(), QSize(300, 200));
    QFileDialog* const dialog = form->fileDialog();
    QVERIFY(dialog != nullptr);

    // The next showing offers the same file again; a cancel leaves everything as it was.
    QStringList offered;
    answerNextModal([&](QWidget* modal) {
        if (auto* shown = qobject_cast<QFileDialog*>(modal)) {
            offered = shown->selectedFiles();
        }
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    const qint64 picture = form->controls().Image1->picture().cacheKey();
    QTest::mouseClick(form->controls().cmdImport, Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(offered, QStringList{file("small.jpg")});
    QCOMPARE(form->fileDialog(), dialog); // one dialog for the life of the window
    QCOMPARE(form->controls().Image1->picture().cacheKey(), picture);
    QCOMPARE(form->controls().Image1->size(), QSize(300, 200));
    QCOMPARE(form->statusBar()->currentMessage(), QString());
    QCOMPARE(form->state(), DigitizerState{});
}

// The filter lists only .jpg, .bmp and .gif, but a typed name of any format Qt reads is an
// existing file to the dialog: its Open button takes it like Enter does.
void ImportTest::openButtonTakesATypedNameOfAnyFormat() {
    auto form = shownForm();
    QVERIFY(form);
    QTemporaryDir sentinel;
    QVERIFY(sentinel.isValid());
    bool openEnabled = false;
    bool listingsDone = false;
    answerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>("buttonBox") : nullptr;
        if (name == nullptr || buttons == nullptr) {
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        name->setFocus();
        // Key by key with the events in between, as the user types: the dialog follows the
        // name with its own selection and completion list meanwhile.
        QTest::keyClicks(name, file("big.png"), Qt::NoModifier, 5);
        listingsDone = untilListingsAskedSoFarCame(dialog, sentinel.path());
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->hide(); // an open list would take the click
        }
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        openEnabled = open->isEnabled();
        QTest::mouseClick(open, Qt::LeftButton);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    QTest::mouseClick(form->controls().cmdImport, Qt::LeftButton);
    QVERIFY(untilIdle(*form));
    QVERIFY(listingsDone);
    QVERIFY(openEnabled);
    QCOMPARE(form->controls().Image1->size(), QSize(1200, 900));
}

// A load that takes its time shows its progress, drops every input but Esc, and Esc keeps
// the picture there was; the next try loads, and what was typed meanwhile is lost too.
void ImportTest::slowLoadTakesEscAndNoOtherInput() {
    HeldLoad held; // outlives the window, which waits for a load it abandoned
    auto form = shownForm();
    QVERIFY(form);
    importThroughDialog(*form, file("small.jpg"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    press(*form, onPicture(*form, {20, 20}));
    press(*form, onPicture(*form, {220, 140}));
    const DigitizerState state = form->state();
    QCOMPARE(state.cornerCount, 2);
    const qint64 picture = form->controls().Image1->picture().cacheKey();
    form->setPictureLoader(held.loader());

    QString shown;
    whileLoading(*form, shown, [&form] { QTest::keyClick(form->windowHandle(), Qt::Key_Escape); });
    importThroughDialog(*form, file("big.png"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(shown, QString("Loading \u201cbig.png\u201d \u2026 42 % \u2013 Esc stops it."));
    QCOMPARE(form->statusBar()->currentMessage(),
             QString("Loading \u201cbig.png\u201d was stopped; the picture is unchanged."));
    QCOMPARE(form->controls().Image1->picture().cacheKey(), picture);
    QCOMPARE(form->controls().Image1->size(), QSize(300, 200));
    QCOMPARE(form->state(), state);

    whileLoading(*form, shown, [&held] { held.release = true; });
    importThroughDialog(*form, file("big.png"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(form->controls().Image1->size(), QSize(1200, 900));
    QCOMPARE(form->statusBar()->currentMessage(), QString());
    QCOMPARE(form->state(), state);
    QVERIFY(form->isVisible());
}

// A picture taller than the window: the import's action ends once the rows the window shows
// are on the screen, and the window is the user's while the rest comes in, shown as it comes
// wherever the window shows it, after a resize too. The next picture stops the rest of the
// one before; damage found late leaves the rows shown and the digitizer state as they were.
void ImportTest::restComesInWhileTheWindowWorks() {
    HeldRest held; // outlives the window, which waits for the loads it stopped
    auto form = shownForm();
    QVERIFY(form);
    form->setPictureLoader(held.loader());
    importThroughDialog(*form, file("tall.png"));
    QVERIFY(untilIdle(*form));
    const int shownRows = form->clientArea()->height() - form->controls().Image1->y();
    QCOMPARE(form->controls().Image1->size(), QSize(400, 1500));
    QVERIFY2(form->controls().Image1->rowsIn() >= shownRows &&
                 form->controls().Image1->rowsIn() < 1500,
             qPrintable(QString::number(form->controls().Image1->rowsIn())));
    QCOMPARE(form->statusBar()->currentMessage(), QString());

    // Every action while the rest is held up.
    calibrate(*form);
    QCOMPARE(form->state().cornerCount, 2);
    for (auto [box, text] :
         {std::pair{form->controls().txtX[0], "0"}, std::pair{form->controls().txtX[1], "10"},
          std::pair{form->controls().txtY[0], "0"}, std::pair{form->controls().txtY[1], "100"}}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    QVERIFY(form->state().collecting);
    move(*form, onPicture(*form, {120, 80}));
    QTRY_COMPARE(form->controls().lblx->text(), QString("5"));
    press(*form, onPicture(*form, {120, 80}));
    QCOMPARE(form->state().pointCount, 1);
    answerNextModal(
        [](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection); });
    QTest::mouseClick(form->controls().cmdExport, Qt::LeftButton);
    QVERIFY(untilIdle(*form));
    QVERIFY(!form->statusBar()->currentMessage().isEmpty());
    const int rowsHeld = form->controls().Image1->rowsIn();
    QVERIFY(rowsHeld < 1500);

    // Rows not in yet show the window's background, then the picture once they come.
    form->resize(form->width(), form->height() + 400);
    const int blackRow = (rowsHeld / 100 + 1) * 100 + 50;
    QVERIFY(blackRow < form->clientArea()->height() - form->controls().Image1->y());
    const QPoint onBlackRow = onPicture(*form, {10, blackRow});
    QTRY_COMPARE(shownAt(*form, onBlackRow), form->palette().color(QPalette::Window));
    held.release = true;
    QTRY_COMPARE(form->controls().Image1->rowsIn(), 1500);
    QTRY_COMPARE(shownAt(*form, onBlackRow), QColor(Qt::black));

    // The next picture stops the rest of the one before once it takes its place.
    const DigitizerState state = form->state();
    held.release = false;
    importThroughDialog(*form, file("tall.png"));
    QVERIFY(untilIdle(*form));
    QVERIFY(form->controls().Image1->rowsIn() < 1500);
    QVERIFY(!held.stopped);
    importThroughDialog(*form, file("small.jpg"));
    QVERIFY(untilIdle(*form));
    QCOMPARE(form->controls().Image1->size(), QSize(300, 200));
    QTRY_VERIFY(held.stopped);

    // Damage past the first rows: those rows stay, and the status line says where it stops.
    held.release = true;
    importThroughDialog(*form, file("damaged.jpeg"));
    QVERIFY(untilIdle(*form));
    QTRY_VERIFY2(form->statusBar()->currentMessage().contains("is damaged after row"),
                 qPrintable(form->statusBar()->currentMessage()));
    QCOMPARE(form->controls().Image1->size(), QSize(400, 1500));
    QVERIFY(form->controls().Image1->rowsIn() >= shownRows &&
            form->controls().Image1->rowsIn() < 1500);
    QCOMPARE(form->state(), state);
}

QTEST_MAIN(ImportTest)
#include "import_test.moc"
