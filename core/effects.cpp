// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "effects.h"

#include <cstdio>

namespace quillmark {
namespace {

// Turns an effect into one line of text, so that ShowGuide{Guide::Start} reads "show lblMsg1(0)".
// describe() visits the variant with Describer, whose overload for the held type builds the line,
// taking control names and coordinates from the small helpers. The stream operator goes through
// describe(), so both give the same text. Nothing here keeps state or carries an effect out.
std::string point(WindowPoint p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g)", p.x, p.y);
    return buffer;
}

// Two-way choice, here and in the helpers below: a further enumerator would silently get the
// second name.
const char* name(Guide guide) {
    return guide == Guide::Start ? "lblMsg1(0)" : "lblMsg1(1)";
}
const char* name(CrosshairLine line) {
    return line == CrosshairLine::Line3 ? "Line3" : "Line4";
}
const char* valueBox(Axis axis) {
    return axis == Axis::X ? "txtX(2)" : "txtY(2)";
}
const char* readout(Axis axis) {
    return axis == Axis::X ? "lblx" : "lbly";
}

// std::visit needs a call that fits each alternative, so an effect type added without an overload
// here fails to compile.
struct Describer {
    std::string operator()(const ShowGuide& e) const {
        return std::string("show ") + name(e.guide);
    }
    std::string operator()(const HideGuide& e) const {
        return std::string("hide ") + name(e.guide);
    }
    std::string operator()(const ClearSurface&) const { return "clear surface"; }
    std::string operator()(const DrawFrame& e) const {
        char colour[16];
        // Padded to six digits, blue first and red last: kRed gives 0x0000FF. Even eight digits
        // fit the buffer.
        std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(e.colour));
        return "draw frame " + point(e.p0) + "-" + point(e.p1) + " colour " + colour;
    }
    std::string operator()(const SetValueText& e) const {
        return std::string(valueBox(e.axis)) + " = \"" + e.text + "\"";
    }
    std::string operator()(const ShowLine& e) const { return std::string("show ") + name(e.line); }
    std::string operator()(const PlaceLine& e) const {
        return std::string("place ") + name(e.line) + " " + point(e.from) + "-" + point(e.to);
    }
    std::string operator()(const SetReadout& e) const {
        return std::string(readout(e.axis)) + " = \"" + e.text + "\"";
    }
    std::string operator()(const ShowHint& e) const { return "hint \"" + e.text + "\""; }
    std::string operator()(const ClearHint&) const { return "clear hint"; }
    std::string operator()(const CopyToClipboard& e) const {
        return "clipboard \"" + e.text + "\"";
    }
    std::string operator()(const ShowExportFailure&) const { return "export failure message"; }
};

} // namespace

std::string describe(const Effect& effect) {
    return std::visit(Describer{}, effect);
}

std::ostream& operator<<(std::ostream& out, const Effect& effect) {
    return out << describe(effect);
}

} // namespace quillmark
