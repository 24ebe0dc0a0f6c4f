#pragma once
// The conversation list as a model for a list view with uniform item sizes
// and one painting delegate: a thousand conversations cost one row each, not
// a widget each. A reload that changes nothing sends no signal; a page of
// "more" is inserted at the end; a changed entry tells its row only.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "base/json.h"

namespace messages {

class ConversationModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        SubjectRole,
        PreviewRole,
        TimeRole,
        UnreadRole,
        QuelvoRole,
        LetterRole,
        CurrentRole,
    };

    explicit ConversationModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setConversations(const Json& list, const QString& lang);
    void setCurrent(const std::string& id);
    int rowOf(const std::string& id) const;
    std::string idAt(int row) const;

private:
    struct Entry {
        std::string id;
        QString name, subject, preview, time, letter;
        long long unread = 0;
        bool quelvo = false;
        bool operator==(const Entry&) const = default;
    };
    static Entry entryOf(const Json& c, const QString& lang);
    std::vector<Entry> m_rows;
    std::string m_current;
};

}  // namespace messages
