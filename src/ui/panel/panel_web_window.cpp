/*
 * Shows the panel's pages in a web view that shares a stack with a failure page, above a message
 * bar that belongs to neither. Main-frame navigations and requests for new windows both pass
 * through admit(), which compares them with the site given to setUrl(), so setUrl() has to come
 * first. The page's load signals reach loading(), which picks the side of the stack to show.
 * retry() starts from that choice, and m_failedUrl carries the address from a load's start to its
 * retry.
 */
#include "ui/panel/panel_web_window.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "host/panel_window.h"
#include "i18n/i18n.h"
#include "ui/kit/layouts.h"
#include "ui/kit/modal.h"
#include "ui/kit/theme.h"

namespace {

// Chromium's "aborted" code: a navigation this window refused, a page that
// turned into a download, or a load replaced by another. Not a failure.
constexpr int kAborted = -3;

bool webAddress(const QUrl& url) {
    return url.scheme() == u"https" || url.scheme() == u"http";
}

}  // namespace

// Asks the window about each main-frame navigation before it happens. Answering false stops the
// load, which Chromium may then report as aborted; loading() ignores that code, so a refused link
// leaves the current page in place.
class PanelWebWindow::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, PanelWebWindow* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Frames inside a panel page are the page's own business.
        if (!isMainFrame) return true;
        return m_owner->admit(url);
    }

private:
    PanelWebWindow* m_owner;
};

PanelWebWindow::PanelWebWindow(QWebEngineProfile* profile, Browser browser, QWidget* parent)
    : QWidget(parent), m_browser(std::move(browser)) {
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("panelView"));
    m_page = new Page(profile, this);
    // The failure page below replaces Chromium's own.
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_view->setPage(m_page);

    m_errorBox = ui::makeBox(QStringLiteral("panelError"), this);
    m_errorBox->setStyleSheet(theme::sheet(QStringLiteral("#panelError { background: @canvas; }")));
    auto* errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(theme::kSpace48, theme::kSpace48, theme::kSpace48, theme::kSpace48);
    errorColumn->setSpacing(theme::kSpace16);
    errorColumn->addStretch(1);
    m_errorTitle = ui::makeLabel(QStringLiteral("panelErrorTitle"), modal_style::error(), m_errorBox);
    // Plain text, because the reason and the address come from outside the program and must not be
    // read as markup.
    m_errorDetail = ui::makeLabel(QStringLiteral("panelErrorDetail"), modal_style::hint(), m_errorBox, Qt::PlainText);
    m_retry = ui::makeButton(QStringLiteral("panelRetry"), modal_style::button(), m_errorBox);
    errorColumn->addWidget(m_errorTitle);
    errorColumn->addWidget(m_errorDetail);
    errorColumn->addWidget(m_retry, 0, Qt::AlignLeading);
    // With the stretch of 1 above, this splits the spare height one to two: 300 spare pixels put
    // 100 above the text and 200 below.
    errorColumn->addStretch(2);
    connect(m_retry, &QPushButton::clicked, this, &PanelWebWindow::retry);

    m_bar = ui::makeBox(QStringLiteral("panelBar"), this);
    auto* barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(theme::kSpace12, theme::kSpace6, theme::kSpace12, theme::kSpace6);
    m_barText = ui::makeLabel(QStringLiteral("panelBarText"), modal_style::success(), m_bar, Qt::PlainText);
    m_barClose = ui::makeButton(QStringLiteral("panelBarClose"), modal_style::linkButton(), m_bar,
                                QStringLiteral("\u00D7"));
    barRow->addWidget(m_barText, 1);
    barRow->addWidget(m_barClose);
    m_bar->hide();
    connect(m_barClose, &QPushButton::clicked, m_bar, &QWidget::hide);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedLayout();
    // The first widget added becomes the current one, so a new window starts on the view and
    // failed() is false.
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_errorBox);
    column->addLayout(m_stack, 1);
    column->addWidget(m_bar);
    setFocusProxy(m_view);

    connect(m_page, &QWebEnginePage::loadingChanged, this, &PanelWebWindow::loading);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // A link meant for a new window: the panel's own pages come here,
        // others go to the browser.
        const QUrl url = request.requestedUrl();
        // The page loads in this same view, and through the view's own setUrl() rather than the
        // window's, so m_site keeps the address the window was opened with.
        if (admit(url)) m_view->setUrl(url);
    });

    auto addKey = [this](const QString& name, QKeySequence::StandardKey key, auto slot) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcuts(key);
        // The window context lets the keys work wherever the focus is in this window, the failure
        // page included.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addKey(QStringLiteral("panelBack"), QKeySequence::Back, [this] { m_view->back(); });
    addKey(QStringLiteral("panelForward"), QKeySequence::Forward, [this] { m_view->forward(); });
    // Goes through retry() rather than a plain reload, so that on the failure page the key loads
    // the failed address again.
    addKey(QStringLiteral("panelReload"), QKeySequence::Refresh, [this] { retry(); });
    retranslate();
}

PanelWebWindow::~PanelWebWindow() {
    // The page goes before the view that shows it.
    m_view->setPage(nullptr);
    // Left to the widget's own clean-up, the children would go in the order they were added, the
    // view before the page. Deleting the page here also takes it off that list, so it is not
    // deleted twice.
    delete m_page;
}

// On the failure page this answers the address that failed, not what the view last held. Otherwise
// it is the view's address, or the one being loaded while the view has none yet.
QUrl PanelWebWindow::url() const {
    if (failed() && m_failedUrl.isValid()) return m_failedUrl;
    const QUrl shown = m_view->url();
    return shown.isEmpty() ? m_failedUrl : shown;
}

void PanelWebWindow::setUrl(const QUrl& url) {
    // Set before the load starts, because admit() judges that load against it.
    m_site = url;
    m_failedUrl = url;  // what a failure before the first answer reloads
    m_view->setUrl(url);
}

// The stack's current widget is the only record of a failure; there is no separate flag to keep in
// step.
bool PanelWebWindow::failed() const {
    return m_stack->currentWidget() == m_errorBox;
}

// True means the view may load the address. False means it must not, even when the browser has
// opened it instead, so a caller has nothing more to do.
bool PanelWebWindow::admit(const QUrl& url) {
    if (host::samePanelOrigin(url, m_site)) return true;
    if (url.scheme() == u"about" || url.scheme() == u"data" || url.scheme() == u"blob") {
        // Of these schemes only the exact blank page is let in; a data or blob page in the main
        // frame is refused without a message.
        return url.toString() == u"about:blank";
    }
    // Only web addresses leave for the browser; anything else (files,
    // custom schemes) opens nowhere.
    if (webAddress(url)) {
        const QVariantMap params{{QStringLiteral("address"), i18n::leftToRightRun(url.host())}};
        // A window given no browser function counts as a failed opening, so the user still learns
        // that the address went nowhere.
        if (m_browser && m_browser(url)) {
            showMessage(i18n::t(QStringLiteral("panel.opened_outside"), params), false);
        } else {
            showMessage(i18n::t(QStringLiteral("panel.outside_failed"), params), true);
        }
    }
    return false;
}

void PanelWebWindow::loading(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // Kept for every load, not just failed ones. The stack is left alone here: after a retry
        // the failure page stays up until the load succeeds.
        m_failedUrl = info.url();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // A server failure arrives as a page, often an empty one: shown as
        // a failure with its retry. Other answers (a 404 of the panel) are
        // the server's own page.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 500) {
            fail(info.url(), QStringLiteral("HTTP %1").arg(info.errorCode()));
        } else {
            m_stack->setCurrentWidget(m_view);
        }
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // Leaves the stack as it was, whether that is the page or an earlier failure.
        if (info.errorCode() == kAborted) break;
        fail(info.url(), info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
                             ? QStringLiteral("HTTP %1").arg(info.errorCode())
                             : info.errorString());
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

// The address and the reason are stored before retranslate(), which builds the detail text from
// both. The button takes the focus last, once its page is showing, so the keyboard can retry at
// once.
void PanelWebWindow::fail(const QUrl& url, const QString& reason) {
    m_failedUrl = url;
    m_failure = reason;
    retranslate();
    m_stack->setCurrentWidget(m_errorBox);
    m_retry->setFocus();
}

void PanelWebWindow::retry() {
    if (failed()) {
        // The failed address is loaded by name, because the view may still hold the page before
        // it, which a reload would fetch instead.
        m_view->setUrl(m_failedUrl);
    } else {
        m_view->reload();
    }
}

// The bar holds one message: a new one replaces the last, and it stays until the user closes it.
// The style is set each time, since the previous message may have been of the other kind.
void PanelWebWindow::showMessage(const QString& text, bool failure) {
    m_barText->setStyleSheet(failure ? modal_style::error() : modal_style::success());
    m_barText->setText(text);
    m_bar->show();
}

void PanelWebWindow::downloadFinished(const QString& path, bool saved) {
    const QFileInfo file(path);
    // The path is split for the message: /home/till/Downloads/report.pdf gives the file report.pdf
    // and the folder /home/till/Downloads.
    const QVariantMap params{{QStringLiteral("file"), i18n::leftToRightRun(file.fileName())},
                             {QStringLiteral("folder"), i18n::leftToRightRun(QDir::toNativeSeparators(file.absolutePath()))}};
    showMessage(i18n::t(saved ? QStringLiteral("panel.download_saved") : QStringLiteral("panel.download_failed"),
                        params),
                !saved);
}

void PanelWebWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Rebuilds the failure page's texts from the stored reason and address, so a change of language
// keeps the failure on show. A message already in the bar stays in the language it was written in.
void PanelWebWindow::retranslate() {
    m_errorTitle->setText(i18n::t(QStringLiteral("panel.load_failed")));
    // A failure with status 502 reads "HTTP 502" with the address on the next line; without a
    // reason the address stands alone.
    m_errorDetail->setText(m_failure.isEmpty() ? m_failedUrl.toString()
                                               : m_failure + QStringLiteral("\n") + m_failedUrl.toString());
    m_retry->setText(i18n::t(QStringLiteral("panel.retry")));
}
