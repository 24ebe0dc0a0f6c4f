/*
 * Builds the card terminal's form and keeps its setting as JSON in m_shown. Data goes two ways:
 * controlsChanged() reads the cable's controls into a copy of the setting and gives it to store()
 * if it differs, while refresh() redraws texts and controls from m_shown. store() replaces
 * m_shown, starts the save and calls refresh(). m_filling keeps the second way from setting off
 * the first, and m_portEdited protects a port name that is still being typed. Listing the ports
 * and checking the terminal are coroutines that hold the section through a QPointer, because it
 * may go while they wait.
 */
#include "ui/settings/terminal_settings_section.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <stdexcept>
#include <utility>

#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// A label in one of the theme's font steps and text colours.
QLabel* label(const QString& name, int pixels, const char* color, QWidget* parent) {
    // Plain text, so that an error or a translation containing markup is shown as written. The
    // style sheet carries the colour alone; the size goes through the font, which the constructor
    // later takes from the title to change its weight.
    QLabel* label = ui::makeLabel(name, QStringLiteral("color: %1;").arg(QLatin1String(color)),
                                  parent, Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

// The buttons are checkable but in no exclusive group. A click on the one already lit turns it
// off, and the refresh() that follows store() lights the right one again.
QPushButton* choiceButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setStyleSheet(theme::choiceButtonStyle());
    return button;
}

}  // namespace

TerminalSettingsSection::TerminalSettingsSection(Engine& engine, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_saver(new ActionRunner(this)),
      m_checker(new ActionRunner(this)) {
    setObjectName(QStringLiteral("terminalSettings"));

    m_title = label(QStringLiteral("tpeTitle"), theme::kSectionPx, theme::kInk, this);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_intro = label(QStringLiteral("tpeIntro"), theme::kBaseTextPx, theme::kBody, this);

    m_none = choiceButton(this, "tpeNone");
    m_cable = choiceButton(this, "tpeCable");
    auto* choices = new QHBoxLayout;
    choices->setSpacing(theme::kSpace12);
    choices->addWidget(m_none, 1);
    choices->addWidget(m_cable, 1);

    // Holds everything that matters for a cable, so refresh() can hide it in one call when there
    // is none.
    m_cableBox = new QWidget(this);
    m_portLabel =
        label(QStringLiteral("tpePortLabel"), theme::kCaptionPx, theme::kBody, m_cableBox);
    m_speedLabel =
        label(QStringLiteral("tpeSpeedLabel"), theme::kCaptionPx, theme::kBody, m_cableBox);
    m_formatLabel =
        label(QStringLiteral("tpeFormatLabel"), theme::kCaptionPx, theme::kBody, m_cableBox);
    m_tillLabel =
        label(QStringLiteral("tpeTillLabel"), theme::kCaptionPx, theme::kBody, m_cableBox);
    m_port = new QComboBox(m_cableBox);
    m_port->setObjectName(QStringLiteral("tpePort"));
    // A technician may type a port the system does not list: a
    // /dev/serial/by-id/… path, a pseudo-terminal.
    m_port->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as an entry with no data,
    // while controlsChanged() reads a listed port's name from its data.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->lineEdit()->setObjectName(QStringLiteral("tpePortName"));
    m_speed = new QComboBox(m_cableBox);
    m_speed->setObjectName(QStringLiteral("tpeSpeed"));
    // The number is kept as data beside its text: refresh() finds a speed by it and
    // controlsChanged() reads it back without parsing.
    for (int speed : terminal::offeredSpeeds()) m_speed->addItem(QString::number(speed), speed);
    m_format = new QComboBox(m_cableBox);
    m_format->setObjectName(QStringLiteral("tpeFormat"));
    for (const std::string& format : terminal::offeredFormats())
        m_format->addItem(QString::fromStdString(format), QString::fromStdString(format));
    m_till = new QLineEdit(m_cableBox);
    m_till->setObjectName(QStringLiteral("tpeTill"));
    // Whole numbers only reach the host: digits are all the field takes.
    m_till->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_till));
    m_till->setInputMethodHints(Qt::ImhDigitsOnly);
    // The casts give the list one element type; with three different pointer types it could not be
    // deduced.
    for (QWidget* control : {static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_speed),
                             static_cast<QWidget*>(m_format), static_cast<QWidget*>(m_till)}) {
        control->setStyleSheet(theme::fieldStyle());
        // Port names, speeds and numbers read left to right in every language.
        control->setLayoutDirection(Qt::LeftToRight);
    }

    m_ping = new QPushButton(m_cableBox);
    m_ping->setObjectName(QStringLiteral("tpePing"));
    m_ping->setStyleSheet(modal_style::button());
    m_refresh = new QPushButton(m_cableBox);
    m_refresh->setObjectName(QStringLiteral("tpeRefreshPorts"));
    m_refresh->setStyleSheet(modal_style::button());
    m_check = label(QStringLiteral("tpeCheck"), theme::kCaptionPx, theme::kInkSoft, m_cableBox);
    m_hint = label(QStringLiteral("tpeBankHint"), theme::kNotePx, theme::kSubtle, m_cableBox);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::kSpace16);
    grid->setVerticalSpacing(theme::kSpace6);
    grid->addWidget(m_portLabel, 0, 0, 1, 2);
    grid->addWidget(m_speedLabel, 0, 2);
    grid->addWidget(m_port, 1, 0, 1, 2);
    grid->addWidget(m_speed, 1, 2);
    grid->addWidget(m_formatLabel, 2, 0);
    grid->addWidget(m_tillLabel, 2, 1);
    grid->addWidget(m_format, 3, 0);
    grid->addWidget(m_till, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::kSpace12);
    buttons->addWidget(m_ping);
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    auto* cableLayout = new QVBoxLayout(m_cableBox);
    cableLayout->setContentsMargins(0, theme::kSpace8, 0, 0);
    cableLayout->setSpacing(theme::kSpace12);
    cableLayout->addLayout(grid);
    cableLayout->addLayout(buttons);
    cableLayout->addWidget(m_check);
    cableLayout->addWidget(m_hint);

    m_error = label(QStringLiteral("tpeError"), theme::kNotePx, theme::kError, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::kSpace24, theme::kSpace20, theme::kSpace24, theme::kSpace20);
    layout->setSpacing(theme::kSpace14);
    layout->addWidget(m_title);
    layout->addWidget(m_intro);
    layout->addLayout(choices);
    layout->addWidget(m_cableBox);
    layout->addWidget(m_error);
    layout->addStretch(1);

    connect(m_none, &QPushButton::clicked, this, [this] { store(terminal::noCable()); });
    connect(m_cable, &QPushButton::clicked, this, [this] { chooseCable(); });
    // Picking an entry settles the port, so any half-typed name is given up. The flag must fall
    // first, or refresh() would leave the port box as it is.
    connect(m_port, &QComboBox::activated, this, [this] {
        m_portEdited = false;
        controlsChanged();
    });
    connect(m_port->lineEdit(), &QLineEdit::textEdited, this, [this] { m_portEdited = true; });
    // editingFinished also comes when the field is merely left. The flag lets through only text
    // the user changed, and it falls before controlsChanged() so that refresh() may rewrite the
    // box.
    connect(m_port->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_portEdited) return;
        m_portEdited = false;
        controlsChanged();
    });
    connect(m_speed, &QComboBox::activated, this, [this] { controlsChanged(); });
    connect(m_format, &QComboBox::activated, this, [this] { controlsChanged(); });
    // Needs no flag like the port's: controlsChanged() saves nothing when the setting comes out
    // the same.
    connect(m_till, &QLineEdit::editingFinished, this, [this] { controlsChanged(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { refreshPorts(); });
    connect(m_ping, &QPushButton::clicked, this, [this] {
        QPointer<TerminalSettingsSection> self(this);
        // The request is built from m_shown at the moment of the click and passed by value, so
        // later edits do not change a check already under way.
        const terminal::TerminalRequest request = terminal::pingRequest(currentTerminal());
        m_check->clear();
        m_checker->run([self, request] { return ping(self, request); });
    });
    connect(m_saver, &ActionRunner::errorChanged, this, [this] { refresh(); });
    // An empty error means that the runner's error was cleared. It is skipped so that it does not
    // wipe an answer that ping() has written.
    connect(m_checker, &ActionRunner::errorChanged, this, [this](const QString& error) {
        if (!error.isEmpty()) m_check->setText(error);
    });
    connect(m_checker, &ActionRunner::busyChanged, this, [this] { refresh(); });
    connect(&m_engine, &Engine::changed, this, [this] { refresh(); });

    // Must come before refresh(), which draws from m_shown. The config is read here once; later
    // engine changes redraw the form from m_shown.
    m_shown = m_engine.state().config.tpe.value_or(terminal::noCable());
    refresh();
    // The form is drawn first with no ports listed, and loadPorts() draws it again when the list
    // arrives.
    refreshPorts();
}

QString TerminalSettingsSection::checkText() const {
    return m_check->text();
}

QString TerminalSettingsSection::errorText() const {
    return m_error->text();
}

bool TerminalSettingsSection::checking() const {
    return m_checker->busy();
}

void TerminalSettingsSection::refreshPorts() {
    QPointer<TerminalSettingsSection> self(this);
    // Not through a runner: a failure is not an error here, only an empty list.
    startDetached(loadPorts(self), "TerminalSettingsSection::loadPorts");
}

// Collects into a local list and touches the section only after the wait. With no terminal port,
// or after a failure, the list is empty but m_portsLoaded is still set: it tells that a listing
// has ended.
QCoro::Task<void> TerminalSettingsSection::loadPorts(QPointer<TerminalSettingsSection> self) {
    std::vector<terminal::PortEntry> ports;
    try {
        if (std::shared_ptr<terminal::TerminalPort> port = self->m_engine.terminalPort()) {
            ports = co_await port->ports();
        }
    } catch (...) {
        ports.clear();
    }
    // The section may have been destroyed during the wait, so nothing of it may be used before
    // this check.
    if (!self) co_return;
    self->m_ports = std::move(ports);
    self->m_portsLoaded = true;
    self->refresh();
}

// Two outcomes reach m_check by different ways. A terminal that does or does not answer is a
// normal result and is written here, while an exception goes to m_checker and arrives through its
// errorChanged signal. The local shared pointer keeps the port alive during the wait.
QCoro::Task<void> TerminalSettingsSection::ping(QPointer<TerminalSettingsSection> self,
                                                terminal::TerminalRequest request) {
    std::shared_ptr<terminal::TerminalPort> port = self->m_engine.terminalPort();
    if (!port) throw std::runtime_error("No hay terminal en este programa");
    const bool answered = co_await port->ping(std::move(request));
    if (!self) co_return;
    self->m_check->setText(
        i18n::t(answered ? QStringLiteral("tpe.ping_ok") : QStringLiteral("tpe.ping_no")));
}

// Takes the setting by value, so it writes what store() was given even if m_shown changes
// meanwhile. The section is used only before the wait, which is why no check follows it.
QCoro::Task<void> TerminalSettingsSection::save(QPointer<TerminalSettingsSection> self, Json tpe) {
    std::function<void(Config&)> change = [tpe = std::move(tpe)](Config& config) {
        config.tpe = tpe;
    };
    auto saving = self->m_engine.updateConfig(std::move(change));
    co_await std::move(saving);
}

// m_shown changes before the save has run, so the form shows the choice at once. If the save
// fails, the choice stays on screen with the error below it.
void TerminalSettingsSection::store(Json tpe) {
    m_shown = tpe;
    m_portError.clear();
    // A new setting makes an earlier check result meaningless.
    m_check->clear();
    QPointer<TerminalSettingsSection> self(this);
    m_saver->run([self, tpe] { return save(self, tpe); });
    refresh();
}

void TerminalSettingsSection::chooseCable() {
    // Cable always starts from the defaults, even when cable settings were
    // stored before.
    store(terminal::cableDefaults(m_ports));
}

// The callers look up keys in the result, so a setting that is not a JSON object is replaced by
// the one for no cable.
Json TerminalSettingsSection::currentTerminal() const {
    return m_shown.is_object() ? m_shown : terminal::noCable();
}

// Reads all the cable's controls together, whichever of them changed, over a copy of the current
// setting, so keys without a control here are kept.
void TerminalSettingsSection::controlsChanged() {
    if (m_filling) return;
    Json tpe = currentTerminal();
    // The cable's fields mean nothing without a cable; a late signal from one of them must not
    // turn into a save.
    if (!tpe.contains("kind") || tpe["kind"] != "cable") return;
    const QString portText = m_port->currentText().trimmed();
    // The list goes first because an entry's text can differ from the port's name, which is in its
    // data. Only text that matches no entry is judged as a typed name.
    if (const int listed = m_port->findText(portText); listed >= 0) {
        tpe["port"] = m_port->itemData(listed).toString().toStdString();
    } else if (std::optional<std::string> typed = terminal::typedPortName(portText)) {
        tpe["port"] = *typed;
    } else {
        // Nothing is stored. As the edit flag is down by now, refresh() puts the stored port back
        // in the box and the message tells why.
        m_portError = i18n::t(QStringLiteral("tpe.port_invalid"));
        refresh();
        return;
    }
    m_portError.clear();
    tpe["baud"] = m_speed->currentData().toInt();
    tpe["framing"] = m_format->currentData().toString().toStdString();
    tpe["pos"] = terminal::tillNumber(m_till->text());
    // Leaving a field without changing its value ends here, so it starts no save and does not
    // clear the result of the last check.
    if (tpe == m_shown) {
        refresh();  // puts a retyped till number back in its stored form
        return;
    }
    store(std::move(tpe));
}

// Redraws everything, texts included, so a new language shows at the next call. m_filling stays up
// throughout: hiding the cable's box can take the focus from a field, whose editingFinished would
// otherwise read a half-filled form.
void TerminalSettingsSection::refresh() {
    m_filling = true;
    m_title->setText(i18n::t(QStringLiteral("tpe.title")));
    m_intro->setText(i18n::t(QStringLiteral("tpe.intro")));
    m_none->setText(i18n::t(QStringLiteral("tpe.none")));
    m_cable->setText(i18n::t(QStringLiteral("tpe.cable")));
    m_portLabel->setText(i18n::t(QStringLiteral("tpe.port")));
    m_speedLabel->setText(i18n::t(QStringLiteral("tpe.speed")));
    m_formatLabel->setText(i18n::t(QStringLiteral("tpe.framing")));
    m_tillLabel->setText(i18n::t(QStringLiteral("tpe.pos")));
    m_ping->setText(i18n::t(QStringLiteral("tpe.ping")));
    m_refresh->setText(i18n::t(QStringLiteral("tpe.refresh_ports")));
    m_hint->setText(i18n::t(QStringLiteral("tpe.bank_hint")));
    // The port, speed, format and till controls had their own direction set in the constructor, so
    // they do not follow this one.
    setLayoutDirection(i18n::currentLanguage() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);

    const Json tpe = currentTerminal();
    const bool cable = tpe.value("kind", std::string()) == "cable";
    m_none->setChecked(!cable);
    m_cable->setChecked(cable);
    m_cableBox->setVisible(cable);
    // Rebuilding the list clears the text in the box, so it waits while a name is being typed. The
    // stored port is passed along with the listed ones to make the choices.
    if (cable && !m_portEdited) {
        const std::string stored = tpe.value("port", std::string());
        m_port->clear();
        for (const terminal::PortChoice& choice : terminal::portChoices(m_ports, stored))
            m_port->addItem(choice.text, QString::fromStdString(choice.name));
        m_port->setCurrentIndex(m_port->findData(QString::fromStdString(stored)));
    }
    if (cable) {
        const terminal::TerminalRequest line = terminal::lineRequest(tpe);
        // A speed too large for int, such as 3000000000 where int has 32 bits, becomes 9600
        // instead of being cut to some other number by the cast.
        const int baud = std::in_range<int>(line.baud) ? static_cast<int>(line.baud) : 9600;
        int speedIndex = m_speed->findData(baud);
        if (speedIndex < 0) {
            // A speed set elsewhere stays visible rather than being replaced.
            m_speed->addItem(QString::number(baud), baud);
            // The entry just added is the last one. It stays in the list, so the next refresh()
            // finds it and does not add it twice.
            speedIndex = m_speed->count() - 1;
        }
        m_speed->setCurrentIndex(speedIndex);
        // A missing format reads as 7E1. One that is not offered gives -1, which max() turns into
        // 0, the first entry.
        m_format->setCurrentIndex(
            std::max(0, m_format->findData(QString::fromStdString(tpe.value("framing", std::string("7E1"))))));
        // A number being typed is left alone: with the focus in the field, "12" stays as it is. An
        // empty field is filled with the setting's number even then.
        if (!m_till->hasFocus() || m_till->text().isEmpty()) {
            m_till->setText(QString::number(line.pos));
        }
    }
    // Off during a check, so that a second one cannot be started from here; busyChanged brings the
    // call that turns it on again.
    m_ping->setEnabled(!m_checker->busy());
    // A refused port name takes precedence over a failed save. store() clears it, so a save's
    // failure can then be seen.
    const QString error = !m_portError.isEmpty() ? m_portError : m_saver->error();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_filling = false;
}
