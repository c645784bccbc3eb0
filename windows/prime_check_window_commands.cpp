// The two button commands of the main window. Each asks, applies the entry rules, and hands the
// arithmetic to a background job so the window keeps drawing and its menu keeps answering; the
// job's result comes back here to finish the command on the window's thread.

#include "arithmetic/number_entry.hpp"
#include "windows/paced_progress_bar.hpp"
#include "windows/prime_check_window.hpp"
#include "windows/shortened_text.hpp"

#include <QPushButton>
#include <filesystem>

namespace zintrova {

namespace {

/// The sentence about an earlier list, where there is one to speak of.
QString earlierListSentence(const ListResult& result) {
    return result.earlierKept ? QStringLiteral("  The earlier list is kept.") : QString();
}

/// Tells the user why the entry was refused, if it was; true when the command goes on. The two
/// commands word their comma refusals differently.
bool acceptOrExplainRefusal(Services& services, QWidget* parent, EntryOutcome outcome,
                            const QString& commaMessage, MessageStyle commaStyle) {
    switch (outcome) {
    case EntryOutcome::Ignored:
        return false;
    case EntryOutcome::RefusedComma:
        services.showMessage(parent, commaMessage, commaStyle);
        return false;
    case EntryOutcome::RefusedInvalid:
        services.showMessage(parent, QStringLiteral("Invalid input, pal!"),
                             MessageStyle::Exclamation);
        return false;
    case EntryOutcome::Accepted:
        return true;
    }
    return false;
}

} // namespace

void PrimeCheckWindow::runCheckCommand() {
    if (job_.running()) {
        return;
    }
    const QString typed = services_.askText(
        this,
        QStringLiteral(
            "Which number do you wish to check for primality? (Enter number without commas)"));
    const std::string text = typed.toStdString();
    const EntryDecision entry = ApplyCheckRules(text);
    if (!acceptOrExplainRefusal(
            services_, this, entry.outcome,
            QStringLiteral("I said NOT to use commas!  Is that asking too much?"),
            MessageStyle::Plain)) {
        return;
    }
    // Below 2 the verdict needs no work, and the window never looks busy for it.
    if (entry.value < 2) {
        finishCheck(typed, Verdict::NotPrime);
        return;
    }
    enterBusy();
    // Screen readers say what the bar measures before how far it has come.
    prgWork_->setAccessibleName(QStringLiteral("Check progress"));
    showWorkIfSlow();
    job_.start(
        [this, text](std::stop_token stop) {
            return JudgeNumber(text, stop, [this](double done) {
                job_.post(
                    [this, done] { prgWork_->advanceTo(qRound(done * prgWork_->maximum())); });
            });
        },
        // A verdict the user cancelled is no longer wanted, even one that came before the stop
        // took hold.
        [this, typed](Verdict verdict, bool stopped) {
            finishCheck(typed, stopped ? Verdict::Stopped : verdict);
        });
}

void PrimeCheckWindow::finishCheck(const QString& typed, Verdict verdict) {
    hideWork();
    leaveBusy();
    // A verdict that arrives after the window was closed has no one left to tell.
    if (!isVisible()) {
        return;
    }
    switch (verdict) {
    case Verdict::Prime:
        services_.soundBeep();
        services_.showMessage(this, shortenedText(typed) + QStringLiteral(" is prime!"),
                              MessageStyle::Exclamation);
        break;
    case Verdict::NotPrime:
        services_.showMessage(this, shortenedText(typed) + QStringLiteral(" is NOT prime."),
                              MessageStyle::Plain);
        break;
    case Verdict::TooLong:
        services_.showMessage(
            this,
            QStringLiteral("That number is too long to check.  Please enter a number of at most "
                           "%1 digits.")
                .arg(kMaxCheckDigits),
            MessageStyle::Exclamation);
        break;
    case Verdict::Stopped:
        break;
    }
}

void PrimeCheckWindow::runGenerateCommand() {
    if (job_.running()) {
        return;
    }
    // The old list stays untouched until a new one is complete, so asking comes first.
    const QString typed = services_.askText(
        this, QStringLiteral("Generate primes between 2 and what number?  (This may take a while "
                             "for upper bounds > 10000)  These numbers will be saved to "
                             "primes.txt.  Note that commas should not be included in your "
                             "input."));
    const EntryDecision entry = ApplyGenerateRules(typed.toStdString());
    if (!acceptOrExplainRefusal(
            services_, this, entry.outcome,
            QStringLiteral("Look...am I asking too much when I request that you not use "
                           "commas?  Let me repeat: do NOT use commas in your input!"),
            MessageStyle::Exclamation)) {
        return;
    }
    enterBusy();
    prgWork_->setAccessibleName(QStringLiteral("Prime list progress"));
    showWork();
    // The working folder as the system names it: Qt's own idea of it is decoded text, which
    // loses a name that is not in the system's encoding.
    const std::filesystem::path folder = ".";
    const double bound = entry.value;
    job_.start(
        [this, folder, bound](std::stop_token stop) {
            return WritePrimeList(folder, bound, stop, [this](double done) {
                job_.post(
                    [this, done] { prgWork_->advanceTo(qRound(done * prgWork_->maximum())); });
            });
        },
        // A list completed before a late Cancel took hold is in place, and the user is told so.
        [this](const ListResult& result, bool) { finishGenerate(result); });
}

void PrimeCheckWindow::finishGenerate(const ListResult& result) {
    hideWork();
    restoreCaption();
    if (!isVisible()) {
        restoreButtons();
        return;
    }
    switch (result.status) {
    case ListResult::Status::Written:
        // The buttons stay hidden while the message is up, and View opens only what was written.
        services_.showMessage(this, QStringLiteral("Primes successfully generated"),
                              MessageStyle::Plain);
        restoreButtons();
        setListPath(result.path);
        return;
    case ListResult::Status::Stopped:
        break;
    case ListResult::Status::NoRoom:
        restoreButtons();
        services_.showMessage(
            this,
            QStringLiteral("The prime list was not written: it would not fit on the disk.%1\n\n%2")
                .arg(earlierListSentence(result), QString::fromStdString(result.reason)),
            MessageStyle::Exclamation);
        return;
    case ListResult::Status::Failed:
        restoreButtons();
        if (result.replaced) {
            // The new list is in place; only its safety through a system crash is in doubt.
            setListPath(result.path);
            services_.showMessage(
                this,
                QStringLiteral("The prime list was written, but the system could not confirm "
                               "that its new name is safe on the disk.\n\n%1")
                    .arg(QString::fromStdString(result.reason)),
                MessageStyle::Exclamation);
            return;
        }
        services_.showMessage(
            this,
            QStringLiteral("The prime list could not be written.%1\n\n%2")
                .arg(earlierListSentence(result), QString::fromStdString(result.reason)),
            MessageStyle::Exclamation);
        return;
    }
    restoreButtons();
}

} // namespace zintrova
