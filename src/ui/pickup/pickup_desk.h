#pragma once
// The pickup point desk: parcels of the platform's shops received from the
// carrier, kept, and handed over to the customer who shows their code. The
// point's status is read by the frame's watch and given here; every action
// asks for it to be read again.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "base/json.h"

class ActionRunner;
class Engine;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PickupDesk : public QWidget {
    Q_OBJECT
public:
    explicit PickupDesk(Engine& engine, QWidget* parent = nullptr);

    // The point's status as last read (null while unknown or offline).
    void setStatus(const Json& status);

    // What the desk shows and whether an action is at work.
    QString noticeText() const;
    const std::vector<Json>& parcels() const { return m_parcels; }
    bool busy() const;

signals:
    // An action changed something on the server: the status must be read again.
    void statusChanged();
    // The connection, the session or the busy flag changed: cards update their
    // buttons without losing what was typed in them.
    void statesChanged();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> scan(QPointer<PickupDesk> self, QString text);
    static QCoro::Task<void> receive(QPointer<PickupDesk> self, Json parcel);
    static QCoro::Task<void> deliver(QPointer<PickupDesk> self, Json parcel, Json body);
    static QCoro::Task<void> settle(QPointer<PickupDesk> self, std::string parcelId, Json body,
                                    QString done);

    void submitScan();
    void done(const std::string& parcelId, const QString& message, bool warning);
    void rebuild();         // everything
    void rebuildHeader();   // title, pills and the unrecorded cash card
    void rebuildParcels();  // the parcel cards
    void refreshStates();   // texts and enabled states only
    QWidget* parcelCard(const Json& parcel);
    QWidget* unrecordedCard();
    void setNotice(const QString& text, const QString& tone);
    // An error is about what was typed: typing again takes it away.
    void clearErrorNotice();

    Engine& m_engine;
    Json m_status = nullptr;
    std::vector<Json> m_parcels;
    QString m_scanned;  // the text the parcels were found with

    ActionRunner* m_runner;
    QLabel* m_title;
    QWidget* m_pills;
    QLabel* m_offline;
    QVBoxLayout* m_unrecordedHost;
    QLabel* m_scanLabel;
    QLineEdit* m_scan;
    QPushButton* m_search;
    QLabel* m_scanHint;
    bool m_noticeIsError = false;
    QLabel* m_notice;
    QVBoxLayout* m_cards;
};
