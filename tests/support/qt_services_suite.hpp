#pragma once

#include "tests/support/modal_guard.hpp"
#include "windows/qt_services.hpp"

#include <QObject>
#include <QtTest>
#include <memory>

namespace zintrova::test {

/// The base of the suites that drive the real desktop services. Each test runs under a guard of
/// its own, and fails when a dialog it expected never came or one it did not expect did.
class QtServicesSuite : public QObject {
    Q_OBJECT

  private slots:
    void init() { guard_ = std::make_unique<ModalGuard>(); }

    void cleanup() {
        QCOMPARE(guard_->missing(), 0);
        QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
        guard_.reset();
    }

  protected:
    std::unique_ptr<ModalGuard> guard_;
    QtServices services_;
};

} // namespace zintrova::test
