#pragma once

// QTEST_MAIN and QTEST_GUILESS_MAIN whose process ends as the panel's does (endProcess), so a
// test is judged by what it checked, not by a library's teardown after it.

#include "core/platform/process_end.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtTest>

namespace velnora::test {

// A test's clicks come faster than a hand's, and each is meant as a click of its own: none is
// taken as the second half of a double click (tests of that set the interval themselves).
inline void clicksAreSeparate(QCoreApplication &app)
{
    if (auto *gui = qobject_cast<QGuiApplication *>(&app))
        gui->styleHints()->setMouseDoubleClickInterval(0);
}

} // namespace velnora::test

#define VELNORA_TEST_MAIN_WITH(Application, TestObject)                                                                \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        {                                                                                                              \
            Application app(argc, argv);                                                                               \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
            velnora::test::clicksAreSeparate(app);                                                                     \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            status = QTest::qExec(&tc, argc, argv);                                                                    \
        }                                                                                                              \
        velnora::endProcess(status);                                                                                   \
    }

#define VELNORA_TEST_MAIN(TestObject) VELNORA_TEST_MAIN_WITH(QApplication, TestObject)
#define VELNORA_TEST_GUILESS_MAIN(TestObject) VELNORA_TEST_MAIN_WITH(QCoreApplication, TestObject)
