/*
 * Turns the server's conversation list into display-ready rows and tells the view as little as
 * possible about each change. setConversations() builds a fresh set of entries and compares it
 * with the held one, by content and by id, to choose between silence, row updates, an insertion
 * and a reset. The open conversation is held as an id apart from the rows, so its mark survives a
 * reset or a reordering.
 */
#include "backoffice/messages/conversation_model.h"

#include <QDateTime>

#include "backoffice/messages/messages.h"
#include "i18n/i18n.h"

namespace messages {

ConversationModel::ConversationModel(QObject* parent) : QAbstractListModel(parent) {}

int ConversationModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

ConversationModel::Entry ConversationModel::entryOf(const Json& c, const QString& lang) {
    Entry e;
    e.id = c.value("id", std::string());
    e.name = customerName(c, lang);
    e.subject = subject(c, lang);
    const Json preview = c.value("last_message_preview", Json());
    // simplified() folds line breaks and runs of spaces into single spaces, so a message of
    // several lines fits a row of fixed height.
    e.preview = preview.is_string() ? QString::fromStdString(preview.get<std::string>()).simplified() : QString();
    const Json at = c.value("last_message_at", Json());
    const QDateTime when =
        at.is_string() ? QDateTime::fromString(QString::fromStdString(at.get<std::string>()), Qt::ISODateWithMs) : QDateTime();
    e.time = i18n::shortDateTime(when, lang);
    e.letter = avatarLetter(c);
    const Json unread = c.value("unread", Json(0));
    e.unread = unread.is_number() ? unread.get<long long>() : 0;
    e.quelvo = c.value("quelvo", false) == true;
    return e;
}

void ConversationModel::setConversations(const Json& list, const QString& lang) {
    std::vector<Entry> rows;
    if (list.is_array()) {
        rows.reserve(list.size());
        for (const Json& c : list)
            if (c.is_object()) rows.push_back(entryOf(c, lang));
    }
    if (rows == m_rows) return;
    const auto sameId = [](const Entry& a, const Entry& b) { return a.id == b.id; };
    // Only ids are compared, so a longer list still counts as an extension when a shown entry has
    // a new preview or unread number. The first fill of an empty model goes through the reset
    // instead.
    const bool extends = rows.size() > m_rows.size() && !m_rows.empty() &&
                         std::equal(m_rows.begin(), m_rows.end(), rows.begin(), sameId);
    const bool sameIds = rows.size() == m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin(), sameId);
    if (sameIds) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i]) continue;
            m_rows[i] = std::move(rows[i]);
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
        return;
    }
    if (extends) {
        // This must be worked out before the move below replaces the old rows. With 50 rows held
        // and 100 given, rows 50 to 99 are inserted, then rows 0 to 49 are announced as changed if
        // one of them differs.
        const bool changedHead = !std::equal(m_rows.begin(), m_rows.end(), rows.begin());
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows(QModelIndex(), first, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
        if (changedHead) emit dataChanged(index(0), index(first - 1));
        return;
    }
    // Reached when ids were removed, reordered or replaced, for example when another conversation
    // moves to the top.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ConversationModel::setCurrent(const std::string& id) {
    if (id == m_current) return;
    const int before = rowOf(m_current);
    // The id is kept even when no row has it yet; the row is then marked once a later list brings
    // it. Both rows are told, the one losing the mark and the one gaining it.
    m_current = id;
    const int after = rowOf(m_current);
    if (before >= 0) emit dataChanged(index(before), index(before), {CurrentRole});
    if (after >= 0) emit dataChanged(index(after), index(after), {CurrentRole});
}

int ConversationModel::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string ConversationModel::idAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].id : std::string();
}

QVariant ConversationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole: return e.name;
        case IdRole: return QString::fromStdString(e.id);
        case SubjectRole: return e.subject;
        case PreviewRole: return e.preview;
        case TimeRole: return e.time;
        case UnreadRole: return e.unread;
        case QuelvoRole: return e.quelvo;
        case LetterRole: return e.letter;
        // The test for empty keeps entries that came without an id from appearing current while
        // nothing is open.
        case CurrentRole: return !m_current.empty() && e.id == m_current;
        default: return {};
    }
}

}  // namespace messages
