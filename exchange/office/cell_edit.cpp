// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "cell_edit.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <rtl/string.hxx>
#include <rtl/ustring.hxx>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmark {
namespace {

namespace css = com::sun::star;
namespace a11y = css::accessibility;
using css::uno::Reference;
using css::uno::UNO_QUERY;

// The panes lie two levels below the frame's component window; a little more leaves room
// for a view laid out otherwise without walking the toolbars' and sidebar's deeper trees.
constexpr int kPaneDepth = 4;
// A pane's parent holds the scroll bars, the panes, the tab bar and such; a node with more
// children is a table or a list, which no pane lies in.
constexpr std::int64_t kMostChildren = 64;

// "A2" out of "Cell A2": the last word, if it is a column in letters then a row in digits.
std::optional<CellPosition> cellOf(const rtl::OUString& name) {
    const rtl::OString utf8 = name.toUtf8();
    const std::string_view text(utf8.getStr(), static_cast<std::size_t>(utf8.getLength()));
    const auto space = text.find_last_of(' ');
    const std::string_view word = space == std::string_view::npos ? text : text.substr(space + 1);
    std::size_t letters = 0;
    long column = 0;
    while (letters < word.size() && letters < 4 && word[letters] >= 'A' && word[letters] <= 'Z') {
        column = column * 26 + (word[letters] - 'A' + 1);
        ++letters;
    }
    long row = 0;
    std::size_t digits = letters;
    while (digits < word.size() && digits < letters + 8 && word[digits] >= '0' &&
           word[digits] <= '9') {
        row = row * 10 + (word[digits] - '0');
        ++digits;
    }
    if (letters == 0 || digits == letters || digits != word.size() || row == 0) {
        return std::nullopt;
    }
    return CellPosition{static_cast<int>(row), static_cast<int>(column)};
}

// The edit a pane shows, if any.
std::optional<OpenCellEdit> editIn(const Reference<a11y::XAccessibleContext>& pane,
                                   const AccessibleChildren& children) {
    const std::int64_t count = children.count(pane);
    if (count < 2) {
        return std::nullopt;
    }
    const Reference<a11y::XAccessible> last = children.child(pane, count - 1);
    const Reference<a11y::XAccessibleContext> context(last.is() ? last->getAccessibleContext()
                                                                : nullptr);
    if (!context.is() || context->getAccessibleRole() != a11y::AccessibleRole::TEXT_FRAME) {
        return std::nullopt;
    }
    return OpenCellEdit{cellOf(context->getAccessibleName())};
}

} // namespace

std::optional<OpenCellEdit> openCellEdit(const Reference<css::frame::XController>& controller,
                                         const AccessibleChildren& children) {
    const Reference<css::frame::XFrame> frame(controller->getFrame());
    const Reference<a11y::XAccessible> window(frame.is() ? frame->getComponentWindow() : nullptr,
                                              UNO_QUERY);
    if (!window.is()) {
        return std::nullopt;
    }
    std::optional<OpenCellEdit> found;
    std::vector<Reference<a11y::XAccessibleContext>> level{window->getAccessibleContext()};
    for (int depth = 0; depth <= kPaneDepth && !level.empty(); ++depth) {
        std::vector<Reference<a11y::XAccessibleContext>> next;
        for (const auto& node : level) {
            if (!node.is()) {
                continue;
            }
            const sal_Int16 role = node->getAccessibleRole();
            if (role == a11y::AccessibleRole::DOCUMENT_SPREADSHEET) {
                if (auto edit = editIn(node, children)) {
                    // A cell that cannot be told stands for any cell.
                    if (!found || !edit->cell) {
                        found = edit;
                    }
                }
                continue;
            }
            if (role == a11y::AccessibleRole::TOOL_BAR ||
                role == a11y::AccessibleRole::SCROLL_BAR) {
                continue;
            }
            const std::int64_t count = children.count(node);
            for (std::int64_t k = 0; k < count && count <= kMostChildren; ++k) {
                const Reference<a11y::XAccessible> child = children.child(node, k);
                if (child.is()) {
                    next.push_back(child->getAccessibleContext());
                }
            }
        }
        level = std::move(next);
    }
    return found;
}

} // namespace quillmark
