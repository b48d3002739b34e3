// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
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

// Names a file's type by its suffix alone. Qt's own provider asks the MIME database, which
// reads the start of every file in the folder and keeps doing so in the background long
// after the dialog has closed, while the user digitizes.
class TypeFromName : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QCoreApplication::translate("Form1", "Folder");
        }
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? QCoreApplication::translate("Form1", "File")
                                : QCoreApplication::translate("Form1", "%1 File").arg(suffix);
    }
    using QFileIconProvider::icon;
};

} // namespace

QFileDialog* makePictureDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog does not take ownership of its icon provider.
    auto* icons = new TypeFromName;
    QObject::connect(dialog, &QObject::destroyed, [icons] { delete icons; });
    dialog->setIconProvider(icons);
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
