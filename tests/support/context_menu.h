#pragma once
// A person's way to a list's context menu: a click on the row, a right click, and a
// click on the entry (found by its object name).
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/excel_export.h"
#include "ui/report_list.h"

namespace qinghe::testing {

// The entry, as the menu shows it when the list is right-clicked on `row`.
inline QAction* context_entry(ReportList* list, int row, const char* name) {
    list->scroll_to_row(row);
    const QRect cell = list->visualRect(list->report_model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &event);
    const ExcelExport* exporter = list->findChild<ExcelExport*>();
    if (exporter == nullptr || !exporter->menu()->isVisible()) return nullptr;
    for (QAction* action : exporter->menu()->actions())
        if (action->objectName() == QString::fromUtf8(name)) return action;
    return nullptr;
}

// Right-clicks the row and chooses the entry; fails the test when it is not there or
// not enabled.
inline void choose_from_context_menu(ReportList* list, int row, const char* name) {
    QAction* action = context_entry(list, row, name);
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    QMenu* menu = list->findChild<ExcelExport*>()->menu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Closes the menu a context_entry left open.
inline void close_context_menu(ReportList* list) { list->findChild<ExcelExport*>()->menu()->hide(); }

}  // namespace qinghe::testing
