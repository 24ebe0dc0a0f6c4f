#pragma once
// The content of the window labelled "panel": the store's web panel in a web
// view. Only pages of the panel's own site (the site of the address it was
// last asked to show) open here; a link to any other site goes to the user's
// browser. A page that cannot be loaded shows why, with a retry, instead of
// an empty window. Alt+Left / Alt+Right go back and forward, F5 and Ctrl+R
// reload. Downloads and outside links are told in a bar at the foot.

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

class PanelWebWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    // Opens addresses in the user's browser; false when it could not.
    using Browser = std::function<bool(const QUrl&)>;

    // `profile` must outlive the window.
    PanelWebWindow(QWebEngineProfile* profile, Browser browser, QWidget* parent = nullptr);
    ~PanelWebWindow() override;

    // The page shown, or being loaded, or that failed to load.
    QUrl url() const;
    // Loads `url`; its site becomes the panel's site.
    void setUrl(const QUrl& url);

    QWebEngineView* view() const { return m_view; }
    // Whether the failure page is shown instead of the web page.
    bool failed() const;
    // Shows `text` in the bar at the window's foot; `failure` colours it as
    // an error.
    void showMessage(const QString& text, bool failure);
    // A download of this window's page ended.
    void downloadFinished(const QString& path, bool saved);

public slots:
    // Loads again the page that failed, or reloads the page shown.
    void retry();

protected:
    void changeEvent(QEvent* event) override;

private:
    class Page;
    // Whether a navigation of the main page to `url` stays in this window;
    // pages of another site are handed to the browser.
    bool admit(const QUrl& url);
    void loading(const QWebEngineLoadingInfo& info);
    // Shows the failure page for `url`, with `reason`.
    void fail(const QUrl& url, const QString& reason);
    void retranslate();

    Browser m_browser;
    QUrl m_site;
    QUrl m_failedUrl;
    QString m_failure;
    QWebEngineView* m_view;
    Page* m_page;
    QStackedLayout* m_stack;
    QWidget* m_errorBox;
    QLabel* m_errorTitle;
    QLabel* m_errorDetail;
    QPushButton* m_retry;
    QWidget* m_bar;
    QLabel* m_barText;
    QPushButton* m_barClose;
};
