// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The words of the short hints that tell the user what a press or move is missing.

#include "axis_mapping.h"
#include "digitizer_state.h"
#include "effects.h"

#include <optional>
#include <string>

namespace quillmark {

std::string mappingHint(const DigitizerState& state, Axis axis, MappingFailure failure);
std::string storeFullHint();
std::string idlePressHint();

// The hint for a pair of evaluations, or none when both yielded a value. Before calibration
// the hint to mark the corners comes alone.
std::optional<std::string> pairHint(const DigitizerState& state, const MappingResult& x,
                                    const MappingResult& y);

} // namespace quillmark
