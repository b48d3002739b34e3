#include "picture_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace quillmark {
namespace {

// The dialog's file model marks the names its filter does not match as disabled rather than
// hiding them, so that a typed name of another format still counts as an existing file and
// the Open button takes it; this view hides those names, so the list shows only matches.
class MatchingNamesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return (sourceModel()->flags(index) & Qt::ItemIsEnabled) != 0;
    }
};

} // namespace

QFileDialog* makePictureDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    auto* matching = new MatchingNamesOnly(dialog);
    dialog->setProxyModel(matching);
    if (auto* files = qobject_cast<QFileSystemModel*>(matching->sourceModel())) {
        files->setNameFilterDisables(true);
    }
    // A camera's PHOTO.JPG is a .jpg too.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setNameFilters(
        {QCoreApplication::translate("Form1", "All Picture Files (*.jpg *.bmp *.gif)"),
         QCoreApplication::translate("Form1", "JPG only (*.jpg)")});
    return dialog;
}

} // namespace quillmark
