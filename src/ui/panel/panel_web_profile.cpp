#include "ui/panel/panel_web_profile.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "host/panel_download.h"

PanelWebProfile::PanelWebProfile(QString folder, QString downloads, QObject* parent)
    : QObject(parent), m_downloads(std::move(downloads)) {
    QDir().mkpath(folder);
    m_profile = new QWebEngineProfile(QStringLiteral("panel"), this);
    m_profile->setPersistentStoragePath(folder);
    m_profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // The panel's sign-in is often a session cookie: kept too, or the shop
    // owner would sign in again after every restart of the till.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setDownloadPath(m_downloads);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &PanelWebProfile::download);
}

PanelWebProfile::~PanelWebProfile() = default;

void PanelWebProfile::clear() {
    m_profile->cookieStore()->deleteAllCookies();
    m_profile->clearHttpCache();
    m_profile->clearAllVisitedLinks();
}

void PanelWebProfile::download(QWebEngineDownloadRequest* request) {
    if (request->isSavePageDownload()) {
        request->cancel();  // the panel saves its own pages as files, never as web archives
        return;
    }
    // The page suggests the name; the folder is always the downloads folder.
    QDir().mkpath(m_downloads);
    const QString path = host::panelDownloadPath(m_downloads, request->suggestedFileName());
    request->setDownloadDirectory(QFileInfo(path).absolutePath());
    request->setDownloadFileName(QFileInfo(path).fileName());
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, path] {
        if (!request->isFinished()) return;
        emit downloadFinished(request->page(), path,
                              request->state() == QWebEngineDownloadRequest::DownloadCompleted);
    });
    request->accept();
}

bool removePanelWebData(const QString& folder) {
    QDir dir(folder);
    return !dir.exists() || dir.removeRecursively();
}
