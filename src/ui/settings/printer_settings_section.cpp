/*
 * Builds the receipt printer's form and keeps one PrinterSetting, m_printer, as the truth behind
 * it. An edit makes a new setting from that one and hands it to setPrinter(), which stores it,
 * refills the controls from it and starts a save. The save compares m_printer with the engine's
 * config and writes until the two agree. The computer's printers are listed in the background and
 * fill in later, while the test print has a runner of its own so that its failure stays apart from
 * a save's. Coroutines hold the section through a QPointer, because it may be destroyed while they
 * wait.
 */
#include "ui/settings/printer_settings_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/engine.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/printer_choice.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"
#include "ui/kit/ticket_paper.h"
#include "ui/settings/settings_widgets.h"

using settings_ui::button;
using settings_ui::captionStyle;
using settings_ui::choice;
using settings_ui::label;

// The controls are created first, then connected, then filled: retranslate() and
// fillPrinterFields() use them without null checks, so a new control must exist before those
// calls. m_printer starts as a copy of the config, so there is nothing to save until something is
// edited.
PrinterSettingsSection::PrinterSettingsSection(Engine& engine, QWidget* parent)
    : QFrame(parent),
      m_engine(engine),
      m_printer(engine.state().config.printer),
      m_saver(new ActionRunner(this)),
      m_tester(new ActionRunner(this)) {
    QVBoxLayout* printer = settings_ui::sectionCard(this, "settingsPrinter", &m_title);
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(theme::kSpace12);
    m_kindNone = choice(QStringLiteral("printerNone"), this);
    m_kindSystem = choice(QStringLiteral("printerSystem"), this);
    m_kindNetwork = choice(QStringLiteral("printerNetwork"), this);
    for (QPushButton* kind : {m_kindNone, m_kindSystem, m_kindNetwork}) kinds->addWidget(kind, 1);
    printer->addLayout(kinds);

    // The fields of one kind share a box, so fillPrinterFields() can show or hide them with a
    // single call.
    m_systemBox = new QWidget(this);
    auto* systemColumn = new QVBoxLayout(m_systemBox);
    systemColumn->setContentsMargins(0, theme::kSpace4, 0, 0);
    systemColumn->setSpacing(theme::kSpace6);
    m_nameLabel = label(QStringLiteral("printerNameLabel"), captionStyle(), m_systemBox);
    m_printerList = new QComboBox(m_systemBox);
    m_printerList->setObjectName(QStringLiteral("printerList"));
    m_printerList->setStyleSheet(theme::fieldStyle());
    systemColumn->addWidget(m_nameLabel);
    systemColumn->addWidget(m_printerList);
    printer->addWidget(m_systemBox);

    m_networkBox = new QWidget(this);
    auto* network = new QGridLayout(m_networkBox);
    network->setContentsMargins(0, theme::kSpace4, 0, 0);
    network->setHorizontalSpacing(theme::kSpace16);
    network->setVerticalSpacing(theme::kSpace6);
    m_hostLabel = label(QStringLiteral("printerHostLabel"), captionStyle(), m_networkBox);
    m_host = new QLineEdit(m_networkBox);
    m_host->setObjectName(QStringLiteral("printerHost"));
    m_host->setPlaceholderText(QStringLiteral("192.168.1.50"));
    m_host->setMaxLength(253);
    m_portLabel = label(QStringLiteral("printerPortLabel"), captionStyle(), m_networkBox);
    m_port = new QLineEdit(m_networkBox);
    m_port->setObjectName(QStringLiteral("printerPort"));
    m_port->setPlaceholderText(QString::number(selling::kDefaultPrinterPort));
    // The pattern limits the length, not the value: 99999 passes as well as 80, and the text still
    // goes through selling::printerPort(). Empty has to pass too, because Qt sends editingFinished
    // only for acceptable input, and that signal is what puts the kept port back.
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_port));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    for (QLineEdit* field : {m_host, m_port}) {
        field->setStyleSheet(theme::fieldStyle());
        ui::keepLeftToRight(field);  // addresses and numbers
    }
    network->addWidget(m_hostLabel, 0, 0);
    network->addWidget(m_portLabel, 0, 1);
    network->addWidget(m_host, 1, 0);
    network->addWidget(m_port, 1, 1);
    network->setColumnStretch(0, 3);
    network->setColumnStretch(1, 1);
    printer->addWidget(m_networkBox);

    // Paper, drawer and test apply to both kinds of real printer, so they sit outside the two
    // boxes above and are hidden only when there is no printer.
    m_commonBox = new QWidget(this);
    auto* common = new QVBoxLayout(m_commonBox);
    common->setContentsMargins(0, theme::kSpace4, 0, 0);
    common->setSpacing(theme::kSpace10);
    m_paperLabel = label(QStringLiteral("paperLabel"), captionStyle(), m_commonBox);
    auto* papers = new QHBoxLayout;
    papers->setSpacing(theme::kSpace12);
    m_paperWide = choice(QStringLiteral("paper80"), m_commonBox);
    m_paperNarrow = choice(QStringLiteral("paper58"), m_commonBox);
    // Measures read left to right in Arabic too.
    m_paperWide->setText(ui::leftToRightRun(QStringLiteral("80 mm")));
    m_paperNarrow->setText(ui::leftToRightRun(QStringLiteral("58 mm")));
    papers->addWidget(m_paperWide, 1);
    papers->addWidget(m_paperNarrow, 1);
    papers->addStretch(1);
    m_drawer = new QCheckBox(m_commonBox);
    m_drawer->setObjectName(QStringLiteral("printerDrawer"));
    m_drawer->setStyleSheet(theme::sheet(QStringLiteral("QCheckBox { font-size: @fontLead; }")));
    auto* test = new QHBoxLayout;
    m_test = button(QStringLiteral("printerTest"), modal_style::button(), m_commonBox);
    // Disabled while it prints: with the focus, Qt would hand the focus on
    // and scroll the settings to wherever it lands.
    m_test->setFocusPolicy(Qt::NoFocus);
    test->setSpacing(theme::kSpace16);
    test->addWidget(m_test, 0, Qt::AlignTop);
    m_testPaper = new TicketPaper(m_commonBox);
    m_testPaper->setObjectName(QStringLiteral("printerTestPaper"));
    m_testPaper->hide();
    test->addWidget(m_testPaper);
    test->addStretch(1);
    m_testResult = label(QStringLiteral("printerTestResult"), modal_style::error(), m_commonBox);
    m_testResult->hide();
    common->addWidget(m_paperLabel);
    common->addLayout(papers);
    common->addWidget(m_drawer);
    common->addLayout(test);
    common->addWidget(m_testResult);
    printer->addWidget(m_commonBox);

    // Qt sends clicked for a click but not for setChecked(), so refilling the form does not come
    // back here. A click also toggles the button itself; the refill in setPrinter() then sets all
    // three from the kind.
    connect(m_kindNone, &QPushButton::clicked, this, [this] { choosePrinterKind("none"); });
    connect(m_kindSystem, &QPushButton::clicked, this, [this] { choosePrinterKind("system"); });
    connect(m_kindNetwork, &QPushButton::clicked, this, [this] { choosePrinterKind("network"); });
    // The name kept is the entry's data, not the text on show. activated is sent when the user
    // picks an entry, even the current one, and not when fillPrinterFields() rebuilds the list.
    connect(m_printerList, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        PrinterSetting next = m_printer;
        next.name = m_printerList->itemData(index).toString().toStdString();
        setPrinter(next);
    });
    // The host is kept in the form selling::printerHost() gives it, and the field is corrected to
    // match. setText() does not send textEdited, so the correction does not run this handler
    // again.
    connect(m_host, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString host = selling::printerHost(typed);
        if (host != typed) {
            // The cursor stays where it was in the text that remains.
            int leading = 0;
            while (leading < typed.size() && typed.at(leading).isSpace()) ++leading;
            // Only spaces removed at the front move the cursor. If two spaces and "abc" become
            // "abc", a cursor at 5 goes to 3; a cursor at 1 loses 1 rather than 2 and lands on 0,
            // not on -1.
            const int cursor =
                m_host->cursorPosition() - std::min(leading, m_host->cursorPosition());
            m_host->setText(host);
            // setText() leaves the cursor at the end, so it is put back here. The limit matters
            // when the host came out shorter than the cursor's position, as when a trailing space
            // was dropped.
            m_host->setCursorPosition(std::min(cursor, static_cast<int>(host.size())));
        }
        PrinterSetting next = m_printer;
        next.host = host.toStdString();
        setPrinter(next);
    });
    connect(m_port, &QLineEdit::textEdited, this, [this](const QString& typed) {
        PrinterSetting next = m_printer;
        next.port = selling::printerPort(typed);
        // Raised just for this call, because setPrinter() refills the form before it returns.
        // Without it each key would rewrite the field and throw the cursor to its end.
        m_typingPort = true;
        setPrinter(next);
        m_typingPort = false;
    });
    // Leaving the field shows the port that is kept.
    connect(m_port, &QLineEdit::editingFinished, this, [this] {
        // With no port kept, the default is shown but not stored: setText() does not send
        // textEdited, so m_printer stays without a port.
        m_port->setText(QString::number(m_printer.port.value_or(selling::kDefaultPrinterPort)));
    });
    // The buttons name the paper in millimetres, while the setting keeps the width as a number of
    // columns.
    connect(m_paperWide, &QPushButton::clicked, this, [this] {
        PrinterSetting next = m_printer;
        next.width = selling::kWideColumns;
        setPrinter(next);
    });
    connect(m_paperNarrow, &QPushButton::clicked, this, [this] {
        PrinterSetting next = m_printer;
        next.width = selling::kNarrowColumns;
        setPrinter(next);
    });
    // clicked rather than toggled, which would also be sent when fillPrinterFields() sets the box.
    connect(m_drawer, &QCheckBox::clicked, this, [this](bool on) {
        PrinterSetting next = m_printer;
        next.drawer = on;
        setPrinter(next);
    });
    connect(m_test, &QPushButton::clicked, this, [this] {
        m_testResult->clear();
        // The page as it goes to the printer, whether or not it prints.
        const PrintingService::TicketJob page = m_engine.printing().testTicket();
        m_testPaper->setJob(page.bytes, page.columns);
        // Asked for after the job is set, and made a minimum so that the layout cannot squeeze the
        // page below that height.
        m_testPaper->setMinimumHeight(m_testPaper->wholeSize().height());
        m_testPaper->show();
        m_tester->run([self = QPointer<PrinterSettingsSection>(this)] { return testPrint(self); });
    });

    // A printer's failure is shown as the printer put it.
    m_tester->setErrorText([](std::exception_ptr failure) { return i18n::errorText(failure); });
    connect(m_tester, &ActionRunner::busyChanged, this, &PrinterSettingsSection::refresh);
    connect(m_tester, &ActionRunner::errorChanged, this, &PrinterSettingsSection::refresh);
    // This section does not display the state of a save. Both signals are passed on as one, and
    // the listener reads saving() and saveError() to learn what changed.
    connect(m_saver, &ActionRunner::busyChanged, this, &PrinterSettingsSection::savingChanged);
    connect(m_saver, &ActionRunner::errorChanged, this, &PrinterSettingsSection::savingChanged);

    retranslate();
    fillPrinterFields();
    // A QCoro task starts running at once, so loadPrinters() may reach the form's fields before
    // this line is done. It therefore comes after everything is built and filled.
    startDetached(loadPrinters(QPointer<PrinterSettingsSection>(this)),
                  "PrinterSettingsSection::loadPrinters");
}

bool PrinterSettingsSection::saving() const {
    return m_saver->busy();
}

QString PrinterSettingsSection::saveError() const {
    return m_saver->error();
}

// isHidden() looks at the label's own flag. isVisible() would also be false while a parent is
// hidden, and the failure would then read as empty.
QString PrinterSettingsSection::testText() const {
    return m_testResult->isHidden() ? QString() : m_testResult->text();
}

// The names are gathered in a local list, so the section is not touched during the wait, and the
// local shared pointer keeps the port alive meanwhile. Without a port the list simply stays empty.
QCoro::Task<void> PrinterSettingsSection::loadPrinters(QPointer<PrinterSettingsSection> self) {
    std::vector<std::string> names;
    try {
        if (std::shared_ptr<selling::PrinterPort> printers =
                self->m_engine.printing().printerPort()) {
            names = co_await printers->installedPrinters();
        }
    } catch (...) {
        // Printers that cannot be listed leave an empty list, not an error.
        names.clear();
    }
    // The section may have gone during the wait, so this check must come before any use of its
    // members.
    if (!self) co_return;
    self->m_installed = std::move(names);
    // Set after a failure too: it says that the attempt has ended, not that printers were found.
    self->m_printersLoaded = true;
    self->fillPrinterFields();
}

// Takes no setting as an argument but reads m_printer anew in each round. The loop ends when the
// config equals it, so it relies on updateConfig() having applied the change by the time it
// finishes. An exception ends the loop and leaves m_printer as the user set it.
QCoro::Task<void> PrinterSettingsSection::savePrinter(QPointer<PrinterSettingsSection> self) {
    // Changes made while a save runs are saved right after it, the latest
    // one only.
    while (self && self->m_engine.state().config.printer != self->m_printer) {
        Engine& engine = self->m_engine;
        // The change carries its own copy of the setting. An edit made during the wait therefore
        // does not alter what is being written; the next round finds the difference.
        std::function<void(Config&)> change = [printer = self->m_printer](Config& config) {
            config.printer = printer;
        };
        auto saving = engine.updateConfig(std::move(change));
        co_await std::move(saving);
    }
}

// Does not hand m_printer over, so the engine prints with what it holds itself. An exception
// leaves for m_tester, whose error refresh() puts under the button.
QCoro::Task<void> PrinterSettingsSection::testPrint(QPointer<PrinterSettingsSection> self) {
    Engine& engine = self->m_engine;
    co_await engine.printing().printTest();
}

// m_installed is empty until loadPrinters() ends, so a kind chosen before then is worked out
// without the list.
void PrinterSettingsSection::choosePrinterKind(const std::string& kind) {
    setPrinter(selling::choosePrinterKind(m_printer, kind, m_installed));
}

// Edits of every field end here. m_printer must be replaced before the other steps, since the
// refill, the save and refresh() all read it. A call made while the form is being filled is
// dropped, as it would come from the form and not from the user.
void PrinterSettingsSection::setPrinter(PrinterSetting setting) {
    if (m_filling) return;
    m_printer = std::move(setting);
    m_tester->clearError();  // about the printer as it was
    fillPrinterFields();
    m_saver->run([self = QPointer<PrinterSettingsSection>(this)] { return savePrinter(self); });
    // The kind may have changed, and the test button is disabled for "none".
    refresh();
}

// Writes the whole form from m_printer, with m_filling up so that no control's signal is taken for
// an edit. It runs after each edit and once more when the installed printers arrive.
void PrinterSettingsSection::fillPrinterFields() {
    m_filling = true;
    const std::string& kind = m_printer.kind;
    const bool system = kind == "system";
    const bool network = kind == "network";
    // A kind that is neither "system" nor "network" is shown as no printer, so one of the three
    // buttons is lit whatever the config holds.
    m_kindNone->setChecked(!system && !network);
    m_kindSystem->setChecked(system);
    m_kindNetwork->setChecked(network);
    m_systemBox->setVisible(system);
    m_networkBox->setVisible(network);
    m_commonBox->setVisible(system || network);

    m_printerList->clear();
    const std::string name = m_printer.name.value_or(std::string());
    for (const selling::PrinterEntry& entry : selling::printerEntries(m_installed, name))
        m_printerList->addItem(entry.text, QString::fromStdString(entry.value));
    // findData() answers -1 when no entry carries the name, which leaves the list with nothing
    // selected.
    m_printerList->setCurrentIndex(m_printerList->findData(QString::fromStdString(name)));

    const QString host = QString::fromStdString(m_printer.host.value_or(std::string()));
    // Written only when it differs, because setText() would move the cursor to the end. While the
    // host is being typed the two are already equal.
    if (m_host->text() != host) m_host->setText(host);
    // Not while it is being typed into: an emptied field is part of typing.
    if (!m_typingPort)
        m_port->setText(QString::number(m_printer.port.value_or(selling::kDefaultPrinterPort)));
    // A missing width counts as wide, and so does any value other than the narrow one, so exactly
    // one of the two paper buttons is lit.
    const int width = m_printer.width.value_or(selling::kWideColumns);
    m_paperWide->setChecked(width != selling::kNarrowColumns);
    m_paperNarrow->setChecked(width == selling::kNarrowColumns);
    m_drawer->setChecked(m_printer.drawer.value_or(false));
    m_filling = false;
}

void PrinterSettingsSection::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("settings.printer")));
    m_kindNone->setText(i18n::t(QStringLiteral("settings.printer_none")));
    m_kindSystem->setText(i18n::t(QStringLiteral("settings.printer_system")));
    m_kindNetwork->setText(i18n::t(QStringLiteral("settings.printer_network")));
    m_nameLabel->setText(i18n::t(QStringLiteral("settings.printer_name")));
    m_hostLabel->setText(i18n::t(QStringLiteral("settings.printer_host")));
    m_portLabel->setText(i18n::t(QStringLiteral("settings.printer_port")));
    m_paperLabel->setText(i18n::t(QStringLiteral("settings.paper")));
    m_drawer->setText(i18n::t(QStringLiteral("settings.drawer")));
    m_test->setText(i18n::t(QStringLiteral("settings.test")));
    // Has to come last: while a test runs, the button must say "wait" and not the caption set just
    // above.
    refresh();
}

void PrinterSettingsSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QFrame::changeEvent(event);
}

// The test print: its failure as the printer gave it.
void PrinterSettingsSection::refresh() {
    // Run when the tester's state, the printer or the language changes; it works everything out
    // afresh from the runner and m_printer, so it can be called at any time after construction.
    m_test->setEnabled(!m_tester->busy() && m_printer.kind != "none");
    m_test->setText(
        i18n::t(m_tester->busy() ? QStringLiteral("wait") : QStringLiteral("settings.test")));
    // An earlier failure is hidden as soon as a new test starts, and comes back only if the runner
    // still has an error when it ends.
    const QString testFailure = m_tester->busy() ? QString() : m_tester->error();
    m_testResult->setText(testFailure);
    m_testResult->setVisible(!testFailure.isEmpty());
}
