/*
 * Shows the local catalogue's count and the time it was saved, with a button that downloads it
 * again. A touch hands downloadCatalog() to the ActionRunner; its progress goes into m_progress,
 * and refresh() draws the state text and the button from that, the runner and the engine's state.
 * Signals from the runner and the engine lead to the same refresh().
 */
#include "ui/settings/catalog_settings_section.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/catalogue_service.h"
#include "engine/engine.h"
#include "i18n/i18n.h"
#include "ui/kit/action_runner.h"
#include "ui/kit/language.h"
#include "ui/kit/modal.h"
#include "ui/settings/settings_widgets.h"

namespace {

// The local time of an ISO 8601 moment in this computer's short format.
QString localMoment(const Json& savedAt) {
    if (!savedAt.is_string()) return QStringLiteral("—");
    // A text that does not parse shows the same dash as a missing one. A moment of 10:00Z reads as
    // 12:00 on a computer two hours ahead of UTC.
    const QDateTime moment = QDateTime::fromString(
        QString::fromStdString(savedAt.get<std::string>()), Qt::ISODateWithMs);
    if (!moment.isValid()) return QStringLiteral("—");
    return ui::leftToRightRun(
        QLocale::system().toString(moment.toLocalTime(), QLocale::ShortFormat));
}

}  // namespace

CatalogSettingsSection::CatalogSettingsSection(Engine& engine, ActionRunner& runner,
                                               QWidget* parent)
    : QFrame(parent), m_engine(engine), m_runner(runner) {
    QVBoxLayout* catalog = settings_ui::sectionCard(this, "settingsCatalog", &m_title);
    m_state = settings_ui::label(QStringLiteral("catalogState"), modal_style::hint(), this);
    auto* catalogRow = new QHBoxLayout;
    m_refresh = settings_ui::button(QStringLiteral("catalogRefresh"), modal_style::button(), this);
    ui::keepLeftToRight(m_refresh);  // "done / total" while it runs
    catalogRow->addWidget(m_refresh);
    catalogRow->addStretch(1);
    catalog->addWidget(m_state);
    catalog->addLayout(catalogRow);

    connect(m_refresh, &QPushButton::clicked, this, [this] {
        emit starting();
        // The coroutine takes its own copy of the QPointer, so it does not depend on this lambda
        // staying alive while it is suspended.
        m_runner.run(
            [self = QPointer<CatalogSettingsSection>(this)] { return downloadCatalog(self); });
    });
    connect(&m_runner, &ActionRunner::busyChanged, this, &CatalogSettingsSection::refresh);
    connect(&m_runner, &ActionRunner::errorChanged, this, &CatalogSettingsSection::refresh);
    connect(&m_engine, &Engine::changed, this, &CatalogSettingsSection::refresh);
    // Last, because it writes to the labels and the button made above.
    retranslate();
}

QString CatalogSettingsSection::text() const {
    return m_state->text();
}

QCoro::Task<void> CatalogSettingsSection::downloadCatalog(QPointer<CatalogSettingsSection> self) {
    // Taken while the section is sure to exist; after a suspension `self` may be null. The engine
    // must outlive the download.
    Engine& engine = self->m_engine;
    // Lives in the coroutine's frame until the download ends. A call with 120 and 3000 puts "120 /
    // 3000" on the button.
    std::function<void(long long, long long)> progress = [self](long long done, long long total) {
        if (!self) return;
        self->m_progress = QStringLiteral("%1 / %2").arg(done).arg(total);
        self->refresh();
    };
    try {
        co_await engine.catalogue().refresh(progress);
    } catch (...) {
        // Without this the button would keep the last count after a failure. The rethrow hands the
        // error on to the caller.
        if (self) self->m_progress.clear();
        throw;
    }
    if (!self) co_return;
    self->m_progress.clear();
    self->refresh();
}

void CatalogSettingsSection::retranslate() {
    m_title->setText(i18n::t(QStringLiteral("settings.catalog")));
    // The state text and the button's label are translated too.
    refresh();
}

void CatalogSettingsSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QFrame::changeEvent(event);
}

void CatalogSettingsSection::refresh() {
    const EngineState& state = m_engine.state();
    const bool busy = m_runner.busy();
    const Json& meta = state.catalogMeta;
    // Checked first, as get() throws on a value that is not a number; without a usable count the
    // text says 0.
    const long long count = meta.is_object() && meta.contains("count") && meta["count"].is_number()
                                ? meta["count"].get<long long>()
                                : 0;
    m_state->setText(
        i18n::t(QStringLiteral("settings.catalog_state"),
                {{QStringLiteral("n"), count},
                 {QStringLiteral("date"),
                  localMoment(meta.is_object() && meta.contains("saved_at") ? meta["saved_at"]
                                                                            : Json())}}));
    // Whatever action keeps the runner busy blocks the button, not just this download.
    m_refresh->setEnabled(!busy && state.online);
    m_refresh->setText(!m_progress.isEmpty() ? m_progress
                                             : i18n::t(QStringLiteral("settings.catalog_refresh")));
}
