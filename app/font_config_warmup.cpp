// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "font_config_warmup.h"

#include <fontconfig/fontconfig.h>

namespace quillmark {

// The library keeps the configuration it loads as its current one and loads it only once,
// whichever thread asks first; the toolkit's font database then takes it as it is.
FontConfigWarmup::FontConfigWarmup() : reader_([] { FcInit(); }) {}

FontConfigWarmup::~FontConfigWarmup() {
    wait();
}

void FontConfigWarmup::wait() {
    if (reader_.joinable()) {
        reader_.join();
    }
}

} // namespace quillmark
