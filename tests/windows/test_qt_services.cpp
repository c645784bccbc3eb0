#include "modal_guard.hpp"
#include "windows/qt_services.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

/// Stands in for the desktop's file opener and writes down what it was asked to open.
class OpenerRecorder : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened << url; }
};

QLineEdit* entryField(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>();
}

QPushButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

} // namespace

class QtServicesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void askTextGivesTheTypedTextOnOk();
    void askTextGivesNothingOnCancel();
    void askTextKeepsALongPaste();
    void showMessage_data();
    void showMessage();
    void openInEditorHandsTheFileToTheDesktop_data();
    void openInEditorHandsTheFileToTheDesktop();
    void openInEditorExplainsAMissingFile();
    void openInEditorExplainsAMissingOpener();
    void endProgramLeavesTheEventLoop();

  private:
    std::unique_ptr<ModalGuard> guard_;
    QtServices services_;
};

void QtServicesTest::init() {
    guard_ = std::make_unique<ModalGuard>();
}

void QtServicesTest::cleanup() {
    QCOMPARE(guard_->missing(), 0);
    QVERIFY2(guard_->unexpected().isEmpty(), qPrintable(guard_->unexpected().join('\n')));
    guard_.reset();
}

void QtServicesTest::askTextGivesTheTypedTextOnOk() {
    const QString prompt = QStringLiteral("Which number?  (Two spaces kept)");
    QString title;
    QString shownPrompt;
    QString startText = QStringLiteral("not looked at");
    guard_->expect([&](QWidget* dialog) {
        title = dialog->windowTitle();
        shownPrompt = dialog->findChild<QLabel*>()->text();
        startText = entryField(dialog)->text();
        QVERIFY(dialogButton(dialog, QDialogButtonBox::Cancel));
        QTest::keyClicks(entryField(dialog), QStringLiteral(" 17"));
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });

    const QString answer = services_.askText(nullptr, prompt);

    QCOMPARE(answer, QStringLiteral(" 17"));
    QCOMPARE(title, QStringLiteral("Zintrova '95"));
    QCOMPARE(shownPrompt, prompt);
    QCOMPARE(startText, QString());
}

void QtServicesTest::askTextGivesNothingOnCancel() {
    guard_->expect([](QWidget* dialog) {
        QTest::keyClicks(entryField(dialog), QStringLiteral("91"));
        dialogButton(dialog, QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(services_.askText(nullptr, QStringLiteral("Which number?")), QString());
}

void QtServicesTest::askTextKeepsALongPaste() {
    // Well past the 32,767 characters at which a line edit stops by default.
    const QString pasted = QString(100000, QLatin1Char('7'));
    QGuiApplication::clipboard()->setText(pasted);
    guard_->expect([](QWidget* dialog) {
        entryField(dialog)->paste();
        dialogButton(dialog, QDialogButtonBox::Ok)->click();
    });
    const QString answer = services_.askText(nullptr, QStringLiteral("Which number?"));
    QCOMPARE(answer.size(), pasted.size());
    QCOMPARE(answer, pasted);
}

void QtServicesTest::showMessage_data() {
    QTest::addColumn<MessageStyle>("style");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("plain") << MessageStyle::Plain << QMessageBox::NoIcon;
    QTest::newRow("exclamation") << MessageStyle::Exclamation << QMessageBox::Warning;
}

void QtServicesTest::showMessage() {
    QFETCH(MessageStyle, style);
    QFETCH(QMessageBox::Icon, icon);
    const QString text = QStringLiteral(" 17 is prime!  Two spaces kept.");
    QWidget owner;
    owner.show();
    QMessageBox::Icon shownIcon = QMessageBox::Critical;
    QString title;
    QString shownText;
    qsizetype buttons = 0;
    QWidget* parent = nullptr;
    guard_->expect([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        shownIcon = box->icon();
        title = box->windowTitle();
        shownText = box->text();
        buttons = box->buttons().size();
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });

    services_.showMessage(&owner, text, style);

    QCOMPARE(shownIcon, icon);
    QCOMPARE(title, QStringLiteral("Zintrova '95"));
    QCOMPARE(shownText, text);
    QCOMPARE(buttons, 1);
    QCOMPARE(parent, &owner);
}

void QtServicesTest::openInEditorHandsTheFileToTheDesktop_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::newRow("plain") << QByteArray("lists");
    QTest::newRow("space and accent") << QByteArray("my lists \xc3\xa9");
#ifndef _WIN32 // Windows names are UTF-16 throughout
    // Not UTF-8: the path's own bytes must reach the desktop, not a decoded guess.
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe");
#endif
}

void QtServicesTest::openInEditorHandsTheFileToTheDesktop() {
    QFETCH(QByteArray, folderName);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const std::filesystem::path folder =
        std::filesystem::path(parent.path().toStdU16String()) / folderName.toStdString();
    std::filesystem::create_directory(folder);
    const std::filesystem::path list = folder / "primes.txt";
    std::ofstream(list) << " 2 \r\n";
    OpenerRecorder opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");

    QString reason = QStringLiteral("untouched");
    const bool started = services_.openInEditor(list, &reason);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QVERIFY(started);
    QCOMPARE(reason, QStringLiteral("untouched"));
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened[0].scheme(), QStringLiteral("file"));
#ifdef _WIN32
    const QString opened = opener.opened[0].toLocalFile();
    const QString expected = QString::fromStdWString(list.native());
#else
    const QByteArray opened =
        QByteArray::fromPercentEncoding(opener.opened[0].path(QUrl::FullyEncoded).toLatin1());
    const QByteArray expected = QByteArray::fromStdString(list.native());
#endif
    // Qt's own removal of the folder goes by decoded names, which miss a name not in UTF-8.
    std::filesystem::remove_all(folder);
    QCOMPARE(opened, expected);
}

void QtServicesTest::openInEditorExplainsAMissingFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("primes.txt"));
    OpenerRecorder opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");

    QString reason;
    const bool started =
        services_.openInEditor(std::filesystem::path(list.toStdU16String()), &reason);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QVERIFY(!started);
    QVERIFY(opener.opened.isEmpty());
    QVERIFY2(reason.contains(QDir::toNativeSeparators(list)), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("does not exist")), qPrintable(reason));
}

void QtServicesTest::openInEditorExplainsAMissingOpener() {
    // The offscreen platform has no desktop to open files with, as a bare system may have none.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("primes.txt"));
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openDocument")));
    QVERIFY(!services_.openInEditor(std::filesystem::path(list.toStdU16String()), &reason));
    QVERIFY2(reason.contains(QDir::toNativeSeparators(list)), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("editor")), qPrintable(reason));
}

void QtServicesTest::endProgramLeavesTheEventLoop() {
    QWidget window;
    window.show();
    bool ranOn = false;
    QTimer::singleShot(0, [&] {
        services_.endProgram();
        ranOn = true;
    });
    // A stuck loop ends the test instead of hanging it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(ranOn);
    // Nothing was asked of the window: it is still there and open.
    QVERIFY(window.isVisible());
}

QTEST_MAIN(QtServicesTest)
#include "test_qt_services.moc"
