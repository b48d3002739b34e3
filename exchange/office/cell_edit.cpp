// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "cell_edit.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <rtl/string.hxx>
#include <rtl/ustring.hxx>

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
constexpr sal_Int32 kMostChildren = 64;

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

// The child, or none when it went since the children were counted: an edit that ends
// meanwhile takes its object along.
Reference<a11y::XAccessible> childOf(const Reference<a11y::XAccessibleContext>& node,
                                     sal_Int32 index) {
    try {
        return node->getAccessibleChild(index);
    } catch (const css::lang::IndexOutOfBoundsException&) {
        return nullptr;
    }
}

// The edit a pane shows, if any.
std::optional<OpenCellEdit> editIn(const Reference<a11y::XAccessibleContext>& pane) {
    const sal_Int32 count = pane->getAccessibleChildCount();
    if (count < 2) {
        return std::nullopt;
    }
    const Reference<a11y::XAccessible> last = childOf(pane, count - 1);
    const Reference<a11y::XAccessibleContext> context(last.is() ? last->getAccessibleContext()
                                                                : nullptr);
    if (!context.is() || context->getAccessibleRole() != a11y::AccessibleRole::TEXT_FRAME) {
        return std::nullopt;
    }
    return OpenCellEdit{cellOf(context->getAccessibleName())};
}

} // namespace

std::optional<OpenCellEdit> openCellEdit(const Reference<css::frame::XController>& controller) {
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
                if (auto edit = editIn(node)) {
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
            const sal_Int32 count = node->getAccessibleChildCount();
            for (sal_Int32 k = 0; k < count && count <= kMostChildren; ++k) {
                const Reference<a11y::XAccessible> child = childOf(node, k);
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
