#include "ui/settings/settings_overlay.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/account.h"
#include "engine/catalog.h"
#include "engine/engine.h"
#include "base/errors.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "selling/printer_choice.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/language_buttons.h"
#include "ui/kit/theme.h"
#include "ui/settings/terminal_settings_section.h"
#include "ui/kit/layouts.h"

namespace {

QLabel* label(const QString& name, const QString& style, QWidget* parent) {
    return ui::makeLabel(name, style, parent, Qt::PlainText);
}

// The overlay's buttons show a pointing hand.
QPushButton* button(const QString& name, const QString& style, QWidget* parent) {
    QPushButton* button = ui::makeButton(name, style, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* choice(const QString& name, QWidget* parent) {
    QPushButton* button = ::button(name, theme::choiceButtonStyle(), parent);
    button->setCheckable(true);
    return button;
}

// A section of the overlay: a card with its heading; answers the card's layout.
QVBoxLayout* section(QWidget* content, QVBoxLayout* column, const char* name, QLabel** heading) {
    auto* card = new QFrame(content);
    card->setObjectName(QString::fromLatin1(name));
    card->setStyleSheet(theme::sectionStyle(card->objectName()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 22);
    layout->setSpacing(12);
    if (heading) {
        *heading = label(QString::fromLatin1(name) + QStringLiteral("Title"),
                         theme::sectionTitleStyle(), card);
        layout->addWidget(*heading);
    }
    column->addWidget(card);
    return layout;
}

QString captionStyle() {
    return theme::sheet(
        QStringLiteral("font-size: @fontCaption; font-weight: 600; color: @muted;"));
}

// The local time of an ISO 8601 moment in this computer's short format.
QString localMoment(const Json& savedAt) {
    if (!savedAt.is_string()) return QStringLiteral("—");
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(savedAt.get<std::string>()), Qt::ISODateWithMs);
    if (!moment.isValid()) return QStringLiteral("—");
    return ui::leftToRightRun(QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat));
}

}  // namespace

SettingsOverlay::SettingsOverlay(Engine& engine, QWidget* parent)
    : Modal(parent),
      m_engine(engine),
      m_printer(engine.state().config.printer),
      m_saver(new ActionRunner(this)),
      m_tester(new ActionRunner(this)),
      m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("settingsOverlay"));
    setMinimumSize(860, 600);
    resize(980, 760);

    const ui::ScrollingColumn sections = ui::scrollingColumn(this, 16, 8);
    QScrollArea* scroll = sections.area;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = sections.content;
    content->setObjectName(QStringLiteral("settingsContent"));
    QVBoxLayout* column = sections.column;
    body()->addWidget(scroll, 1);

    // 1. Language.
    QVBoxLayout* language = section(content, column, "settingsLanguage", &m_languageTitle);
    m_languages = new LanguageButtons(engine, content);
    language->addWidget(m_languages);

    // 2. Printer.
    QVBoxLayout* printer = section(content, column, "settingsPrinter", &m_printerTitle);
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(12);
    m_kindNone = choice(QStringLiteral("printerNone"), content);
    m_kindSystem = choice(QStringLiteral("printerSystem"), content);
    m_kindNetwork = choice(QStringLiteral("printerNetwork"), content);
    for (QPushButton* kind : {m_kindNone, m_kindSystem, m_kindNetwork}) kinds->addWidget(kind, 1);
    printer->addLayout(kinds);

    m_systemBox = new QWidget(content);
    auto* systemColumn = new QVBoxLayout(m_systemBox);
    systemColumn->setContentsMargins(0, 4, 0, 0);
    systemColumn->setSpacing(6);
    m_nameLabel = label(QStringLiteral("printerNameLabel"), captionStyle(), m_systemBox);
    m_printerList = new QComboBox(m_systemBox);
    m_printerList->setObjectName(QStringLiteral("printerList"));
    m_printerList->setStyleSheet(theme::fieldStyle());
    systemColumn->addWidget(m_nameLabel);
    systemColumn->addWidget(m_printerList);
    printer->addWidget(m_systemBox);

    m_networkBox = new QWidget(content);
    auto* network = new QGridLayout(m_networkBox);
    network->setContentsMargins(0, 4, 0, 0);
    network->setHorizontalSpacing(16);
    network->setVerticalSpacing(6);
    m_hostLabel = label(QStringLiteral("printerHostLabel"), captionStyle(), m_networkBox);
    m_host = new QLineEdit(m_networkBox);
    m_host->setObjectName(QStringLiteral("printerHost"));
    m_host->setPlaceholderText(QStringLiteral("192.168.1.50"));
    m_host->setMaxLength(253);
    m_portLabel = label(QStringLiteral("printerPortLabel"), captionStyle(), m_networkBox);
    m_port = new QLineEdit(m_networkBox);
    m_port->setObjectName(QStringLiteral("printerPort"));
    m_port->setPlaceholderText(QString::number(selling::kDefaultPrinterPort));
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_port));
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

    m_commonBox = new QWidget(content);
    auto* common = new QVBoxLayout(m_commonBox);
    common->setContentsMargins(0, 4, 0, 0);
    common->setSpacing(10);
    m_paperLabel = label(QStringLiteral("paperLabel"), captionStyle(), m_commonBox);
    auto* papers = new QHBoxLayout;
    papers->setSpacing(12);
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
    test->addWidget(m_test);
    test->addStretch(1);
    m_testResult = label(QStringLiteral("printerTestResult"), modal_style::error(), m_commonBox);
    m_testResult->hide();
    common->addWidget(m_paperLabel);
    common->addLayout(papers);
    common->addWidget(m_drawer);
    common->addLayout(test);
    common->addWidget(m_testResult);
    printer->addWidget(m_commonBox);

    // 3. The card terminal, with its own heading.
    QVBoxLayout* terminal = section(content, column, "settingsTerminal", nullptr);
    terminal->setContentsMargins(0, 0, 0, 0);
    m_terminal = new TerminalSettingsSection(engine, content);
    terminal->addWidget(m_terminal);

    // 4. Catalogue.
    QVBoxLayout* catalog = section(content, column, "settingsCatalog", &m_catalogTitle);
    m_catalogState = label(QStringLiteral("catalogState"), modal_style::hint(), content);
    auto* catalogRow = new QHBoxLayout;
    m_catalogRefresh = button(QStringLiteral("catalogRefresh"), modal_style::button(), content);
    ui::keepLeftToRight(m_catalogRefresh);  // "done / total" while it runs
    catalogRow->addWidget(m_catalogRefresh);
    catalogRow->addStretch(1);
    catalog->addWidget(m_catalogState);
    catalog->addLayout(catalogRow);

    // 5. This device.
    QVBoxLayout* device = section(content, column, "settingsDevice", &m_deviceTitle);
    m_device = label(QStringLiteral("deviceLine"), modal_style::hint(), content);
    auto* deviceButtons = new QHBoxLayout;
    deviceButtons->setSpacing(12);
    m_lock = button(QStringLiteral("deviceLock"), modal_style::button(), content);
    m_logout = button(QStringLiteral("deviceLogout"), modal_style::button(), content);
    m_forget = button(QStringLiteral("deviceForget"), modal_style::dangerButton(), content);
    deviceButtons->addWidget(m_lock, 1);
    deviceButtons->addWidget(m_logout, 1);
    deviceButtons->addWidget(m_forget, 1);
    m_forgetConfirm = new QWidget(content);
    m_forgetConfirm->setObjectName(QStringLiteral("forgetConfirm"));
    auto* confirm = new QVBoxLayout(m_forgetConfirm);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(10);
    m_forgetText =
        label(QStringLiteral("forgetConfirmText"), modal_style::warning(), m_forgetConfirm);
    auto* answers = new QHBoxLayout;
    answers->setSpacing(12);
    m_forgetNo = button(QStringLiteral("forgetNo"), modal_style::button(), m_forgetConfirm);
    m_forgetYes = button(QStringLiteral("forgetYes"), modal_style::dangerButton(), m_forgetConfirm);
    answers->addWidget(m_forgetNo, 1);
    answers->addWidget(m_forgetYes, 1);
    confirm->addWidget(m_forgetText);
    confirm->addLayout(answers);
    m_forgetConfirm->hide();
    device->addWidget(m_device);
    device->addLayout(deviceButtons);
    device->addWidget(m_forgetConfirm);

    // 6. The error.
    m_error = label(QStringLiteral("settingsError"), modal_style::error(), content);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    connect(m_kindNone, &QPushButton::clicked, this, [this] { choosePrinterKind("none"); });
    connect(m_kindSystem, &QPushButton::clicked, this, [this] { choosePrinterKind("system"); });
    connect(m_kindNetwork, &QPushButton::clicked, this, [this] { choosePrinterKind("network"); });
    connect(m_printerList, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        PrinterSetting next = m_printer;
        next.name = m_printerList->itemData(index).toString().toStdString();
        setPrinter(next);
    });
    connect(m_host, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString host = selling::printerHost(typed);
        if (host != typed) {
            // The cursor stays where it was in the text that remains.
            int leading = 0;
            while (leading < typed.size() && typed.at(leading).isSpace()) ++leading;
            const int cursor = m_host->cursorPosition() - std::min(leading, m_host->cursorPosition());
            m_host->setText(host);
            m_host->setCursorPosition(std::min(cursor, static_cast<int>(host.size())));
        }
        PrinterSetting next = m_printer;
        next.host = host.toStdString();
        setPrinter(next);
    });
    connect(m_port, &QLineEdit::textEdited, this, [this](const QString& typed) {
        PrinterSetting next = m_printer;
        next.port = selling::printerPort(typed);
        m_typingPort = true;
        setPrinter(next);
        m_typingPort = false;
    });
    // Leaving the field shows the port that is kept.
    connect(m_port, &QLineEdit::editingFinished, this, [this] {
        m_port->setText(QString::number(m_printer.port.value_or(selling::kDefaultPrinterPort)));
    });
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
    connect(m_drawer, &QCheckBox::clicked, this, [this](bool on) {
        PrinterSetting next = m_printer;
        next.drawer = on;
        setPrinter(next);
    });
    connect(m_test, &QPushButton::clicked, this, [this] {
        m_testResult->clear();
        m_tester->run([self = QPointer<SettingsOverlay>(this)] { return testPrint(self); });
    });
    connect(m_catalogRefresh, &QPushButton::clicked, this, [this] {
        m_refusal.clear();
        m_runner->run([self = QPointer<SettingsOverlay>(this)] { return downloadCatalog(self); });
    });
    connect(m_lock, &QPushButton::clicked, this, [this] {
        m_refusal.clear();
        m_runner->run([self = QPointer<SettingsOverlay>(this)] { return lockTill(self); });
    });
    connect(m_logout, &QPushButton::clicked, this, [this] {
        m_refusal.clear();
        m_runner->run([self = QPointer<SettingsOverlay>(this)] { return signOut(self); });
    });
    connect(m_forget, &QPushButton::clicked, this, &SettingsOverlay::askForget);
    connect(m_forgetNo, &QPushButton::clicked, this, [this] {
        m_forgetConfirm->hide();
        refresh();
    });
    connect(m_forgetYes, &QPushButton::clicked, this, [this] {
        m_forgetConfirm->hide();
        m_refusal.clear();
        m_runner->run([self = QPointer<SettingsOverlay>(this)] { return forgetDevice(self); });
    });

    // The device's refusals have texts of their own.
    m_runner->setErrorText([](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CodeError& error) {
            if (std::string_view(error.what()) == "unsent") return i18n::t(QStringLiteral("settings.forget_unsent"));
        } catch (...) {
        }
        return i18n::errorText(failure);
    });
    // A printer's failure is shown as the printer put it.
    m_tester->setErrorText([](std::exception_ptr failure) { return i18n::errorText(failure); });
    for (ActionRunner* runner : {m_saver, m_tester, m_runner}) {
        connect(runner, &ActionRunner::busyChanged, this, &SettingsOverlay::refresh);
        connect(runner, &ActionRunner::errorChanged, this, &SettingsOverlay::refresh);
    }
    connect(&m_engine, &Engine::changed, this, &SettingsOverlay::refresh);

    retranslate();
    fillPrinterFields();
    startDetached(loadPrinters(QPointer<SettingsOverlay>(this)), "SettingsOverlay::loadPrinters");
}

QString SettingsOverlay::testText() const {
    return m_testResult->isHidden() ? QString() : m_testResult->text();
}

bool SettingsOverlay::saving() const {
    return m_saver->busy();
}

QString SettingsOverlay::catalogText() const {
    return m_catalogState->text();
}

QString SettingsOverlay::deviceText() const {
    return m_device->text();
}

bool SettingsOverlay::confirmingForget() const {
    return !m_forgetConfirm->isHidden();
}

QString SettingsOverlay::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool SettingsOverlay::busy() const {
    return m_runner->busy();
}

QCoro::Task<void> SettingsOverlay::loadPrinters(QPointer<SettingsOverlay> self) {
    std::vector<std::string> names;
    try {
        if (std::shared_ptr<selling::PrinterPort> printers = self->m_engine.printerPort()) {
            names = co_await printers->installedPrinters();
        }
    } catch (...) {
        // Printers that cannot be listed leave an empty list, not an error.
        names.clear();
    }
    if (!self) co_return;
    self->m_installed = std::move(names);
    self->m_printersLoaded = true;
    self->fillPrinterFields();
}

QCoro::Task<void> SettingsOverlay::savePrinter(QPointer<SettingsOverlay> self) {
    // Changes made while a save runs are saved right after it, the latest
    // one only.
    while (self && self->m_engine.state().config.printer != self->m_printer) {
        Engine& engine = self->m_engine;
        std::function<void(Config&)> change = [printer = self->m_printer](Config& config) {
            config.printer = printer;
        };
        auto saving = engine.updateConfig(std::move(change));
        co_await std::move(saving);
    }
}

QCoro::Task<void> SettingsOverlay::testPrint(QPointer<SettingsOverlay> self) {
    Engine& engine = self->m_engine;
    co_await engine.printTest();
}

QCoro::Task<void> SettingsOverlay::downloadCatalog(QPointer<SettingsOverlay> self) {
    Engine& engine = self->m_engine;
    std::function<void(long long, long long)> progress = [self](long long done, long long total) {
        if (!self) return;
        self->m_progress = QStringLiteral("%1 / %2").arg(done).arg(total);
        self->refresh();
    };
    try {
        co_await catalog::refreshCatalog(engine, progress);
    } catch (...) {
        if (self) self->m_progress.clear();
        throw;
    }
    if (!self) co_return;
    self->m_progress.clear();
    self->refresh();
}

QCoro::Task<void> SettingsOverlay::lockTill(QPointer<SettingsOverlay> self) {
    Engine& engine = self->m_engine;
    co_await engine.lock();
}

QCoro::Task<void> SettingsOverlay::signOut(QPointer<SettingsOverlay> self) {
    Engine& engine = self->m_engine;
    co_await account::logout(engine);
}

QCoro::Task<void> SettingsOverlay::forgetDevice(QPointer<SettingsOverlay> self) {
    Engine& engine = self->m_engine;
    // Unsent work keeps the device: it must reach the server first.
    co_await account::forgetDevice(engine, false);
}

void SettingsOverlay::askForget() {
    m_runner->clearError();
    const EngineState& state = m_engine.state();
    if (account::chargeUnresolved(state)) {
        m_refusal = i18n::t(QStringLiteral("error.pending_charge"));
    } else if (state.unsent > 0) {
        m_refusal = i18n::t(QStringLiteral("settings.forget_unsent"));
    } else {
        m_refusal.clear();
        m_forgetConfirm->show();
    }
    refresh();
}

void SettingsOverlay::choosePrinterKind(const std::string& kind) {
    setPrinter(selling::choosePrinterKind(m_printer, kind, m_installed));
}

void SettingsOverlay::setPrinter(PrinterSetting setting) {
    if (m_filling) return;
    m_printer = std::move(setting);
    m_tester->clearError();  // about the printer as it was
    fillPrinterFields();
    m_saver->run([self = QPointer<SettingsOverlay>(this)] { return savePrinter(self); });
    refresh();
}

void SettingsOverlay::fillPrinterFields() {
    m_filling = true;
    const std::string& kind = m_printer.kind;
    const bool system = kind == "system";
    const bool network = kind == "network";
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
    m_printerList->setCurrentIndex(m_printerList->findData(QString::fromStdString(name)));

    const QString host = QString::fromStdString(m_printer.host.value_or(std::string()));
    if (m_host->text() != host) m_host->setText(host);
    // Not while it is being typed into: an emptied field is part of typing.
    if (!m_typingPort) m_port->setText(QString::number(m_printer.port.value_or(selling::kDefaultPrinterPort)));
    const int width = m_printer.width.value_or(selling::kWideColumns);
    m_paperWide->setChecked(width != selling::kNarrowColumns);
    m_paperNarrow->setChecked(width == selling::kNarrowColumns);
    m_drawer->setChecked(m_printer.drawer.value_or(false));
    m_filling = false;
}

void SettingsOverlay::retranslate() {
    setTitle(i18n::t(QStringLiteral("settings.title")));
    m_languageTitle->setText(i18n::t(QStringLiteral("settings.language")));
    m_printerTitle->setText(i18n::t(QStringLiteral("settings.printer")));
    m_kindNone->setText(i18n::t(QStringLiteral("settings.printer_none")));
    m_kindSystem->setText(i18n::t(QStringLiteral("settings.printer_system")));
    m_kindNetwork->setText(i18n::t(QStringLiteral("settings.printer_network")));
    m_nameLabel->setText(i18n::t(QStringLiteral("settings.printer_name")));
    m_hostLabel->setText(i18n::t(QStringLiteral("settings.printer_host")));
    m_portLabel->setText(i18n::t(QStringLiteral("settings.printer_port")));
    m_paperLabel->setText(i18n::t(QStringLiteral("settings.paper")));
    m_drawer->setText(i18n::t(QStringLiteral("settings.drawer")));
    m_test->setText(i18n::t(QStringLiteral("settings.test")));
    m_catalogTitle->setText(i18n::t(QStringLiteral("settings.catalog")));
    m_deviceTitle->setText(i18n::t(QStringLiteral("settings.device")));
    m_lock->setText(i18n::t(QStringLiteral("lock.lock")));
    m_logout->setText(i18n::t(QStringLiteral("logout")));
    m_forget->setText(i18n::t(QStringLiteral("settings.forget")));
    m_forgetText->setText(i18n::t(QStringLiteral("settings.forget_confirm")));
    m_forgetNo->setText(i18n::t(QStringLiteral("tpe.cancel")));
    m_forgetYes->setText(i18n::t(QStringLiteral("ok")));
    refresh();
}

void SettingsOverlay::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}

void SettingsOverlay::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner->busy();

    // The test print: its failure as the printer gave it.
    m_test->setEnabled(!m_tester->busy() && m_printer.kind != "none");
    m_test->setText(i18n::t(m_tester->busy() ? QStringLiteral("wait") : QStringLiteral("settings.test")));
    const QString testFailure = m_tester->busy() ? QString() : m_tester->error();
    m_testResult->setText(testFailure);
    m_testResult->setVisible(!testFailure.isEmpty());

    // Catalogue.
    const Json& meta = state.catalogMeta;
    const long long count =
        meta.is_object() && meta.contains("count") && meta["count"].is_number() ? meta["count"].get<long long>() : 0;
    m_catalogState->setText(i18n::t(QStringLiteral("settings.catalog_state"),
                                    {{QStringLiteral("n"), count},
                                     {QStringLiteral("date"), localMoment(meta.is_object() && meta.contains("saved_at")
                                                                              ? meta["saved_at"]
                                                                              : Json())}}));
    m_catalogRefresh->setEnabled(!busy && state.online);
    m_catalogRefresh->setText(!m_progress.isEmpty() ? m_progress
                                                    : i18n::t(QStringLiteral("settings.catalog_refresh")));

    // Device.
    QStringList device;
    // Names and codes as runs of their own: the line keeps the interface's
    // direction.
    if (state.register_) device << ui::leftToRightRun(QString::fromStdString(state.register_->name));
    if (state.book) {
        device << ui::leftToRightRun(QString::fromStdString(state.book->series.code))
               << i18n::t(QStringLiteral("settings.last_ticket"),
                          {{QStringLiteral("n"), static_cast<long long>(state.book->series.last_number)}});
    }
    m_device->setText(device.join(QStringLiteral(" · ")));
    const bool unresolved = account::chargeUnresolved(state);
    if (unresolved || state.unsent > 0) m_forgetConfirm->hide();
    m_lock->setEnabled(!busy);
    m_logout->setEnabled(!busy);
    m_forget->setEnabled(!busy);
    m_forget->setVisible(m_forgetConfirm->isHidden());
    m_forgetYes->setEnabled(!busy);

    // The error: the latest refusal or failure.
    QString error = m_refusal;
    if (!m_runner->error().isEmpty()) error = m_runner->error();
    if (error.isEmpty()) error = m_saver->error();
    if (busy) error.clear();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}
