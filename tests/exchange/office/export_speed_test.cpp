// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The export's cost against a local office, compared with the cheapest way to set cells: a
// 100-point export may cost no more than 1.3 times its 202 bare cell writes plus the connect.
// Runs alone (RUN_SERIAL), as other offices on the machine would distort the times.

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <com/sun/star/table/XCell.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace quillmark::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kRuns = 7;
constexpr int kCells = 202;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Action> double secondsOf(Action&& action) {
    const auto start = Clock::now();
    action();
    return Seconds(Clock::now() - start).count();
}

TEST(ExportSpeed, HundredPointsCostAtMostOnePointThreeBareWritesPlusTheConnect) {
    const auto pipe = uniquePipeName("speed");
    Office office(pipe);
    OfficeClient(pipe).create("scalc");
    auto settings = exportSettingsFor(pipe);
    std::vector<CapturedPoint> points;
    for (int k = 1; k <= 100; ++k) {
        points.push_back({k * 0.25, k / 7.0});
    }

    // Runs interleave, so that a slow spell of the machine touches every kind alike.
    std::vector<double> bare, empty, full;
    for (int run = 0; run < kRuns; ++run) {
        {
            OfficeClient client(pipe);
            const auto sheet = client.currentSheet();
            bare.push_back(
                secondsOf([&] {
                    for (int cell = 0; cell < kCells; ++cell) {
                        sheet->getCellByPosition(cell % 2, cell / 2)->setValue(cell * 0.5);
                    }
                }) /
                kCells);
        }
        empty.push_back(secondsOf(
            [&] { ASSERT_EQ(exportToActiveSheet(settings, {}).outcome, ExportOutcome::Written); }));
        full.push_back(secondsOf([&] {
            ASSERT_EQ(exportToActiveSheet(settings, points).outcome, ExportOutcome::Written);
        }));
    }

    // Medians are the figures to report; the check uses the best runs, which a busy machine
    // disturbs least. An export of no points is the connect and the two headings.
    const auto summary = [&](const char* kind, auto pick) {
        const double write = pick(bare);
        const double connect = pick(empty) - 2 * write;
        const double hundred = pick(full);
        std::printf("%s: bare cell write %.3f ms, connect %.3f ms, 100-point export %.3f ms "
                    "(%.2f bare writes per cell after the connect)\n",
                    kind, write * 1e3, connect * 1e3, hundred * 1e3,
                    (hundred - connect) / write / kCells);
        return std::pair{hundred, connect + 1.3 * kCells * write};
    };
    summary("median", median);
    const auto [hundred, limit] = summary("best", [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    });
    EXPECT_LE(hundred, limit);
}

} // namespace
} // namespace quillmark::testing
