// The report tests measure and paint text, which needs a Qt GUI application
// (offscreen is enough), and read numbers in the Brazilian locale.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/locale.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    nota::SetFormatSettings(nota::BrazilianFormatSettings());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
