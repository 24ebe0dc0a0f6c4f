#pragma once
// The catalogue section of the settings: how many articles the offline
// catalogue holds and when it was saved, and its download again, which
// counts its pages as it goes.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>

class ActionRunner;
class Engine;
class QLabel;
class QPushButton;

class CatalogSettingsSection : public QFrame {
    Q_OBJECT
public:
    // `runner` is the overlay's, shared with the device's actions: one of
    // them runs at a time.
    CatalogSettingsSection(Engine& engine, ActionRunner& runner, QWidget* parent = nullptr);

    // The catalogue's count and date as shown.
    QString text() const;

signals:
    // The download is about to start.
    void starting();

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> downloadCatalog(QPointer<CatalogSettingsSection> self);

    void retranslate();
    void refresh();

    Engine& m_engine;
    ActionRunner& m_runner;
    QString m_progress;  // "done / total" while the catalogue downloads

    QLabel* m_title;
    QLabel* m_state;
    QPushButton* m_refresh;
};
