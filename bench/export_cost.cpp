// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The export's cost against a headless office of its own, beside its floor built in the same
// run: the cheapest way to set the same cells, the connect plus 202 bare cell writes from one
// UNO client. Runs interleave, so that a slow spell of the machine touches every kind alike.
//
//   export_cost RUNS      prints: export ms, floor ms, bare cell write ms, connect ms
//                         (medians of RUNS runs)

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <com/sun/star/table/XCell.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using namespace quillmark;
using namespace quillmark::testing;
using Clock = std::chrono::steady_clock;

constexpr int kCells = 202;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Action> double millisecondsOf(Action&& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool exported(const ExportSettings& settings, const std::vector<CapturedPoint>& points) {
    return exportToActiveSheet(settings, points).outcome == ExportOutcome::Written;
}

int measure(int runs) {
    const auto pipe = uniquePipeName("bench");
    Office office(pipe);
    OfficeClient(pipe).create("scalc");
    ExportSettings settings;
    settings.connection = connectionFor(pipe);
    settings.officeModule = QUILLMARK_OFFICE_MODULE;
    settings.considerOffice = [](std::string_view) { return false; };
    std::vector<CapturedPoint> points;
    for (int k = 1; k <= 100; ++k) {
        points.push_back({k * 0.25, k / 7.0});
    }

    std::vector<double> bare, empty, full;
    for (int run = 0; run < runs; ++run) {
        {
            // Let go before the exports: one link to the office at a time in a process.
            OfficeClient client(pipe);
            const auto sheet = client.currentSheet();
            bare.push_back(
                millisecondsOf([&] {
                    for (int cell = 0; cell < kCells; ++cell) {
                        sheet->getCellByPosition(cell % 2, cell / 2)->setValue(cell * 0.5);
                    }
                }) /
                kCells);
        }
        bool written = true;
        // An export of no points is the connect and the two headings.
        empty.push_back(millisecondsOf([&] { written = exported(settings, {}); }));
        full.push_back(millisecondsOf([&] { written = written && exported(settings, points); }));
        if (!written) {
            std::fprintf(stderr, "export_cost: an export failed\n");
            return 1;
        }
    }
    const double write = median(bare);
    const double connect = median(empty) - 2 * write;
    std::printf("%.1f %.1f %.3f %.1f\n", median(full), connect + kCells * write, write, connect);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        return measure(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export_cost: %s\n", error.what());
        return 1;
    }
}
