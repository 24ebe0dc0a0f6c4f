#pragma once
// The printer section of the settings: no printer, one of the computer's
// printers or one on the network, its paper width and cash drawer, and a
// test print, shown on screen beside it as the paper prints it. Every change is saved at once; changes made during a save
// follow it.

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <string>
#include <vector>

#include "account/records.h"

class ActionRunner;
class Engine;
class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TicketPaper;

class PrinterSettingsSection : public QFrame {
    Q_OBJECT
public:
    explicit PrinterSettingsSection(Engine& engine, QWidget* parent = nullptr);

    bool printersLoaded() const { return m_printersLoaded; }
    // The printer setting as shown (saved, or being saved).
    const PrinterSetting& printer() const { return m_printer; }
    bool saving() const;
    // Why the last save failed; empty when it did not.
    QString saveError() const;
    // The test print's failure as the printer gave it; empty when hidden.
    QString testText() const;
    // The test page on screen; hidden until a test is printed.
    TicketPaper* testPaper() const { return m_testPaper; }

signals:
    // A save started or ended, or its failure changed.
    void savingChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<void> loadPrinters(QPointer<PrinterSettingsSection> self);
    static QCoro::Task<void> savePrinter(QPointer<PrinterSettingsSection> self);
    static QCoro::Task<void> testPrint(QPointer<PrinterSettingsSection> self);

    void choosePrinterKind(const std::string& kind);
    void setPrinter(PrinterSetting setting);
    void fillPrinterFields();
    void retranslate();
    void refresh();

    Engine& m_engine;
    PrinterSetting m_printer;
    std::vector<std::string> m_installed;
    bool m_printersLoaded = false;
    bool m_filling = false;
    bool m_typingPort = false;

    ActionRunner* m_saver;
    ActionRunner* m_tester;

    QLabel* m_title;
    QPushButton* m_kindNone;
    QPushButton* m_kindSystem;
    QPushButton* m_kindNetwork;
    QWidget* m_systemBox;
    QLabel* m_nameLabel;
    QComboBox* m_printerList;
    QWidget* m_networkBox;
    QLabel* m_hostLabel;
    QLineEdit* m_host;
    QLabel* m_portLabel;
    QLineEdit* m_port;
    QWidget* m_commonBox;
    QLabel* m_paperLabel;
    QPushButton* m_paperWide;
    QPushButton* m_paperNarrow;
    QCheckBox* m_drawer;
    QPushButton* m_test;
    QLabel* m_testResult;
    TicketPaper* m_testPaper;
};
