#pragma once
// The panel window's web profile: cookies (so the panel's sign-in), site
// storage and the HTTP cache kept in one folder of the program's data folder,
// so that they survive a restart and go when the device is forgotten; and the
// pages' downloads, saved directly in the downloads folder.

#include <QObject>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

class PanelWebProfile : public QObject {
    Q_OBJECT
public:
    // Opens (or starts) the profile kept in `folder`; downloads go to
    // `downloads`. Only one profile may be open on a folder at a time, and
    // every page of it must be deleted before it.
    PanelWebProfile(QString folder, QString downloads, QObject* parent = nullptr);
    ~PanelWebProfile() override;

    QWebEngineProfile* profile() const { return m_profile; }

    // Deletes the cookies and empties the cache of the open profile, before
    // its folder is removed.
    void clear();

signals:
    // A download of `page` ended: saved at `path` when `saved`, else failed
    // or cancelled.
    void downloadFinished(QWebEnginePage* page, const QString& path, bool saved);

private:
    void download(QWebEngineDownloadRequest* request);

    QString m_downloads;
    QWebEngineProfile* m_profile;
};

// Removes a profile folder that no open profile uses; false when something
// in it could not be removed.
bool removePanelWebData(const QString& folder);
