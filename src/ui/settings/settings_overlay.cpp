/*
 * Stacks the settings sections in one scrolling column and gathers their errors in a single label
 * below them. The catalogue and device sections share m_runner, while the printer section saves by
 * itself and reports through savingChanged. Refusals arrive by signal and are kept in m_refusal,
 * failures are read from the runner and the printer section, and refresh picks the one to show.
 * The public getters pass on what the sections show.
 */
#include "ui/settings/settings_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/errors.h"
#include "i18n/error_text.h"
#include "i18n/i18n.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/settings/catalog_settings_section.h"
#include "ui/settings/device_settings_section.h"
#include "ui/settings/language_settings_section.h"
#include "ui/settings/printer_settings_section.h"
#include "ui/settings/settings_widgets.h"
#include "ui/settings/terminal_settings_section.h"

namespace {

// The overlay opens roomy and shrinks to fit the smallest window.
constexpr int kMinimumWidth = 860;
constexpr int kMinimumHeight = 600;
constexpr int kOpeningWidth = 980;
constexpr int kOpeningHeight = 760;

}  // namespace

// The runner is created before the body runs, since two of the sections take a reference to it and
// connect to its signals while they are being built.
SettingsOverlay::SettingsOverlay(Engine& engine, QWidget* parent)
    : Modal(parent), m_runner(new ActionRunner(this)) {
    setObjectName(QStringLiteral("settingsOverlay"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kOpeningWidth, kOpeningHeight);

    const ui::ScrollingColumn sections = ui::scrollingColumn(this, theme::kSpace16, theme::kSpace8);
    QScrollArea* scroll = sections.area;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = sections.content;
    content->setObjectName(QStringLiteral("settingsContent"));
    QVBoxLayout* column = sections.column;
    body()->addWidget(scroll, 1);

    column->addWidget(new LanguageSettingsSection(engine, content));
    m_printer = new PrinterSettingsSection(engine, content);
    column->addWidget(m_printer);

    // The card terminal, with its own heading.
    auto* terminalCard = new QFrame(content);
    QVBoxLayout* terminal = settings_ui::sectionCard(terminalCard, "settingsTerminal", nullptr);
    terminal->setContentsMargins(0, 0, 0, 0);
    terminal->addWidget(new TerminalSettingsSection(engine, terminalCard));
    column->addWidget(terminalCard);

    m_catalog = new CatalogSettingsSection(engine, *m_runner, content);
    column->addWidget(m_catalog);
    m_device = new DeviceSettingsSection(engine, *m_runner, content);
    column->addWidget(m_device);

    m_error = settings_ui::label(QStringLiteral("settingsError"), modal_style::error(), content);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    // Clears the refusal without redrawing; the runner's busyChanged brings refresh when the
    // action starts.
    const auto startAgain = [this] { m_refusal.clear(); };
    connect(m_catalog, &CatalogSettingsSection::starting, this, startAgain);
    connect(m_device, &DeviceSettingsSection::starting, this, startAgain);
    connect(m_device, &DeviceSettingsSection::refused, this, [this](const QString& reason) {
        // An empty reason is stored as well: it means the question was opened and takes the
        // earlier refusal away.
        m_refusal = reason;
        refresh();
    });

    // The device's refusals have texts of their own.
    m_runner->setErrorText([](std::exception_ptr failure) {
        // An exception_ptr can be examined only by throwing it again. Both catches stay inside, so
        // a failure of another type falls through to the general text below.
        try {
            std::rethrow_exception(failure);
        } catch (const CodeError& error) {
            // Compared as text through string_view, since comparing what() with a literal directly
            // would compare addresses. The message is the one askForget gives before it starts,
            // for the case where unsent work is found only during the forgetting.
            if (std::string_view(error.what()) == "unsent") return i18n::t(QStringLiteral("settings.forget_unsent"));
        } catch (...) {
        }
        return i18n::errorText(failure);
    });
    connect(m_runner, &ActionRunner::busyChanged, this, &SettingsOverlay::refresh);
    connect(m_runner, &ActionRunner::errorChanged, this, &SettingsOverlay::refresh);
    connect(m_printer, &PrinterSettingsSection::savingChanged, this, &SettingsOverlay::refresh);

    // Last, because it ends in refresh, which needs the error label and the printer section.
    retranslate();
}

QString SettingsOverlay::testText() const {
    return m_printer->testText();
}

bool SettingsOverlay::printersLoaded() const {
    return m_printer->printersLoaded();
}

const PrinterSetting& SettingsOverlay::printer() const {
    return m_printer->printer();
}

bool SettingsOverlay::saving() const {
    return m_printer->saving();
}

QString SettingsOverlay::catalogText() const {
    return m_catalog->text();
}

QString SettingsOverlay::deviceText() const {
    return m_device->text();
}

bool SettingsOverlay::confirmingForget() const {
    return m_device->confirmingForget();
}

// Empty whenever the label is hidden, even if the overlay itself is not on screen, as isHidden
// looks at the label's own flag.
QString SettingsOverlay::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool SettingsOverlay::busy() const {
    return m_runner->busy();
}

void SettingsOverlay::retranslate() {
    setTitle(i18n::t(QStringLiteral("settings.title")));
    refresh();
}

void SettingsOverlay::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    Modal::changeEvent(event);
}

// The error: the latest refusal or failure.
void SettingsOverlay::refresh() {
    // A runner failure replaces the refusal, and a failed printer save shows only when there is
    // neither. With a refusal, a runner failure and a save failure all present, the runner's text
    // is shown.
    QString error = m_refusal;
    if (!m_runner->error().isEmpty()) error = m_runner->error();
    if (error.isEmpty()) error = m_printer->saveError();
    // A running action hides every message, including a failed save, which returns when the action
    // ends without an error of its own. Saving or testing the printer does not count as busy here.
    if (m_runner->busy()) error.clear();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}
