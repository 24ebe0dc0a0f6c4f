#pragma once
// The open conversation: its header, the button for older messages, the
// messages as notes (the platform's) and bubbles (the customer's and the
// store's) with their attachments, and the picture shown full size over the
// pane. Pictures are fetched to be shown; other files are saved under their
// name in the user's Downloads folder.

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <string>

#include "base/json.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace backoffice {
class Link;
}
namespace messages {
struct Thread;
}

class ThreadPane : public QWidget {
    Q_OBJECT
public:
    ThreadPane(backoffice::Link& link, QWidget* parent = nullptr);

    // Shows `thread` (no conversation: the "pick one" text).
    void show(const messages::Thread& thread);
    void setOlderEnabled(bool enabled);
    // Where downloaded files go (the user's Downloads folder unless a test says otherwise).
    void setDownloadFolder(const QString& folder) { m_downloads = folder; }

signals:
    void olderRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<void> fetchPicture(QPointer<ThreadPane> self, std::string conversation,
                                          std::string attachment);
    static QCoro::Task<void> download(QPointer<ThreadPane> self, std::string conversation,
                                      Json attachment, QPointer<QLabel> note);
    QWidget* bubble(const Json& message, const std::string& conversation);
    QWidget* attachmentWidget(const Json& attachment, const std::string& conversation, QWidget* parent);
    void showFull(const QPixmap& picture);

    backoffice::Link& m_link;
    QString m_downloads;
    std::string m_conversation;
    QMap<QString, QPixmap> m_pictures;  // fetched thumbnails of the thread shown
    QLabel* m_name;
    QLabel* m_subject;
    QLabel* m_pick;
    QPushButton* m_older;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QPushButton* m_full;
};
