// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The whole picture loader on any file: a picture within the memory limit or a message that
// names the file, and never a crash, a hang or undefined behaviour on the way.

#include "fuzz_check.h"
#include "picture_import.h"
#include "scratch_picture.h"

#include <QDir>
#include <QGuiApplication>
#include <QtGlobal>

#include <variant>

using quillmark::fuzz::check;

// The loader runs inside the program's Qt application, on the screenless platform here.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes the arguments it knows out of argv: give it its own, not the fuzzer's.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argc > 0 ? (*argv)[0] : nullptr), nullptr};
    static QGuiApplication application(qtArgc, qtArgv);
    // The decoders' warnings about each broken file would drown the fuzzer's own report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static quillmark::fuzz::ScratchPicture scratch;
    const QString path = scratch.write(data, size);
    check(!path.isEmpty(), "the input is written to its file");
    const quillmark::PictureLoad load = quillmark::loadPicture(path);
    if (const auto* image = std::get_if<QImage>(&load)) {
        check(!image->isNull(), "a loaded picture has pixels");
        check(image->sizeInBytes() <= qint64(quillmark::kPictureAllocationLimitMB) * 1024 * 1024,
              "a loaded picture fits the memory limit");
    } else {
        const QString& message = std::get<quillmark::PictureLoadError>(load).message;
        check(message.contains(QDir::toNativeSeparators(path)), "a refusal names the file");
    }
    return 0;
}
