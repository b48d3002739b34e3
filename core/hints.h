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

[[nodiscard]] std::string mappingHint(const DigitizerState& state, Axis axis,
                                      MappingFailure failure);
[[nodiscard]] std::string storeFullHint();
[[nodiscard]] std::string idlePressHint();

// The hint for a pair of evaluations, or none when both yielded a value. Before calibration
// the hint to mark the corners comes alone.
[[nodiscard]] std::optional<std::string> pairHint(const DigitizerState& state,
                                                  const MappingResult& x, const MappingResult& y);

// What a capture press at a point with these evaluations meets, or none when it stores the
// pair: the press shows it, and a move there shows it in advance. A full store comes first,
// since the press stores nothing whatever the ranges, and its remedy, Collect Data, also
// reads the ranges again.
[[nodiscard]] std::optional<std::string>
captureHint(const DigitizerState& state, const MappingResult& x, const MappingResult& y);

} // namespace quillmark
